// SPDX-License-Identifier: GPL-3.0-or-later
// The throwaway PostgreSQL server of tests/server/throwaway_server.py, for a QtTest:
// started in a temporary folder in the constructor, removed with it in the destructor.
#pragma once

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ThrowawayServer
{
public:
    // `maxConnections`: how many connections the server takes at once.
    explicit ThrowawayServer(int maxConnections = 40)
    {
        m_ok =
            run({QStringLiteral("start"), m_dir.path(), QString::number(maxConnections)}, &m_info);
    }
    ~ThrowawayServer() { run({QStringLiteral("remove"), m_dir.path()}); }
    ThrowawayServer(const ThrowawayServer &) = delete;
    ThrowawayServer &operator=(const ThrowawayServer &) = delete;

    bool ok() const { return m_ok; }
    const QString &failure() const { return m_failure; }
    QString folder() const { return m_dir.path(); }

    // The administrator's connection: the folder's socket, trusted.
    QString adminConninfo() const
    {
        const QJsonObject o = QJsonDocument::fromJson(m_info).object();
        return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
            .arg(o[u"socket"].toString(), QString::number(o[u"port"].toInt()),
                 o[u"admin"].toString(), o[u"database"].toString());
    }
    // A login role in `group` with its own password file; its connection string, with
    // TLS checked against the server's authority, or against another one.
    QString addRole(const QString &role, const char *group, bool otherAuthority = false)
    {
        QByteArray out;
        QStringList args{QStringLiteral("role"), m_dir.path(), role, QString::fromLatin1(group)};
        if (otherAuthority) {
            args.append(QStringLiteral("other-ca"));
        }
        return run(args, &out) ? QString::fromUtf8(out).trimmed() : QString();
    }
    bool stop() { return run({QStringLiteral("stop"), m_dir.path()}); }
    bool start() { return run({QStringLiteral("start"), m_dir.path()}); }

private:
    bool run(const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral("python3"), QStringList{QStringLiteral(THROWAWAY_SERVER)} + args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            m_failure = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        if (out) {
            *out = p.readAllStandardOutput();
        }
        return true;
    }

    QTemporaryDir m_dir;
    QByteArray m_info;
    QString m_failure;
    bool m_ok = false;
};

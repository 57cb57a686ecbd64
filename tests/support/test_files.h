// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the core and window tests: files written and read back, a
// program folder with its own settings file, a size limit that makes writes fail as
// on a full disk, and what a hostile candidate leaves in a shared results folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace fixture {

// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// The administration password line of an exam board that has set its own (the test
// password, "prueba", hashed once with tecleaduras-clave): a window in exam mode with
// it does not warn that the built-in password is in force.
inline const QString kOwnPasswordLine =
    QStringLiteral("clave_administracion=$argon2id$v=19$m=65536,t=2,p=1$i400c6i+DQl/NB4TVWoFcQ$"
                   "cMVY4k8EQWKPQQlY0zKFpD1RRh2GDSu/+uHlIpgfbGQ");

// A program folder: Tecleaduras.ini built from `iniLines` (key=value lines below
// [Settings]); results go to <dir>/resultados unless the lines name a folder.
struct ProgramDir
{
    QTemporaryDir dir;
    explicit ProgramDir(const QStringList &iniLines = {});
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }
    QString resultsDir() const { return dir.filePath(QStringLiteral("resultados")); }
};

// Adds the columns "kind" and "reason" and one row per thing a candidate can leave
// under a file's name in a shared folder: a link to /dev/zero, a pipe, a link to a
// pipe, a folder, a file over the size limit, a link that leads nowhere. "reason" is
// a part of the message that names it.
void hostileFileRows();
// Leaves a thing of `kind` (a row of hostileFileRows) at `path`; a file over the limit
// is `limit` + 1 bytes long (sparse, so it costs nothing). Fails the test on error.
void plantHostileFile(const QString &kind, const QString &path, qint64 limit);

#ifdef Q_OS_UNIX
// While it lives, every write past `bytes` in a file fails with "File too large",
// as on a full disk; this stops even root.
struct LimiteDeTamano
{
    rlimit antes{};
    void (*senalAntes)(int) = nullptr;
    explicit LimiteDeTamano(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &antes);
        senalAntes = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = antes;
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~LimiteDeTamano()
    {
        setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, senalAntes);
    }
    LimiteDeTamano(const LimiteDeTamano &) = delete;
    LimiteDeTamano &operator=(const LimiteDeTamano &) = delete;
};
#endif

} // namespace fixture

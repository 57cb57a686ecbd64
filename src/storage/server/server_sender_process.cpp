// SPDX-License-Identifier: GPL-3.0-or-later
// The pipe to the sending program and its reports.
#include "storage/server/server_sender_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace server {

namespace {

// The sending program's own wait for what is left (Sender::finish), and a margin.
constexpr int kEndMs = 7000;

} // namespace

// Accepts 1 to 64 ASCII letters, digits, '-' or '_', so the name holds no slash or dot and can
// only pick a file directly inside SERVER_CONFIG_DIR; anything else, including an empty setting,
// is refused with the message below.
Outcome checkConnectionName(const QString &name)
{
    static const QRegularExpression names(u"^[A-Za-z0-9_-]{1,64}$"_s);
    if (names.match(name).hasMatch()) {
        return {};
    }
    return Outcome::failure(
        u"La clave «servidor» de los ajustes debe ser el nombre de una conexión (letras "
        "sin acento, cifras, - y _): la cadena de conexión va en «%1/NOMBRE.conf», que "
        "solo root puede cambiar (véase el README, «Varias aulas»)."_s.arg(
            QLatin1StringView(SERVER_CONFIG_DIR)));
}

QString senderProgram()
{
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(u"tecleaduras-envio"_s);
    // A copy beside the running program wins over the installed path only when it is an executable
    // file.
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral(SENDER_PROGRAM);
}

SenderProcess::SenderProcess(const QString &program, const QStringList &arguments, QObject *parent)
    : QObject(parent)
{
    // Its messages are the program's: they go with the program's own.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Every chunk of the program's standard output goes to readReports(), which may hold half a
    // frame until the rest arrives.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SenderProcess::readReports);
    connect(&m_process, &QProcess::errorOccurred, this, [this, program](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            stopped(u"No se puede arrancar el programa de envío «%1»: %2"_s.arg(
                QDir::toNativeSeparators(program), m_process.errorString()));
        }
    });
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus how) {
        // Reports still in the pipe are read before the end is announced, so the last status is
        // not lost.
        readReports();
        // After a Refused frame, stopped() has already set its reason as the problem; the exit
        // would otherwise overwrite it.
        if (!m_refused) {
            stopped(how == QProcess::CrashExit
                        ? u"El programa de envío se ha detenido."_s
                        : u"El programa de envío terminó (estado %1)."_s.arg(code));
        }
    });
    m_process.start(program, arguments);
    // The Hello frame is written first so that it precedes every frame the writer hands over
    // later.
    send(Frame::Kind::Hello, {kFramesVersion});
}

SenderProcess::~SenderProcess()
{
    // Without this, finished and errorOccurred would call stopped() and emit statusChanged() on an
    // object being destroyed.
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // Closing the write side is the program's sign to send what is left; kEndMs covers its own
    // wait plus a margin before it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kEndMs)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void SenderProcess::send(Frame::Kind kind, const QList<QByteArray> &fields)
{
    // Once the program has stopped, frames are dropped and m_written no longer grows, so the
    // pending count stops growing.
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.write(encodeFrame(kind, fields));
    ++m_written;
}

void SenderProcess::catchUp(const QString &folder, const QString &host)
{
    send(Frame::Kind::CatchUp, {folder.toUtf8(), host.toUtf8()});
}

void SenderProcess::journalOpened(const QString &path, const QByteArray &earlier)
{
    send(Frame::Kind::Opened, {path.toUtf8(), earlier});
}

void SenderProcess::lineWritten(qint64 number, QByteArrayView line)
{
    send(Frame::Kind::Line, {QByteArray::number(number), line.toByteArray()});
}

void SenderProcess::resultsRecorded(const QString &path, const QByteArray &bytes)
{
    send(Frame::Kind::Results, {path.toUtf8(), bytes});
}

SenderProcess::Status SenderProcess::status() const
{
    Status s = m_status;
    // Frames written but not yet acknowledged by a Status report are added to what the program
    // itself still holds.
    s.pending += qsizetype(m_written - m_taken);
    return s;
}

bool SenderProcess::waitSent(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (m_process.state() != QProcess::NotRunning) {
        if (m_taken == m_written && m_status.pending == 0) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        // Each wait lasts at most 100 ms, so both the deadline and the process state are checked
        // again; reports read during the wait update m_taken.
        m_process.waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime())));
    }
    // A stopped program counts as not sent, even when nothing was pending at its last report.
    return false;
}

void SenderProcess::readReports()
{
    m_reader.feed(m_process.readAllStandardOutput());
    bool changed = false;
    while (const std::optional<Frame> frame = m_reader.next()) {
        const QList<QByteArray> &f = frame->fields;
        if (frame->kind == Frame::Kind::Status) {
            // Status fields in order: frames taken, pending, confirmed, tried, reachable, problem;
            // "1" alone means true.
            m_taken = f[0].toLongLong();
            m_status.pending = qsizetype(f[1].toLongLong());
            m_status.confirmed = f[2].toLongLong();
            m_status.tried = f[3] == "1";
            m_status.reachable = f[4] == "1";
            m_status.problem = QString::fromUtf8(f[5]);
            changed = true;
        } else if (frame->kind == Frame::Kind::Refused) {
            m_refused = true;
            stopped(QString::fromUtf8(f[0]));
        }
    }
    if (!m_reader.error()) {
        // A malformed report stream is treated like a stopped program: it is killed and the
        // reader's reason becomes the problem.
        m_process.kill();
        stopped(m_reader.error().error());
    }
    if (changed) {
        emit statusChanged();
    }
}

void SenderProcess::stopped(const QString &why)
{
    m_status.ended = true;
    m_status.tried = true;
    m_status.reachable = false;
    m_status.problem = why;
    emit statusChanged();
}

} // namespace server

// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's side of the sending: the program itself never holds the server's
// secret (it runs on the candidate's account, and so would the secret). It starts the
// sending program (tecleaduras-envio, setgid to the group that alone reads the secret)
// and hands it every journal line, results file and journal over a pipe, as the writer
// reports them; the sending program sends them with the sender's queue and thread and
// reports back what the server confirmed and whether it can be reached. A line costs
// the writer a copy into the pipe's buffer: the typing never waits for it.
#pragma once

#include "core/journal/journal_writer.h"
#include "core/outcome.h"
#include "storage/server/server_frames.h"
#include "storage/server/server_sender.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace server {

// Whether the setting «servidor» names a connection (NAME of SERVER_CONFIG_DIR/NAME.conf)
// rather than holding a connection string, which the program no longer takes.
Outcome checkConnectionName(const QString &name);

// The sending program: beside this program's own when there is one (a build tree),
// else where the package installs it.
QString senderProgram();

class SenderProcess : public QObject, public journal::Tap
{
    Q_OBJECT

public:
    struct Status : Sender::Status
    {
        bool ended = false; // the sending program stopped: nothing more goes in this run
    };

    // Starts `program` with `arguments`: the sending program and the connection's name.
    SenderProcess(const QString &program, const QStringList &arguments, QObject *parent = nullptr);
    // Closes the pipe and gives the sending program the time to send what is left.
    ~SenderProcess() override;

    // The journals of this workstation (`host`) in `folder` that the server lacks are
    // sent first (see Sender::catchUp).
    void catchUp(const QString &folder, const QString &host);

    void journalOpened(const QString &path, const QByteArray &earlier) override;
    void lineWritten(qint64 number, QByteArrayView line) override;
    void resultsRecorded(const QString &path, const QByteArray &bytes) override;

    // As the sending program last told it; `pending` counts too what it has not taken yet.
    Status status() const;
    // Waits until the sending program has taken all and nothing is pending (or `ms`
    // pass); for tests.
    bool waitSent(int ms);

signals:
    void statusChanged();

private:
    void send(Frame::Kind kind, const QList<QByteArray> &fields);
    void readReports();
    void stopped(const QString &why);

    QProcess m_process;
    FrameReader m_reader{FrameReader::Writer::Sender};
    Status m_status;
    qint64 m_written = 0; // frames handed to the pipe
    qint64 m_taken = 0;   // frames the sending program said it took
    bool m_refused = false;
};

} // namespace server

// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's sender: every journal line, results file and journal the writer
// reports is queued at once, and a thread of its own sends what the server has not
// confirmed, in order, in batches. The typing never waits for it: a line costs the
// writer a copy into the queue. A cut connection or a restarted server only delays the
// lines: the sender connects again and sends from the first line not confirmed; the
// server keeps a line sent twice once (by workstation, journal and line number), so
// every line arrives exactly once. Whether the server can be reached is told through
// statusChanged(), for the administrator.
#pragma once

#include "core/journal/journal_writer.h"
#include "core/outcome.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

// Whether a connection string from the settings may be used: TLS with the server's
// certificate checked against a given authority (sslmode=verify-full, sslrootcert),
// and no password in it (a password file or a client certificate keeps the secret).
Outcome checkSettings(const QString &conninfo);

class Sender : public QObject, public journal::Tap
{
    Q_OBJECT

public:
    struct Status
    {
        bool reachable = false;
        bool tried = false; // a connection has been tried at least once
        QString problem;    // the last reason the server was not reached or refused
        qsizetype pending = 0;
        qint64 confirmed = 0; // lines, journals and results files the server took so far
    };

    // Starts the thread; it connects at once with `conninfo` (already checked).
    explicit Sender(const QString &conninfo, QObject *parent = nullptr);
    // Gives the thread up to `kFlushAtEnd` to send what is left (unless finish() did),
    // then stops it.
    ~Sender() override;
    // Waits up to `kFlushAtEnd` for what is left to be sent; the end then waits no more.
    void finish();

    // The journals in `folder` that this workstation (`host`) wrote and no program holds
    // open: what the server lacks of them is sent first, so that lines a program could
    // not send before it ended arrive once it runs again. Read on the sender's thread.
    void catchUp(const QString &folder, const QString &host);

    void journalOpened(const QString &path, const QByteArray &earlier) override;
    void lineWritten(qint64 number, QByteArrayView line) override;
    void resultsRecorded(const QString &path, const QByteArray &bytes) override;

    Status status() const;
    // Waits until nothing is pending (or `ms` pass); for tests and the program's end.
    bool waitSent(int ms) const;

signals:
    // From the sender's thread: connect with a queued connection.
    void statusChanged();

private:
    struct Item
    {
        enum class Kind
        {
            Journal,
            Line,
            Results,
            CatchUp // a folder to look through: name is the folder, bytes the host
        };
        Kind kind = Kind::Line;
        QByteArray journal; // the journal's identity: SHA-256 of its first line
        qint64 number = 0;
        QByteArray bytes; // the line, or the results file
        QString name;     // the journal's file name, or the results file's path
    };

    void push(Item item);
    void run();
    // The journal's row, then its whole `lines` numbered from 1, those after `after`.
    static void appendJournal(std::vector<Item> &items, const QByteArray &id, const QString &name,
                              const QByteArray &lines, qint64 after);
    // Replaces the catch-up at the front of the queue with the lines the server lacks.
    Outcome expandCatchUp(class Connection &connection);
    // The server refused the line at the front for want of the lines before it (it lost
    // them: a restore, a replica promoted before they reached it): they are read again
    // from the journal on the disk and put before it. Fails when there is nothing to add.
    Outcome fillGap(class Connection &connection);
    // Sends the items at the front of the queue that go in one statement; how many.
    qsizetype sendBatch(class Connection &connection, Outcome &outcome, QByteArray &state);
    void setStatus(bool reachable, const QString &problem);

    const QString m_conninfo;
    QByteArray m_journal;  // the identity of the journal being written
    QString m_journalName; // its file name, until its first line is known
    QString m_journalPath; // and where it is
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Item> m_queue;           // not yet confirmed by the server
    QHash<QByteArray, QString> m_paths; // where each journal written here is
    Status m_status;
    bool m_stopping = false;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace server

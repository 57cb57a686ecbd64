// SPDX-License-Identifier: GPL-3.0-or-later
// The live view of the room for the tribunal: each workstation's state as the evidence
// server last heard it (waiting, armed, typing with its keys so far, ended, printed, or
// silent while a test runs), read again whenever the server announces a new line
// (LISTEN/NOTIFY), so a stuck workstation or a missing print shows without walking the
// room. It runs on the thread of the window that shows it.
#pragma once

#include "core/outcome.h"
#include "storage/server/server_connection.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace server {

struct WorkstationState
{
    enum class Phase
    {
        Waiting,
        Armed,
        Typing,
        Ended,
        Printed,
        Silent // typing, and nothing heard for longer than the room allows
    };
    QString workstation;
    QString dni;
    Phase phase = Phase::Waiting;
    qint64 keys = 0;
    qint64 silentSeconds = 0;

    // "Esperando", "Armada", "Escribiendo (120 teclas)", ...
    QString phaseText() const;
};

class Room : public QObject
{
    Q_OBJECT

public:
    // A workstation typing that the server has not heard from for `silentLimit` is
    // shown as silent: a test sends a line at least every second.
    explicit Room(std::chrono::seconds silentLimit = std::chrono::seconds(15),
                  QObject *parent = nullptr);
    ~Room() override;

    // Connects (a tribunal's role), listens, and reads the room once.
    Outcome open(const QString &conninfo);
    const std::vector<WorkstationState> &workstations() const { return m_workstations; }
    // Why the room could not be read last time; empty when it was.
    const QString &problem() const { return m_problem; }

signals:
    void changed();

private:
    void refresh();
    void listen();

    std::chrono::seconds m_silentLimit;
    QString m_conninfo;
    Connection m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_coalesce; // many lines, one reading
    QTimer m_clock;    // silence grows without any line
    std::vector<WorkstationState> m_workstations;
    QString m_problem;
};

} // namespace server

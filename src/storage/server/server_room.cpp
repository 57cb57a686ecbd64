// SPDX-License-Identifier: GPL-3.0-or-later
// The room's state is one small table the server keeps up to date line by line; a
// notification only says that something changed, and the table is read again.
#include "storage/server/server_room.h"

#include <QSocketNotifier>

using namespace Qt::StringLiterals;

namespace server {

namespace {

// Notifications come with every batch of lines: the room is read at most this often.
constexpr int kCoalesceMs = 250;
// The silence of a workstation is looked at again this often, and a lost server tried.
constexpr int kClockMs = 2000;

} // namespace

QString WorkstationState::phaseText() const
{
    switch (phase) {
    case Phase::Waiting:
        return u"Esperando"_s;
    case Phase::Armed:
        return u"Armada"_s;
    case Phase::Typing:
        return u"Escribiendo (%1 teclas)"_s.arg(keys);
    case Phase::Ended:
        return u"Terminada (%1 teclas), sin imprimir"_s.arg(keys);
    case Phase::Printed:
        return u"Terminada e impresa"_s;
    case Phase::Silent:
        return u"Sin noticias desde hace %1 s (%2 teclas)"_s.arg(silentSeconds).arg(keys);
    }
    return {};
}

Room::Room(std::chrono::seconds silentLimit, QObject *parent)
    : QObject(parent), m_silentLimit(silentLimit)
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(kCoalesceMs);
    connect(&m_coalesce, &QTimer::timeout, this, &Room::refresh);
    m_clock.setInterval(kClockMs);
    connect(&m_clock, &QTimer::timeout, this, &Room::refresh);
}

Room::~Room() = default;

Outcome Room::open(const QString &conninfo)
{
    m_conninfo = conninfo;
    m_notifier.reset();
    const Outcome opened = m_connection.open(conninfo);
    if (!opened) {
        m_problem = opened.error();
        return opened;
    }
    listen();
    refresh();
    m_clock.start();
    return m_problem.isEmpty() ? Outcome() : Outcome::failure(m_problem);
}

void Room::listen()
{
    if (!m_connection.exec("LISTEN tecleaduras_sala").ok()) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_connection.socket(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (!m_connection.notifications().empty() && !m_coalesce.isActive()) {
            m_coalesce.start();
        }
    });
}

void Room::refresh()
{
    if (!m_connection.isOpen()) {
        // The server went away: try again, and listen again once it is back.
        m_notifier.reset();
        if (const Outcome opened = m_connection.open(m_conninfo); !opened) {
            m_problem = opened.error();
            emit changed();
            return;
        }
        listen();
    }
    const Result r =
        m_connection.exec("SELECT workstation, dni, phase, keys, printed, "
                          "floor(extract(epoch FROM clock_timestamp() - last_line_at))::bigint "
                          "FROM tecleaduras.room_state ORDER BY workstation");
    if (!r.ok()) {
        m_problem = r.outcome.error();
        emit changed();
        return;
    }
    m_problem.clear();
    std::vector<WorkstationState> now;
    now.reserve(r.rows.size());
    for (const QList<QByteArray> &row : r.rows) {
        WorkstationState w;
        w.workstation = QString::fromUtf8(row[0]);
        w.dni = QString::fromUtf8(row[1]);
        w.keys = row[3].toLongLong();
        w.silentSeconds = row[5].toLongLong();
        const QByteArray &phase = row[2];
        using Phase = WorkstationState::Phase;
        w.phase = row[4] == "t"          ? Phase::Printed
                  : phase == "terminada" ? Phase::Ended
                  : phase == "armado"    ? Phase::Armed
                  : phase == "escribiendo"
                      ? (w.silentSeconds >= m_silentLimit.count() ? Phase::Silent : Phase::Typing)
                      : Phase::Waiting;
        now.push_back(w);
    }
    m_workstations = std::move(now);
    emit changed();
}

} // namespace server

// SPDX-License-Identifier: GPL-3.0-or-later
// The libpq connection: parameters always out of line, errors in Spanish.
#include "storage/server/server_connection.h"

#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace server {

namespace {

QString libpqText(const char *text)
{
    return QString::fromUtf8(text).trimmed();
}

} // namespace

// Text that starts with a backslash and an x is PostgreSQL's hex output: "\x4142" gives the two
// bytes "AB". Any other text comes back unchanged.
QByteArray byteaFromText(const QByteArray &text)
{
    if (text.startsWith("\\x")) {
        return QByteArray::fromHex(text.sliced(2));
    }
    return text;
}

Connection::~Connection()
{
    // The libpq connection, if there is one, is freed when the object goes.
    close();
}

Outcome Connection::open(const QString &conninfo)
{
    // Closing first means a second open drops the earlier connection instead of losing its handle.
    close();
    // The connection string is given to libpq whole: it parses it, and no part of it
    // ever becomes SQL. Before it, what keeps a dead network from holding the sender:
    // limits the settings may still set otherwise.
    const QByteArray expanded = conninfo.toUtf8();
    // With the last argument of PQconnectdbParams set to 1, the dbname value is parsed as a whole
    // connection string. Because dbname comes last, any of these keywords that the string also
    // sets overrides the value listed before it. connect_timeout and the keepalive settings are in
    // seconds; tcp_user_timeout is in milliseconds, so 15000 is 15 s.
    const char *const keywords[] = {"connect_timeout",
                                    "keepalives_idle",
                                    "keepalives_interval",
                                    "keepalives_count",
                                    "tcp_user_timeout",
                                    "dbname",
                                    nullptr};
    const char *const values[] = {"10", "5", "2", "3", "15000", expanded.constData(), nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    // libpq gives no handle only when it cannot allocate one.
    if (!m_conn) {
        return Outcome::failure(u"No hay memoria para conectar con el servidor."_s);
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The message is copied before close(), since PQfinish frees the memory it lives in.
        const QString why = libpqText(PQerrorMessage(m_conn));
        close();
        return Outcome::failure(u"No se puede conectar con el servidor: %1"_s.arg(why));
    }
    return {};
}

bool Connection::isOpen() const
{
    // A connection that was open can turn bad later, so the status is asked each time instead of
    // only checking the handle.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void Connection::close()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

namespace {

// Turns a PGresult into a Result and clears it on both paths. A missing result counts as a fatal
// error. On failure the SQLSTATE is kept when the server sent one, and the reason is the server's
// primary message or, without one, the connection's own error message.
Result collect(pg_conn *conn, PGresult *res)
{
    Result r;
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        r.sqlState = state ? QByteArray(state) : QByteArray();
        const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const QString why = primary ? libpqText(primary) : libpqText(PQerrorMessage(conn));
        r.outcome = Outcome::failure(u"El servidor no aceptó la orden: %1"_s.arg(why));
        PQclear(res);
        return r;
    }
    // Each value is copied with its length, so bytes past a zero survive. A SQL NULL comes back as
    // an empty value, as PQgetvalue gives it.
    const int rows = PQntuples(res);
    const int columns = PQnfields(res);
    r.rows.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i) {
        QList<QByteArray> row;
        row.reserve(columns);
        for (int j = 0; j < columns; ++j) {
            row.append(QByteArray(PQgetvalue(res, i, j), PQgetlength(res, i, j)));
        }
        r.rows.push_back(std::move(row));
    }
    PQclear(res);
    return r;
}

Result notConnected()
{
    Result r;
    r.outcome = Outcome::failure(u"No hay conexión con el servidor."_s);
    return r;
}

} // namespace

// Without an open handle the statement is not sent and the Result says there is no connection.
Result Connection::exec(const char *sql, const QList<Param> &params)
{
    if (!m_conn) {
        return notConnected();
    }
    // Each parameter's pointer, length and format (1 binary, 0 text) go into three parallel
    // vectors. The pointers point into the caller's QByteArrays, which outlive the call. No
    // parameter types are passed, so the server infers them, and the final 0 asks for every result
    // value in text format.
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Param &p : params) {
        values.push_back(p.value.constData());
        lengths.push_back(int(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    return collect(m_conn, PQexecParams(m_conn, sql, int(params.size()), nullptr, values.data(),
                                        lengths.data(), formats.data(), 0));
}

// PQexec takes several statements separated by semicolons but no parameters, and libpq returns a
// single result for the whole string.
Result Connection::script(const char *sql)
{
    if (!m_conn) {
        return notConnected();
    }
    return collect(m_conn, PQexec(m_conn, sql));
}

int Connection::socket() const
{
    // -1 when there is no connection.
    return m_conn ? PQsocket(m_conn) : -1;
}

std::vector<std::pair<QByteArray, QByteArray>> Connection::notifications()
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    // PQconsumeInput reads whatever has arrived on the socket without waiting. When it fails, for
    // example on a broken connection, the list comes back empty.
    if (!m_conn || !PQconsumeInput(m_conn)) {
        return out;
    }
    // PQnotifies hands out queued notifications one at a time. Each is freed with PQfreemem once
    // its channel and payload are copied.
    while (PGnotify *n = PQnotifies(m_conn)) {
        out.emplace_back(QByteArray(n->relname), QByteArray(n->extra));
        PQfreemem(n);
    }
    return out;
}

} // namespace server

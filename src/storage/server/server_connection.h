// SPDX-License-Identifier: GPL-3.0-or-later
// One connection to the evidence server, over libpq: the connection string is handed
// to libpq as the settings give it (TLS, the authority, the password file or client
// certificate are libpq's to apply), and every statement that carries a value from
// outside carries it as a parameter, never spliced into the SQL. A failure says in
// Spanish what went wrong and keeps the server's SQLSTATE, so a caller tells a refusal
// of the server from a cut connection.
#pragma once

#include "core/outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

struct pg_conn;

namespace server {

// A statement's parameter: text, or bytes sent as they are (a bytea column).
struct Param
{
    QByteArray value;
    bool binary = false;
};

struct Result
{
    Outcome outcome;
    QByteArray sqlState;                 // empty when the connection itself failed
    std::vector<QList<QByteArray>> rows; // text values; bytea as PostgreSQL's hex text
    bool ok() const { return outcome.ok(); }
};

// The bytes of a bytea column given as text ("\x…").
QByteArray byteaFromText(const QByteArray &text);

class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects with a libpq connection string; says why not.
    Outcome open(const QString &conninfo);
    bool isOpen() const;
    void close();

    // One statement, its values as parameters ($1, $2…).
    Result exec(const char *sql, const QList<Param> &params = {});
    // Several statements without parameters (the schema), in one round trip.
    Result script(const char *sql);

    // For LISTEN: the socket to wait on and the notifications that came (channel,
    // payload), read without blocking.
    int socket() const;
    std::vector<std::pair<QByteArray, QByteArray>> notifications();

    pg_conn *handle() const { return m_conn; }

private:
    pg_conn *m_conn = nullptr;
};

} // namespace server

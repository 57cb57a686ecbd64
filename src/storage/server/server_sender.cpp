// SPDX-License-Identifier: GPL-3.0-or-later
// The sender's queue and thread. The writer's thread only appends to the queue under a
// mutex held for a push; the sender's thread copies the front of the queue, sends it
// in one statement and drops it once the server has confirmed it.
#include "storage/server/server_sender.h"

#include "core/journal/journal_format.h"
#include "core/journal/journal_writer.h"
#include "core/safe_read.h"
#include "storage/server/server_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <libpq-fe.h>

#include <chrono>

using namespace Qt::StringLiterals;

// Log category for the sender's reports; messages at info level and above are shown unless the
// logging rules say otherwise.
Q_LOGGING_CATEGORY(lcServer, "tecleaduras.servidor", QtInfoMsg)

namespace server {

namespace {

// How long the sender waits before it tries a server again.
constexpr std::chrono::seconds kRetry{2};
// How long the program's end waits for lines still on their way.
constexpr int kFlushAtEndMs = 5000;
// Journal lines sent in one statement at most.
constexpr qsizetype kBatch = 400;
// A journal read back from the folder at most: far more than a day of tests.
constexpr qint64 kMaxJournalBytes = 256 * 1024 * 1024;

// Returns the first line including its '\n', or the whole buffer when there is none. A journal's
// identity is the SHA-256 of exactly these bytes, so the newline must stay included for every
// caller to derive the same id.
QByteArray firstLine(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    return end < 0 ? bytes : bytes.first(end + 1);
}

} // namespace

// Checks the connection string without connecting: libpq only parses it. Two rules are enforced.
// No password may be written in it, and the server certificate must be verified. Example: "host=s
// sslmode=require sslrootcert=ca.pem" is refused because sslmode is not verify-full; "host=s
// sslmode=verify-full" is refused because no authority certificate is named.
Outcome checkSettings(const QString &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return Outcome::failure(
            u"La conexión con el servidor de los ajustes (clave «servidor») no se entiende: %1"_s
                .arg(why));
    }
    QByteArray sslmode;
    bool authority = false;
    bool password = false;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        const QByteArray key(o->keyword);
        // A keyword given with an empty value counts as not given, so "sslrootcert=" does not
        // satisfy the rule.
        const bool given = o->val && *o->val;
        if (key == "sslmode" && given) {
            sslmode = o->val;
        } else if (key == "sslrootcert" && given) {
            authority = true;
        } else if (key == "password" && given) {
            password = true;
        }
    }
    PQconninfoFree(options);
    // The password rule is checked first, so a string that breaks both rules reports the password.
    if (password) {
        return Outcome::failure(
            u"La conexión con el servidor de los ajustes (clave «servidor») lleva la "
            "contraseña: no se usa. La contraseña va en un fichero de contraseñas (passfile) "
            "que el candidato no pueda leer, o se usa un certificado de cliente."_s);
    }
    if (sslmode != "verify-full" || !authority) {
        return Outcome::failure(
            u"La conexión con el servidor de los ajustes (clave «servidor») debe comprobar el "
            "certificado del servidor: sslmode=verify-full y sslrootcert con el certificado de "
            "la autoridad."_s);
    }
    return {};
}

// The sender thread starts as soon as the object is built and immediately runs run(), which waits
// on the queue until something is pushed.
Sender::Sender(const QString &conninfo, QObject *parent)
    : QObject(parent), m_conninfo(conninfo), m_thread([this] { run(); })
{
}

// Order matters: finish first gives queued items up to kFlushAtEndMs to reach the server; only
// then is m_stopping set under the mutex and the thread woken, so it leaves its wait and run()
// returns before join.
Sender::~Sender()
{
    finish();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// Runs its wait once: a later call, including the one from the destructor, returns at once. After
// the timeout it only logs how many items remain; they are not sent.
void Sender::finish()
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (!waitSent(kFlushAtEndMs)) {
        qCWarning(lcServer, "%lld envíos quedan sin llegar al servidor al cerrar",
                  qint64(status().pending));
    }
}

// Called on the writer's thread. The condition variable is notified after the lock is released, so
// the woken sender thread does not block on the mutex at once.
void Sender::push(Item item)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(item));
        m_status.pending = qsizetype(m_queue.size());
    }
    m_changed.notify_all();
}

void Sender::journalOpened(const QString &path, const QByteArray &earlier)
{
    m_journalName = QFileInfo(path).fileName();
    m_journalPath = path;
    m_journal.clear();
    if (earlier.isEmpty()) {
        return;
    }
    // Lines an earlier run wrote: the server keeps those it has once.
    m_journal = journal::sha256Hex(firstLine(earlier));
    std::vector<Item> items;
    appendJournal(items, m_journal, m_journalName, earlier, 0);
    {
        const std::lock_guard lock(m_mutex);
        m_paths.insert(m_journal, m_journalPath);
        m_queue.insert(m_queue.end(), std::make_move_iterator(items.begin()),
                       std::make_move_iterator(items.end()));
        m_status.pending = qsizetype(m_queue.size());
    }
    m_changed.notify_all();
}

void Sender::appendJournal(std::vector<Item> &items, const QByteArray &id, const QString &name,
                           const QByteArray &lines, qint64 after)
{
    items.push_back({Item::Kind::Journal, id, 0, {}, name});
    qint64 number = 0;
    for (qsizetype start = 0; start < lines.size();) {
        const qsizetype end = lines.indexOf('\n', start);
        // Lines are numbered from 1 even when skipped, so the numbers sent match the server's
        // line_number.
        if (++number > after) {
            items.push_back(
                {Item::Kind::Line, id, number, lines.sliced(start, end + 1 - start), {}});
        }
        start = end + 1;
    }
}

// Only queues the request. The folder is scanned later on the sender thread, when the item reaches
// the front (expandCatchUp), so the writer's thread never reads files or waits on the server.
void Sender::catchUp(const QString &folder, const QString &host)
{
    push({Item::Kind::CatchUp, {}, 0, host.toUtf8(), folder});
}

void Sender::lineWritten(qint64 number, QByteArrayView line)
{
    if (number == 1) {
        m_journal = journal::sha256Hex(line);
        {
            const std::lock_guard lock(m_mutex);
            m_paths.insert(m_journal, m_journalPath);
        }
        push({Item::Kind::Journal, m_journal, 0, {}, m_journalName});
    }
    push({Item::Kind::Line, m_journal, number, line.toByteArray(), {}});
}

// Tagged with the journal in use when the results were recorded; the path travels in name and the
// bytes unchanged.
void Sender::resultsRecorded(const QString &path, const QByteArray &bytes)
{
    push({Item::Kind::Results, m_journal, 0, bytes, path});
}

Sender::Status Sender::status() const
{
    const std::lock_guard lock(m_mutex);
    return m_status;
}

// Wakes on each notify of m_changed and returns true only once the queue is empty; run notifies
// after every confirmed batch.
bool Sender::waitSent(int ms) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return m_queue.empty(); });
}

// Logs and emits only on a change, and always on the first attempt because tried starts false. The
// signal is emitted from the sender thread.
void Sender::setStatus(bool reachable, const QString &problem)
{
    bool changed = false;
    {
        const std::lock_guard lock(m_mutex);
        changed = !m_status.tried || m_status.reachable != reachable || m_status.problem != problem;
        m_status.tried = true;
        m_status.reachable = reachable;
        m_status.problem = problem;
    }
    if (changed) {
        if (problem.isEmpty()) {
            qCInfo(lcServer, "Servidor de actas conectado.");
        } else {
            qCWarning(lcServer, "Servidor de actas: %s", qUtf8Printable(problem));
        }
        emit statusChanged();
    }
}

// Copies the batch under the mutex and sends it without holding it. Only Line items of the same
// journal are grouped, up to kBatch of them; any other kind goes alone. The front stays valid
// while unlocked because the writer only appends at the back.
qsizetype Sender::sendBatch(Connection &connection, Outcome &outcome, QByteArray &state)
{
    std::vector<Item> batch;
    {
        const std::lock_guard lock(m_mutex);
        const Item &front = m_queue.front();
        for (const Item &item : m_queue) {
            if (batch.size() == std::size_t(kBatch) || item.kind != front.kind ||
                item.journal != front.journal ||
                (front.kind != Item::Kind::Line && !batch.empty())) {
                break;
            }
            batch.push_back(item);
        }
    }
    Result r;
    const Item &first = batch.front();
    switch (first.kind) {
    // A CatchUp never gets here, since run expands it first. r then stays a default Result.
    case Item::Kind::CatchUp: // expanded into lines before anything is sent
        break;
    case Item::Kind::Journal:
        r = connection.exec("INSERT INTO tecleaduras.journals (journal, file_name) "
                            "VALUES ($1, $2)",
                            {{first.journal}, {first.name.toUtf8()}});
        break;
    case Item::Kind::Results:
        r = connection.exec("INSERT INTO tecleaduras.results_files (journal, path, sha256, "
                            "content) VALUES ($1, $2, $3, $4)",
                            {{first.journal},
                             {first.name.toUtf8()},
                             {journal::sha256Hex(first.bytes)},
                             {first.bytes, true}});
        break;
    // Each item adds three numbered placeholders. Example: the second item, with n = 3, adds
    // ",($4::text,$5::bigint,$6::bytea)".
    case Item::Kind::Line: {
        // Only placeholders are built here; every value goes as a parameter.
        QByteArray sql = "INSERT INTO tecleaduras.journal_lines (journal, line_number, content) "
                         "VALUES ";
        QList<Param> params;
        params.reserve(qsizetype(batch.size()) * 3);
        for (const Item &item : batch) {
            const qsizetype n = params.size();
            sql += (n ? ",($" : "($") + QByteArray::number(n + 1) + "::text,$" +
                   QByteArray::number(n + 2) + "::bigint,$" + QByteArray::number(n + 3) +
                   "::bytea)";
            params.append({item.journal});
            params.append({QByteArray::number(item.number)});
            params.append({item.bytes, true});
        }
        r = connection.exec(sql.constData(), params);
        break;
    }
    }
    // The count is returned even on failure; run removes items from the queue only when outcome is
    // ok.
    outcome = r.outcome;
    state = r.sqlState;
    return qsizetype(batch.size());
}

// Replaces the CatchUp item at the front with what the server lacks from earlier journals in that
// folder, so those items are sent before anything queued after it. A journal counts only if its
// first line starts with "diario\t" and carries the host as "\tequipo=<host>\t". A half-written
// last line is cut off. Only lines above the server's count are queued. When the server query
// fails, the CatchUp item stays and is retried.
Outcome Sender::expandCatchUp(Connection &connection)
{
    Item folder;
    {
        const std::lock_guard lock(m_mutex);
        folder = m_queue.front();
    }
    const QByteArray mark = "\tequipo=" + folder.bytes + "\t";
    std::vector<Item> missing;
    const QDir dir(folder.name);
    for (const QString &name :
         dir.entryList({u"*"_s + journal::kExtension}, QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString path = dir.filePath(name);
        // One a program is writing is sent by that program.
        if (journal::lockedForWriting(path)) {
            continue;
        }
        const WholeRead read = readWhole(path, kMaxJournalBytes);
        QByteArray bytes = read.bytes;
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
        const QByteArray first = firstLine(bytes);
        if (!read.ok() || !first.startsWith("diario\t") || !first.contains(mark)) {
            continue;
        }
        const QByteArray id = journal::sha256Hex(first);
        const Result kept = connection.exec(
            "SELECT coalesce(max(lines), 0) FROM tecleaduras.own_journals WHERE journal = $1",
            {{id}});
        if (!kept.ok()) {
            return kept.outcome;
        }
        const qint64 onServer = kept.rows.empty() ? 0 : kept.rows.front().front().toLongLong();
        // Skips a journal the server already holds completely, e.g. a 40-line journal when
        // own_journals reports 40.
        if (bytes.count('\n') <= onServer) {
            continue;
        }
        appendJournal(missing, id, name, bytes, onServer);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_queue.pop_front();
        m_queue.insert(m_queue.begin(), std::make_move_iterator(missing.begin()),
                       std::make_move_iterator(missing.end()));
        m_status.pending = qsizetype(m_queue.size());
    }
    if (!missing.empty()) {
        qCInfo(lcServer, "Servidor de actas: %zu envíos de diarios anteriores pendientes.",
               missing.size());
    }
    return {};
}

Outcome Sender::fillGap(Connection &connection)
{
    Item front;
    QString path;
    {
        const std::lock_guard lock(m_mutex);
        front = m_queue.front();
        path = m_paths.value(front.journal);
    }
    const Outcome nothing = Outcome::failure(
        u"El servidor no tiene líneas anteriores de un diario y no se pueden leer de él."_s);
    if (front.kind != Item::Kind::Line || path.isEmpty()) {
        return nothing;
    }
    const Result kept = connection.exec(
        "SELECT coalesce(max(lines), 0) FROM tecleaduras.own_journals WHERE journal = $1",
        {{front.journal}});
    if (!kept.ok()) {
        return kept.outcome;
    }
    const qint64 onServer = kept.rows.empty() ? 0 : kept.rows.front().front().toLongLong();
    QByteArray bytes = readWhole(path, kMaxJournalBytes).bytes;
    qsizetype end = 0;
    // Moves end past front.number − 1 newlines; a file with fewer lines makes indexOf return −1,
    // so end becomes 0.
    for (qint64 n = 1; n < front.number; ++n) {
        end = bytes.indexOf('\n', end) + 1;
        if (end == 0) {
            return nothing;
        }
    }
    bytes.truncate(end);
    // Only the same journal: the identity is its first line.
    if (onServer + 1 >= front.number || journal::sha256Hex(firstLine(bytes)) != front.journal) {
        return nothing;
    }
    std::vector<Item> missing;
    appendJournal(missing, front.journal, QFileInfo(path).fileName(), bytes, onServer);
    {
        const std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.begin(), std::make_move_iterator(missing.begin()),
                       std::make_move_iterator(missing.end()));
        m_status.pending = qsizetype(m_queue.size());
    }
    qCWarning(lcServer,
              "Servidor de actas: le faltaban %lld líneas de un diario; se mandan de nuevo.",
              static_cast<long long>(front.number - 1 - onServer));
    return {};
}

// The sender thread's loop. The mutex is held only while the queue is checked or waited on, and
// released during all server work. Any failure keeps the item at the front; it is tried again
// after kRetry, a wait that a stop request cuts short.
void Sender::run()
{
    Connection connection;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_queue.empty()) {
            m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            continue;
        }
        lock.unlock();
        if (!connection.isOpen()) {
            const Outcome opened = connection.open(m_conninfo);
            setStatus(opened.ok(), opened.error());
            if (!opened) {
                lock.lock();
                m_changed.wait_for(lock, kRetry, [this] { return m_stopping; });
                continue;
            }
        }
        Outcome outcome;
        QByteArray state;
        bool catchUp = false;
        {
            const std::lock_guard front(m_mutex);
            catchUp = m_queue.front().kind == Item::Kind::CatchUp;
        }
        if (catchUp) {
            outcome = expandCatchUp(connection);
            // After expansion, the loop sends the newly queued items from the front.
            if (outcome) {
                lock.lock();
                continue;
            }
        }
        // An expansion that failed sends nothing here and falls through to the error handling
        // below.
        const qsizetype sent = catchUp ? 0 : sendBatch(connection, outcome, state);
        if (outcome) {
            lock.lock();
            // Erasing by count is correct because only this thread removes or inserts at the
            // front.
            m_queue.erase(m_queue.begin(), m_queue.begin() + sent);
            m_status.pending = qsizetype(m_queue.size());
            m_status.confirmed += sent;
            const bool allSent = m_queue.empty();
            lock.unlock();
            m_changed.notify_all();
            if (allSent) {
                emit statusChanged();
            }
            lock.lock();
            continue;
        }
        // A successful fillGap loops at once, so the refused line is tried again right after the
        // lines that fill the gap.
        if (state == "TC002" && !catchUp && fillGap(connection)) {
            lock.lock();
            continue;
        }
        // A closed connection means the server was lost, so the next pass reconnects. An open one
        // means the server refused the rows; that error code is reported and the same batch is
        // tried again every kRetry.
        if (!connection.isOpen()) {
            // The connection went (a cut, a restart of the server): everything not
            // confirmed goes again on the next one.
            connection.close();
            setStatus(false, outcome.error());
        } else {
            setStatus(true, u"El servidor rechaza lo que envía este puesto (%1): %2"_s.arg(
                                QString::fromLatin1(state), outcome.error()));
        }
        lock.lock();
        m_changed.wait_for(lock, kRetry, [this] { return m_stopping; });
    }
}

} // namespace server

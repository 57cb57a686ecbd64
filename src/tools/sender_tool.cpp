// SPDX-License-Identifier: GPL-3.0-or-later
// tecleaduras-envio: the program's sending program, the one piece of the workstation
// that can read the server's secret. Installed setgid to a group of its own that alone
// may read the password file or the client key, it runs in the candidate's session,
// so it trusts nothing the session gives it: the environment is cleared before
// anything reads it (libpq would honour PGPASSFILE, PGSSLROOTCERT, PGSERVICEFILE…),
// the connection string comes only from a file that only root can change
// (SERVER_CONFIG_DIR/NAME.conf; the one argument is NAME), and it must check the
// server's certificate. The secret files it names are copied, with the group, into
// memory that only this process reaches; then the group is given up for good, before
// a byte of the pipe is read. The program hands it journals, lines and results files
// over stdin (server_frames.h), and reads on stdout what the server confirmed.
// Exit codes: 0 the program closed the pipe, 2 wrong use, 3 the connection was
// refused, 4 what came down the pipe was refused.
#include "storage/server/server_frames.h"
#include "storage/server/server_sender.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <libpq-fe.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kClosed = 0;
constexpr int kUsage = 2;
constexpr int kConnectionRefused = 3;
constexpr int kInputRefused = 4;

// How often the program hears how the sending goes, at most.
constexpr int kReportMs = 200;
constexpr qint64 kMaxConfig = 4096;
constexpr qint64 kMaxSecret = 1024 * 1024;
// The connection's options that name a file: each is read with the group.
constexpr const char *kFileOptions[] = {"passfile", "sslcert", "sslkey", "sslrootcert", "sslcrl"};

void writeAll(const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the program is gone; nobody to tell
        }
        at += n;
    }
}

void say(const QString &text)
{
    std::fprintf(stderr, "tecleaduras-envio: %s\n", qUtf8Printable(text));
}

// Why a file could not be opened, in Spanish for the usual reasons (the environment,
// and so the locale, is cleared).
QString reason(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return u"no existe"_s;
    case EACCES:
    case EPERM:
        return u"no hay permiso para leerlo"_s;
    case ELOOP:
        return u"es un enlace simbólico"_s;
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

int refuse(int status, const QString &why)
{
    say(why);
    writeAll(server::encodeFrame(server::Frame::Kind::Refused, {why.toUtf8()}));
    return status;
}

// Whether only root can change `path`: root's, and no one else may write it or,
// unless it is sticky, the folders above it (one could put another file in its place).
Outcome onlyRootChanges(const QByteArray &path, const struct stat &st, bool folder)
{
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (st.st_uid != 0 || (othersWrite && !(folder && (st.st_mode & S_ISVTX)))) {
        return Outcome::failure(
            u"«%1» debe ser de root y solo root debe poder escribir en %2."_s.arg(
                QString::fromLocal8Bit(path), folder ? u"esa carpeta"_s : u"ese fichero"_s));
    }
    return {};
}

// The connection string of NAME.conf: its one line that is neither empty nor a
// comment (#).
Outcome readConnection(const QString &name, QByteArray &conninfo)
{
    const QByteArray dir = SERVER_CONFIG_DIR;
    const QByteArray path = dir + '/' + name.toUtf8() + ".conf";
    const auto missing = [&path](const QByteArray &where, int error) {
        QString why = reason(error);
        if (where != path) {
            why += u" (la carpeta «%1»)"_s.arg(QString::fromLocal8Bit(where));
        }
        return Outcome::failure(u"No se puede leer la conexión con el servidor de actas «%1»: "
                                "%2. El administrador la pone allí (véase el README, «Varias "
                                "aulas»)."_s.arg(QString::fromLocal8Bit(path), why));
    };
    for (QByteArray up = dir; !up.isEmpty(); up.truncate(up.lastIndexOf('/'))) {
        struct stat st = {};
        if (::lstat(up.constData(), &st) != 0) {
            return missing(up, errno);
        }
        if (const Outcome ok = onlyRootChanges(up, st, true); !ok) {
            return ok;
        }
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return missing(path, errno);
    }
    struct stat st = {};
    QByteArray bytes(kMaxConfig + 1, Qt::Uninitialized);
    ssize_t n = -1;
    Outcome trusted =
        Outcome::failure(u"«%1» no es un fichero."_s.arg(QString::fromLocal8Bit(path)));
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        trusted = onlyRootChanges(path, st, false);
        n = trusted ? ::read(fd, bytes.data(), size_t(bytes.size())) : -1;
    }
    ::close(fd);
    if (!trusted) {
        return trusted;
    }
    if (n < 0 || n > kMaxConfig) {
        return Outcome::failure(
            u"No se puede leer «%1» (o pasa de %2 bytes)."_s.arg(QString::fromLocal8Bit(path))
                .arg(kMaxConfig));
    }
    bytes.truncate(n);
    conninfo.clear();
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        if (!conninfo.isEmpty()) {
            return Outcome::failure(u"«%1» debe tener una sola cadena de conexión."_s.arg(
                QString::fromLocal8Bit(path)));
        }
        conninfo = line;
    }
    if (conninfo.isEmpty()) {
        return Outcome::failure(
            u"«%1» no tiene la cadena de conexión."_s.arg(QString::fromLocal8Bit(path)));
    }
    return {};
}

QByteArray quoted(const QByteArray &value)
{
    QByteArray out = "'";
    for (const char c : value) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + '\'';
}

// A copy of the file at `path` that only this process can open, as a path libpq opens.
Outcome keepInMemory(const char *option, const char *path, QByteArray &kept)
{
    const int in = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st = {};
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSecret) {
        const QString why = in < 0 ? reason(errno) : u"no es un fichero o es demasiado grande"_s;
        if (in >= 0) {
            ::close(in);
        }
        return Outcome::failure(u"No se puede leer «%1» (%2 de la conexión): %3."_s.arg(
            QString::fromLocal8Bit(path), QLatin1StringView(option), why));
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    const ssize_t n = ::read(in, bytes.data(), size_t(bytes.size()));
    ::close(in);
    // Mode 0600: libpq takes no password file or key that others could read.
    const int copy = ::memfd_create(option, 0);
    if (n != st.st_size || copy < 0 || ::fchmod(copy, 0600) != 0 ||
        ::write(copy, bytes.constData(), size_t(n)) != n) {
        return Outcome::failure(
            u"No se puede guardar en memoria «%1»."_s.arg(QString::fromLocal8Bit(path)));
    }
    kept = "/proc/self/fd/" + QByteArray::number(copy);
    return {};
}

// The connection string again, with each file it names replaced by its copy in memory.
Outcome withSecretsInMemory(const QByteArray &conninfo, QByteArray &out)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.constData(), &error);
    PQfreemem(error);
    if (!options) {
        return Outcome::failure(u"La cadena de conexión no se entiende."_s);
    }
    Outcome kept;
    out.clear();
    for (PQconninfoOption *o = options; o->keyword && kept; ++o) {
        if (!o->val || !*o->val) {
            continue;
        }
        QByteArray value = o->val;
        for (const char *file : kFileOptions) {
            if (qstrcmp(o->keyword, file) == 0) {
                kept = keepInMemory(file, o->val, value);
            }
        }
        out += QByteArray(o->keyword) + '=' + quoted(value) + ' ';
    }
    PQconninfoFree(options);
    return kept;
}

// The group this program runs with, given up: what follows may be hostile.
Outcome giveUpGroup()
{
    const gid_t gid = ::getgid();
    gid_t real = 0;
    gid_t effective = 0;
    gid_t saved = 0;
    if (::setresgid(gid, gid, gid) != 0 || ::getresgid(&real, &effective, &saved) != 0 ||
        real != gid || effective != gid || saved != gid) {
        return Outcome::failure(u"No se puede dejar el grupo del programa de envío."_s);
    }
    return {};
}

class Relay
{
public:
    explicit Relay(const QString &conninfo) : m_sender(conninfo) {}

    // Takes one frame; says why not.
    Outcome take(const server::Frame &frame);
    // Tells the program how the sending goes, if that changed.
    void report(bool always = false);
    // Sends what is left for a while, then tells the program what it came to.
    void finish()
    {
        m_sender.finish();
        report();
    }

private:
    server::Sender m_sender;
    qint64 m_taken = 0;
    QByteArray m_reported;
};

bool wholeLines(const QByteArray &bytes)
{
    return bytes.isEmpty() || bytes.endsWith('\n');
}

Outcome Relay::take(const server::Frame &frame)
{
    using Kind = server::Frame::Kind;
    const QList<QByteArray> &f = frame.fields;
    switch (frame.kind) {
    case Kind::Hello:
        break;
    case Kind::Opened:
        if (!wholeLines(f[1])) {
            return Outcome::failure(u"un diario anterior sin su último salto de línea"_s);
        }
        m_sender.journalOpened(QString::fromUtf8(f[0]), f[1]);
        break;
    case Kind::Line: {
        bool number = false;
        const qint64 n = f[0].toLongLong(&number);
        if (!number || n < 1 || !f[1].endsWith('\n') || f[1].count('\n') != 1) {
            return Outcome::failure(u"una línea sin número, o que no es una línea"_s);
        }
        m_sender.lineWritten(n, f[1]);
        break;
    }
    case Kind::Results:
        m_sender.resultsRecorded(QString::fromUtf8(f[0]), f[1]);
        break;
    case Kind::CatchUp:
        m_sender.catchUp(QString::fromUtf8(f[0]), QString::fromUtf8(f[1]));
        break;
    case Kind::Status:
    case Kind::Refused:
        break; // not the program's to send: the reader refuses them
    }
    ++m_taken;
    return {};
}

void Relay::report(bool always)
{
    const server::Sender::Status s = m_sender.status();
    const QByteArray frame =
        server::encodeFrame(server::Frame::Kind::Status,
                            {QByteArray::number(m_taken), QByteArray::number(qint64(s.pending)),
                             QByteArray::number(s.confirmed), s.tried ? "1" : "0",
                             s.reachable ? "1" : "0", s.problem.toUtf8().left(16 * 1024)});
    if (always || frame != m_reported) {
        writeAll(frame);
        m_reported = frame;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing of the candidate's environment: libpq and Qt read it. A home that does
    // not exist keeps libpq off ~/.pgpass, ~/.pg_service.conf and ~/.postgresql/.
    ::clearenv();
    ::setenv("HOME", "/nonexistent", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("PATH", "/usr/bin:/bin", 1);
    std::signal(SIGPIPE, SIG_IGN);

    writeAll(server::encodeFrame(server::Frame::Kind::Hello, {server::kFramesVersion}));
    static const QRegularExpression names(u"^[A-Za-z0-9_-]{1,64}$"_s);
    const QString name = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    int status = kUsage;
    Outcome ready = Outcome::failure(
        u"uso: tecleaduras-envio NOMBRE, con NOMBRE (letras sin acento, cifras, - y _) el de "
        "la conexión en %1/NOMBRE.conf."_s.arg(QLatin1StringView(SERVER_CONFIG_DIR)));
    QByteArray conninfo;
    QByteArray inMemory;
    if (names.match(name).hasMatch()) {
        status = kConnectionRefused;
        ready = readConnection(name, conninfo);
        if (ready) {
            ready = server::checkSettings(QString::fromUtf8(conninfo));
        }
        if (ready) {
            ready = withSecretsInMemory(conninfo, inMemory);
        }
    }
    // Whatever happened, the group goes before anything else: a refusal too ends without
    // it (and only without it can the sanitizers' leak check look at the process).
    if (const Outcome dropped = giveUpGroup(); !dropped) {
        return refuse(kConnectionRefused, dropped.error());
    }
    if (!ready) {
        return refuse(status, ready.error());
    }

    Outcome refused;
    {
        Relay relay(QString::fromUtf8(inMemory));
        server::FrameReader reader(server::FrameReader::Writer::Program);
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        relay.report(true);
        while (refused) {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            if (::poll(&in, 1, kReportMs) > 0) {
                const ssize_t n = ::read(STDIN_FILENO, chunk.data(), size_t(chunk.size()));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                    break;
                }
                reader.feed(QByteArrayView(chunk.constData(), n > 0 ? n : 0));
                while (refused) {
                    const std::optional<server::Frame> frame = reader.next();
                    if (!frame) {
                        break;
                    }
                    if (const Outcome taken = relay.take(*frame); !taken) {
                        refused = Outcome::failure(
                            u"El programa de envío rechaza lo que recibe: %1."_s.arg(
                                taken.error()));
                    }
                }
                if (refused && !reader.error()) {
                    refused = reader.error();
                }
            }
            relay.report();
        }
        // What came before a refusal is sent as well; the refusal is the last word.
        relay.finish();
    }
    return refused ? kClosed : refuse(kInputRefused, refused.error());
}

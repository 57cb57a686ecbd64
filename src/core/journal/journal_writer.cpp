// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's writer: one sealed line per event, written through at once.
#include "core/journal/journal_writer.h"

#include "core/ansi_codec.h"
#include "core/results_reader.h"
#include "core/safe_read.h"
#include "core/safe_write.h"
#include "core/version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace journal {

FileSink::~FileSink()
{
    close();
}

Outcome FileSink::failure(const char *what, int error) const
{
    return Outcome::failure(u"No se pudo %1 el diario «%2»: %3."_s.arg(
        QString::fromUtf8(what), QDir::toNativeSeparators(m_path), qt_error_string(error)));
}

Outcome FileSink::open(const QString &path, Opening opening)
{
    close();
    m_path = path;
    // The folder is shared: a link planted under the journal's name would carry the
    // journal elsewhere, and a pipe would hold the start until someone reads it. Neither
    // is followed or waited for, and only a regular file is kept open. Read and write, so
    // that its last byte is read through the same descriptor.
    const QByteArray native = QFile::encodeName(path);
    const int create = opening == Opening::New ? O_CREAT | O_EXCL : O_CREAT;
    m_fd = ::open(native.constData(),
                  O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | create, 0644);
    if (m_fd < 0) {
        const int cause = errno;
        if (cause == EEXIST) {
            return Outcome::failure(
                u"El diario «%1» ya existe: una prueba nueva empieza un diario propio y nunca "
                "escribe en el de otra."_s.arg(QDir::toNativeSeparators(path)));
        }
        if (const Outcome writable = checkWritable(path); !writable) {
            return Outcome::failure(u"No se pudo abrir el diario «%1»: %2."_s.arg(
                QDir::toNativeSeparators(m_path), writable.error()));
        }
        return failure("abrir", cause);
    }
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close();
        const Outcome writable = checkWritable(path);
        return Outcome::failure(u"No se pudo abrir el diario «%1»: %2."_s.arg(
            QDir::toNativeSeparators(m_path),
            writable ? u"no es un archivo normal"_s : writable.error()));
    }
    if (Outcome locked = lock(); !locked) {
        close();
        // A journal this very call made and cannot hold would stand in the way of the
        // next start: it holds nothing yet, so it goes.
        if (opening == Opening::New) {
            ::unlink(native.constData());
        }
        return locked;
    }
    m_endsWithLineBreak = true;
    if (info.st_size > 0) {
        char last = '\n';
        if (::pread(m_fd, &last, 1, info.st_size - 1) != 1) {
            last = 0;
        }
        m_endsWithLineBreak = last == '\n';
    }
    return {};
}

Outcome FileSink::lock()
{
    struct flock whole
    {
    };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(m_fd, F_OFD_SETLK, &whole) == 0) {
        return {};
    }
    const int cause = errno;
    if (cause == EAGAIN || cause == EACCES) {
        return Outcome::failure(
            u"Otro programa está escribiendo el diario «%1»: hay una prueba en curso con él, en "
            "este equipo o en otro. No se escribe en él."_s.arg(QDir::toNativeSeparators(m_path)));
    }
    // A file system without locks would let two programs write one journal.
    return failure("bloquear", cause);
}

void FileSink::touch()
{
    if (m_fd >= 0) {
        ::futimens(m_fd, nullptr);
    }
}

Outcome FileSink::append(QByteArrayView bytes)
{
    const char *data = bytes.data();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure("escribir", errno);
        }
        data += n;
        left -= std::size_t(n);
    }
    if (!bytes.isEmpty()) {
        m_endsWithLineBreak = bytes.back() == '\n';
    }
    return {};
}

qint64 FileSink::size() const
{
    struct stat info
    {
    };
    return ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) : 0;
}

Outcome FileSink::truncate(qint64 size)
{
    if (::ftruncate(m_fd, off_t(size)) != 0) {
        return failure("recortar", errno);
    }
    m_endsWithLineBreak = true;
    return {};
}

QByteArray FileSink::head(qint64 size, qint64 maxBytes) const
{
    QByteArray bytes(qsizetype(std::clamp<qint64>(size, 0, maxBytes)), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(m_fd, bytes.data() + done, std::size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += n;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

// The thread that syncs the file while the writer goes on. It holds the descriptor
// only between the sink's open and close: close lets it finish a sync asked, then
// stops it, before the descriptor goes.
struct FileSink::Syncer
{
    explicit Syncer(int fd) : fd(fd), thread([this] { run(); }) {}
    ~Syncer()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }

    void run()
    {
        // The program's signals (a close asked by the system) go to its main thread.
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return wanted || stopping; });
            if (!wanted) { // stopping, with no sync asked that has not begun
                return;
            }
            wanted = false;
            lock.unlock();
            int result = 0;
            do {
                result = ::fdatasync(fd);
            } while (result != 0 && errno == EINTR);
            const int cause = errno;
            lock.lock();
            if (result != 0 && cause != EINVAL) {
                error = cause;
            }
        }
    }

    const int fd;
    std::mutex mutex;
    std::condition_variable wake;
    bool wanted = false;
    bool stopping = false;
    int error = 0; // the cause of the last failed sync not yet told
    std::thread thread;
};

Outcome FileSink::sync()
{
    if (Outcome late = backgroundOutcome(); !late) {
        return late;
    }
    if (::fdatasync(m_fd) != 0 && errno != EINVAL) {
        return failure("guardar en el disco", errno);
    }
    return {};
}

void FileSink::syncInBackground()
{
    if (m_fd < 0) {
        return;
    }
    if (!m_syncer) {
        m_syncer = std::make_unique<Syncer>(m_fd);
    }
    {
        const std::lock_guard lock(m_syncer->mutex);
        m_syncer->wanted = true;
    }
    m_syncer->wake.notify_one();
}

Outcome FileSink::backgroundOutcome()
{
    if (!m_syncer) {
        return {};
    }
    const int cause = [this] {
        const std::lock_guard lock(m_syncer->mutex);
        return std::exchange(m_syncer->error, 0);
    }();
    return cause == 0 ? Outcome() : failure("guardar en el disco", cause);
}

void FileSink::close()
{
    m_syncer.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

namespace {

// What a continued journal hands a tap of its earlier runs at most: far more than any
// day of training.
constexpr qint64 kMaxEarlierBytes = 256 * 1024 * 1024;

const char *modeWord(ExamSession::Mode mode)
{
    return mode == ExamSession::Mode::Exam ? "examen" : "entrenamiento";
}

const char *decisionWord(CloseDecision decision)
{
    switch (decision) {
    case CloseDecision::Allow:
        return "permitido";
    case CloseDecision::AskToSave:
        return "preguntar";
    case CloseDecision::Refuse:
        return "rechazado";
    }
    return "rechazado";
}

// The doubles of the grade values, exactly: the replay must compute the same figures.
QString exactNumber(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

Writer::Writer(ExamSession::Mode mode) : m_mode(mode) {}

Outcome Writer::open(const QString &path, const Context &context, Opening opening)
{
    // Like the results file, the last level of the folder is created when missing; a
    // missing parent means a wrong setting.
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder)) {
        m_status = Outcome::failure(u"No se pudo crear la carpeta «%1» del diario."_s.arg(
            QDir::toNativeSeparators(folder)));
        return m_status;
    }
    m_status = m_sink.open(path, opening);
    if (!m_status) {
        return m_status;
    }
    // A run cut in the middle of a line left it without its line break: ending it
    // here keeps it apart from this run, which starts a chain of its own.
    if (!m_sink.endsWithLineBreak()) {
        m_status = m_sink.append("\n");
    }
    m_seal = kFirstSeal;
    m_run.clear();
    m_written = 0;
    m_start = m_sink.size();
    m_lineNumber = 0;
    if (m_tap) {
        // Only whole lines: the header of this run follows the last line break.
        QByteArray earlier = m_sink.head(m_start, kMaxEarlierBytes);
        earlier.truncate(earlier.lastIndexOf('\n') + 1);
        m_lineNumber = earlier.count('\n');
        m_tap->journalOpened(path, earlier);
    }
    m_line.begin("diario");
    m_line.add("formato", 1);
    m_line.add("version", QString(version::kNumber));
    m_line.addRaw("modo", context.recovery      ? "recuperacion"
                          : context.abandonment ? "abandono"
                                                : modeWord(m_mode));
    m_line.add("titulo", context.title);
    m_line.add("idioma", context.localeName);
    m_line.add("resultados", context.resultsPath);
    m_line.add("lugar", context.place);
    if (!context.font.isEmpty()) {
        m_line.add("fuente", context.font);
    }
    // Who writes it: a later start on this workstation tells a test whose program is
    // gone from one still being typed.
    m_line.add("equipo", QSysInfo::machineHostName());
    m_line.add("proceso", QCoreApplication::applicationPid());
    addWallClock();
    if (m_status) {
        writeLine(Sync::Now);
    }
    return m_status;
}

void Writer::addWallClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_line.add("hora", now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs));
}

void Writer::writeLine(Sync sync)
{
    if (!m_sink.isOpen()) {
        return;
    }
    m_seal = m_line.finish(m_seal);
    m_run.append(m_line.bytes().data(), m_line.bytes().size());
    ++m_lineNumber;
    if (m_tap) {
        m_tap->lineWritten(m_lineNumber, m_line.bytes());
    }
    if (!m_status) {
        // A full disk may have room again: the file catches up at the next event that
        // is not a key (a tick comes each second), so a key never waits for it.
        if (sync != Sync::WhenASecondOld) {
            m_status = catchUp();
        }
        return;
    }
    m_status = m_sink.append(m_line.bytes());
    if (!m_status) {
        return;
    }
    m_written = m_run.size();
    const auto now = std::chrono::steady_clock::now();
    if (sync == Sync::Now) {
        m_status = m_sink.sync();
        m_lastSync = now;
        return;
    }
    // A sync in the background that failed is told with the next line, as one in line
    // would have been told with its own.
    m_status = m_sink.backgroundOutcome();
    if (!m_status) {
        return;
    }
    if (sync == Sync::InBackground || now - m_lastSync >= std::chrono::seconds(1)) {
        m_sink.syncInBackground();
        m_lastSync = now;
    }
}

Outcome Writer::catchUp()
{
    if (!m_sink.isOpen()) {
        return m_status;
    }
    if (Outcome cut = m_sink.truncate(m_start + m_written); !cut) {
        return cut;
    }
    if (Outcome appended = m_sink.append(QByteArrayView(m_run).sliced(m_written)); !appended) {
        return appended;
    }
    m_written = m_run.size();
    m_lastSync = std::chrono::steady_clock::now();
    return m_sink.sync();
}

int Writer::linesMissing() const
{
    return int(std::count(m_run.cbegin() + m_written, m_run.cend(), '\n'));
}

Outcome Writer::writeAgain()
{
    if (complete()) {
        return m_status;
    }
    m_status = catchUp();
    return m_status;
}

Outcome Writer::writeCopy(const QString &folder, QString *writtenPath) const
{
    const QString target = QDir(folder).filePath(QFileInfo(m_sink.path()).fileName());
    if (writtenPath) {
        *writtenPath = target;
    }
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(m_sink.path()).absoluteFilePath()) {
        return Outcome::failure(u"La copia del diario no puede ir en su propia carpeta."_s);
    }
    if (const Outcome written = writeWhole(target, m_run); !written) {
        return Outcome::failure(u"No se pudo escribir la copia del diario «%1»: %2"_s.arg(
            QDir::toNativeSeparators(target), written.error()));
    }
    return {};
}

void Writer::addResultsFields(const QString &path, const Outcome &outcome, const QByteArray *bytes)
{
    m_line.add("fichero", path);
    m_line.add("ok", outcome.ok() ? 1 : 0);
    if (!outcome.ok()) {
        m_line.add("error", outcome.error());
        return;
    }
    QByteArray read;
    if (!bytes) {
        read = readWhole(path, results_reader::kMaxBytes).bytes;
        bytes = &read;
    }
    if (m_tap) {
        m_tap->resultsRecorded(path, *bytes);
    }
    const ResultsFile results = readResults(*bytes);
    m_line.addRaw("sha256", sha256Hex(*bytes));
    m_line.add("escrito", results.typedLines.join(u'\n'));
    m_line.add("fecha", results.date);
}

void Writer::onEvent(const SessionEvent &event)
{
    struct Line
    {
        Writer &w;
        LineBuilder &l;

        void operator()(const StartRefusedEvent &e)
        {
            l.begin("rechazo");
            l.add("mensaje", e.message);
            l.add("campo", int(e.focus));
            w.addWallClock();
            w.writeLine(Sync::Now);
        }
        void operator()(const ArmedEvent &e)
        {
            const ExamLimits &x = e.limits;
            const FieldTexts &t = w.m_fieldTexts;
            l.begin("armado");
            w.addWallClock();
            l.add("dni", e.dni);
            l.add("nombre", e.name);
            l.add("tiempo", x.timeMinutes);
            l.add("minimo", x.minimumToScore);
            l.add("aprobado", x.minimumToPass);
            l.add("maximo", x.maximum);
            l.add("exactitud", x.accuracyToPass);
            l.add("nota_minimo", exactNumber(x.gradeMinimum));
            l.add("nota_aprobado", exactNumber(x.gradePass));
            l.add("nota_maximo", exactNumber(x.gradeMaximum));
            // The time field as the results file states it: with extra time granted,
            // the limit with it.
            l.add("campo_tiempo", ExamSession::timeFieldText(t.time, e.adaptation));
            l.add("campo_minimo", t.minimumToScore);
            l.add("campo_aprobado", t.minimumToPass);
            l.add("campo_maximo", t.maximum);
            l.add("campo_exactitud", t.accuracyToPass);
            // What the tribunal granted: "tiempo" above is the limit with the extra
            // time, so a reader that knows nothing of adaptations still replays it.
            const Adaptation &a = e.adaptation;
            if (a.extendsTime()) {
                l.add("tiempo_base", e.baseMinutes);
                l.add("campo_tiempo_base", t.time);
                l.add("prorroga", e.limits.timeMinutes - e.baseMinutes);
                if (a.extraPercent > 0) {
                    l.add("prorroga_porcentaje", a.extraPercent);
                }
            }
            if (a.textScale != 100) {
                l.add("letra", a.textScale);
            }
            if (a.highContrast) {
                l.add("contraste", 1);
            }
            l.addRaw("sha256", sha256Hex(ansi_codec::encode(e.text)));
            l.add("texto", e.text);
            w.writeLine(Sync::Now);
        }
        void operator()(const StartedEvent &)
        {
            l.begin("inicio");
            w.addWallClock();
            w.writeLine(Sync::Now);
        }
        void operator()(const KeyJudgedEvent &e)
        {
            l.begin("tecla");
            l.add("ms", e.msSinceFirstKey);
            l.add("codigo", e.code);
            // Only when held: a key with Ctrl or Alt is judged differently.
            if (e.ctrl) {
                l.add("ctrl", 1);
            }
            if (e.alt) {
                l.add("alt", 1);
            }
            l.addRaw("v", verdictWord(e.accepted, e.errorCounted));
            l.add("peso", e.weight);
            if (e.complete) {
                l.add("completo", 1);
            }
            // Only when the platform tells: journals before the field read as unknown.
            if (e.source != key_source::Source::Unknown) {
                l.addRaw("origen", key_source::word(e.source));
            }
            w.writeLine(Sync::WhenASecondOld);
        }
        void operator()(const TimeReadEvent &e)
        {
            l.begin("tiempo");
            l.add("ms", e.msSinceFirstKey);
            l.add("s", e.seconds);
            if (e.timeUp) {
                l.add("agotado", 1);
            }
            w.writeLine(Sync::InBackground);
        }
        void operator()(const EndedEvent &e)
        {
            l.begin("fin");
            l.addRaw("motivo", endReasonWord(e.reason));
            l.add("s", e.seconds);
            w.addWallClock();
            w.writeLine(Sync::Now);
        }
        void operator()(const ResultsWrittenEvent &e)
        {
            l.begin("resultados");
            w.addWallClock();
            w.addResultsFields(e.path, e.outcome, nullptr);
            w.writeLine(Sync::Now);
        }
        void operator()(const PrintAttemptEvent &e)
        {
            l.begin("impresion");
            l.add("ok", e.outcome.ok() ? 1 : 0);
            l.add("cuenta", e.printCount);
            if (!e.outcome.ok()) {
                l.add("error", e.outcome.error());
            }
            w.addWallClock();
            w.writeLine(Sync::Now);
        }
        void operator()(const CloseAttemptEvent &e)
        {
            l.begin("cierre");
            l.addRaw("decision", decisionWord(e.decision));
            w.addWallClock();
            w.writeLine(Sync::Now);
        }
    };
    std::visit(Line{*this, m_line}, event);
}

void Writer::recordAbandonment(const QString &workstation)
{
    m_line.begin("abandono");
    addWallClock();
    m_line.add("equipo_de_la_prueba", workstation);
    writeLine(Sync::Now);
}

void Writer::recordRecovery(const QString &path, const Outcome &outcome, const QByteArray &bytes,
                            std::int16_t seconds, const char *grading)
{
    m_line.begin("recuperacion");
    addWallClock();
    m_line.add("s", seconds);
    m_line.addRaw("calificacion", grading);
    addResultsFields(path, outcome, &bytes);
    writeLine(Sync::Now);
}

void Writer::close()
{
    if (m_sink.isOpen()) {
        // A last chance for lines a full disk kept out.
        m_status = m_status ? m_sink.sync() : catchUp();
    }
    m_sink.close();
}

bool lockedForWriting(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info
    {
    };
    bool held = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        struct flock whole
        {
        };
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        held = ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
    }
    ::close(fd);
    return held;
}

} // namespace journal

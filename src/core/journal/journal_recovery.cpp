// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_replay.h"
#include "core/journal/journal_writer.h"
#include "core/safe_read.h"
#include "core/safe_write.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>

using namespace Qt::StringLiterals;

namespace journal {

bool tecleadurasRuns(qint64 pid)
{
    // A number that pid_t cannot hold would be cut to another one, even to -1 (every
    // process): no program has it.
    if (pid <= 0 || pid != qint64(pid_t(pid))) {
        return false;
    }
    if (::kill(pid_t(pid), 0) != 0) {
        return errno == EPERM;
    }
    // The number may have gone to another program since.
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return true;
    }
    // A process name is at most 16 bytes: never read more than that.
    return comm.read(64).trimmed() == "tecleaduras";
}

namespace {

// The line of `bytes` that starts at `from` (just after a line break), without it.
QByteArrayView lineAt(const QByteArray &bytes, qsizetype from)
{
    const qsizetype end = bytes.indexOf('\n', from);
    return QByteArrayView(bytes).sliced(from, (end < 0 ? bytes.size() : end) - from);
}

// Where the last line of type `type` starts, or -1.
qsizetype lastLineOf(const QByteArray &bytes, QByteArrayView type)
{
    const QByteArray needle = QByteArray("\n").append(type).append('\t');
    const qsizetype at = bytes.lastIndexOf(needle);
    if (at >= 0) {
        return at + 1;
    }
    return bytes.startsWith(needle.sliced(1)) ? 0 : -1;
}

// A look at the raw lines that tells most journals apart without checking their seals
// or playing their keys: a shared folder holds the journals of a whole exam room,
// and a start plays back only those this workstation may have left unfinished. The
// full reading decides for the rest.
bool mayBeUnfinishedHere(const QByteArray &bytes, const QString &host)
{
    const qsizetype header = lastLineOf(bytes, "diario");
    if (header >= 0) {
        const QByteArrayView line = lineAt(bytes, header);
        const QByteArrayView field = "\tequipo=";
        const qsizetype at = line.indexOf(field);
        if (at < 0) {
            return false; // written by no one here
        }
        QByteArrayView name = line.sliced(at + field.size());
        name = name.first(name.indexOf('\t') < 0 ? name.size() : name.indexOf('\t'));
        // Host names hold no character the journal escapes.
        if (name != QByteArrayView(host.toUtf8())) {
            return false;
        }
    }
    // A results file written after the last test was armed: that test has its end.
    const qsizetype armed = lastLineOf(bytes, "armado");
    const qsizetype results = lastLineOf(bytes, "resultados");
    return armed < 0 || results < armed || !lineAt(bytes, results).contains("\tok=1\t");
}

// What the administrator is told of a test left without an end, and what its
// recovery would write.
Unfinished unfinishedOf(const QString &path, const Reading &reading, Replay &r)
{
    Unfinished u;
    u.journalPath = path;
    u.dni = r.session->dni();
    u.name = r.session->name();
    u.keys = r.keys;
    u.lastMs = r.lastMs;
    u.lastLineCut = reading.droppedLine > 0;
    const RecoveryGrading grading = recoveryGrading(r);
    u.gradedOverTimeLimit =
        grading == RecoveryGrading::TimeLimit && r.session->phase() != ExamSession::Phase::Ended;
    u.limitMinutes = r.session->limits().timeMinutes;
    endUnfinished(r, grading);
    const QLocale locale(r.context.localeName);
    const scoring::CounterTexts counters =
        scoring::counterTexts(r.session->scoringInputs(), locale);
    u.hits = counters.hits;
    u.errors = counters.errors;
    u.finalGrade = scoring::gradeTexts(r.session->figures(), locale).total;
    return u;
}

} // namespace

UnfinishedSearch findUnfinished(const QString &folder, const QString &prefix, const QString &host,
                                const ProcessAlive &alive)
{
    UnfinishedSearch search;
    const QDir dir(folder);
    // Every entry with a journal's name, whatever it is: what is not a journal is named.
    const QStringList names = dir.entryList(
        {prefix + u'*' + kExtension},
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        // An earlier attempt was superseded by a retake the administrator allowed.
        if (attemptOf(name) > 0) {
            continue;
        }
        const QString path = dir.filePath(name);
        const WholeRead whole = readWhole(path, kMaxBytes);
        if (!whole.ok()) {
            search.skipped.push_back(
                {path, u"No se pudo leer el diario «%1»: %2."_s.arg(QDir::toNativeSeparators(path),
                                                                    whole.reason(path))});
            continue;
        }
        if (!mayBeUnfinishedHere(whole.bytes, host)) {
            continue;
        }
        const Reading reading = read(whole.bytes);
        if (reading.problem) {
            search.skipped.push_back({path, problemText(path, *reading.problem)});
            continue;
        }
        // The header of the last run that armed a test says who wrote it.
        const Entry *header = nullptr;
        for (const Entry &e : reading.entries) {
            if (e.type == "diario") {
                header = &e;
            }
        }
        if (!header || header->text("modo") == "recuperacion"_L1) {
            continue;
        }
        // A journal that does not say who wrote it is someone else's.
        if (header->text("equipo") != host || !header->has("proceso") ||
            alive(header->number("proceso"))) {
            continue;
        }
        Replay r = replay(reading);
        if (r.problem) {
            search.skipped.push_back({path, problemText(path, *r.problem)});
            continue;
        }
        if (!r.session || r.results || r.session->phase() == ExamSession::Phase::Ready) {
            continue;
        }
        search.unfinished.push_back(unfinishedOf(path, reading, r));
    }
    return search;
}

Outcome setAside(const QString &journalPath, QString *movedTo)
{
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString target = journalPath + u".apartado-"_s + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = journalPath + u".apartado-"_s + stamp + u'-' + QString::number(n);
    }
    if (!QFile::rename(journalPath, target)) {
        return Outcome::failure(
            u"No se pudo apartar el diario «%1»."_s.arg(QDir::toNativeSeparators(journalPath)));
    }
    if (movedTo) {
        *movedTo = target;
    }
    return Outcome::success();
}

namespace {

// The header of the run that armed the journal's last test (or the last header), and
// whether an abandonment was declared after that test was armed.
struct LastTest
{
    const Entry *header = nullptr;
    const Entry *armed = nullptr;
    bool abandoned = false;
};

LastTest lastTestOf(const Reading &reading)
{
    LastTest t;
    const Entry *runHeader = nullptr;
    for (const Entry &e : reading.entries) {
        if (e.type == "diario") {
            runHeader = &e;
        } else if (e.type == "armado") {
            t.armed = &e;
            t.header = runHeader;
            t.abandoned = false;
        } else if (e.type == "abandono") {
            t.abandoned = true;
        }
    }
    if (!t.armed) {
        t.header = runHeader;
    }
    return t;
}

} // namespace

namespace {

// The highest attempt number kept; the names of attemptOf() have at most three digits.
constexpr int kMaxAttempts = 999;

// Whether anything at all is under `path`: a file, a folder, a pipe, a link, even one
// that leads nowhere.
bool entryAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

Standing standingOf(const QString &resultsPath, const QString &journalPath, const QDateTime &now,
                    const QString &host, const ProcessAlive &alive)
{
    Standing s;
    const QFileInfo journalFile(journalPath);
    const QFileInfo resultsFile(resultsPath);
    if (entryAt(journalPath)) {
        s.path = journalPath;
        s.lastSign = journalFile.lastModified();
        s.locked = lockedForWriting(journalPath);
        const Reading reading = readFile(journalPath);
        const LastTest last = lastTestOf(reading);
        if (last.header) {
            s.workstation = last.header->text("equipo");
        }
        if (last.armed) {
            s.since = QDateTime::fromString(last.armed->text("hora"), Qt::ISODateWithMs);
        }
        const Replay r = replay(reading);
        if (reading.problem) {
            s.problem = problemText(journalPath, *reading.problem);
        } else if (r.problem) {
            s.problem = problemText(journalPath, *r.problem);
        }
        const bool unfinished =
            r.session && !r.results && r.session->phase() != ExamSession::Phase::Ready;
        const bool writerGone = last.header && last.header->text("equipo") == host &&
                                last.header->has("proceso") &&
                                !alive(last.header->number("proceso"));
        // Only a journal that names its workstation can be a running program's: every
        // program writes it.
        const bool fresh = last.header && last.header->has("equipo") && !writerGone &&
                           s.lastSign.isValid() && s.lastSign.secsTo(now) < kSignOfLifeSeconds;
        if (s.locked ? !r.results : unfinished && !last.abandoned && fresh) {
            s.kind = Standing::Kind::InProgress;
            return s;
        }
        if (unfinished) {
            s.kind = Standing::Kind::CutOff;
            return s;
        }
        s.kind = Standing::Kind::JournalOnly;
    }
    if (entryAt(resultsPath)) {
        s.kind = Standing::Kind::Results;
        s.path = resultsPath;
        s.since = resultsFile.lastModified();
    }
    return s;
}

Outcome declareAbandoned(const QString &journalPath, const QString &workstation)
{
    Writer writer(ExamSession::Mode::Exam);
    Context context;
    context.abandonment = true;
    if (const Outcome opened = writer.open(journalPath, context); !opened) {
        return opened;
    }
    writer.recordAbandonment(workstation);
    writer.close();
    return writer.status();
}

int attemptOf(const QString &fileName)
{
    static const QRegularExpression kept(u"\\.intento-([1-9][0-9]{0,2})\\.(txt|diario)$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kept.match(fileName);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

Outcome keepAsAttempt(const QString &resultsPath, int *attempt)
{
    const QFileInfo results(resultsPath);
    const QString journal = pathFor(resultsPath);
    const bool hasResults = entryAt(resultsPath);
    const bool hasJournal = entryAt(journal);
    QString stem = results.fileName();
    if (stem.endsWith(u".txt"_s, Qt::CaseInsensitive)) {
        stem.chop(4);
    }
    const QDir dir = results.dir();
    for (int n = 1; n <= kMaxAttempts; ++n) {
        const QString keptResults = dir.filePath(u"%1.intento-%2.txt"_s.arg(stem).arg(n));
        const QString keptJournal = pathFor(keptResults);
        if (entryAt(keptResults) || entryAt(keptJournal)) {
            continue;
        }
        if (hasResults && !QFile::rename(resultsPath, keptResults)) {
            return Outcome::failure(
                u"No se pudo guardar el resultado anterior «%1» como «%2»."_s.arg(
                    QDir::toNativeSeparators(resultsPath), QDir::toNativeSeparators(keptResults)));
        }
        if (hasJournal && !QFile::rename(journal, keptJournal)) {
            return Outcome::failure(u"No se pudo guardar el diario anterior «%1» como «%2»."_s.arg(
                QDir::toNativeSeparators(journal), QDir::toNativeSeparators(keptJournal)));
        }
        if (attempt) {
            *attempt = n;
        }
        return {};
    }
    return Outcome::failure(
        u"Demasiados intentos guardados de «%1»."_s.arg(QDir::toNativeSeparators(resultsPath)));
}

namespace {

// The notes file holds one journal path a line; it is this workstation's own and small.
constexpr qint64 kMaxNotesBytes = 1 << 20;

QStringList notedJournals(const QString &notesPath)
{
    const WholeRead notes = readWhole(notesPath, kMaxNotesBytes);
    return notes.ok() ? QString::fromUtf8(notes.bytes).split(u'\n', Qt::SkipEmptyParts)
                      : QStringList();
}

} // namespace

bool markedIncomplete(const QString &notesPath, const QString &journalPath)
{
    return notedJournals(notesPath).contains(QFileInfo(journalPath).absoluteFilePath());
}

Outcome markIncomplete(const QString &notesPath, const QString &journalPath, bool incomplete)
{
    QStringList journals = notedJournals(notesPath);
    const QString path = QFileInfo(journalPath).absoluteFilePath();
    if (journals.contains(path) == incomplete) {
        return {};
    }
    if (incomplete) {
        journals.append(path);
    } else {
        journals.removeAll(path);
    }
    QDir().mkpath(QFileInfo(notesPath).path());
    if (const Outcome written = writeWhole(notesPath, journals.join(u'\n').toUtf8() + '\n');
        !written) {
        return Outcome::failure(u"No se pudo anotar el diario incompleto en «%1»: %2"_s.arg(
            QDir::toNativeSeparators(notesPath), written.error()));
    }
    return {};
}

} // namespace journal

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_replay.h"
#include "core/safe_read.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    return comm.readAll().trimmed() == "tecleaduras";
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
        const Replay r = replay(reading);
        if (r.problem) {
            search.skipped.push_back({path, problemText(path, *r.problem)});
            continue;
        }
        if (!r.session || r.results || r.session->phase() == ExamSession::Phase::Ready) {
            continue;
        }
        search.unfinished.push_back({path, r.session->dni(), r.session->name(), r.keys, r.lastMs});
    }
    return search;
}

bool leftUnfinished(const QString &journalPath)
{
    const QFileInfo entry(journalPath);
    if (!entry.exists() && !entry.isSymLink()) {
        return false;
    }
    const Reading reading = readFile(journalPath);
    if (reading.problem) {
        return true;
    }
    const Replay r = replay(reading);
    return r.problem ||
           (r.session && !r.results && r.session->phase() != ExamSession::Phase::Ready);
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

} // namespace journal

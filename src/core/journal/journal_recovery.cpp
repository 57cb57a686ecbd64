// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_replay.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>

using namespace Qt::StringLiterals;

namespace journal {

bool tecleadurasRuns(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) {
        return pid > 0 && errno == EPERM;
    }
    // The number may have gone to another program since.
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return true;
    }
    return comm.readAll().trimmed() == "tecleaduras";
}

namespace {

// The last part of a journal tells most of them apart without reading them whole: a
// shared folder holds the journals of every workstation, and a start reads only the
// ones this workstation may have left unfinished.
constexpr qint64 kTailBytes = 64 * 1024;

bool mayBeUnfinishedHere(const QString &path, const QString &host)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return true; // the full reading says why
    }
    const qint64 size = file.size();
    const qint64 from = std::max<qint64>(0, size - kTailBytes);
    if (!file.seek(from)) {
        return true;
    }
    const QByteArray tail = QByteArray("\n") + file.readAll();
    const qsizetype header = tail.lastIndexOf("\ndiario\t");
    if (header >= 0) {
        const qsizetype end = tail.indexOf('\n', header + 1);
        const QByteArray line = tail.mid(header + 1, end < 0 ? -1 : end - header - 1);
        const QByteArray field = "\tequipo=";
        const qsizetype at = line.indexOf(field);
        if (at >= 0) {
            const qsizetype stop = line.indexOf('\t', at + field.size());
            const QByteArray name =
                line.mid(at + field.size(), stop < 0 ? -1 : stop - at - field.size());
            // Host names hold no character the journal escapes.
            if (!name.isEmpty() && name != host.toUtf8()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::vector<Unfinished> findUnfinished(const QString &folder, const QString &prefix,
                                       const QString &host, const ProcessAlive &alive)
{
    std::vector<Unfinished> found;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({prefix + u'*' + kExtension}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (!mayBeUnfinishedHere(path, host)) {
            continue;
        }
        const Reading reading = readFile(path);
        if (reading.problem) {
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
        const QString writtenOn = header->text("equipo");
        if (!writtenOn.isEmpty() && writtenOn != host) {
            continue;
        }
        if (header->has("proceso") && alive(header->number("proceso"))) {
            continue;
        }
        const Replay r = replay(reading);
        if (r.problem || !r.session || r.results ||
            r.session->phase() == ExamSession::Phase::Ready) {
            continue;
        }
        found.push_back({path, r.session->dni(), r.session->name(), r.keys, r.lastMs});
    }
    return found;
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

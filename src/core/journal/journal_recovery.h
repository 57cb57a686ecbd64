// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the tests that a kill, a crash or a power cut left without an end. Every
// run of the program writes the workstation's name and its process number in the
// journal's header, so a start on the same workstation can tell a test whose program
// is gone from one still being typed (a second copy of the program, or another
// workstation writing to the same shared folder): only the first is offered.
#pragma once

#include "core/outcome.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace journal {

struct Unfinished
{
    QString journalPath;
    QString dni;
    QString name;
    int keys = 0;
    qint64 lastMs = 0; // time of its last event since the first key
    // The journal's last line was cut half-way: a full disk or a power cut.
    bool lastLineCut = false;
    // What a recovery would write: graded over the whole time limit or not, and the
    // figures as the results file would show them.
    bool gradedOverTimeLimit = false;
    int limitMinutes = 0;
    QString hits;
    QString errors;
    QString finalGrade;
};

// Whether the program with process number `pid` still runs on this workstation.
using ProcessAlive = std::function<bool(qint64 pid)>;
bool tecleadurasRuns(qint64 pid);

// The journals in `folder` named `prefix`*.diario whose last test has no end, written
// on the workstation `host` by a program that no longer runs. A journal that cannot be
// read or whose chain is broken is left to tecleaduras-diario.
std::vector<Unfinished> findUnfinished(const QString &folder, const QString &prefix,
                                       const QString &host,
                                       const ProcessAlive &alive = tecleadurasRuns);

// Whether the last test of the journal at `journalPath` was armed and has no end and
// no results file, whoever wrote it.
bool leftUnfinished(const QString &journalPath);

// Moves a journal out of the way, beside itself, so that a new test for its D.N.I.
// starts a journal of its own; the name it now has in `movedTo`.
Outcome setAside(const QString &journalPath, QString *movedTo = nullptr);

// The journals that this workstation's program could not write whole (a full disk, a
// failing drive) are listed in a small file of its own, outside the results folder,
// since the folder is what failed: a later start knows their figures are not the
// test's. `notesPath` is that file.
bool markedIncomplete(const QString &notesPath, const QString &journalPath);
Outcome markIncomplete(const QString &notesPath, const QString &journalPath, bool incomplete);

} // namespace journal

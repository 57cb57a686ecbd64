// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the tests that a kill, a crash or a power cut left without an end. Every
// run of the program writes the workstation's name and its process number in the
// journal's header, so a start on the same workstation can tell a test whose program
// is gone from one still being typed (a second copy of the program, or another
// workstation writing to the same shared folder): only the first is offered. A journal
// that does not say who wrote it belongs to no one here. The folder is shared, so
// whatever lies in it is read only through the bounded reader, and what cannot be read
// is skipped and named.
#pragma once

#include "core/outcome.h"

#include <QDateTime>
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

// A journal that was not looked into, and why (in Spanish, a whole sentence).
struct Skipped
{
    QString journalPath;
    QString reason;
};

struct UnfinishedSearch
{
    std::vector<Unfinished> unfinished;
    std::vector<Skipped> skipped;
};

// Whether the program with process number `pid` still runs on this workstation.
using ProcessAlive = std::function<bool(qint64 pid)>;
bool tecleadurasRuns(qint64 pid);

// The journals in `folder` named `prefix`*.diario whose last test has no end, written
// on the workstation `host` by a program that no longer runs. A journal that cannot be
// read (not a regular file, too big), or that says it was written here but whose chain
// is broken or does not follow the rules, is skipped and named with why.
UnfinishedSearch findUnfinished(const QString &folder, const QString &prefix, const QString &host,
                                const ProcessAlive &alive = tecleadurasRuns);

// Moves a journal out of the way, beside itself, so that a new test for its D.N.I.
// starts a journal of its own; the name it now has in `movedTo`.
Outcome setAside(const QString &journalPath, QString *movedTo = nullptr);

// What a D.N.I. already has in the results folder, as the start must tell it apart.
struct Standing
{
    enum class Kind
    {
        Nothing,
        InProgress,  // a test is being typed with its journal, here or elsewhere
        CutOff,      // its last test has no end and nobody writes it any more
        Results,     // a results file
        JournalOnly, // a journal whose test ended without its results file, or one
                     // that cannot be read or checked: what it holds is unknown
    };
    Kind kind = Kind::Nothing;
    QString path;        // the file that shows it
    QString workstation; // who wrote the journal's last test
    QDateTime since;     // when that test was armed, or the results file written
    QDateTime lastSign;  // the journal's last change
    bool locked = false; // a program holds the journal: the test is surely in progress
    QString problem;     // why the journal cannot be read or checked, if it cannot
};

// How long a journal's last change counts as a sign that its test is still being
// typed, when no lock says so (a share that does not pass locks on). The running
// program refreshes it far more often, even before the first key.
inline constexpr qint64 kSignOfLifeSeconds = 90;

// What the results file and the journal at these paths hold, at `now`, seen from the
// workstation `host`: a test it wrote itself with a program that no longer runs is cut
// off however recent its last change.
Standing standingOf(const QString &resultsPath, const QString &journalPath, const QDateTime &now,
                    const QString &host, const ProcessAlive &alive = tecleadurasRuns);

// Records in the journal that the administrator declared its test abandoned, so
// that it counts as cut off and not as in progress. Refused while a program holds it.
Outcome declareAbandoned(const QString &journalPath, const QString &workstation);

// Keeps an earlier attempt of a D.N.I. before a new test: its results file and its
// journal are renamed to `<stem>.intento-N.txt` and `.intento-N.diario` with the first
// N that neither name has, so that the names the rules give are the new test's.
Outcome keepAsAttempt(const QString &resultsPath, int *attempt = nullptr);
// N when `fileName` is that of an earlier attempt kept by keepAsAttempt (its results
// file or its journal), 0 for any other name.
int attemptOf(const QString &fileName);

// The journals that this workstation's program could not write whole (a full disk, a
// failing drive) are listed in a small file of its own, outside the results folder,
// since the folder is what failed: a later start knows their figures are not the
// test's. `notesPath` is that file.
bool markedIncomplete(const QString &notesPath, const QString &journalPath);
Outcome markIncomplete(const QString &notesPath, const QString &journalPath, bool incomplete);

} // namespace journal

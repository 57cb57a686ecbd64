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

// Whether the journal at `journalPath` needs the administrator before its D.N.I. may
// start another test: its last test was armed and has no end and no results file,
// whoever wrote it; or the journal is there but cannot be read or checked (a pipe, a
// device, a broken chain), so what it holds cannot be known.
bool leftUnfinished(const QString &journalPath);

// Moves a journal out of the way, beside itself, so that a new test for its D.N.I.
// starts a journal of its own; the name it now has in `movedTo`.
Outcome setAside(const QString &journalPath, QString *movedTo = nullptr);

} // namespace journal

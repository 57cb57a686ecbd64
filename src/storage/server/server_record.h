// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's record from the evidence server: every results file and journal the
// workstations sent, checked exactly as the record checks a room's folder (the same
// reader, the same replay, the same table), and every difference between the server's
// copy and the copy in a results folder named beside it: a journal regenerated in a
// folder, a results file changed or missing on either side.
#pragma once

#include "core/outcome.h"
#include "core/record/record.h"

#include <QStringList>

#include <vector>

namespace server {

class Connection;

struct ServerRecord
{
    Outcome outcome; // the server could not be read: nothing else holds
    record::Record record;
};

// The record of everything on the server `connection` (a tribunal's role) holds;
// each candidate is named by the path its workstation wrote the results file to. With
// `folders`, each of their files is compared with the server's copy, and every
// difference is one more problem of the record.
// The tribunal's decisions the server keeps are applied (record::settle).
// With `title`, that exam's results are the record's (record::collect).
ServerRecord collect(Connection &connection, const QStringList &folders,
                     const record::Progress &progress = {}, const QString &title = {});

// The tribunal's decisions the server keeps, oldest first: a log nobody can change, so
// undoing a decision is one more row. A row this program did not write (a tribunal's role
// may add any) is left out, and named in `unreadable` when given.
Outcome readDecisions(Connection &connection, std::vector<record::Decision> &decisions,
                      std::vector<record::Issue> *unreadable = nullptr);

// Adds a decision (or the undoing of one) as the connection's role; the server stamps
// who and when.
Outcome addDecision(Connection &connection, const record::Decision &decision);

} // namespace server

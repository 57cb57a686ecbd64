// SPDX-License-Identifier: GPL-3.0-or-later
// The journal played back through the exam session: the same rules judge the same
// keys at the same times, so the figures of a test come from its keys alone. From the
// replay come the results file as it should read (to check a results file against
// what was typed) and the results file of a test that was cut off (the recovery).
#pragma once

#include "core/exam_session.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_writer.h"
#include "core/outcome.h"
#include "core/results_document.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace journal {

struct Replay
{
    std::unique_ptr<ExamSession> session; // none when the journal holds no test
    std::optional<Problem> problem;       // where the journal and the rules disagree
    Context context;                      // from the header of the run of the test
    ExamSession::Mode mode = ExamSession::Mode::Exam;
    FieldTexts fields; // as typed, or the numbers in force when not recorded
    qint64 lastMs = 0; // time of the last key or clock reading
    int keys = 0;
    // The last results file written for the test (by the program or by a recovery).
    std::optional<Entry> results;
};

// Plays back the last test of the journal, checking every recorded verdict, clock
// reading and ending against the session's own.
Replay replay(const Reading &reading);

// The last test of the journal armed in a fresh session, before any of its events;
// `firstEvent` is set to the index of the entry after its armed line. No session
// when the journal holds no test.
Replay arm(const Reading &reading, std::size_t &firstEvent);

// Plays one entry of the armed test; false, with the problem set, when the entry
// does not follow from the rules.
bool playEntry(Replay &replay, const Entry &entry);

// A problem of the journal at `journalPath`, with its line when it has one.
QString problemText(const QString &journalPath, const Problem &problem);

// Ends a test that the journal leaves unfinished at the time of its last event,
// capped at the limit, as a stop would have.
void endAtLastEvent(Replay &replay);

// The results file of the replayed test, with the typed-text lines and date given.
results_document::Document document(const Replay &replay, const QStringList &typedLines,
                                    const QString &date);

// The typed-text lines when no typing box laid them out: one per paragraph.
QStringList paragraphLines(const QString &typed);

// Whether `lines` are the typed text laid out in display lines: every paragraph is
// one or more whole lines in order, an empty paragraph one empty line.
bool linesHoldText(const QStringList &lines, const QString &typed);

// The results file that belongs to a journal: same folder, same stem, ".txt".
QString resultsPathFor(const QString &journalPath);

struct Verification
{
    bool agrees = false;
    QString message; // what agrees, or the first difference
};
// Checks the results file at `resultsPath` against the replay of its journal.
Verification verify(const QString &resultsPath);

// Writes the results file of a test the journal leaves without one, and records the
// recovery in the journal. An existing results file is kept unless `overwrite`.
Outcome recover(const QString &journalPath, bool overwrite, QString *writtenPath = nullptr);

} // namespace journal

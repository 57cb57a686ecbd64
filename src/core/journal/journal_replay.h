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
#include "core/rhythm.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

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

// The tests of the journal, oldest first, by the index of each one's armed entry. A
// test's events run to the next test's armed entry (a training journal holds every
// test of the day for one D.N.I.); a recovery written later belongs to the test before it.
std::vector<std::size_t> tests(const Reading &reading);
// One past the last entry of the test armed at `armed`.
std::size_t testEnd(const Reading &reading, std::size_t armed);
// replay() of the test armed at entry `armed`.
Replay replayTest(const Reading &reading, std::size_t armed);

// What the tribunal granted the test armed at `armed` (an "armado" entry); none for a
// journal written before adaptations were recorded.
Adaptation adaptationOf(const Entry &armed);

// The last test of the journal armed in a fresh session, before any of its events;
// `firstEvent` is set to the index of the entry after its armed line. No session
// when the journal holds no test.
Replay arm(const Reading &reading, std::size_t &firstEvent);
// The same for the test armed at entry `armed`.
Replay armTest(const Reading &reading, std::size_t armed, std::size_t &firstEvent);

// The judged keys of the test armed at entry `armed`, for the rhythm rules.
std::vector<rhythm::Key> keys(const Reading &reading, std::size_t armed);

// Plays one entry of the armed test; false, with the problem set, when the entry
// does not follow from the rules.
bool playEntry(Replay &replay, const Entry &entry);

// A problem of the journal at `journalPath`, with its line when it has one.
QString problemText(const QString &journalPath, const Problem &problem);

// How a test that the journal leaves unfinished is graded when it is recovered.
enum class RecoveryGrading
{
    LastEvent, // over the time it lasted, as a stop at its last event would have
    TimeLimit  // over the whole time limit, as if the candidate had typed nothing more
};
// The grading a recovery uses: an exam test cut off before its end is graded over the
// whole time limit, so that an interruption never raises a grade; a training test
// stands as it was at its last event.
RecoveryGrading recoveryGrading(const Replay &replay);
// The word the journal records for a grading, and back; LastEvent for a journal
// written before the grading was recorded.
const char *recoveryGradingWord(RecoveryGrading grading);
RecoveryGrading recoveryGradingOf(const Entry &recovery);
// Ends a test that the journal leaves unfinished as `grading` says.
void endUnfinished(Replay &replay, RecoveryGrading grading);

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
struct RecoveredPath
{
    QString path;
    Outcome outcome;
};

// The results file a recovery writes for the test of `replay`, read from the journal at
// `journalPath`: named after the D.N.I. inside the journal, in the journal's folder,
// with the prefix of the results file its header names. A failure, and no path, when
// the journal's own name is not that of the same candidate.
RecoveredPath recoveredResultsPath(const QString &journalPath, const Replay &replay);

struct Verification
{
    bool agrees = false;
    QString message; // what agrees, or the first difference
    // The file was written by a recovery of the journal, not by the program at the
    // end of the test.
    bool recovered = false;
    // When the test was armed, as the journal records it (ISO 8601); empty when the
    // journal does not say.
    QString armedAt = {};
    // Keys that no hand typed, found in the journal's keys of the test (rhythm.h):
    // evidence for the tribunal, which the agreement of the figures does not change.
    std::vector<rhythm::Finding> findings = {};
    // What the tribunal granted, and the time limit before the extra time.
    Adaptation adaptation = {};
    std::int16_t baseMinutes = 0;
    QString baseTimeField = {}; // the time field as typed, before the extra time
};

// The findings, one line each, under a heading that counts them; "" when none.
QString findingsText(const std::vector<rhythm::Finding> &findings);
// Checks the results file at `resultsPath` against the replay of its journal.
Verification verify(const QString &resultsPath);

// Writes the results file of a test the journal leaves without one, graded as
// recoveryGrading() says, and records the recovery and its grading in the journal.
// An existing results file is kept unless `overwrite`. `tap` (the evidence server's
// sending) receives the journal, what the recovery adds to it and the results file, as
// from a test's own writer.
Outcome recover(const QString &journalPath, bool overwrite, QString *writtenPath = nullptr,
                Tap *tap = nullptr);

} // namespace journal

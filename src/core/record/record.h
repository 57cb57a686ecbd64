// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's record of an exam: every results file of the rooms' folders read
// and checked, each candidate checked against the keystroke journal beside the
// file, the same D.N.I. met in several folders compared, the rules the grades came
// from compared, the tribunal's decisions on pending cases applied, the candidates
// ranked, the figures summed up, and the table written as a CSV for a Spanish
// spreadsheet. The folders are only read.
#pragma once

#include "core/adaptation.h"
#include "core/outcome.h"
#include "core/results_reader.h"
#include "core/rhythm.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace record {

enum class Verification
{
    Verified,  // the journal replays to this very file
    NoJournal, // no journal beside the file
    Disagrees  // the journal is broken or gives other figures
};

// The rules the grades came from, as a results file states them on its line
// "(pnt[…], tmp[…], tcd[…], exct_mn[…])".
struct Rules
{
    QString gradeValues;     // pnt: the grades at the minimum, at passing, at the maximum
    QString time;            // tmp: minutes
    QString thresholds;      // tcd: exact keystrokes per minute to score, to pass, the maximum
    QString minimumAccuracy; // exct_mn: per cent

    bool operator==(const Rules &) const = default;
    // The rules in words, for the record's reader.
    QString text() const;
    // As the results file writes them.
    QString line() const;
};
Rules rulesOf(const results_document::Document &document);
struct Candidate;
// The rules of a candidate's file with the time limit before the extra time the
// tribunal granted: the rules the exam's are compared with.
Rules rulesOf(const Candidate &c);

// What the tribunal decided on a D.N.I. whose result was pending. Decisions are kept
// as a log: the latest for a D.N.I. is the one in force, and undoing one is one more
// entry, so nothing the tribunal said is ever lost.
struct Decision
{
    enum class Kind
    {
        Stands,     // the result `chosen` stands, the others of the D.N.I. do not
        NoneStands, // no result of the D.N.I. stands
        Undone      // the decision before is withdrawn: the case is pending again
    };
    QString dni;
    Kind kind = Kind::Stands;
    QString chosen; // Stands: resultKey() of the result that stands
    QString reason;
    QString decidedAt; // ISO 8601, as stored
    QString decidedBy; // the server's role; empty in a tribunal's file

    bool operator==(const Decision &) const = default;
};

// How the tribunal's decision leaves a result.
enum class Settled
{
    Open,      // no decision
    Stands,    // the tribunal chose it
    Discarded, // the tribunal chose another result of its D.N.I., or none
};

struct Candidate
{
    QString path; // the results file
    QString folder;
    results_document::Document document;
    results_reader::Figures figures;
    Verification verification = Verification::NoJournal;
    // The file was written by a recovery after an interruption.
    bool recovered = false;
    // Keys that no hand typed, found in the journal that agrees with the file: the
    // grade stands, and the tribunal reads the note.
    std::vector<rhythm::Finding> findings;
    // What the tribunal granted, from the journal that agrees with the file, and the
    // time limit before the extra time.
    Adaptation adaptation;
    std::int16_t baseMinutes = 0;
    QString baseTimeField; // the time field as typed, before the extra time
    // An earlier attempt of its D.N.I., kept as `<stem>.intento-N.txt` when a retake
    // began: N, or 0 for the file the rules name, the attempt that counts.
    int attempt = 0;
    // How many attempts of its D.N.I. its folder holds, this one included.
    int attempts = 1;
    // Another folder holds a different result for the same D.N.I.: the tribunal must
    // decide which one stands, so this one is neither passed nor failed yet.
    bool conflicting = false;
    // The date and time the test was armed, from its journal; without a journal that
    // agrees, the date its results file gives.
    QString testTime;
    // The tribunal's decision on its D.N.I., when there is one.
    Settled settled = Settled::Open;
    std::optional<Decision> decision;
    // The place by final grade among the results that count and stand (1 the highest);
    // 0 for none. Equal grades share a place, and the next place skips them.
    int rank = 0;
    bool tied = false;
    // Neither passed nor failed until the tribunal decides: a conflicting result, or
    // one its journal does not agree with.
    bool standsApart() const
    {
        return settled == Settled::Open && (conflicting || verification == Verification::Disagrees);
    }
    // Whether the tribunal's counts take it in: not an earlier attempt.
    bool counts() const { return attempt == 0; }
    QStringList alsoIn; // other folders with the very same file
};

// What tells one result from another whatever folder holds it: the SHA-256 of its
// results file, in lower-case hex. A decision names the result that stands by it.
QString resultKey(const Candidate &c);

// In the order the record lists them: what needs the tribunal most comes first.
enum class IssueKind
{
    ServerDiffers, // a folder's copy is not the evidence server's
    Folder,
    Unreadable, // a results file's name on something that is not one (a pipe, a link to a
                // device, a folder, a huge file)
    Malformed,
    RulesDiffer, // a results file graded with other rules than the exam's
    Duplicate,
    Decision, // a decision of the tribunal that names no result the record holds
    JournalDisagrees,
    NoHand,      // keys that no hand typed, one issue per finding
    JournalOnly, // a journal whose test has no results file: cut off, or set aside
    OtherExam,   // a results file of another exam's title, listed apart
    NoJournal
};

struct Issue
{
    IssueKind kind = IssueKind::Malformed;
    QString path; // the file or folder, as given
    QString message;

    // "Fichero mal formado", "D.N.I. repetido", ...
    QString kindText() const;
};

enum class Order
{
    Dni,
    Grade // the ranked results by their places, then the rest; by final grade from the
          // highest, then D.N.I.
};

struct Summary
{
    int candidates = 0; // distinct D.N.I.s
    int passed = 0;
    int failed = 0;
    int undecided = 0; // D.N.I.s with conflicting results
    int annulled = 0;  // D.N.I.s of which the tribunal let no result stand
    int attempts = 0;  // earlier attempts, which never count
    int noHand = 0;    // results that count with keys that no hand typed
    int adapted = 0;   // results that count taken with an adaptation the tribunal granted
    double mean = 0;   // of the decided candidates' final grades
    double median = 0;
    // Final grades by whole point: [0,1), [1,2), ... [9,10]; a 10 counts in the last.
    std::array<int, 10> histogram{};
};

struct Record
{
    std::vector<Candidate> candidates;
    std::vector<Issue> issues;
    QString title; // the exam's, as most files give it
    QString date;
    Rules rules; // the exam's, as most of its files give them
    // Results files of other exams' titles, left out of the table and the counts.
    int otherExams = 0;
    // The decisions in force, in the order they were taken.
    std::vector<Decision> decisions;

    Summary summary() const;
    bool hasProblems() const { return !issues.empty(); }
    // Who the histogram leaves out, in words; empty when nobody.
    QString histogramNote() const;
};

// Called after each file with the files done and the files found.
using Progress = std::function<void(int done, int total)>;

// Reads every results file ("*.txt", in any letter case) directly inside each folder,
// each through the bounded reader; the same D.N.I. is found by results_document::dniKey.
// With `title`, that exam's files are the record's; others' are listed apart.
Record collect(const QStringList &folders, const Progress &progress = {},
               const QString &title = {});

// The decisions of `log` in force (the latest of each D.N.I. that is not undone)
// applied to the record's results; one that names no result of its D.N.I. is a
// problem. Ranks again.
void settle(Record &record, const std::vector<Decision> &log);

// The latest decision of each D.N.I. of `log`, without the undone ones.
std::vector<Decision> inForce(const std::vector<Decision> &log);

// Places by final grade (see Candidate::rank).
void rank(std::vector<Candidate> &candidates);

void sort(std::vector<Candidate> &candidates, Order order);

// The table as CSV: UTF-8 with BOM, ';', decimal comma, CR LF, one header row.
// With `above`, those rows (two fields each: a name and its value) come first, then an
// empty row, then the table.
QByteArray csv(const std::vector<Candidate> &candidates, const QList<QStringList> &above = {});

// Whether the record may be written to `output`; a failure says why not: it lies
// inside one of the input folders, or it is a link, a device, a pipe or anything but a
// regular file.
Outcome checkOutput(const QString &output, const QStringList &folders);
// The folder of `folders` that holds `path` (directly, below it, or through a link),
// or an empty text.
QString folderHolding(const QString &path, const QStringList &folders);

// Texts of the table shared by the CSV, the PDF and the window.
QString number(double value); // two decimals, decimal comma, no grouping
QString verificationText(const Candidate &c);
QString passedText(const Candidate &c);
QString rankText(const Candidate &c); // "3", "3 (empate)", or empty
QString decisionText(const Candidate &c);
QString noHandText(const Candidate &c);     // the findings counted, or empty
QString adaptationText(const Candidate &c); // what the tribunal granted, or empty
// "Vale el resultado de «…»: …" for the annex.
QString decisionText(const Decision &d, const std::vector<Candidate> &candidates);
QStringList headers();
// The row as text, in the order of headers().
QStringList row(const Candidate &c);

} // namespace record

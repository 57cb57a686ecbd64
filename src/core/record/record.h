// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's record of an exam: every results file of the rooms' folders read
// and checked, each candidate checked against the keystroke journal beside the
// file, the same D.N.I. met in several folders compared, the figures summed up, and
// the table written as a CSV for a Spanish spreadsheet. The folders are only read.
#pragma once

#include "core/outcome.h"
#include "core/results_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace record {

enum class Verification
{
    Verified,  // the journal replays to this very file
    NoJournal, // no journal beside the file
    Disagrees  // the journal is broken or gives other figures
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
    // An earlier attempt of its D.N.I., kept as `<stem>.intento-N.txt` when a retake
    // began: N, or 0 for the file the rules name, the attempt that counts.
    int attempt = 0;
    // How many attempts of its D.N.I. its folder holds, this one included.
    int attempts = 1;
    // Another folder holds a different result for the same D.N.I.: the tribunal must
    // decide which one stands, so this one is neither passed nor failed yet.
    bool conflicting = false;
    // Neither passed nor failed until the tribunal decides: a conflicting result, or
    // one its journal does not agree with.
    bool standsApart() const { return conflicting || verification == Verification::Disagrees; }
    // Whether the tribunal's counts take it in: not an earlier attempt.
    bool counts() const { return attempt == 0; }
    QStringList alsoIn; // other folders with the very same file
};

// In the order the record lists them: what needs the tribunal most comes first.
enum class IssueKind
{
    ServerDiffers, // a folder's copy is not the evidence server's
    Folder,
    Unreadable, // a results file's name on something that is not one (a pipe, a link to a
                // device, a folder, a huge file)
    Malformed,
    Duplicate,
    JournalDisagrees,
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
    Grade // final grade from the highest, then D.N.I.
};

struct Summary
{
    int candidates = 0; // distinct D.N.I.s
    int passed = 0;
    int failed = 0;
    int undecided = 0; // D.N.I.s with conflicting results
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

    Summary summary() const;
    bool hasProblems() const { return !issues.empty(); }
};

// Called after each file with the files done and the files found.
using Progress = std::function<void(int done, int total)>;

// Reads every results file ("*.txt", in any letter case) directly inside each folder,
// each through the bounded reader; the same D.N.I. is found by results_document::dniKey.
Record collect(const QStringList &folders, const Progress &progress = {});

void sort(std::vector<Candidate> &candidates, Order order);

// The table as CSV: UTF-8 with BOM, ';', decimal comma, CR LF, one header row.
QByteArray csv(const std::vector<Candidate> &candidates);

// Whether the record may be written to `output`; a failure says why not: it lies
// inside one of the input folders, or it is a link, a device, a pipe or anything but a
// regular file.
Outcome checkOutput(const QString &output, const QStringList &folders);

// Texts of the table shared by the CSV, the PDF and the window.
QString number(double value); // two decimals, decimal comma, no grouping
QString verificationText(const Candidate &c);
QString passedText(const Candidate &c);
QStringList headers();
// The row as text, in the order of headers().
QStringList row(const Candidate &c);

} // namespace record

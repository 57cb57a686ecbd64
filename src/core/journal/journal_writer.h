// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the journal while a test runs: a listener of the exam session that turns
// every event into one sealed line and hands it to the operating system at once, so
// a crash or a kill of the program loses nothing already judged. The file is synced
// to the disk on every event but a key (ticks come each second while a test runs) and
// on a key when the last sync is a second old, so a power cut loses at most the last
// second of keys and a key never waits for the disk.
#pragma once

#include "core/exam_session.h"
#include "core/journal/journal_format.h"
#include "core/outcome.h"
#include "core/session_event.h"

#include <QString>

#include <chrono>

namespace journal {

// A file opened for appending; every append reaches the operating system before it
// returns.
class FileSink
{
public:
    FileSink() = default;
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;
    ~FileSink();

    // Creates the file or opens it to append; says why not.
    Outcome open(const QString &path);
    bool isOpen() const { return m_fd >= 0; }
    // Whether the file so far ends in a line break (or is empty).
    bool endsWithLineBreak() const { return m_endsWithLineBreak; }
    Outcome append(QByteArrayView bytes);
    Outcome sync();
    void close();
    const QString &path() const { return m_path; }

private:
    Outcome failure(const char *what, int error) const;

    int m_fd = -1;
    bool m_endsWithLineBreak = true;
    QString m_path;
};

// What the session does not know and the journal's header records.
struct Context
{
    QString title;         // the exam's title, as the results file shows it
    QString localeName;    // the locale figures are written in (QLocale::name())
    QString resultsPath;   // where the results file goes
    bool recovery = false; // written by the recovery, not by the program during a test
};

// The texts of the limit fields as typed; the results file copies them as they are
// (a time of "05" stays "05"). Empty: the number in force is written instead.
struct FieldTexts
{
    QString time;
    QString minimumToScore;
    QString minimumToPass;
    QString maximum;
    QString accuracyToPass;
};

class Writer : public SessionListener
{
public:
    explicit Writer(ExamSession::Mode mode);
    ~Writer() override { close(); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Opens (or continues) the journal at `path` and writes the header of this run.
    // A journal that cannot be written refuses the start of an exam.
    Outcome open(const QString &path, const Context &context);
    // The field texts of the next start, recorded with the test when it is armed.
    void setFieldTexts(const FieldTexts &texts) { m_fieldTexts = texts; }
    // Done, or the first failure to write: after one, nothing more is written, since
    // the chain on the disk would no longer follow.
    const Outcome &status() const { return m_status; }
    // The results-written event reads the results file back, so that its SHA-256, its
    // typed-text lines (as the typing box laid them out) and its date are recorded.
    void onEvent(const SessionEvent &event) override;
    // Records a results file written without the window, from the journal alone.
    void recordRecovery(const QString &path, const Outcome &outcome, const QByteArray &bytes,
                        std::int16_t seconds);
    void close();

private:
    void writeLine(bool syncNow);
    void addResultsFields(const QString &path, const Outcome &outcome, const QByteArray *bytes);
    void addWallClock();

    ExamSession::Mode m_mode;
    FileSink m_sink;
    LineBuilder m_line;
    Seal m_seal = kFirstSeal;
    Outcome m_status;
    FieldTexts m_fieldTexts;
    std::chrono::steady_clock::time_point m_lastSync;
};

} // namespace journal

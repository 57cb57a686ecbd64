// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the journal while a test runs: a listener of the exam session that turns
// every event into one sealed line and hands it to the operating system at once, so
// a crash or a kill of the program loses nothing already judged. The file is synced
// to the disk: at once, before the writer goes on, on the events that begin and end a
// test; by a thread of its own on the clock's ticks (each second while a test runs) and
// on a key when the last sync is a second old. A power cut loses at most the last
// second of keys, and neither a key nor a tick waits for the disk (a sync takes
// milliseconds on a local disk, far more on a network folder).
#pragma once

#include "core/exam_session.h"
#include "core/exam_settings.h"
#include "core/journal/journal_format.h"
#include "core/outcome.h"
#include "core/session_event.h"

#include <QString>

#include <chrono>
#include <memory>

namespace journal {

// Whether a journal is begun or continued. An exam test begins a journal that must not
// exist yet; a training test, a recovery or a declared abandonment continue one.
enum class Opening
{
    Continue,
    New
};

// A file opened for appending; every append reaches the operating system before it
// returns. It holds the file's write lock (an open file description lock, which
// network file systems pass to their server) until it is closed: no two programs ever
// write one journal.
class FileSink
{
public:
    FileSink() = default;
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;
    ~FileSink();

    // Creates the file (only a new one with Opening::New) or opens it to append, and
    // takes its lock; says why not.
    Outcome open(const QString &path, Opening opening = Opening::Continue);
    // Brings the file's modification time up to now: the sign of life of a running test.
    void touch();
    bool isOpen() const { return m_fd >= 0; }
    // Whether the file so far ends in a line break (or is empty).
    bool endsWithLineBreak() const { return m_endsWithLineBreak; }
    // The file's size when it was opened (after any line break added by the writer).
    qint64 size() const;
    Outcome append(QByteArrayView bytes);
    // Cuts the file back to `size` bytes: what a write that failed half-way left after
    // the last whole line goes, so that the rest can follow it again.
    Outcome truncate(qint64 size);
    // The first `size` bytes of the file (what an earlier run left), at most `maxBytes`.
    QByteArray head(qint64 size, qint64 maxBytes) const;
    // Syncs the file to the disk before returning; says so if a sync in the background
    // failed since the last one asked.
    Outcome sync();
    // Asks the file's syncing thread for a sync and returns at once (a sync asked while
    // one is under way follows it).
    void syncInBackground();
    // A sync in the background that failed since this was last asked, or success.
    Outcome backgroundOutcome();
    void close();
    const QString &path() const { return m_path; }

private:
    Outcome failure(const char *what, int error) const;
    Outcome lock();

    struct Syncer;
    std::unique_ptr<Syncer> m_syncer; // started at the first sync asked in the background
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
    // Before the date at the end of the results file.
    QString place = QString::fromLatin1(exam_settings::kDefaultPlace);
    QString font = {}; // the test's font, as exam_settings::fontText() writes it
    // Written by an administrator who declared the test of another workstation
    // abandoned, not by the program during a test.
    bool abandonment = false;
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

// Who else receives the journal as it is written (the evidence server's sender). It is
// called on the thread that writes, at every line: it must only take the line and
// return, never wait.
class Tap
{
public:
    virtual ~Tap() = default;
    // A journal was opened at `path`; `earlier` holds its whole lines from before this
    // run (empty for a new journal), which the tap has not seen if this program did not
    // write them.
    virtual void journalOpened(const QString &path, const QByteArray &earlier) = 0;
    // One line as sealed, with its line break; lines are numbered from 1 in the file.
    virtual void lineWritten(qint64 number, QByteArrayView line) = 0;
    // The results file a line is about to record, as read back.
    virtual void resultsRecorded(const QString &path, const QByteArray &bytes) = 0;
};

class Writer : public SessionListener
{
public:
    explicit Writer(ExamSession::Mode mode);
    ~Writer() override { close(); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Hands every line from the next open() on to `tap` as well (none: to nobody).
    void setTap(Tap *tap) { m_tap = tap; }
    // Opens (or continues) the journal at `path` and writes the header of this run.
    // A journal that cannot be written refuses the start of an exam.
    Outcome open(const QString &path, const Context &context, Opening opening = Opening::Continue);
    // The sign of life a test in progress gives other workstations between its lines.
    void keepAlive() { m_sink.touch(); }
    // The field texts of the next start, recorded with the test when it is armed.
    void setFieldTexts(const FieldTexts &texts) { m_fieldTexts = texts; }
    // Done, or the failure that keeps lines of this run off the disk. The lines go on
    // being sealed and kept in memory: the whole run is held while the program runs,
    // and the file catches up as soon as a write succeeds again (tried at the events
    // that are synced, never at a key) or when writeAgain() is asked for.
    const Outcome &status() const { return m_status; }
    // Whether every line of this run is on the disk.
    bool complete() const { return m_status.ok() && m_written == m_run.size(); }
    // The lines of this run that are not on the disk, counted.
    int linesMissing() const;
    // Writes the lines of this run that the file lacks after its last whole line.
    Outcome writeAgain();
    // Writes this run alone, a journal of its own (its header starts its chain), into
    // `folder` under the same name; said where in `writtenPath`.
    Outcome writeCopy(const QString &folder, QString *writtenPath = nullptr) const;
    const QString &path() const { return m_sink.path(); }
    // The results-written event reads the results file back, so that its SHA-256, its
    // typed-text lines (as the typing box laid them out) and its date are recorded.
    void onEvent(const SessionEvent &event) override;
    // Records that the administrator declared the journal's test, written on
    // `workstation`, abandoned.
    void recordAbandonment(const QString &workstation);
    // Records a results file written without the window, from the journal alone.
    // `grading` is the word of the recovery's grading (see journal_replay.h).
    void recordRecovery(const QString &path, const Outcome &outcome, const QByteArray &bytes,
                        std::int16_t seconds, const char *grading);
    void close();

private:
    // When a line is synced to the disk: before the writer goes on, by the syncing
    // thread, or by that thread when the last sync is a second old.
    enum class Sync
    {
        Now,
        InBackground,
        WhenASecondOld
    };
    void writeLine(Sync sync);
    // Appends the lines held since the last whole one on the disk.
    Outcome catchUp();
    void addResultsFields(const QString &path, const Outcome &outcome, const QByteArray *bytes);
    void addWallClock();

    ExamSession::Mode m_mode;
    FileSink m_sink;
    LineBuilder m_line;
    Seal m_seal = kFirstSeal;
    Outcome m_status;
    FieldTexts m_fieldTexts;
    QByteArray m_run;        // every line of this run, sealed, in order
    qsizetype m_written = 0; // how much of m_run is on the disk, in whole lines
    qint64 m_start = 0;      // the file's size where this run begins
    std::chrono::steady_clock::time_point m_lastSync;
    Tap *m_tap = nullptr;
    qint64 m_lineNumber = 0; // of the last line sealed, counted in the whole file
};

// Whether a writer holds the journal at `path` locked: a test in progress, on this
// workstation or on another one sharing the folder (this program's own writer counts).
bool lockedForWriting(const QString &path);

} // namespace journal

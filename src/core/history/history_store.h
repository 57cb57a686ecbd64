// SPDX-License-Identifier: GPL-3.0-or-later
// The history of training tests, per D.N.I., in an SQLite database in the user's
// data folder: each test with its date, its text (a SHA-256 and a title), its
// figures and the counts of every character. A test is stored in one transaction
// in a write-ahead-logged database, so a killed program leaves every earlier test
// whole and no half of the one being saved. Exam mode keeps no history. The store
// never waits for a database that another program holds: it says so at once, and a
// queue keeps the test to try again later.
#pragma once

#include "core/exam_session.h"
#include "core/outcome.h"
#include "core/scoring.h"
#include "core/statistics/test_statistics.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace history {

struct Figures
{
    int seconds = 0;
    int hits = 0;
    int errors = 0;
    double hitsPerMinute = 0;
    double exactPerMinute = 0; // tecleaduras exactas por minuto
    double speedGrade = 0;
    double accuracyPercent = 0;
    double accuracyGrade = 0;
    double finalGrade = 0;

    bool operator==(const Figures &) const = default;
};

struct Record
{
    qint64 id = 0; // given by the store when saved
    QDateTime takenAt;
    QString dni;
    QString textTitle;
    QString textSha256; // lower-case hexadecimal, of the text in UTF-8
    Figures figures;
    // Stored with the test; loaded only by characterCounts(), not with the list.
    QMap<QChar, statistics::CharacterCounts> characters;

    // A finished test: its statistics, the figures the results frame showed and what
    // the session does not know (who, which text, when).
    static Record fromTest(const statistics::TestStatistics &stats, const scoring::Grades &grades,
                           const QString &dni, const QString &textTitle, const QDateTime &takenAt);
};

struct DayProgress
{
    QDate day; // local date
    int tests = 0;
    double exactPerMinute = 0; // the day's average
    double accuracyPercent = 0;
};

// Days in order, each with the averages of its tests.
QList<DayProgress> progressByDay(const QList<Record> &records);
// The test with the most exact keystrokes per minute; the earlier one on a tie.
std::optional<Record> personalBest(const QList<Record> &records);
// The history as a spreadsheet reads it: UTF-8 with a byte-order mark, ";" between
// fields, decimal comma, one test per line (CR LF).
QByteArray toCsv(const QList<Record> &records);
// Writes toCsv() whole or not at all.
Outcome exportCsv(const QList<Record> &records, const QString &path);

class Store
{
public:
    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // historial.sqlite in the user's data folder.
    static QString defaultPath();

    // Opens or creates the database (and its folder); says why not. `busy`, when given,
    // tells whether the failure was another connection holding the database: then a
    // later try may succeed.
    Outcome open(const QString &path = defaultPath(), bool *busy = nullptr);
    void close();
    bool isOpen() const;
    const QString &path() const { return m_path; }

    // Stores the test and its characters in one transaction; sets record.id. `busy` as
    // for open().
    Outcome save(Record &record, bool *busy = nullptr);

    struct Tests
    {
        Outcome outcome;
        QList<Record> records; // oldest first, without their characters
    };
    Tests tests(const QString &dni) const;

    struct Characters
    {
        Outcome outcome;
        QMap<QChar, statistics::CharacterCounts> characters;
    };
    Characters characterCounts(qint64 testId) const;

private:
    Outcome failure(const QString &what, const QString &why) const;

    QString m_connection;
    QString m_path;
};

// Training tests on their way into a store. A test is saved at once when the database
// is free. While another program holds it (a transaction of its own, a lock) the test
// waits here, behind any that already wait, and is tried again every kRetryMs from the
// event loop: whoever saves never waits on the lock, and no test is lost while the
// program runs. What still waits when the queue goes is tried once more.
class SaveQueue
{
public:
    static constexpr int kRetryMs = 1000;

    explicit SaveQueue(Store &store);
    ~SaveQueue();
    SaveQueue(const SaveQueue &) = delete;
    SaveQueue &operator=(const SaveQueue &) = delete;

    enum class State
    {
        Saved,   // this test and every one before it
        Waiting, // the database is held: tried again later
        Failed   // given up: `outcome` says why
    };
    struct Result
    {
        State state = State::Saved;
        Outcome outcome; // why not saved, when it was not
    };

    // Saves `record` into the store, opened at `path` first when it is not open.
    Result save(const QString &path, Record record);
    qsizetype waiting() const { return m_waiting.size(); }

    // Told when a test that waited could not be saved for a reason other than a held
    // database; that test is given up, the others go on waiting.
    std::function<void(const Outcome &)> onFailure;

private:
    Result saveWaiting();

    Store &m_store;
    QString m_path;
    QList<Record> m_waiting;
    QTimer m_retry;
};

// Saves a training test that has ended through `saves`. An exam session stores
// nothing and creates no file.
SaveQueue::Result recordTrainingTest(SaveQueue &saves, const QString &path,
                                     const ExamSession &session,
                                     const statistics::TestStatistics &stats,
                                     const QString &textTitle, const QDateTime &takenAt);

} // namespace history

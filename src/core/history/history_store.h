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
#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlError>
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
    // A practice text made from the candidate's mistakes: kept apart from the tests
    // that compare with one another (the best mark, the chart, the goal).
    bool practice = false;
    // Stored with the test; loaded only by characterCounts(), not with the list.
    QMap<QChar, statistics::CharacterCounts> characters;
    // The pairs of characters with a wrong key, stored with the test.
    QHash<quint32, statistics::CharacterCounts> pairs;

    // A finished test: its statistics, the figures the results frame showed and what
    // the session does not know (who, which text, when).
    static Record fromTest(const statistics::TestStatistics &stats, const scoring::Grades &grades,
                           const QString &dni, const QString &textTitle, const QDateTime &takenAt);
};

// The tests that compare with one another: every one but the practice texts.
QList<Record> examLike(const QList<Record> &records);
// The best mark among the tests that are not practice: the highest final grade; among
// equal grades (all of them 0 when none passed), the one that met `accuracyToPass`
// before one that did not, then the higher exact rate; the earlier one on a tie.
std::optional<Record> personalBest(const QList<Record> &records, double accuracyToPass);

// What the candidate aims at: an exact rate and an accuracy, both at least.
struct Goal
{
    double exactPerMinute = 0;
    double accuracyPercent = 0;

    bool operator==(const Goal &) const = default;
};
struct GoalProgress
{
    std::optional<QDateTime> firstMet; // the first test that met both
    double bestExactPerMinute = 0;     // the best rate of a test that met the accuracy
    int testsMet = 0;
};
// How far the tests that are not practice went toward `goal`.
GoalProgress goalProgress(const QList<Record> &records, const Goal &goal);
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

    // The counts of the characters and of the pairs of characters with a wrong key,
    // summed over the last `lastTests` tests of `dni`, practice included.
    struct Mistakes
    {
        Outcome outcome;
        QMap<QChar, statistics::CharacterCounts> characters;
        QHash<quint32, statistics::CharacterCounts> pairs;
    };
    Mistakes mistakes(const QString &dni, int lastTests) const;

    // The goal `dni` set, if any; setGoal() keeps one per D.N.I.
    std::optional<Goal> goal(const QString &dni) const;
    Outcome setGoal(const QString &dni, const Goal &goal);

private:
    Outcome failure(const QString &what, const QString &why) const;
    Outcome failure(const QString &what, const QSqlError &error) const;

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
                                     const QString &textTitle, const QDateTime &takenAt,
                                     bool practice = false);

} // namespace history

// SPDX-License-Identifier: GPL-3.0-or-later
// The training history: what is saved comes back after the database is closed and
// opened again, per D.N.I.; the best mark, the goal, the mistakes summed over the
// last tests, practice kept apart, a history from before practice opened, the CSV
// export; errors as Spanish texts; and a program killed while it saves leaves every
// earlier test whole; a database another program holds keeps tests waiting, without
// waiting on its lock, until it is free. Links the history library alone: no widgets,
// no display.
#include "core/history/history_store.h"
#include "training_inputs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds an unsaved record for `dni` at `when`; only the exact-per-minute and accuracy figures
// vary per call, and the final grade is always 6.75 unless a caller overwrites it.
history::Record record(const QString &dni, const QDateTime &when, double exact, double accuracy)
{
    history::Record r;
    r.takenAt = when;
    r.dni = dni;
    // The semicolon and the guillemets make the CSV export quote the field and encode characters
    // outside ASCII.
    r.textTitle = u"Texto; de «prueba»"_s;
    // 64 characters, the length of a SHA-256 digest written in hex.
    r.textSha256 = QString(64, u'a');
    // In the order the CSV columns show: seconds, hits, errors, hits per minute, exact per minute,
    // speed grade, accuracy percent, accuracy grade, final grade.
    r.figures = {300, 1500, 12, 300, exact, 6.5, accuracy, 7.25, 6.75};
    // The first count is the characters expected and the third the wrong ones, as the sums in
    // mistakesAndPracticeKeptApart show; a CR and a non-ASCII letter check that any character
    // survives as a key.
    r.characters[u'a'] = {40, 41, 2, {}};
    r.characters[u'\r'] = {3, 3, 1, {}};
    r.characters[u'Á'] = {2, 2, 0, {}};
    return r;
}

QDateTime at(int day, int hour)
{
    // Always half past the hour, so at(2, 10) is written in the CSV with the time 10:30:00.
    return QDateTime(QDate(2026, 3, day), QTime(hour, 30));
}

// A connection of the test's own, beside the store's, to look at the file itself.
struct RawDatabase
{
    // On failure QVERIFY returns from the constructor and marks the test failed, but the object
    // still exists and its destructor still runs.
    explicit RawDatabase(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
    }
    // Every QSqlDatabase and QSqlQuery made on "raw" lives only inside a member function, so none
    // is left when the connection is removed.
    ~RawDatabase() { QSqlDatabase::removeDatabase(u"raw"_s); }
    bool exec(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(u"raw"_s));
        return q.exec(sql);
    }
    // Gives the first column of the first row, or an invalid QVariant when the statement fails or
    // returns no row; callers then read an empty string or 0.
    QVariant value(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(u"raw"_s));
        if (!q.exec(sql) || !q.next()) {
            return {};
        }
        return q.value(0);
    }
};

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void savedTestsComeBackAfterReopening();
    void recordFromATest();
    void bestMark_data();
    void bestMark();
    void goalProgress();
    void mistakesAndPracticeKeptApart();
    void historyFromBeforePracticeOpens();
    void csv_data();
    void csv();
    void errorsAreSpanishTexts();
    void killedWhileSavingLeavesEveryEarlierTestWhole();
    void onlyTrainingKeepsStatisticsAndHistory_data();
    void onlyTrainingKeepsStatisticsAndHistory();
    void heldDatabaseKeepsTestsWaiting_data();
    void heldDatabaseKeepsTestsWaiting();

private:
    // Replaced in init(), so each test function gets a fresh, empty folder and the previous one is
    // deleted with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestHistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The "datos" folder does not exist yet: open() must create it.
    m_path = m_dir->filePath(u"datos/historial.sqlite"_s);
}

void TestHistory::savedTestsComeBackAfterReopening()
{
    // A D.N.I. that would break SQL pasted into a statement.
    const QString odd = u"X'); DROP TABLE tests;--"_s;
    // Saved newer first, so the order read back depends on the time taken, not on the order of
    // saving.
    history::Record second = record(u"12345678Z"_s, at(2, 10), 210.5, 97.25);
    history::Record first = record(u"12345678Z"_s, at(1, 9), 180, 95);
    history::Record other = record(odd, at(1, 12), 99, 80);
    {
        history::Store store;
        QVERIFY2(store.open(m_path).ok(), "the folder is created with the database");
        QVERIFY(store.save(second).ok());
        QVERIFY(store.save(first).ok());
        QVERIFY(store.save(other).ok());
        // save() writes the new id back into the record it was given.
        QVERIFY(first.id > 0 && first.id != second.id);
    }
    {
        RawDatabase raw(m_path);
        // Read through a separate connection after the store is gone, so the WAL journal mode is
        // shown to be stored in the file itself.
        QCOMPARE(raw.value(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    }
    history::Store store;
    QVERIFY(store.open(m_path).ok());
    const history::Store::Tests tests = store.tests(u"12345678Z"_s);
    QVERIFY(tests.outcome.ok());
    QCOMPARE(tests.records.size(), 2);
    // Oldest first, whatever order they were saved in.
    QCOMPARE(tests.records.at(0).id, first.id);
    QCOMPARE(tests.records.at(0).takenAt, first.takenAt);
    QCOMPARE(tests.records.at(0).figures, first.figures);
    QCOMPARE(tests.records.at(0).textTitle, first.textTitle);
    QCOMPARE(tests.records.at(0).textSha256, first.textSha256);
    QCOMPARE(tests.records.at(1).id, second.id);
    // tests() leaves the character counts empty; they are fetched per test through
    // characterCounts().
    QVERIFY(tests.records.at(0).characters.isEmpty());

    const history::Store::Characters chars = store.characterCounts(second.id);
    QVERIFY(chars.outcome.ok());
    QCOMPARE(chars.characters, second.characters);

    // The odd D.N.I. comes back as one record and the table still answers, so it was stored as a
    // value and never run as SQL.
    QCOMPARE(store.tests(odd).records.size(), 1);
    QCOMPARE(store.tests(u"nadie"_s).records.size(), 0);
}

void TestHistory::recordFromATest()
{
    statistics::TestStatistics stats;
    stats.text = u"abc"_s;
    // 90.5 s is stored as 90 seconds; 150 hits over 1.5 minutes gives the 100 hits per minute
    // expected below.
    stats.durationMs = 90'500;
    stats.hits = 150;
    stats.errors = 3;
    stats.characters[u'a'] = {1, 1, 0, {}};
    scoring::Grades notes;
    notes.exactRate = 98;
    notes.speed = 1.5;
    notes.accuracyPercent = 98;
    notes.accuracy = 4.5f;
    notes.total = 3;
    const history::Record r =
        history::Record::fromTest(stats, notes, u"1234567"_s, u"El Quijote"_s, at(5, 8));
    // The SHA-256 of the three bytes of "abc".
    QCOMPARE(r.textSha256, u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    QCOMPARE(r.figures, (history::Figures{90, 150, 3, 100, 98, 1.5, 98, 4.5, 3}));
    QCOMPARE(r.characters, stats.characters);
    QCOMPARE(r.dni, u"1234567"_s);
    QCOMPARE(r.textTitle, u"El Quijote"_s);
}

// The best mark is the best final grade; where grades tie (every test graded 0), the
// test that met the minimum accuracy, then the better rate. Practice never counts.
void TestHistory::bestMark_data()
{
    QTest::addColumn<QList<history::Record>>("records");
    // -1 expects no best mark at all.
    QTest::addColumn<int>("best"); // index into records; -1: none
    // Overrides the helper's fixed final grade of 6.75 so that grades can tie or differ.
    const auto test = [](int day, double grade, double exact, double accuracy,
                         bool practice = false) {
        history::Record r = record(u"1"_s, at(day, 9), exact, accuracy);
        r.figures.finalGrade = grade;
        r.practice = practice;
        return r;
    };
    QTest::newRow("no tests") << QList<history::Record>{} << -1;
    QTest::newRow("a graded test beats a faster one graded 0")
        << QList<history::Record>{test(1, 0, 320, 91.74), test(2, 6.2, 260, 95)} << 1;
    QTest::newRow("the higher grade, whatever the rate")
        << QList<history::Record>{test(1, 7.5, 280, 97), test(2, 6.1, 300, 93)} << 0;
    // With the minimum at 92, the 91.9 test misses it and the 92 test meets it, so the minimum
    // counts as met when reached exactly; the 99 test meets it too but has the lower rate, 170
    // against 180.
    QTest::newRow("all at 0: one that met the accuracy beats a faster one that did not")
        << QList<history::Record>{test(1, 0, 300, 91.9), test(2, 0, 180, 92), test(3, 0, 170, 99)}
        << 1;
    QTest::newRow("all at 0 and none accurate: the best rate")
        << QList<history::Record>{test(1, 0, 150, 80), test(2, 0, 210, 85)} << 1;
    QTest::newRow("a tie keeps the earlier test")
        << QList<history::Record>{test(1, 6, 250, 95), test(2, 6, 250, 95)} << 0;
    QTest::newRow("practice never counts")
        << QList<history::Record>{test(1, 5.5, 250, 95), test(2, 9, 390, 99, true)} << 0;
    QTest::newRow("only practice") << QList<history::Record>{test(1, 9, 390, 99, true)} << -1;
}

void TestHistory::bestMark()
{
    QFETCH(QList<history::Record>, records);
    QFETCH(int, best);
    // 92 is the minimum accuracy percent the tie-breaks compare against.
    const std::optional<history::Record> found = history::personalBest(records, 92);
    QCOMPARE(found.has_value(), best >= 0);
    if (found) {
        // The records were never saved and carry no id, so the distinct times taken identify them.
        QCOMPARE(found->takenAt, records.at(best).takenAt);
    }
}

void TestHistory::goalProgress()
{
    history::Record fastButInaccurate = record(u"1"_s, at(1, 9), 300, 90);
    history::Record slow = record(u"1"_s, at(2, 9), 200, 95);
    history::Record practiceMet = record(u"1"_s, at(3, 9), 260, 99);
    practiceMet.practice = true;
    history::Record met = record(u"1"_s, at(5, 9), 255, 93);
    history::Record metAgain = record(u"1"_s, at(6, 9), 270, 96);
    // 250 exact characters per minute with at least 92 % accuracy.
    const history::Goal goal{250, 92};

    history::GoalProgress p = history::goalProgress({fastButInaccurate, slow, practiceMet}, goal);
    QVERIFY(!p.firstMet);
    // 300 is at 90 % accuracy and 260 is practice, so only the slow test's 200 counts.
    QCOMPARE(p.bestExactPerMinute, 200.0); // the 300 missed the accuracy
    QCOMPARE(p.testsMet, 0);

    p = history::goalProgress({fastButInaccurate, slow, practiceMet, met, metAgain}, goal);
    // The test at 255 and 93 % is the first to meet both halves; the one at 270 and 96 % meets
    // them again, so two tests met.
    QCOMPARE(p.firstMet, std::optional<QDateTime>(at(5, 9)));
    QCOMPARE(p.bestExactPerMinute, 270.0);
    QCOMPARE(p.testsMet, 2);

    // The goal is kept per D.N.I. and replaced when set again.
    history::Store store;
    QVERIFY(store.open(m_path).ok());
    QVERIFY(!store.goal(u"1"_s));
    QVERIFY(store.setGoal(u"1"_s, goal).ok());
    // The second goal replaces the first for the same D.N.I.
    QVERIFY(store.setGoal(u"1"_s, {280, 95}).ok());
    QCOMPARE(store.goal(u"1"_s), std::optional<history::Goal>(history::Goal{280, 95}));
    QVERIFY(!store.goal(u"2"_s));
}

// The mistakes of the last tests, characters and pairs, come back summed; a practice
// test comes back marked as one.
void TestHistory::mistakesAndPracticeKeptApart()
{
    // Pair keys index the pair counts; the summed values are read back under the same keys.
    const quint32 rr = statistics::pairKey(u'r', u'r');
    const quint32 nh = statistics::pairKey(u'n', u'h');
    history::Record old = record(u"1"_s, at(1, 9), 100, 90);
    old.characters = {{u'ñ', {10, 2, 8, {}}}};
    history::Record recent = record(u"1"_s, at(2, 9), 100, 90);
    recent.characters = {{u'ñ', {5, 4, 1, {}}}, {u'r', {20, 17, 3, {}}}};
    recent.pairs = {{rr, {6, 3, 3, {}}}};
    history::Record practice = record(u"1"_s, at(3, 9), 100, 90);
    practice.practice = true;
    practice.characters = {{u'r', {10, 8, 2, {}}}};
    practice.pairs = {{rr, {4, 2, 2, {}}}, {nh, {1, 0, 1, {}}}};
    history::Store store;
    QVERIFY(store.open(m_path).ok());
    for (history::Record *r : {&old, &recent, &practice}) {
        QVERIFY(store.save(*r).ok());
    }
    // The last two tests are the recent one and the practice one, so practice mistakes are summed
    // too: 'r' gives 3 + 2 = 5 wrong out of 20 + 10 = 30, and the pair rr gives 3 + 2 out of 6 +
    // 4.
    const history::Store::Mistakes last2 = store.mistakes(u"1"_s, 2);
    QVERIFY(last2.outcome.ok());
    QCOMPARE(last2.characters.value(u'ñ').wrong, 1); // the oldest test is left out
    QCOMPARE(last2.characters.value(u'r').wrong, 5);
    QCOMPARE(last2.characters.value(u'r').expected, 30);
    QCOMPARE(last2.pairs.value(rr).wrong, 5);
    QCOMPARE(last2.pairs.value(rr).expected, 10);
    QCOMPARE(last2.pairs.value(nh).wrong, 1);
    // Over the last ten tests the oldest one joins: 8 + 1 = 9 wrong for 'ñ'.
    QCOMPARE(store.mistakes(u"1"_s, 10).characters.value(u'ñ').wrong, 9);
    QVERIFY(store.mistakes(u"otro"_s, 10).characters.isEmpty());

    const QList<history::Record> back = store.tests(u"1"_s).records;
    QCOMPARE(back.size(), 3);
    QVERIFY(!back.at(0).practice && !back.at(1).practice && back.at(2).practice);
    // examLike drops the practice test, leaving two.
    QCOMPARE(history::examLike(back).size(), 2);
}

// A history written before tests could be practice opens, and its tests are exam-like.
void TestHistory::historyFromBeforePracticeOpens()
{
    // The raw connection opens the file but will not make its folder, so the folder is made first.
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    {
        RawDatabase raw(m_path);
        // A tests table with every column of a saved test except the practice flag.
        QVERIFY(raw.exec(
            u"CREATE TABLE tests (id INTEGER PRIMARY KEY, dni TEXT NOT NULL, taken_at TEXT NOT "
            "NULL, text_sha256 TEXT NOT NULL, text_title TEXT NOT NULL, seconds INTEGER NOT NULL, "
            "hits INTEGER NOT NULL, errors INTEGER NOT NULL, hits_per_minute REAL NOT NULL, "
            "exact_per_minute REAL NOT NULL, speed_grade REAL NOT NULL, accuracy_percent REAL NOT "
            "NULL, accuracy_grade REAL NOT NULL, final_grade REAL NOT NULL)"_s));
        QVERIFY(raw.exec(u"INSERT INTO tests VALUES (1, '1', '2026-03-01T09:00:00.000Z', 'a', "
                         "'t', 60, 200, 2, 200, 198, 5, 99, 9, 7)"_s));
    }
    history::Store store;
    QVERIFY2(store.open(m_path).ok(), qPrintable(store.open(m_path).error()));
    const QList<history::Record> back = store.tests(u"1"_s).records;
    QCOMPARE(back.size(), 1);
    QVERIFY(!back.first().practice);
    history::Record r = record(u"1"_s, at(2, 9), 100, 90);
    r.practice = true;
    QVERIFY(store.save(r).ok());
    QVERIFY(store.tests(u"1"_s).records.last().practice);
}

void TestHistory::csv_data()
{
    QTest::addColumn<QString>("dni");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("fields"); // the line's D.N.I. and text fields

    QTest::newRow("a field with a semicolon is quoted")
        << u"12345678Z"_s << u"Texto; de «prueba»"_s
        << QByteArray("12345678Z;\"Texto; de \xC2\xABprueba\xC2\xBB\"");
    // A leading '-' or '=' is prefixed with an apostrophe and the field quoted, with inner quotes
    // doubled, so a spreadsheet takes it as text.
    QTest::newRow("what a spreadsheet would run is defused")
        << u"-12345678Z"_s << u"=HYPERLINK(\"http://x\")"_s
        << QByteArray("\"'-12345678Z\";\"'=HYPERLINK(\"\"http://x\"\")\"");
}

void TestHistory::csv()
{
    QFETCH(QString, dni);
    QFETCH(QString, title);
    QFETCH(QByteArray, fields);
    history::Record r = record(dni, at(2, 10), 1234.5, 97.256);
    r.textTitle = title;
    // A UTF-8 byte-order mark, a header line, then one line with CR LF ends; numbers use a decimal
    // comma and two decimals, so 97.256 is written 97,26; a test that is not practice ends in
    // "no".
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Fecha;D.N.I.;Texto;SHA-256 del texto;Segundos;Aciertos;Errores;Pulsaciones/min;"
        "Tecleaduras exactas/min;Nota velocidad;% exactitud;Nota exactitud;Nota final;"
        "Pr\xC3\xA1"
        "ctica\r\n"
        "02/03/2026 10:30:00;" +
        fields + ";" + QByteArray(64, 'a') +
        ";300;1500;12;300,00;1234,50;6,50;97,26;7,25;6,75;no\r\n";
    QCOMPARE(history::toCsv({r}), expected);

    const QString path = m_dir->filePath(u"historial.csv"_s);
    // The exported file must hold exactly the bytes toCsv gives.
    QVERIFY(history::exportCsv({r}, path).ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

void TestHistory::errorsAreSpanishTexts()
{
    // A folder cannot be made where a file is.
    QFile blocker(m_dir->filePath(u"fichero"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    history::Store store;
    const Outcome opened = store.open(m_dir->filePath(u"fichero/historial.sqlite"_s));
    QVERIFY(!opened.ok());
    QVERIFY2(opened.error().contains(u"no se pudo crear la carpeta"_s), qPrintable(opened.error()));
    // The store stays closed, so the save and the reading below must fail with the not-open
    // message instead of touching a database.
    QVERIFY(!store.isOpen());

    history::Record r = record(u"1"_s, at(1, 1), 1, 1);
    const Outcome saved = store.save(r);
    QVERIFY(saved.error().contains(u"el historial no está abierto"_s));
    QVERIFY(!store.tests(u"1"_s).outcome.ok());

    const Outcome exported = history::exportCsv({r}, m_dir->filePath(u"no/existe/h.csv"_s));
    QVERIFY(exported.error().startsWith(u"No se pudo exportar el historial a «"_s));

    // Another file under the history's name: said in Spanish, and left as it is.
    const QString forgedPath = m_dir->filePath(u"historial.sqlite"_s);
    QFile forged(forgedPath);
    QVERIFY(forged.open(QIODevice::WriteOnly));
    // 25 bytes repeated 400 times: 10000 bytes that are not a SQLite database.
    const QByteArray junk = QByteArray("no soy una base de datos ").repeated(400);
    forged.write(junk);
    forged.close();
    // Giving up, the store lets go of its connection whole (Qt warns of one still in use).
    QTest::failOnWarning(QRegularExpression(u"removeDatabase"_s));
    const Outcome refused = store.open(forgedPath);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error().contains(u"no es un historial de tecleaduras"_s) &&
                 !refused.error().contains(u"not a database"_s),
             qPrintable(refused.error()));
    QVERIFY(!store.isOpen());
    QVERIFY(forged.open(QIODevice::ReadOnly));
    // Refusing the file leaves every byte of it as it was.
    QCOMPARE(forged.readAll(), junk);
}

void TestHistory::killedWhileSavingLeavesEveryEarlierTestWhole()
{
    int committed = 0;
    // A few rounds, so some kills land inside a transaction.
    for (int round = 0; round < 4; ++round) {
        QProcess saver;
        // The helper program saves tests into the database given and prints a line starting with
        // "saved " after each one.
        saver.start(QStringLiteral(HISTORY_SAVER), {m_path});
        QVERIFY(saver.waitForStarted());
        int seenThisRound = 0;
        // The saves awaited grow by three each round (5, 8, 11, 14), so the kills fall at
        // different points of the writing.
        while (seenThisRound < 5 + round * 3) {
            // A helper that prints nothing for 20 s fails the test, showing its stderr.
            QVERIFY2(saver.waitForReadyRead(20'000), qPrintable(saver.readAllStandardError()));
            while (saver.canReadLine()) {
                const QByteArray line = saver.readLine().trimmed();
                if (line.startsWith("saved ")) {
                    ++seenThisRound;
                }
            }
        }
        // SIGKILL gives the helper no chance to finish or roll back a transaction.
        saver.kill(); // SIGKILL
        QVERIFY(saver.waitForFinished());
        // What was printed was committed; what came after may be there too.
        committed += seenThisRound;
    }

    RawDatabase raw(m_path);
    QCOMPARE(raw.value(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    const int tests = raw.value(u"SELECT count(*) FROM tests"_s).toInt();
    QVERIFY2(tests >= committed, qPrintable(u"%1 < %2"_s.arg(tests).arg(committed)));
    // Every test the helper saves has 40 hits and 40 character rows; a test saved only in part
    // would be counted here.
    QCOMPARE(raw.value(u"SELECT count(*) FROM tests WHERE hits <> 40 OR"
                       u" (SELECT count(*) FROM characters WHERE test_id = tests.id) <> 40"_s)
                 .toInt(),
             0);
    history::Store store;
    QVERIFY(store.open(m_path).ok());
    // The helper saves under this D.N.I., so the store must read back every test the file holds.
    QCOMPARE(store.tests(u"12345678Z"_s).records.size(), tests);
}

void TestHistory::onlyTrainingKeepsStatisticsAndHistory_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<bool>("finish");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("training, ended") << true << true << QString();
    QTest::newRow("training, still running") << true << false << u"La prueba no ha terminado."_s;
    QTest::newRow("exam") << false << true << u"En el modo examen no se guarda historial."_s;
}

void TestHistory::onlyTrainingKeepsStatisticsAndHistory()
{
    QFETCH(bool, training);
    QFETCH(bool, finish);
    QFETCH(QString, refusal);
    ExamSession session(training ? ExamSession::Mode::Training : ExamSession::Mode::Exam);
    statistics::Recorder recorder;
    // The recorder attaches only to a training session; in an exam it collects no statistics.
    QCOMPARE(recorder.attachInTraining(session), training);
    QVERIFY(session.start(trainingInputs(u"ab"_s)).ok());
    session.judgeKey({int('a'), false, false}, 0);
    if (finish) {
        // Typing the second and last character of "ab" ends the test; without it the session is
        // still running.
        session.judgeKey({int('b'), false, false}, 700);
    }
    QCOMPARE(recorder.statistics().characters.isEmpty(), !training);

    history::Store store;
    history::SaveQueue saves(store);
    // Refused results carry a message and the state Failed; an accepted test is saved into a
    // database made at m_path.
    const history::SaveQueue::Result recorded = history::recordTrainingTest(
        saves, m_path, session, recorder.statistics(), u"Texto"_s, at(1, 1));
    QCOMPARE(recorded.outcome.error(), refusal);
    QCOMPARE(recorded.state, refusal.isEmpty() ? history::SaveQueue::State::Saved
                                               : history::SaveQueue::State::Failed);
    // A refused test never creates the database file.
    QCOMPARE(QFile::exists(m_path), refusal.isEmpty());
    if (refusal.isEmpty()) {
        const QList<history::Record> saved = store.tests(u"12345678Z"_s).records;
        QCOMPARE(saved.size(), 1);
        // Both keys of "ab" were right, giving 2 hits and counts for 2 characters.
        QCOMPARE(saved.first().figures.hits, 2);
        QCOMPARE(store.characterCounts(saved.first().id).characters.size(), 2);
    }
}

// Another program holds the database in a transaction of its own, before the store
// has made it or after. Saving does not wait on the lock (the driver's wait would
// take seconds): the tests wait in the queue, a try while the lock is held keeps them
// there, and once it is released each is saved once, in the order given.
void TestHistory::heldDatabaseKeepsTestsWaiting_data()
{
    QTest::addColumn<bool>("made");
    QTest::newRow("history made before") << true;
    QTest::newRow("history not made yet") << false;
}

void TestHistory::heldDatabaseKeepsTestsWaiting()
{
    QFETCH(bool, made);
    // When made, the store creates the database and its tables and closes it again; otherwise only
    // the folder exists.
    if (made) {
        history::Store store;
        QVERIFY(store.open(m_path).ok());
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    }
    RawDatabase holder(m_path);
    // The exclusive transaction holds the lock until the COMMIT below.
    QVERIFY(holder.exec(u"BEGIN EXCLUSIVE"_s));

    history::Store store;
    history::SaveQueue saves(store);
    QStringList failures;
    saves.onFailure = [&failures](const Outcome &why) { failures.append(why.error()); };
    QElapsedTimer clock;
    clock.start();
    const history::SaveQueue::Result first = saves.save(m_path, record(u"1"_s, at(1, 1), 100, 90));
    const history::SaveQueue::Result second = saves.save(m_path, record(u"1"_s, at(1, 2), 200, 90));
    // Both saves returning in under 2 s shows neither waited on the lock.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(first.state, history::SaveQueue::State::Waiting);
    QVERIFY(!first.outcome.ok());
    QCOMPARE(second.state, history::SaveQueue::State::Waiting);
    QCOMPARE(saves.waiting(), 2);

    // One retry period plus 500 ms, so at least one retry runs while the lock is still held.
    QTest::qWait(history::SaveQueue::kRetryMs + 500);
    QCOMPARE(saves.waiting(), 2);
    QVERIFY(failures.isEmpty());

    QVERIFY(holder.exec(u"COMMIT"_s));
    // Once the lock is released, both tests must leave the queue within five retry periods.
    QTRY_COMPARE_WITH_TIMEOUT(saves.waiting(), 0, 5 * history::SaveQueue::kRetryMs);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    const QList<history::Record> saved = store.tests(u"1"_s).records;
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0).figures.exactPerMinute, 100);
    QCOMPARE(saved.at(1).figures.exactPerMinute, 200);
    // Increasing ids show the two were saved in the order given, each once.
    QVERIFY(saved.at(0).id < saved.at(1).id);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"

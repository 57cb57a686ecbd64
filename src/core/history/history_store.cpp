// SPDX-License-Identifier: GPL-3.0-or-later
// The training history's database and its export. All SQL of the history lives here
// and every value reaches it as a bound parameter.
#include "core/history/history_store.h"

#include "core/csv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <tuple>

using namespace Qt::StringLiterals;

namespace history {

namespace {

// The rows of a query giving character, expected, correct, wrong, by character.
void readCharacterCounts(QSqlQuery &q, QMap<QChar, statistics::CharacterCounts> &into)
{
    // Keeps each candidate's training tests in an SQLite database and derives figures from them.
    // Record::fromTest() turns a finished test into a record, and Store::save() writes it with its
    // character and pair counts in one transaction. The readers bring records and summed counts
    // back by DNI or test id, and each needs a successful Store::open() first, on the one named
    // connection that close() removes. SaveQueue sits in front of save(): it holds records while
    // another program locks the file and retries them on a timer. recordTrainingTest() feeds it
    // only ended training tests.
    while (q.next()) {
        // The key is the stored UTF-16 code unit. A character seen twice in the rows keeps the
        // last row's counts, but both callers give each character one row, through the primary key
        // or GROUP BY.
        statistics::CharacterCounts &c = into[QChar(char16_t(q.value(0).toUInt()))];
        c.expected = q.value(1).toInt();
        c.correct = q.value(2).toInt();
        c.wrong = q.value(3).toInt();
    }
}

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS tests ("
    " id INTEGER PRIMARY KEY,"
    " dni TEXT NOT NULL,"
    " taken_at TEXT NOT NULL," // UTC, ISO 8601 with milliseconds
    " text_sha256 TEXT NOT NULL,"
    " text_title TEXT NOT NULL,"
    " seconds INTEGER NOT NULL,"
    " hits INTEGER NOT NULL,"
    " errors INTEGER NOT NULL,"
    " hits_per_minute REAL NOT NULL,"
    " exact_per_minute REAL NOT NULL,"
    " speed_grade REAL NOT NULL,"
    " accuracy_percent REAL NOT NULL,"
    " accuracy_grade REAL NOT NULL,"
    " final_grade REAL NOT NULL,"
    " practice INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS tests_by_dni ON tests (dni, taken_at)",
    "CREATE TABLE IF NOT EXISTS characters ("
    " test_id INTEGER NOT NULL REFERENCES tests (id) ON DELETE CASCADE,"
    " character INTEGER NOT NULL," // UTF-16 code unit; 13 is a line break
    " expected INTEGER NOT NULL,"
    " correct INTEGER NOT NULL,"
    " wrong INTEGER NOT NULL,"
    " PRIMARY KEY (test_id, character))",
    "CREATE TABLE IF NOT EXISTS pairs ("
    " test_id INTEGER NOT NULL REFERENCES tests (id) ON DELETE CASCADE,"
    " pair INTEGER NOT NULL," // the two UTF-16 code units, the first in the high half
    " expected INTEGER NOT NULL,"
    " wrong INTEGER NOT NULL,"
    " PRIMARY KEY (test_id, pair))",
    "CREATE TABLE IF NOT EXISTS goals ("
    " dni TEXT PRIMARY KEY,"
    " exact_per_minute REAL NOT NULL,"
    " accuracy_percent REAL NOT NULL)",
};

// SQLITE_BUSY and SQLITE_LOCKED, also in their extended forms (the code in the low
// byte): another connection holds the database.
bool heldByAnother(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // An empty or non-numeric native code counts as not held. Example: extended code 517 has 5 in
    // its low byte, so it counts as busy too.
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

// What went wrong, in Spanish, for what SQLite says in English about the file itself
// (the primary code is the low byte); anything else as Qt and SQLite tell it.
QString reasonOf(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok) {
        return error.text();
    }
    switch (code) {
    case 26: // SQLITE_NOTADB
        return QStringLiteral(
            "el archivo no es un historial de tecleaduras (no es una base de datos SQLite): "
            "se ha dañado o se ha puesto otro archivo en su lugar. Muévalo a otra carpeta y el "
            "programa empezará un historial nuevo");
    case 11: // SQLITE_CORRUPT
        return QStringLiteral("el historial está dañado. Muévalo a otra carpeta y el programa "
                              "empezará un historial nuevo");
    case 13: // SQLITE_FULL
        return QStringLiteral("el disco está lleno");
    case 8: // SQLITE_READONLY
        return QStringLiteral("el archivo o su carpeta es de solo lectura");
    case 3:  // SQLITE_PERM
    case 23: // SQLITE_AUTH
        return QStringLiteral("no hay permiso para usar el archivo");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("no se puede abrir el archivo");
    case 10: // SQLITE_IOERR
        return QStringLiteral("el disco no ha podido leer o escribir el archivo");
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("otro programa lo tiene abierto");
    default:
        return error.text();
    }
}

// A null `busy` is allowed; callers pass their own optional pointer straight through.
void setBusy(bool *busy, const QSqlError &error)
{
    if (busy) {
        *busy = heldByAnother(error);
    }
}

QString decimalComma(double value)
{
    // Two decimals with a comma, whatever the locale: 12.5 gives "12,50".
    return QString::number(value, 'f', 2).replace(u'.', u',');
}

} // namespace

Record Record::fromTest(const statistics::TestStatistics &stats, const scoring::Grades &grades,
                        const QString &dni, const QString &textTitle, const QDateTime &takenAt)
{
    Record r;
    r.takenAt = takenAt;
    r.dni = dni;
    r.textTitle = textTitle;
    // The text is identified by the SHA-256 of its UTF-8 bytes in lowercase hex, independently of
    // its title.
    r.textSha256 = QString::fromLatin1(
        QCryptographicHash::hash(stats.text.toUtf8(), QCryptographicHash::Sha256).toHex());
    Figures &f = r.figures;
    // Seconds are truncated, not rounded: 90 999 ms gives 90.
    f.seconds = int(stats.durationMs / 1000);
    f.hits = stats.hits;
    f.errors = stats.errors;
    // Example: 300 hits in 90 s give 200.0 per minute; a test under one second gives 0 rather than
    // dividing by zero.
    f.hitsPerMinute = f.seconds > 0 ? f.hits * 60.0 / f.seconds : 0.0;
    f.exactPerMinute = grades.exactRate;
    f.speedGrade = grades.speed;
    f.accuracyPercent = grades.accuracyPercent;
    f.accuracyGrade = double(grades.accuracy);
    f.finalGrade = grades.total;
    r.characters = stats.characters;
    // Every character count is kept, but only pairs with at least one error are, so the pairs
    // table grows with mistakes rather than with the text.
    for (auto it = stats.pairs.cbegin(); it != stats.pairs.cend(); ++it) {
        if (it->wrong > 0) {
            r.pairs.insert(it.key(), it.value());
        }
    }
    return r;
}

QList<Record> examLike(const QList<Record> &records)
{
    QList<Record> list;
    list.reserve(records.size());
    // The order is kept; practice tests are the only ones dropped.
    std::copy_if(records.cbegin(), records.cend(), std::back_inserter(list),
                 [](const Record &r) { return !r.practice; });
    return list;
}

std::optional<Record> personalBest(const QList<Record> &records, double accuracyToPass)
{
    // Tuples compare left to right: the final grade decides first, then whether accuracy reaches
    // the pass mark (true beats false), then the exact rate. Example: two 7.0 tests at 95 % and 90
    // % with a 92 % mark, where the first wins.
    const auto key = [accuracyToPass](const Record &r) {
        return std::tuple(r.figures.finalGrade, r.figures.accuracyPercent >= accuracyToPass,
                          r.figures.exactPerMinute);
    };
    std::optional<Record> best;
    for (const Record &r : records) {
        // Strict > keeps the earliest record among equal keys in list order. Practice tests are
        // never chosen, and a list without other tests gives nullopt.
        if (!r.practice && (!best || key(r) > key(*best))) {
            best = r;
        }
    }
    return best;
}

GoalProgress goalProgress(const QList<Record> &records, const Goal &goal)
{
    GoalProgress progress;
    for (const Record &r : records) {
        // A test below the goal's accuracy is left out entirely, even from the best rate: 250 per
        // minute at 94 % does not count towards a 95 % goal.
        if (r.practice || r.figures.accuracyPercent < goal.accuracyPercent) {
            continue;
        }
        progress.bestExactPerMinute =
            std::max(progress.bestExactPerMinute, r.figures.exactPerMinute);
        if (r.figures.exactPerMinute >= goal.exactPerMinute) {
            ++progress.testsMet;
            // The earliest date is kept whatever the list order.
            if (!progress.firstMet || r.takenAt < *progress.firstMet) {
                progress.firstMet = r.takenAt;
            }
        }
    }
    return progress;
}

QByteArray toCsv(const QList<Record> &records)
{
    const QStringList header{u"Fecha"_s,
                             u"D.N.I."_s,
                             u"Texto"_s,
                             u"SHA-256 del texto"_s,
                             u"Segundos"_s,
                             u"Aciertos"_s,
                             u"Errores"_s,
                             u"Pulsaciones/min"_s,
                             u"Tecleaduras exactas/min"_s,
                             u"Nota velocidad"_s,
                             u"% exactitud"_s,
                             u"Nota exactitud"_s,
                             u"Nota final"_s,
                             u"Práctica"_s};
    QList<QStringList> rows;
    rows.reserve(records.size());
    for (const Record &r : records) {
        const Figures &f = r.figures;
        // Dates are shown in local time, although the database keeps them in UTC.
        rows.append({
            r.takenAt.toLocalTime().toString(u"dd/MM/yyyy HH:mm:ss"_s),
            r.dni,
            r.textTitle,
            r.textSha256,
            QString::number(f.seconds),
            QString::number(f.hits),
            QString::number(f.errors),
            decimalComma(f.hitsPerMinute),
            decimalComma(f.exactPerMinute),
            decimalComma(f.speedGrade),
            decimalComma(f.accuracyPercent),
            decimalComma(f.accuracyGrade),
            decimalComma(f.finalGrade),
            r.practice ? u"sí"_s : u"no"_s,
        });
    }
    return csv::table(header, rows);
}

Outcome exportCsv(const QList<Record> &records, const QString &path)
{
    QSaveFile file(path);
    // The message is built when fail() is called, so it carries the error QSaveFile has at that
    // point.
    const auto fail = [&file, &path] {
        return Outcome::failure(QStringLiteral("No se pudo exportar el historial a «%1»: %2")
                                    .arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return fail();
    }
    const QByteArray bytes = toCsv(records);
    // QSaveFile writes to a temporary file, and commit() replaces the target only when everything
    // was written; on any failure the earlier file stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return fail();
    }
    return {};
}

Store::Store()
{
    // The counter gives each Store its own connection name, so two stores in one program do not
    // share or remove each other's connection. Being atomic, it still gives different numbers to
    // stores built on different threads.
    static std::atomic<int> next{0};
    m_connection = QStringLiteral("tecleaduras-historial-%1").arg(next++);
}

Store::~Store()
{
    close();
}

QString Store::defaultPath()
{
    // The per-application data folder, which open() creates when it is missing.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("historial.sqlite"));
}

Outcome Store::failure(const QString &what, const QString &why) const
{
    // Every message names the file, the action and the reason, in that order.
    return Outcome::failure(QStringLiteral("Historial de entrenamiento «%1»: %2: %3")
                                .arg(QDir::toNativeSeparators(m_path), what, why));
}

Outcome Store::failure(const QString &what, const QSqlError &error) const
{
    return failure(what, reasonOf(error));
}

Outcome Store::open(const QString &path, bool *busy)
{
    // Reopening first drops any connection this store had, so open() may be called again with
    // another path.
    close();
    m_path = path;
    if (busy) {
        *busy = false;
    }
    // The folder is created first, because SQLite creates the database file but not its folders.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return failure(QStringLiteral("no se pudo crear la carpeta"),
                       QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid()) {
        // An invalid handle means the QSQLITE driver is not available. The handle is emptied
        // before removeDatabase(), which expects no live copy of the connection.
        const Outcome outcome =
            failure(QStringLiteral("falta el controlador SQLite de Qt"), db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        return outcome;
    }
    db.setDatabaseName(path);
    // No waiting for a lock another program holds: a window saves through this store,
    // and a wait would stop it. The caller hears "busy" and tries again later.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    QSqlQuery q;
    // The handles of this function let go of the connection before close() removes it.
    const auto giveUp = [&](const QString &what, const QSqlError &error) {
        const Outcome outcome = failure(what, error);
        q = QSqlQuery();
        db = QSqlDatabase();
        close();
        return outcome;
    };
    if (!db.open()) {
        return giveUp(QStringLiteral("no se pudo abrir"), db.lastError());
    }
    q = QSqlQuery(db);
    // Write-ahead log: a commit is whole or absent after a kill, and readers do not
    // wait for a writer. FULL: a commit reaches the disk before save() returns.
    const char *const pragmas[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                                   "PRAGMA foreign_keys=ON"};
    for (const char *pragma : pragmas) {
        // A lock held by another program can already make these fail; `busy` then tells the caller
        // to retry later rather than give up.
        if (!q.exec(QString::fromLatin1(pragma))) {
            setBusy(busy, q.lastError());
            return giveUp(QStringLiteral("no se pudo preparar"), q.lastError());
        }
    }
    for (const char *statement : kSchema) {
        if (!q.exec(QString::fromLatin1(statement))) {
            setBusy(busy, q.lastError());
            return giveUp(QStringLiteral("no se pudo crear la estructura"), q.lastError());
        }
    }
    // A history from before practice texts: its tests were all exam-like.
    bool hasPractice = false;
    // Column 1 of table_info is the column name. A file without the practice column gets it added,
    // with 0 (not practice) for every existing test.
    if (q.exec(QStringLiteral("PRAGMA table_info(tests)"))) {
        while (q.next()) {
            hasPractice = hasPractice || q.value(1).toString() == u"practice"_s;
        }
    }
    if (!hasPractice && !q.exec(QStringLiteral(
                            "ALTER TABLE tests ADD COLUMN practice INTEGER NOT NULL DEFAULT 0"))) {
        setBusy(busy, q.lastError());
        return giveUp(QStringLiteral("no se pudo crear la estructura"), q.lastError());
    }
    return {};
}

void Store::close()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool Store::isOpen() const
{
    // A removed connection and a closed one both read as not open.
    return QSqlDatabase::contains(m_connection) &&
           QSqlDatabase::database(m_connection, false).isOpen();
}

Outcome Store::save(Record &record, bool *busy)
{
    if (busy) {
        *busy = false;
    }
    if (!isOpen()) {
        return failure(QStringLiteral("no se pudo guardar la prueba"),
                       QStringLiteral("el historial no está abierto"));
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The test and all its counts are written in one transaction, so a failure anywhere leaves
    // none of them in the file.
    if (!db.transaction()) {
        setBusy(busy, db.lastError());
        return failure(QStringLiteral("no se pudo guardar la prueba"), db.lastError());
    }
    QSqlQuery q(db);
    const auto rollBack = [&](const QSqlError &error) {
        setBusy(busy, error);
        const Outcome outcome = failure(QStringLiteral("no se pudo guardar la prueba"), error);
        q.finish();
        db.rollback();
        return outcome;
    };
    q.prepare(QStringLiteral(
        "INSERT INTO tests (dni, taken_at, text_sha256, text_title, seconds, hits, errors,"
        " hits_per_minute, exact_per_minute, speed_grade, accuracy_percent, accuracy_grade,"
        " final_grade, practice) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const Figures &f = record.figures;
    // The fourteen values are bound in the column order of the statement above. The practice flag
    // is stored as 0 or 1, and the date as UTC ISO 8601 with milliseconds, which sorts as text in
    // time order.
    for (const QVariant &v :
         {QVariant(record.dni), QVariant(record.takenAt.toUTC().toString(Qt::ISODateWithMs)),
          QVariant(record.textSha256), QVariant(record.textTitle), QVariant(f.seconds),
          QVariant(f.hits), QVariant(f.errors), QVariant(f.hitsPerMinute),
          QVariant(f.exactPerMinute), QVariant(f.speedGrade), QVariant(f.accuracyPercent),
          QVariant(f.accuracyGrade), QVariant(f.finalGrade), QVariant(int(record.practice))}) {
        q.addBindValue(v);
    }
    if (!q.exec()) {
        return rollBack(q.lastError());
    }
    // The new test's row id links its character and pair rows to it.
    const qint64 id = q.lastInsertId().toLongLong();
    q.prepare(QStringLiteral("INSERT INTO characters (test_id, character, expected, correct,"
                             " wrong) VALUES (?, ?, ?, ?, ?)"));
    for (auto it = record.characters.cbegin(); it != record.characters.cend(); ++it) {
        q.addBindValue(id);
        // A character is stored as its UTF-16 code unit, so a CR is stored as 13.
        q.addBindValue(int(it.key().unicode()));
        q.addBindValue(it->expected);
        q.addBindValue(it->correct);
        q.addBindValue(it->wrong);
        if (!q.exec()) {
            return rollBack(q.lastError());
        }
    }
    q.prepare(
        QStringLiteral("INSERT INTO pairs (test_id, pair, expected, wrong) VALUES (?, ?, ?, ?)"));
    for (auto it = record.pairs.cbegin(); it != record.pairs.cend(); ++it) {
        q.addBindValue(id);
        // The pair key packs two code units, the first in the high 16 bits; "a" then "b" gives
        // 0x00610062. It is bound as a 64-bit integer so that a first unit of 0x8000 or more stays
        // positive.
        q.addBindValue(qint64(it.key()));
        q.addBindValue(it->expected);
        q.addBindValue(it->wrong);
        if (!q.exec()) {
            return rollBack(q.lastError());
        }
    }
    // The last statement is finished before the commit, so it no longer holds the database.
    q.finish();
    // A failed commit is rolled back as well, and the record keeps its old id; the id is set only
    // after a successful commit.
    if (!db.commit()) {
        setBusy(busy, db.lastError());
        const Outcome outcome =
            failure(QStringLiteral("no se pudo guardar la prueba"), db.lastError());
        db.rollback();
        return outcome;
    }
    record.id = id;
    return {};
}

Store::Tests Store::tests(const QString &dni) const
{
    Tests result;
    if (!isOpen()) {
        result.outcome = failure(QStringLiteral("no se pudo leer"),
                                 QStringLiteral("el historial no está abierto"));
        return result;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // Oldest first; tests saved at the same instant keep the order in which they were saved.
    q.prepare(QStringLiteral(
        "SELECT id, taken_at, text_sha256, text_title, seconds, hits, errors, hits_per_minute,"
        " exact_per_minute, speed_grade, accuracy_percent, accuracy_grade, final_grade, practice"
        " FROM tests WHERE dni = ? ORDER BY taken_at, id"));
    q.addBindValue(dni);
    if (!q.exec()) {
        result.outcome = failure(QStringLiteral("no se pudo leer"), q.lastError());
        return result;
    }
    while (q.next()) {
        Record r;
        r.id = q.value(0).toLongLong();
        // The stored UTC text is read back as a UTC date and time. The DNI comes from the
        // argument, not from the row.
        r.takenAt = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
        r.dni = dni;
        r.textSha256 = q.value(2).toString();
        r.textTitle = q.value(3).toString();
        Figures &f = r.figures;
        f.seconds = q.value(4).toInt();
        f.hits = q.value(5).toInt();
        f.errors = q.value(6).toInt();
        f.hitsPerMinute = q.value(7).toDouble();
        f.exactPerMinute = q.value(8).toDouble();
        f.speedGrade = q.value(9).toDouble();
        f.accuracyPercent = q.value(10).toDouble();
        f.accuracyGrade = q.value(11).toDouble();
        f.finalGrade = q.value(12).toDouble();
        r.practice = q.value(13).toBool();
        result.records.append(std::move(r));
    }
    return result;
}

Store::Characters Store::characterCounts(qint64 testId) const
{
    Characters result;
    if (!isOpen()) {
        result.outcome = failure(QStringLiteral("no se pudo leer"),
                                 QStringLiteral("el historial no está abierto"));
        return result;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT character, expected, correct, wrong FROM characters WHERE test_id = ?"));
    q.addBindValue(testId);
    if (!q.exec()) {
        result.outcome = failure(QStringLiteral("no se pudo leer"), q.lastError());
        return result;
    }
    readCharacterCounts(q, result.characters);
    return result;
}

Store::Mistakes Store::mistakes(const QString &dni, int lastTests) const
{
    Mistakes result;
    if (!isOpen()) {
        result.outcome = failure(QStringLiteral("no se pudo leer"),
                                 QStringLiteral("el historial no está abierto"));
        return result;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // The subquery picks the ids of this DNI's `lastTests` most recent tests, practice ones
    // included. It is pasted into both queries as fixed SQL, and the DNI and the limit are bound
    // again for each query.
    const QString last = QStringLiteral(
        "(SELECT id FROM tests WHERE dni = ? ORDER BY taken_at DESC, id DESC LIMIT ?)");
    q.prepare(QStringLiteral("SELECT character, SUM(expected), SUM(correct), SUM(wrong) FROM "
                             "characters WHERE test_id IN %1 GROUP BY character")
                  .arg(last));
    q.addBindValue(dni);
    q.addBindValue(lastTests);
    if (!q.exec()) {
        result.outcome = failure(QStringLiteral("no se pudo leer"), q.lastError());
        return result;
    }
    // The counts are summed per character over those tests.
    readCharacterCounts(q, result.characters);
    q.prepare(QStringLiteral("SELECT pair, SUM(expected), SUM(wrong) FROM pairs WHERE test_id "
                             "IN %1 GROUP BY pair")
                  .arg(last));
    q.addBindValue(dni);
    q.addBindValue(lastTests);
    if (!q.exec()) {
        result.outcome = failure(QStringLiteral("no se pudo leer"), q.lastError());
        return result;
    }
    while (q.next()) {
        statistics::CharacterCounts &c = result.pairs[quint32(q.value(0).toLongLong())];
        c.expected = q.value(1).toInt();
        c.wrong = q.value(2).toInt();
        // The pairs table has no correct column, so it is derived: 40 expected with 3 wrong gives
        // 37.
        c.correct = c.expected - c.wrong;
    }
    return result;
}

std::optional<Goal> Store::goal(const QString &dni) const
{
    if (!isOpen()) {
        return {};
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT exact_per_minute, accuracy_percent FROM goals WHERE dni = ?"));
    q.addBindValue(dni);
    // A closed store, a failed query and a DNI without a goal all give nullopt alike.
    if (!q.exec() || !q.next()) {
        return {};
    }
    return Goal{q.value(0).toDouble(), q.value(1).toDouble()};
}

Outcome Store::setGoal(const QString &dni, const Goal &goal)
{
    if (!isOpen()) {
        return failure(QStringLiteral("no se pudo guardar el objetivo"),
                       QStringLiteral("el historial no está abierto"));
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // The DNI is the goals table's key, so a new goal replaces the previous one.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO goals (dni, exact_per_minute, "
                             "accuracy_percent) VALUES (?, ?, ?)"));
    q.addBindValue(dni);
    q.addBindValue(goal.exactPerMinute);
    q.addBindValue(goal.accuracyPercent);
    if (!q.exec()) {
        return failure(QStringLiteral("no se pudo guardar el objetivo"), q.lastError());
    }
    return {};
}

SaveQueue::SaveQueue(Store &store) : m_store(store)
{
    m_retry.setInterval(kRetryMs);
    // Each tick retries everything waiting. Only failures are reported, and only when onFailure is
    // set; a file that is still busy just keeps the timer running.
    QObject::connect(&m_retry, &QTimer::timeout, &m_retry, [this] {
        const Result result = saveWaiting();
        if (result.state == State::Failed && onFailure) {
            onFailure(result.outcome);
        }
    });
}

SaveQueue::~SaveQueue()
{
    if (!m_waiting.isEmpty()) {
        // Nobody is left to tell: what is still held now is lost with the program.
        saveWaiting();
    }
}

SaveQueue::Result SaveQueue::save(const QString &path, Record record)
{
    // The latest path is used whenever the store has to be opened for any waiting record.
    m_path = path;
    // The new record goes after any that are still waiting, so saves keep their order.
    m_waiting.append(std::move(record));
    return saveWaiting();
}

// Saves the waiting tests in order, until one has to wait or fails; a failed one is
// dropped and the rest wait for the next try.
SaveQueue::Result SaveQueue::saveWaiting()
{
    while (!m_waiting.isEmpty()) {
        bool busy = false;
        // An open store is used as it is; otherwise it is opened on the latest path, and a failed
        // open is handled like a failed save.
        Outcome outcome = m_store.isOpen() ? Outcome() : m_store.open(m_path, &busy);
        if (outcome) {
            outcome = m_store.save(m_waiting.first(), &busy);
        }
        // Busy: the record stays first, the timer starts and Waiting is returned. Any other
        // failure drops only that record and returns Failed; the timer is stopped only when
        // nothing else waits.
        if (!outcome && busy) {
            m_retry.start();
            return {State::Waiting, outcome};
        }
        m_waiting.removeFirst();
        if (!outcome) {
            if (m_waiting.isEmpty()) {
                m_retry.stop();
            }
            return {State::Failed, outcome};
        }
    }
    // Every record was saved, so no retry is needed.
    m_retry.stop();
    return {};
}

SaveQueue::Result recordTrainingTest(SaveQueue &saves, const QString &path,
                                     const ExamSession &session,
                                     const statistics::TestStatistics &stats,
                                     const QString &textTitle, const QDateTime &takenAt,
                                     bool practice)
{
    // Exam mode and unfinished tests are refused before a record is built, so nothing reaches the
    // queue.
    if (session.mode() != ExamSession::Mode::Training) {
        return {SaveQueue::State::Failed,
                Outcome::failure(QStringLiteral("En el modo examen no se guarda historial."))};
    }
    // Both the session's phase and the statistics must say the test ended.
    if (session.phase() != ExamSession::Phase::Ended || !stats.ended) {
        return {SaveQueue::State::Failed,
                Outcome::failure(QStringLiteral("La prueba no ha terminado."))};
    }
    Record record = Record::fromTest(stats, session.figures(), session.dni(), textTitle, takenAt);
    record.practice = practice;
    return saves.save(path, std::move(record));
}

} // namespace history

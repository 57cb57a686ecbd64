// SPDX-License-Identifier: GPL-3.0-or-later
// The evidence server's schema on a real PostgreSQL: prepared twice without harm, a
// workstation that may only add its own lines (stamped by the server, in order, each
// once), and nobody, not even the owner, who may change or delete what arrived.
#include "core/record/record.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_record.h"
#include "storage/server/server_schema.h"
#include "throwaway_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Wraps a C string as a query parameter with only its bytes set; every column other than content
// is passed this way.
server::Param text(const char *value)
{
    return {QByteArray(value)};
}

// Same as text() but with the second field of server::Param set to true; it is used for the
// content column, which the checks below read back with convert_from.
server::Param bytes(const char *value)
{
    return {QByteArray(value), true};
}

// Every line insert names all five columns, so workstation and received_at are always sent. The
// checks in workstationLinesAreStampedOrderedAndKeptOnce show the server replaces both. They also
// show that line_number must follow the last stored line of that journal.
constexpr const char *kInsertLine =
    "INSERT INTO tecleaduras.journal_lines (workstation, journal, line_number, content, "
    "received_at) VALUES ($1, $2, $3, $4, $5)";

} // namespace

// Slots run in declaration order and share one throwaway server. Later slots count on earlier
// rows: d1 and d2 from initTestCase, and d3 from the stamping test. tribunalReadsAllAndDecides
// expects exactly puesto1 and puesto2.
class TestServerSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void preparedAgainWithoutHarm();
    void workstationLinesAreStampedOrderedAndKeptOnce();
    void nobodyChangesWhatArrived_data();
    void nobodyChangesWhatArrived();
    void tribunalReadsAllAndDecides();
    void recordListsNamesThatAreNotResultsFiles();

private:
    // m_admin is the owner, m_first and m_second are workstations puesto1 and puesto2, and
    // m_tribunal is tribunal1. Each stays open for the whole run.
    std::unique_ptr<ThrowawayServer> m_server;
    server::Connection m_admin;
    server::Connection m_first;
    server::Connection m_second;
    server::Connection m_tribunal;
};

void TestServerSchema::initTestCase()
{
    m_server = std::make_unique<ThrowawayServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->failure()));
    QVERIFY(m_admin.open(m_server->adminConninfo()).ok());
    const Outcome prepared = server::prepare(m_admin);
    QVERIFY2(prepared.ok(), qPrintable(prepared.error()));
    // addRole returns the conninfo of a new login role; opening it checks the role can reach the
    // prepared schema.
    const Outcome first = m_first.open(m_server->addRole(u"puesto1"_s, server::kWorkstationRole));
    QVERIFY2(first.ok(), qPrintable(first.error()));
    QVERIFY(m_second.open(m_server->addRole(u"puesto2"_s, server::kWorkstationRole)).ok());
    QVERIFY(m_tribunal.open(m_server->addRole(u"tribunal1"_s, server::kTribunalRole)).ok());
    // Evidence of both workstations for the refusals below.
    QVERIFY(
        m_first
            .exec(kInsertLine, {text("x"), text("d1"), text("1"), bytes("uno"), text("2000-01-01")})
            .ok());
    // puesto2 gets its own journal d2, so puesto1 has another's evidence to try to touch. The rows
    // are d1:uno and d2:otro, which nobodyChangesWhatArrived checks after every refusal.
    QVERIFY(m_second
                .exec(kInsertLine,
                      {text("x"), text("d2"), text("1"), bytes("otro"), text("2000-01-01")})
                .ok());
}

// The tribunal's tool prepares the server as an administrator would, again and again.
void TestServerSchema::preparedAgainWithoutHarm()
{
    // Preparing an already prepared server twice must still exit 0 and print the same line each
    // time.
    for (int run = 0; run < 2; ++run) {
        QProcess tool;
        tool.start(QStringLiteral(ACTA_TOOL),
                   {u"--preparar-servidor"_s, m_server->adminConninfo()});
        QVERIFY(tool.waitForFinished(60000));
        const QString said =
            QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(said.contains(u"Servidor preparado (esquema, versión 1)"_s), qPrintable(said));
    }
    // Appending port=1 makes the same conninfo point at a port with no server; the tool must fail
    // with exit code 4.
    QProcess refused;
    refused.start(QStringLiteral(ACTA_TOOL),
                  {u"--preparar-servidor"_s, m_server->adminConninfo() + u" port=1"_s});
    QVERIFY(refused.waitForFinished(60000));
    QCOMPARE(refused.exitCode(), 4);
    // After three runs, the version table must hold one row and the lines table must still hold
    // only the two lines from initTestCase. Preparing again must neither add nor drop rows.
    QCOMPARE(server::installedVersion(m_admin), server::kSchemaVersion);
    const server::Result versions = m_admin.exec("SELECT count(*) FROM tecleaduras.schema_version");
    QCOMPARE(versions.rows.at(0).at(0), "1");
    const server::Result lines = m_admin.exec("SELECT count(*) FROM tecleaduras.journal_lines");
    QCOMPARE(lines.rows.at(0).at(0), "2");
}

void TestServerSchema::workstationLinesAreStampedOrderedAndKeptOnce()
{
    // The row claims another workstation and an old time: the server puts its own.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    QVERIFY(m_first
                .exec(kInsertLine,
                      {text("puesto2"), text("d3"), text("1"), bytes("a"), text("2000-01-01")})
                .ok());
    // Sent again after a cut: kept once, no error.
    QVERIFY(m_first
                .exec(kInsertLine,
                      {text("puesto1"), text("d3"), text("1"), bytes("a"), text("2000-01-01")})
                .ok());
    const server::Result kept =
        m_admin.exec("SELECT workstation, extract(epoch FROM received_at)::bigint FROM "
                     "tecleaduras.journal_lines WHERE journal = 'd3'");
    QCOMPARE(kept.rows.size(), std::size_t(1));
    // The stored workstation is the logged-in role, not either claimed value.
    QCOMPARE(kept.rows[0][0], "puesto1");
    // received_at is no earlier than five seconds before the test began, so the claimed year 2000
    // was replaced by the server's clock.
    QVERIFY(kept.rows[0][1].toLongLong() >= before.toSecsSinceEpoch());

    const server::Result changed = m_first.exec(
        kInsertLine, {text(""), text("d3"), text("1"), bytes("b"), text("2000-01-01")});
    QCOMPARE(changed.sqlState, "TC001");
    const server::Result gap = m_first.exec(
        kInsertLine, {text(""), text("d3"), text("3"), bytes("c"), text("2000-01-01")});
    QCOMPARE(gap.sqlState, "TC002");
    QVERIFY(
        m_first.exec(kInsertLine, {text(""), text("d3"), text("2"), bytes("b"), text("2000-01-01")})
            .ok());

    // A results file comes with its own SHA-256, which the server checks.
    const char *results = "INSERT INTO tecleaduras.results_files (journal, path, sha256, content) "
                          "VALUES ('d3', '/aula/EXAMEN-1.txt', $1, $2)";
    // The digest "00" does not match the content, so the server refuses the results file with
    // TC003.
    QCOMPARE(m_first.exec(results, {text("00"), bytes("resultado")}).sqlState, "TC003");
    const QByteArray sha =
        QCryptographicHash::hash("resultado", QCryptographicHash::Sha256).toHex();
    // The real hex SHA-256 of the same bytes is accepted; it is passed with the flag unset, like a
    // text parameter.
    QVERIFY(m_first.exec(results, {{sha}, bytes("resultado")}).ok());

    // What a workstation may read: how far its own journals arrived, no other's.
    const server::Result own =
        m_first.exec("SELECT string_agg(journal || ':' || lines, ',' ORDER BY journal) FROM "
                     "tecleaduras.own_journals");
    QVERIFY2(own.ok(), qPrintable(own.outcome.error()));
    // own_journals shows puesto1 only its own journals: d1 with one line and d3 with two.
    // puesto2's d2 does not appear.
    QCOMPARE(own.rows.at(0).at(0), "d1:1,d3:2");
}

// Each row gives a connection and a statement that must be refused for lack of privilege. The rows
// include the owner's truncate and its rewrite of the schema version.
void TestServerSchema::nobodyChangesWhatArrived_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("sql");
    const QString update =
        u"UPDATE tecleaduras.journal_lines SET content = 'x' WHERE journal = '%1'"_s;
    const QString remove = u"DELETE FROM tecleaduras.journal_lines WHERE journal = '%1'"_s;
    const QString read = u"SELECT content FROM tecleaduras.journal_lines WHERE journal = '%1'"_s;
    QTest::newRow("workstation updates its own") << u"first"_s << update.arg(u"d1");
    QTest::newRow("workstation updates another's") << u"first"_s << update.arg(u"d2");
    QTest::newRow("workstation deletes its own") << u"first"_s << remove.arg(u"d1");
    QTest::newRow("workstation deletes another's") << u"first"_s << remove.arg(u"d2");
    QTest::newRow("workstation reads another's") << u"first"_s << read.arg(u"d2");
    QTest::newRow("workstation truncates") << u"first"_s << u"TRUNCATE tecleaduras.journal_lines"_s;
    QTest::newRow("workstation deletes a results file")
        << u"first"_s << u"DELETE FROM tecleaduras.results_files"_s;
    QTest::newRow("workstation decides")
        << u"first"_s << u"INSERT INTO tecleaduras.decisions (dni, decision) VALUES ('1', 'x')"_s;
    QTest::newRow("tribunal updates") << u"tribunal"_s << update.arg(u"d1");
    QTest::newRow("tribunal deletes") << u"tribunal"_s << remove.arg(u"d1");
    QTest::newRow("tribunal adds a line")
        << u"tribunal"_s
        << u"INSERT INTO tecleaduras.journal_lines VALUES ('puesto1', 'd9', 1, 'x', now())"_s;
    QTest::newRow("owner updates") << u"admin"_s << update.arg(u"d1");
    QTest::newRow("owner deletes") << u"admin"_s << remove.arg(u"d2");
    QTest::newRow("owner truncates") << u"admin"_s << u"TRUNCATE tecleaduras.journal_lines"_s;
    QTest::newRow("owner rewrites the version")
        << u"admin"_s << u"UPDATE tecleaduras.schema_version SET version = 0"_s;
}

void TestServerSchema::nobodyChangesWhatArrived()
{
    QFETCH(QString, who);
    QFETCH(QString, sql);
    // Any who other than first or tribunal falls to the owner connection.
    server::Connection &connection = who == u"first"      ? m_first
                                     : who == u"tribunal" ? m_tribunal
                                                          : m_admin;
    const server::Result r = connection.exec(sql.toUtf8().constData());
    QVERIFY2(!r.ok(), qPrintable(sql));
    // 42501 is PostgreSQL's insufficient_privilege state. A refusal for any other reason, such as
    // a trigger error, fails the row.
    QCOMPARE(r.sqlState, "42501");
    // After each refusal, the owner reads d1 and d2 back to prove nothing was changed or removed,
    // even partly.
    const server::Result lines = m_admin.exec(
        "SELECT string_agg(journal || ':' || convert_from(content, 'UTF8'), ',' ORDER BY "
        "journal) FROM tecleaduras.journal_lines WHERE journal IN ('d1', 'd2')");
    QCOMPARE(lines.rows.at(0).at(0), "d1:uno,d2:otro");
}

void TestServerSchema::tribunalReadsAllAndDecides()
{
    // The tribunal reads every workstation's lines. Up to this slot only puesto1 (d1, d3) and
    // puesto2 (d2) have written, so exactly two distinct names come back in order.
    const server::Result all =
        m_tribunal.exec("SELECT DISTINCT workstation FROM tecleaduras.journal_lines ORDER BY 1");
    QVERIFY(all.ok());
    QCOMPARE(all.rows.size(), std::size_t(2));
    QCOMPARE(all.rows[0][0], "puesto1");
    QCOMPARE(all.rows[1][0], "puesto2");
    // decided_by is given as puesto1 on purpose.
    QVERIFY(m_tribunal
                .exec("INSERT INTO tecleaduras.decisions (dni, decision, decided_by) VALUES ($1, "
                      "$2, 'puesto1')",
                      {text("12345678Z"), text("vale el resultado del aula 2")})
                .ok());
    const server::Result decided =
        m_tribunal.exec("SELECT decided_by, dni FROM tecleaduras.decisions");
    QCOMPARE(decided.rows.size(), std::size_t(1));
    // The stored decided_by is tribunal1, so the server stamps the deciding role over the value
    // sent.
    QCOMPARE(decided.rows[0][0], "tribunal1");
}

QTEST_GUILESS_MAIN(TestServerSchema)
// A workstation names its own files: a name that is not a results file's is listed by
// the record from the server and left out, and the rest of the record is still made.
void TestServerSchema::recordListsNamesThatAreNotResultsFiles()
{
    // The digest matches the content, so the server accepts every file below and only its path is
    // in question.
    const QByteArray sha = QCryptographicHash::hash("forjado", QCryptographicHash::Sha256).toHex();
    // The three paths are a parent reference, a bare folder and a name with the wrong extension.
    // None of them names a results file.
    const std::pair<const char *, const char *> planted[] = {
        {"e1", "/aula/.."}, {"e2", "/aula/"}, {"e3", "/aula/EXAMEN-9.sh"}};
    for (const auto &[journal, path] : planted) {
        // Each planted journal is registered by puesto2 with its id as its file name, then given
        // one line, before its results file can point at it.
        QVERIFY(m_second
                    .exec("INSERT INTO tecleaduras.journals (journal, file_name) VALUES ($1, $1)",
                          {text(journal)})
                    .ok());
        QVERIFY(m_second
                    .exec(kInsertLine,
                          {text(""), text(journal), text("1"), bytes("x"), text("2000-01-01")})
                    .ok());
        const server::Result put =
            m_second.exec("INSERT INTO tecleaduras.results_files (journal, path, sha256, content) "
                          "VALUES ($1, $2, $3, $4)",
                          {text(journal), text(path), {sha}, bytes("forjado")});
        // The server stores these paths, so the refusal must come from the record built
        // afterwards, not from the insert.
        QVERIFY2(put.ok(), qPrintable(put.outcome.error()));
    }
    // The record is collected as the tribunal sees it, with empty second and third arguments.
    const server::ServerRecord r = server::collect(m_tribunal, {}, {});
    QVERIFY2(r.outcome.ok(), qPrintable(r.outcome.error()));
    QStringList listed;
    QStringList all;
    // Only issues whose message names a non-results file count. All messages are kept so a failure
    // can show them.
    for (const record::Issue &issue : r.record.issues) {
        all.append(issue.message);
        if (issue.message.contains(u"no es el de un fichero de resultados"_s)) {
            listed.append(issue.path);
        }
    }
    // Sorting removes any dependence on issue order. "/aula/" sorts first because it is a prefix
    // of the others, and '.' sorts before 'E'.
    listed.sort();
    QVERIFY2(listed == (QStringList{u"/aula/"_s, u"/aula/.."_s, u"/aula/EXAMEN-9.sh"_s}),
             qPrintable(all.join(u"\n"_s)));
}

#include "tst_server_schema.moc"

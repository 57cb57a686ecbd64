// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's sender on a real PostgreSQL: the journal written by a session, the
// server stopped in the middle of the test and started again, and every line on the
// server once, in order, byte for byte as in the file, with the results file; a server
// whose certificate the authority did not sign gets nothing, and the sender says why.
#include "core/journal/journal_format.h"
#include "journal_workstation.h"
#include "server_fixture.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/server/server_sender.h"
#include "throwaway_server.h"

#include <QSysInfo>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using journal_fixture::Step;
using journal_fixture::Workstation;
using server_fixture::serverJournal;

class TestServerSender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsThatAreRefused_data();
    void settingsThatAreRefused();
    void everyLineOnceInOrderAcrossARestart();
    void earlierRunsOfAContinuedJournalArrive();
    void aServerTheAuthorityDidNotSignGetsNothing();
    void whatAnEarlierRunLeftUnsentIsSentNext();
    void linesTheServerLostAreSentAgainFromTheJournal();

private:
    std::unique_ptr<ThrowawayServer> m_server;
    server::Connection m_admin;
};

void TestServerSender::initTestCase()
{
    m_server = std::make_unique<ThrowawayServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->failure()));
    QVERIFY(m_admin.open(m_server->adminConninfo()).ok());
    QVERIFY(server::prepare(m_admin).ok());
}

void TestServerSender::settingsThatAreRefused_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("said");
    QTest::newRow("checked") << u"host=actas dbname=t user=p1 sslmode=verify-full "
                                "sslrootcert=/etc/ca.crt passfile=/etc/p1.pgpass"_s
                             << QString();
    QTest::newRow("as a URI") << u"postgresql://p1@actas/t?sslmode=verify-full&"
                                 "sslrootcert=/etc/ca.crt"_s
                              << QString();
    QTest::newRow("no TLS check") << u"host=actas dbname=t user=p1 sslrootcert=/etc/ca.crt"_s
                                  << u"sslmode=verify-full"_s;
    QTest::newRow("TLS without the name")
        << u"host=actas sslmode=verify-ca sslrootcert=/etc/ca.crt"_s << u"sslmode=verify-full"_s;
    QTest::newRow("no authority") << u"host=actas sslmode=verify-full"_s << u"sslrootcert"_s;
    QTest::newRow("password in the settings")
        << u"host=actas sslmode=verify-full sslrootcert=/etc/ca.crt password=secreto"_s
        << u"lleva la contraseña"_s;
    QTest::newRow("not a connection string") << u"host=actas sslmode"_s << u"no se entiende"_s;
}

void TestServerSender::settingsThatAreRefused()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, said);
    const Outcome checked = server::checkSettings(conninfo);
    QCOMPARE(checked.ok(), said.isEmpty());
    QVERIFY2(checked.error().contains(said), qPrintable(checked.error()));
    QVERIFY(!checked.error().contains(u"secreto"_s));
}

void TestServerSender::everyLineOnceInOrderAcrossARestart()
{
    const QString conninfo = m_server->addRole(u"puesto1"_s, server::kWorkstationRole);
    server::Sender sender(conninfo);
    Workstation w(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, u"Torvena"_s, {},
                  {}, journal::Opening::New, &sender);
    server_fixture::typeAcrossARestart(w, sender, *m_server, m_admin);
    if (QTest::currentTestFailed()) {
        return;
    }

    QCOMPARE(serverJournal(m_admin, u"puesto1"_s), w.journalBytes());
    QFile results(w.resultsPath);
    QVERIFY(results.open(QIODevice::ReadOnly));
    const QByteArray resultBytes = results.readAll();
    const server::Result kept = m_admin.exec(
        "SELECT content, sha256, path FROM tecleaduras.results_files WHERE workstation = $1",
        {{"puesto1"}});
    QCOMPARE(kept.rows.size(), std::size_t(1));
    QCOMPARE(server::byteaFromText(kept.rows[0][0]), resultBytes);
    QCOMPARE(kept.rows[0][1], journal::sha256Hex(resultBytes));
    QCOMPARE(QString::fromUtf8(kept.rows[0][2]), w.resultsPath);
    const server::Result named =
        m_admin.exec("SELECT file_name FROM tecleaduras.journals WHERE workstation = 'puesto1'");
    QCOMPARE(named.rows.size(), std::size_t(1));
    QCOMPARE(named.rows[0][0], "EXAMEN-12345678Z.diario");
}

void TestServerSender::earlierRunsOfAContinuedJournalArrive()
{
    QTemporaryDir dir;
    const QString journalPath = dir.filePath(u"EXAMEN-12345678Z.diario"_s);
    {
        // A training run written while no server was configured.
        Workstation first(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Training,
                          u"Torvena"_s, {}, journalPath);
        first.run({{Step::Type, 0, u"Escr"_s}, {Step::Stop, 2000, {}}});
    }
    const QString conninfo = m_server->addRole(u"puesto3"_s, server::kWorkstationRole);
    server::Sender sender(conninfo);
    Workstation second(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Training,
                       u"Torvena"_s, {}, journalPath, journal::Opening::Continue, &sender);
    second.run({{Step::Type, 0, u"Escribir"_s}, {Step::Stop, 3000, {}}});
    QVERIFY(sender.waitSent(20000));
    QCOMPARE(serverJournal(m_admin, u"puesto3"_s), second.journalBytes());
}

void TestServerSender::aServerTheAuthorityDidNotSignGetsNothing()
{
    const QString conninfo = m_server->addRole(u"puesto2"_s, server::kWorkstationRole, true);
    server::Sender sender(conninfo);
    Workstation w(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, u"Torvena"_s, {},
                  {}, journal::Opening::New, &sender);
    w.run({{Step::Type, 0, u"Escribir"_s}, {Step::Stop, 2000, {}}});
    QTRY_VERIFY_WITH_TIMEOUT(sender.status().tried, 20000);
    const server::Sender::Status status = sender.status();
    QVERIFY(!status.reachable);
    QVERIFY2(status.problem.contains(u"certificate verify failed"_s), qPrintable(status.problem));
    QVERIFY(status.pending > 0);
    // The test went on: the journal on the disk is whole.
    QVERIFY(w.writer.complete());
    const server::Result none = m_admin.exec(
        "SELECT count(*) FROM tecleaduras.journal_lines WHERE workstation = 'puesto2'");
    QCOMPARE(none.rows.at(0).at(0), "0");
}

// A program that ended with lines unsent (the server was away): the next run of the
// program on that workstation sends what the server lacks of its journals, and only
// that; another workstation's journal in the shared folder, and one a program is still
// writing, are not its to send.
void TestServerSender::whatAnEarlierRunLeftUnsentIsSentNext()
{
    QTemporaryDir folder;
    const QString conninfo = m_server->addRole(u"puesto4"_s, server::kWorkstationRole);
    const QString ownPath = folder.filePath(u"EXAMEN-12345678Z.diario"_s);
    QByteArray own;
    {
        Workstation w(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, u"Torvena"_s,
                      {}, ownPath, journal::Opening::New);
        w.run({{Step::Type, 0, u"Escribir a"_s}, {Step::Stop, 3000, {}}});
        own = w.journalBytes();
    }
    // Its first three lines had arrived before the server went away.
    {
        server::Connection earlier;
        QVERIFY(earlier.open(conninfo).ok());
        const QList<QByteArray> lines = journal_fixture::linesOf(own);
        const QByteArray id = journal::sha256Hex(lines[0] + '\n');
        QVERIFY(earlier
                    .exec("INSERT INTO tecleaduras.journals (journal, file_name) VALUES ($1, $2)",
                          {{id}, {"EXAMEN-12345678Z.diario"}})
                    .ok());
        for (int n = 0; n < 3; ++n) {
            QVERIFY(earlier
                        .exec("INSERT INTO tecleaduras.journal_lines (journal, line_number, "
                              "content) VALUES ($1, $2, $3)",
                              {{id}, {QByteArray::number(n + 1)}, {lines[n] + '\n', true}})
                        .ok());
        }
    }
    QByteArray foreign = own;
    foreign.replace("\tequipo=" + QSysInfo::machineHostName().toUtf8() + "\t",
                    QByteArray("\tequipo=otro-puesto\t"));
    QFile other(folder.filePath(u"EXAMEN-00000000T.diario"_s));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write(foreign) == foreign.size());
    other.close();
    Workstation running(journal_fixture::kText, u"Eva Gil"_s, ExamSession::Mode::Exam, u"Torvena"_s,
                        {}, folder.filePath(u"EXAMEN-00000001R.diario"_s), journal::Opening::New);

    server::Sender sender(conninfo);
    sender.catchUp(folder.path(), QSysInfo::machineHostName());
    QVERIFY(sender.waitSent(20000));
    QCOMPARE(serverJournal(m_admin, u"puesto4"_s), own);
    QCOMPARE(sender.status().confirmed, qint64(1 + own.count('\n') - 3));
}

// The server lost the last lines it had confirmed (restored from an older copy, or a
// replica promoted before they reached it): the next line is refused for want of them,
// and the sender sends them again from the journal on the disk, then the rest.
void TestServerSender::linesTheServerLostAreSentAgainFromTheJournal()
{
    server::Sender sender(m_server->addRole(u"puesto5"_s, server::kWorkstationRole));
    Workstation w(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, u"Torvena"_s, {},
                  {}, journal::Opening::New, &sender);
    w.run({{Step::Type, 0, u"Escri"_s}, {Step::Tick, 1000, {}}});
    QVERIFY(sender.waitSent(20000));
    // Only the owner, with the table's triggers off, can take lines away.
    const server::Result lost = m_admin.script(
        "ALTER TABLE tecleaduras.journal_lines DISABLE TRIGGER USER; "
        "DELETE FROM tecleaduras.journal_lines WHERE workstation = 'puesto5' AND line_number > 3; "
        "ALTER TABLE tecleaduras.journal_lines ENABLE TRIGGER USER;");
    QVERIFY2(lost.ok(), qPrintable(lost.outcome.error()));
    w.run({{Step::Type, 1500, u"bir"_s}, {Step::Stop, 3000, {}}});
    QVERIFY(sender.waitSent(20000));
    QCOMPARE(serverJournal(m_admin, u"puesto5"_s), w.journalBytes());
}

QTEST_GUILESS_MAIN(TestServerSender)
#include "tst_server_sender.moc"

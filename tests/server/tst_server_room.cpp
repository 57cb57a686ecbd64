// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's live view of the room on a real PostgreSQL: a workstation's test seen
// from the tribunal's role as it goes (armed, typing with its keys so far, ended,
// printed), told by the server's notifications, and a workstation that falls silent
// while typing shown as such.
#include "journal_workstation.h"
#include "storage/server/server_room.h"
#include "storage/server/server_schema.h"
#include "storage/server/server_sender.h"
#include "throwaway_server.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using journal_fixture::Step;
using journal_fixture::Workstation;
using Phase = server::WorkstationState::Phase;

class TestServerRoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aTestSeenAsItGoes();

private:
    // The state of `workstation` as the room shows it; a waiting one when not there.
    server::WorkstationState stateOf(const QString &workstation) const;

    std::unique_ptr<ThrowawayServer> m_server;
    std::unique_ptr<server::Room> m_room;
};

void TestServerRoom::initTestCase()
{
    m_server = std::make_unique<ThrowawayServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->failure()));
    server::Connection admin;
    QVERIFY(admin.open(m_server->adminConninfo()).ok());
    QVERIFY(server::prepare(admin).ok());
    m_room = std::make_unique<server::Room>(std::chrono::seconds(2));
    const Outcome opened = m_room->open(m_server->addRole(u"tribunal1"_s, server::kTribunalRole));
    QVERIFY2(opened.ok(), qPrintable(opened.error()));
    QVERIFY(m_room->workstations().empty());
}

server::WorkstationState TestServerRoom::stateOf(const QString &workstation) const
{
    for (const server::WorkstationState &w : m_room->workstations()) {
        if (w.workstation == workstation) {
            return w;
        }
    }
    return {};
}

void TestServerRoom::aTestSeenAsItGoes()
{
    server::Sender sender(m_server->addRole(u"puesto1"_s, server::kWorkstationRole));
    Workstation w(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, u"Torvena"_s, {},
                  {}, journal::Opening::New, &sender);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(u"puesto1"_s).phase, Phase::Armed, 10000);
    QCOMPARE(stateOf(u"puesto1"_s).dni, u"12345678Z"_s);

    w.run({{Step::Type, 0, u"Escri"_s}, {Step::Tick, 1000, {}}});
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(u"puesto1"_s).keys, 5, 10000);
    QCOMPARE(stateOf(u"puesto1"_s).phase, Phase::Typing);
    QCOMPARE(stateOf(u"puesto1"_s).phaseText(), u"Escribiendo (5 teclas)"_s);

    // Nothing more comes while the test runs: the room shows the silence.
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(u"puesto1"_s).phase, Phase::Silent, 10000);

    // The time runs out: a test that may be printed.
    w.run({{Step::Type, 2000, u"bir"_s}, {Step::Tick, 300000, {}}});
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(u"puesto1"_s).phase, Phase::Ended, 10000);
    QCOMPARE(stateOf(u"puesto1"_s).keys, 8);
    w.writeResults();
    w.session.recordPrintAttempt(Outcome::failure(u"sin papel"_s));
    QVERIFY(sender.waitSent(10000));
    QTest::qWait(600);
    QCOMPARE(stateOf(u"puesto1"_s).phase, Phase::Ended);
    w.session.recordPrintAttempt(Outcome::success());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(u"puesto1"_s).phase, Phase::Printed, 10000);
}

QTEST_GUILESS_MAIN(TestServerRoom)
#include "tst_server_room.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The record's window with the evidence server, offscreen on a real PostgreSQL: opened
// through the seam's text box, it shows the record from the server (the same rows as
// from the folder) and the room live; a server it cannot reach is told and changes
// nothing.
#include "fake_seam.h"
#include "journal_workstation.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/server/server_sender.h"
#include "throwaway_server.h"
#include "widgets/record/record_dialogs.h"
#include "widgets/record/record_window.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using journal_fixture::Step;
using journal_fixture::Workstation;

namespace {

// The window asks for no folder and prints nothing here; the tribunal's answer on a
// case is scripted.
class NoRecordDialogs : public RecordDialogs
{
public:
    // settleCase returns this as it stands, so the test sets it before each settleSelected to
    // script the tribunal's answer.
    std::optional<Settlement> settlement;

    // An empty folder means the window is given no folder to read or write.
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    Outcome printPages(const std::function<void(QPagedPaintDevice &)> &) override
    {
        // Printing is always reported as cancelled, so nothing is printed here.
        return Outcome::cancelled();
    }
    std::optional<tribunal_file::Particulars>
    editParticulars(const tribunal_file::Particulars &) override
    {
        return std::nullopt;
    }
    std::optional<Settlement> settleCase(const QString &, const QStringList &) override
    {
        return settlement;
    }
};

// Gathers the display text of every column in one row, so rows from two different models can be
// compared whole. A row past the end yields empty strings.
QStringList rowOf(const QAbstractItemModel *model, int row)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c) {
        texts.append(model->index(row, c).data().toString());
    }
    return texts;
}

} // namespace

class TestRecordWindowServer : public QObject
{
    Q_OBJECT

private slots:
    void recordAndRoomFromTheServer();
};

void TestRecordWindowServer::recordAndRoomFromTheServer()
{
    ThrowawayServer throwaway;
    QVERIFY2(throwaway.ok(), qPrintable(throwaway.failure()));
    server::Connection admin;
    QVERIFY(admin.open(throwaway.adminConninfo()).ok());
    // The schema must be prepared before roles are added and lines are sent.
    QVERIFY(server::prepare(admin).ok());
    const QString tribunal = throwaway.addRole(u"tribunal1"_s, server::kTribunalRole);

    server::Sender sender(throwaway.addRole(u"puesto1"_s, server::kWorkstationRole));
    Workstation w(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, u"Torvena"_s, {},
                  {}, journal::Opening::New, &sender);
    w.run({{Step::Type, 0, u"Escribir"_s}, {Step::Tick, 300000, {}}});
    w.writeResults();
    // Waits up to 20 s until the journal and the results have reached the server, so the window
    // then finds one finished record.
    QVERIFY(sender.waitSent(20000));

    FakeSeam seam;
    NoRecordDialogs dialogs;
    // Read from the workstation's folder, this window gives the reference row that the server's
    // row must match.
    RecordWindow fromFolder(seam, dialogs);
    fromFolder.setFolders({w.dir.path()});
    RecordWindow window(seam, dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The text box answer is queued before openServer asks for it. The added port=1 sends the
    // tribunal's connection to a port with no server, which should give one message, a hidden room
    // and an empty table.
    seam.texts.enqueue(tribunal + u" port=1"_s);
    window.openServer();
    QCOMPARE(seam.messages.size(), 1);
    QVERIFY2(seam.messages.at(0).text.contains(u"No se puede abrir el servidor de actas"_s),
             qPrintable(seam.messages.at(0).text));
    QVERIFY(!window.room()->isVisible());
    QCOMPARE(window.table()->model()->rowCount(), 0);

    // With the plain connection, no second message may appear.
    seam.texts.enqueue(tribunal);
    window.openServer();
    QCOMPARE(seam.messages.size(), 1);
    QVERIFY(window.room()->isVisible());
    QCOMPARE(window.table()->model()->rowCount(), 1);
    QCOMPARE(rowOf(window.table()->model(), 0), rowOf(fromFolder.table()->model(), 0));
    QVERIFY(window.currentRecord().issues.empty());
    QCOMPARE(window.room()->model()->rowCount(), 1);
    QCOMPARE(rowOf(window.room()->model(), 0),
             (QStringList{u"puesto1"_s, u"12345678Z"_s, u"Terminada (8 teclas), sin imprimir"_s}));

    // Only the session changes here. The room must pick up the print by itself within 10 s, which
    // shows it updates live.
    w.session.recordPrintAttempt(Outcome::success());
    QTRY_COMPARE_WITH_TIMEOUT(window.room()->model()->index(0, 2).data().toString(),
                              u"Terminada e impresa"_s, 10000);

    // The tribunal's decision is kept on the server, stamped with its role, shown in the
    // table, and undone by one more row: nothing on the server is changed.
    const auto passedColumn = [&] {
        // Column 11 holds the pass verdict and column 15 the tribunal's note.
        return window.table()->model()->index(0, 11).data().toString();
    };
    const QString before = passedColumn();
    // settleSelected and undoSelected act on the current row, so it is selected again before each
    // call.
    window.table()->setCurrentIndex(window.table()->model()->index(0, 1));
    // No passing value, only a reason: every result is annulled.
    dialogs.settlement = Settlement{std::nullopt, u"Copió de un papel"_s};
    QVERIFY(window.settleSelected());
    QCOMPARE(passedColumn(), u"No vale (decisión del tribunal)"_s);
    QCOMPARE(window.currentRecord().summary().annulled, 1);
    QCOMPARE(window.table()->model()->index(0, 15).data().toString(),
             u"No vale ningún resultado: Copió de un papel"_s);
    window.table()->setCurrentIndex(window.table()->model()->index(0, 1));
    // Undoing appends a "deshecha" row instead of deleting, so the table ends with two rows and
    // row 0 is untouched.
    QVERIFY(window.undoSelected());
    QCOMPARE(passedColumn(), before);
    QCOMPARE(window.currentRecord().summary().annulled, 0);
    const server::Result rows =
        admin.exec("SELECT dni, decision, decided_by FROM tecleaduras.decisions ORDER BY id");
    QVERIFY(rows.ok());
    QCOMPARE(rows.rows.size(), 2u);
    QCOMPARE(rows.rows[0][1], QByteArray("ninguno | Copió de un papel"));
    QCOMPARE(rows.rows[0][2], QByteArray("tribunal1"));
    QCOMPARE(rows.rows[1][1], QByteArray("deshecha | Decisión deshecha"));

    // A row written by hand with the tribunal's role is not applied, and is named.
    server::Connection byHand;
    // A direct connection with the tribunal's role, bypassing the window, to insert a decision the
    // window did not make.
    QVERIFY(byHand.open(tribunal).ok());
    QVERIFY(byHand
                .exec("INSERT INTO tecleaduras.decisions (dni, decision) VALUES ('12345678Z', "
                      "'aprobado')")
                .ok());
    window.table()->setCurrentIndex(window.table()->model()->index(0, 1));
    // A value of 0 with a reason, settled on top of the hand-written row.
    dialogs.settlement = Settlement{0, u"Comprobado"_s};
    QVERIFY(window.settleSelected());
    // The hand-written "aprobado" is not applied. Only the tribunal tag is added to the earlier
    // verdict, and the stray row is reported as the record's single issue.
    QCOMPARE(passedColumn(), before + u" (decisión del tribunal)"_s);
    QCOMPARE(window.currentRecord().issues.size(), 1u);
    QVERIFY2(window.currentRecord().issues.front().message.startsWith(
                 u"Una decisión que guarda el servidor sobre el D.N.I. 12345678Z (de tribunal1, "
                 "el "_s),
             qPrintable(window.currentRecord().issues.front().message));
    // The issue stays in the record. No new message box is shown.
    QCOMPARE(seam.messages.size(), 1);
}

QTEST_MAIN(TestRecordWindowServer)
#include "tst_record_window_server.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// For the server tests: what the evidence server holds of a workstation's journal, and a
// test typed while the server stops and starts again, for either side of the sending.
#pragma once

#include "journal_workstation.h"
#include "storage/server/server_connection.h"
#include "throwaway_server.h"

#include <QByteArray>
#include <QString>
#include <QTest>

namespace server_fixture {

// The journal lines the server holds for `workstation`, in line order, each line number
// checked against its place: "line N out of place" when one is not, the server's error
// when it refused the query.
inline QByteArray serverJournal(server::Connection &admin, const QString &workstation)
{
    const server::Result r = admin.exec(
        "SELECT line_number, content FROM tecleaduras.journal_lines WHERE workstation = $1 "
        "ORDER BY line_number",
        {{workstation.toUtf8()}});
    if (!r.ok()) {
        return r.outcome.error().toUtf8();
    }
    QByteArray all;
    qint64 expected = 1;
    for (const QList<QByteArray> &row : r.rows) {
        if (row[0].toLongLong() != expected++) {
            return "line " + row[0] + " out of place";
        }
        all += server::byteaFromText(row[1]);
    }
    return all;
}

// A test typed at `w` while `sender` sends it: the server stops after the first words
// and starts again before the last, the results file is written, and all is sent. A
// failure is the calling test's (check QTest::currentTestFailed()).
template <class Sender>
void typeAcrossARestart(journal_fixture::Workstation &w, Sender &sender, ThrowawayServer &server,
                        server::Connection &admin)
{
    using journal_fixture::Step;
    w.run({{Step::Type, 0, QStringLiteral("Escribir a ")}, {Step::Tick, 2000, {}}});
    QVERIFY(sender.waitSent(20000));
    QVERIFY2(sender.status().reachable, qPrintable(sender.status().problem));

    QVERIFY(server.stop());
    w.run({{Step::Type, 2500, QStringLiteral("máquina\res un ")}, {Step::Tick, 5000, {}}});
    QTRY_VERIFY_WITH_TIMEOUT(!sender.status().reachable, 20000);
    QVERIFY(sender.status().pending > 0);
    QVERIFY(server.start());
    QVERIFY(admin.open(server.adminConninfo()).ok());
    w.run({{Step::Type, 6000, QStringLiteral("oficio")}, {Step::Stop, 9000, {}}});
    w.writeResults();
    QVERIFY(sender.waitSent(30000));
    QVERIFY(sender.status().reachable);
    QVERIFY(w.journalBytes().count('\n') > 30);
}

} // namespace server_fixture

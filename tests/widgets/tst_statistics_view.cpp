// SPDX-License-Identifier: GPL-3.0-or-later
// The training statistics window, offscreen: a training test in which one key is
// mistyped again and again names that character first and colours its key the
// strongest; the rate chart carries the exam's thresholds and the errors; the history
// shows a test after its database was closed and opened again, and exports it.
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/history/history_store.h"
#include "core/statistics/test_statistics.h"
#include "fake_seam.h"
#include "training_inputs.h"
#include "widgets/statistics/keyboard_heatmap.h"
#include "widgets/statistics/statistics_window.h"

#include <QAbstractSeries>
#include <QChart>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A training test of "la casa roja" in which every "o" is first typed as "p", three
// times in a row, with a key every 400 ms.
struct MistypedTest
{
    ExamSession session{ExamSession::Mode::Training};
    statistics::Recorder recorder;

    MistypedTest()
    {
        session.addListener(&recorder);
        ExamSession::StartInputs in = trainingInputs(u"la casa roja, lo dos"_s);
        in.minimumToPass = u"150"_s;
        in.maximum = u"250"_s;
        if (!session.start(in).ok()) {
            qFatal("the test did not start");
        }
        qint64 ms = 0;
        for (const QChar c : in.text) {
            if (c == u'o') {
                for (int i = 0; i < 3; ++i) {
                    session.judgeKey({int('p'), false, false}, ms += 400);
                }
            }
            session.judgeKey({ansi_codec::codeOf(c), false, false}, ms += 400);
        }
    }
};

} // namespace

class TestStatisticsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mistypedKeyComesFirstAndStrongest();
    void heatmapScaleIsFixed();
    void rateChartHasThresholdsAndErrors();
    void historyAfterReopeningAndExport();
};

void TestStatisticsView::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
}

void TestStatisticsView::mistypedKeyComesFirstAndStrongest()
{
    MistypedTest test;
    QVERIFY(test.recorder.statistics().ended);
    FakeSeam seam;
    StatisticsWindow window(seam);
    window.showStatistics(test.recorder.statistics(), test.session.limits());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(!window.mostMistyped().isEmpty());
    QCOMPARE(window.mostMistyped().first().character, u'o');
    QTableWidget *table = window.mistypedTable();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), u"o"_s);
    QCOMPARE(table->item(0, 1)->text(), u"3"_s);
    QCOMPARE(table->item(0, 2)->text(), u"9"_s);
    QCOMPARE(table->item(0, 3)->text(), u"75,0"_s);
    QCOMPARE(table->item(0, 4)->text(), u"p (9)"_s);

    KeyboardHeatmap *heatmap = window.heatmap();
    QCOMPARE(heatmap->strongestKey(), u"O"_s);
    const QColor strongest = heatmap->keyColour(u"O"_s);
    for (const QString &other : {u"A"_s, u"L"_s, u"Espacio"_s, u","_s}) {
        const QColor c = heatmap->keyColour(other);
        // Redder: less green and blue than the strongest key has.
        QVERIFY2(c.green() > strongest.green(), qPrintable(other));
    }
    QCOMPARE(heatmap->keyColour(u"Ñ"_s), QColor(225, 225, 225));
    QCOMPARE(heatmap->toolTipFor(u"O"_s), u"O: 12 pulsaciones, 9 erróneas (75,0 %)"_s);
    QCOMPARE(heatmap->toolTipFor(u"Ñ"_s), u"Ñ: sin pulsaciones en esta prueba"_s);
    // Hovering finds the key drawn there.
    const QString under =
        heatmap->keyAt(QPointF(heatmap->width() * 8.5 / 15, heatmap->height() * 0.3));
    QVERIFY2(!under.isEmpty(), "a key is drawn in the middle of the top letter row");
}

// The colour of a key depends on its own error rate alone, on one scale for every
// test: a rate looks the same whatever the worst key of the test was.
void TestStatisticsView::heatmapScaleIsFixed()
{
    KeyboardHeatmap alone;
    KeyboardHeatmap withWorse;
    alone.setCounts({{u"A"_s, {10, 1}}});
    withWorse.setCounts({{u"A"_s, {10, 1}}, {u"O"_s, {4, 3}}, {u"L"_s, {8, 2}}});
    QCOMPARE(alone.keyColour(u"A"_s), withWorse.keyColour(u"A"_s));
    // From the top of the scale on, every key is as red as it gets.
    QCOMPARE(withWorse.keyColour(u"L"_s), withWorse.keyColour(u"O"_s));
    QVERIFY(withWorse.keyColour(u"A"_s).green() > withWorse.keyColour(u"L"_s).green());
    QCOMPARE(KeyboardHeatmap::kScaleTop, 0.25);
}

void TestStatisticsView::rateChartHasThresholdsAndErrors()
{
    MistypedTest test;
    FakeSeam seam;
    StatisticsWindow window(seam);
    window.showStatistics(test.recorder.statistics(), test.session.limits());
    QStringList names;
    int errorMarks = -1;
    for (QAbstractSeries *series : window.rateChart()->series()) {
        names << series->name();
        if (auto *scatter = qobject_cast<QScatterSeries *>(series)) {
            errorMarks = int(scatter->count());
        }
    }
    QCOMPARE(names, (QStringList{u"Tecleaduras exactas/min"_s, u"Errores"_s,
                                 u"Mínimo para puntuar (100)"_s, u"Aprobado (150)"_s,
                                 u"Nota máxima (250)"_s}));
    QCOMPARE(errorMarks, 3);
    auto *rate = qobject_cast<QLineSeries *>(window.rateChart()->series().first());
    QCOMPARE(rate->count(), test.recorder.statistics().windows.size());
    // Shown a second time, the chart is drawn afresh, not added to.
    window.showStatistics(test.recorder.statistics(), test.session.limits());
    QCOMPARE(window.rateChart()->series().size(), 5);
    QCOMPARE(window.rateChart()->axes().size(), 2);
}

void TestStatisticsView::historyAfterReopeningAndExport()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"historial.sqlite"_s);
    MistypedTest test;
    {
        history::Store store;
        QVERIFY(store.open(path).ok());
        history::Record r = history::Record::fromTest(
            test.recorder.statistics(), test.session.figures(), u"12345678Z"_s, u"La casa"_s,
            QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        QVERIFY(store.save(r).ok());
    }
    history::Store store;
    QVERIFY(store.open(path).ok());
    FakeSeam seam;
    StatisticsWindow window(seam);
    window.showHistory(&store, u"12345678Z"_s);
    window.tabs()->setCurrentIndex(2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.historyRecords().size(), 1);
    QCOMPARE(window.historyTable()->rowCount(), 1);
    QCOMPARE(window.historyTable()->item(0, 1)->text(), u"La casa"_s);
    QVERIFY2(window.bestLabel()->text().startsWith(u"Mejor marca: "_s),
             qPrintable(window.bestLabel()->text()));

    const QString csv = dir.filePath(u"h.csv"_s);
    seam.saveFiles.enqueue(csv);
    window.exportHistory();
    QCOMPARE(seam.saveDialogs.size(), 1);
    QCOMPARE(seam.saveDialogs.first().fileName, u"historial-12345678Z.csv"_s);
    QVERIFY(seam.messages.isEmpty());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("\xEF\xBB\xBF"
                                      "Fecha;"));

    // A folder that is not there: the reason is shown, nothing is half-written.
    seam.saveFiles.enqueue(dir.filePath(u"no/h.csv"_s));
    window.exportHistory();
    QCOMPARE(seam.messages.size(), 1);
    QVERIFY(seam.messages.first().text.startsWith(u"No se pudo exportar el historial a «"_s));

    // No history for a D.N.I. without tests.
    window.showHistory(&store, u"otro"_s);
    QCOMPARE(window.historyTable()->rowCount(), 0);
    QCOMPARE(window.bestLabel()->text(), u"Todavía no hay pruebas guardadas para este D.N.I."_s);
}

QTEST_MAIN(TestStatisticsView)
#include "tst_statistics_view.moc"

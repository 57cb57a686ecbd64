// SPDX-License-Identifier: GPL-3.0-or-later
// The training statistics window, offscreen: a training test in which one key is
// mistyped again and again names that character first and colours its key the
// strongest; the rate chart carries the exam's thresholds and the errors on round
// ticks; the history shows a test after its database was closed and opened again,
// one point per test with each date once, the best mark and the goal, and exports it.
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/history/history_store.h"
#include "core/statistics/test_statistics.h"
#include "fake_seam.h"
#include "training_inputs.h"
#include "widgets/statistics/chart_scale.h"
#include "widgets/statistics/keyboard_heatmap.h"
#include "widgets/statistics/statistics_window.h"

#include <QAbstractSeries>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <QTest>
#include <QValueAxis>
#include <cmath>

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
    void roundScales_data();
    void roundScales();
    void rateChartHasThresholdsAndErrors();
    void historyAfterReopeningAndExport();
    void historyTestByTestWithGoal();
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

// Ticks on 1, 2 or 5 times a power of ten (seconds: on the parts of a minute), at
// most eight steps, the axis ending on a tick.
void TestStatisticsView::roundScales_data()
{
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("step");
    QTest::newRow("rate 608, not 152/304/456/608") << false << 608.0 << 700.0 << 100.0;
    QTest::newRow("rate 262,5") << false << 262.5 << 300.0 << 50.0;
    QTest::newRow("rate exactly on a step") << false << 400.0 << 400.0 << 50.0;
    QTest::newRow("small rate") << false << 9.5 << 10.0 << 2.0;
    QTest::newRow("percent") << false << 100.0 << 100.0 << 20.0;
    QTest::newRow("nothing yet") << false << 0.0 << 1.0 << 1.0;
    QTest::newRow("11,6 s") << true << 11.6 << 12.0 << 2.0;
    QTest::newRow("one minute") << true << 60.0 << 60.0 << 10.0;
    QTest::newRow("five minutes") << true << 300.0 << 300.0 << 60.0;
    QTest::newRow("ten minutes") << true << 600.0 << 600.0 << 120.0;
    QTest::newRow("an hour") << true << 3600.0 << 3600.0 << 600.0;
}

void TestStatisticsView::roundScales()
{
    QFETCH(bool, seconds);
    QFETCH(double, highest);
    const chart_scale::Scale scale =
        seconds ? chart_scale::seconds(highest) : chart_scale::values(highest);
    QTEST(scale.top, "top");
    QTEST(scale.step, "step");
}

void TestStatisticsView::rateChartHasThresholdsAndErrors()
{
    MistypedTest test;
    FakeSeam seam;
    StatisticsWindow window(seam);
    const statistics::TestStatistics &stats = test.recorder.statistics();
    window.showStatistics(stats, test.session.limits());
    QStringList names;
    QScatterSeries *errors = nullptr;
    for (QAbstractSeries *series : window.rateChart()->series()) {
        names << series->name();
        if (auto *scatter = qobject_cast<QScatterSeries *>(series)) {
            errors = scatter;
        }
    }
    QCOMPARE(names, (QStringList{u"Tecleaduras exactas/min"_s, u"Errores"_s,
                                 u"Mínimo para puntuar (100)"_s, u"Aprobado (150)"_s,
                                 u"Nota máxima (250)"_s}));
    // Each run of errors on the time axis, at the moment it began.
    QVERIFY(errors);
    QCOMPARE(errors->count(), 3);
    for (int i = 0; i < errors->count(); ++i) {
        QCOMPARE(errors->at(i), QPointF(double(stats.errorRuns.at(i).startMs) / 1000.0, 0.0));
    }
    // The line runs from the start to the end of the test, never down to 0: the short
    // last window (1,6 s) joins the one before.
    auto *rate = qobject_cast<QLineSeries *>(window.rateChart()->series().first());
    QCOMPARE(stats.windows.size(), 2);
    QCOMPARE(rate->count(), 2);
    QCOMPARE(rate->at(0).x(), 0.0);
    QCOMPARE(rate->at(1).x(), double(stats.durationMs) / 1000.0);
    QCOMPARE(rate->at(0).y(), rate->at(1).y());
    QVERIFY(rate->at(1).y() > 0);
    // Round ticks: the thresholds' 250 on an axis to 300 by 50, 11,6 s to 12 by 2.
    const auto *y = qobject_cast<QValueAxis *>(window.rateChart()->axes(Qt::Vertical).first());
    const auto *x = qobject_cast<QValueAxis *>(window.rateChart()->axes(Qt::Horizontal).first());
    QCOMPARE(y->max(), 300.0);
    QCOMPARE(y->tickInterval(), 50.0);
    QCOMPARE(x->max(), 12.0);
    QCOMPARE(x->tickInterval(), 2.0);
    // Shown a second time, the chart is drawn afresh, not added to.
    window.showStatistics(stats, test.session.limits());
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
    window.showHistory(&store, u"12345678Z"_s, {250, 92});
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
    window.showHistory(&store, u"otro"_s, {250, 92});
    QCOMPARE(window.historyTable()->rowCount(), 0);
    QCOMPARE(window.bestLabel()->text(), u"Todavía no hay pruebas guardadas para este D.N.I."_s);
}

namespace {

history::Record historyTest(const QDateTime &when, double exact, double accuracy, double grade,
                            bool practice = false)
{
    history::Record r;
    r.takenAt = when;
    r.dni = u"12345678Z"_s;
    r.textTitle = practice ? u"Mis errores"_s : u"Texto"_s;
    r.textSha256 = QString(64, u'a');
    r.figures.exactPerMinute = exact;
    r.figures.accuracyPercent = accuracy;
    r.figures.finalGrade = grade;
    r.practice = practice;
    return r;
}

} // namespace

// Four tests on one morning and one the next day: five points, each date once under
// the axis, titles that fit beside the plot; the best mark is the graded test, not
// the faster one graded 0; practice shows in the table only; the goal starts at the
// pass thresholds, is kept when set, and says when it was first met.
void TestStatisticsView::historyTestByTestWithGoal()
{
    QTemporaryDir dir;
    history::Store store;
    QVERIFY(store.open(dir.filePath(u"historial.sqlite"_s)).ok());
    const QDate monday(2026, 3, 2);
    QList<history::Record> tests{
        historyTest(QDateTime(monday, QTime(9, 0)), 180, 95, 0),
        historyTest(QDateTime(monday, QTime(9, 5)), 320, 91.74, 0),
        historyTest(QDateTime(monday, QTime(9, 10)), 262, 96, 6.4),
        historyTest(QDateTime(monday, QTime(9, 15)), 240, 97, 0),
        historyTest(QDateTime(monday.addDays(1), QTime(18, 0)), 400, 99, 9.5, true),
        historyTest(QDateTime(monday.addDays(1), QTime(18, 30)), 255, 93, 5.8),
    };
    for (history::Record &r : tests) {
        QVERIFY(store.save(r).ok());
    }
    FakeSeam seam;
    StatisticsWindow window(seam);
    window.showHistory(&store, u"12345678Z"_s, {250, 92});
    window.tabs()->setCurrentIndex(2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.historyTable()->rowCount(), 6);
    QCOMPARE(window.historyTable()->item(1, 1)->text(), u"Mis errores (práctica)"_s);
    QChart *chart = window.progressChart();
    auto *rate = qobject_cast<QLineSeries *>(chart->series().first());
    QCOMPARE(rate->count(), 5);
    QCOMPARE(rate->at(1), QPointF(2, 320));
    QCOMPARE(rate->at(4), QPointF(5, 255));
    auto *days = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).first());
    QVERIFY(days);
    QCOMPARE(days->categoriesLabels(), (QStringList{u"02/03/26"_s, u"03/03/26"_s}));
    QCOMPARE(days->endValue(u"03/03/26"_s), 5.0);
    QApplication::processEvents();
    for (QAbstractAxis *axis : chart->axes(Qt::Vertical)) {
        const int titleWidth = QFontMetrics(axis->titleFont()).horizontalAdvance(axis->titleText());
        QVERIFY2(titleWidth < chart->plotArea().height(), qPrintable(axis->titleText()));
        QCOMPARE(std::fmod(static_cast<QValueAxis *>(axis)->max(),
                           static_cast<QValueAxis *>(axis)->tickInterval()),
                 0.0);
    }

    QVERIFY2(window.bestLabel()->text().startsWith(u"Mejor marca: nota final 6,40, 262,00 "_s),
             qPrintable(window.bestLabel()->text()));

    // The goal: the pass thresholds, met first by the 9:10 test (the 9:05 one lacked
    // accuracy, the practice one does not count).
    QCOMPARE(window.goal(), (history::Goal{250, 92}));
    QCOMPARE(window.goalRate()->value(), 250);
    QVERIFY2(window.goalLabel()->text().startsWith(
                 u"Objetivo alcanzado por primera vez el %1; 2 pruebas"_s.arg(
                     QLocale().toString(tests.at(2).takenAt, QLocale::ShortFormat))),
             qPrintable(window.goalLabel()->text()));
    window.goalRate()->setValue(300);
    window.goalAccuracy()->setValue(95);
    window.findChild<QPushButton *>(u"saveGoal"_s)->click();
    QCOMPARE(store.goal(u"12345678Z"_s), std::optional<history::Goal>({300, 95}));
    QCOMPARE(window.goalLabel()->text(),
             u"Objetivo aún no alcanzado: su mejor prueba con un 95,0 % de exactitud o más "
             "llegó a 262,00 tecleaduras exactas/min, el 87 % del objetivo."_s);
    // Shown again, the goal set comes back from the history.
    StatisticsWindow again(seam);
    again.showHistory(&store, u"12345678Z"_s, {250, 92});
    QCOMPARE(again.goal(), (history::Goal{300, 95}));
    QCOMPARE(again.goalRate()->value(), 300);
}

QTEST_MAIN(TestStatisticsView)
#include "tst_statistics_view.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The training statistics window: its three pages, the goal and the export.
#include "widgets/statistics/statistics_window.h"

#include "core/statistics/spanish_keyboard.h"
#include "platform/seam.h"
#include "widgets/statistics/chart_scale.h"
#include "widgets/statistics/keyboard_heatmap.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QScatterSeries>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

namespace {

// Two decimals with the current locale's separators, as every figure in the history shows.
QString decimal(double value)
{
    return QLocale().toString(value, 'f', 2);
}

// A read-only table that selects whole rows, with no row numbers and with its last column taking
// the spare width.
QTableWidget *makeTable(const QStringList &headers, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for its title: measuring the cells instead would read every row of
    // a long history.
    const QFontMetrics metrics(table->horizontalHeader()->font());
    for (int i = 0; i < headers.size(); ++i) {
        // Each column is its header's text width plus 24 px of padding, but at least 80 px.
        table->setColumnWidth(i, std::max(80, metrics.horizontalAdvance(headers.at(i)) + 24));
    }
    return table;
}

// Vertical centring is always added to whatever horizontal alignment the caller passes.
QTableWidgetItem *item(const QString &text, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *i = new QTableWidgetItem(text);
    i->setTextAlignment(alignment | Qt::AlignVCenter);
    return i;
}

QChartView *chartView(QChart *chart, QWidget *parent)
{
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(300);
    return view;
}

// removeAllSeries deletes the series. removeAxis only hands an axis back, so each one is deleted
// here. Both fill functions build new axes on every call, and without this the old ones would pile
// up on the chart.
void clearChart(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// Days shown under the history's axis: the first test of each day, no closer to the
// one before than a `count / kMaxDayLabels`th of the tests, so the dates never crowd.
constexpr int kMaxDayLabels = 8;

// A dashed two-point line at height y from x = 0 to xEnd. The chart owns it once addSeries takes
// it.
QLineSeries *horizontalLine(const QString &name, double y, double xEnd, const QColor &colour)
{
    auto *line = new QLineSeries;
    line->setName(name);
    line->append(0, y);
    line->append(xEnd, y);
    QPen pen(colour, 1.5, Qt::DashLine);
    line->setPen(pen);
    return line;
}

} // namespace

// Builds three tabs: this test, rate, and history. fillHistory runs at the end, with no store and
// no records, so the history page shows its empty texts and its export and save buttons are off
// until showHistory is called.
StatisticsWindow::StatisticsWindow(Seam &seam, QWidget *parent)
    : QWidget(parent, Qt::Window), m_seam(seam)
{
    setWindowTitle(QStringLiteral("Estadísticas de entrenamiento"));
    m_tabs = new QTabWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);

    auto *testPage = new QWidget;
    auto *testLayout = new QVBoxLayout(testPage);
    testLayout->addWidget(new QLabel(QStringLiteral("Errores por tecla (pase el ratón por una "
                                                    "tecla para ver sus cifras)")));
    m_heatmap = new KeyboardHeatmap(testPage);
    // The heatmap gets three parts of the page's spare height and the table gets two.
    testLayout->addWidget(m_heatmap, 3);
    testLayout->addWidget(new QLabel(QStringLiteral("Los diez caracteres con más errores")));
    m_mistypedTable =
        makeTable({QStringLiteral("Carácter"), QStringLiteral("Veces"), QStringLiteral("Errores"),
                   QStringLiteral("% de error"), QStringLiteral("Escrito en su lugar")},
                  testPage);
    testLayout->addWidget(m_mistypedTable, 2);
    m_tabs->addTab(testPage, QStringLiteral("Esta prueba"));

    m_rateChart = new QChart;
    m_rateChart->setTitle(QStringLiteral("Tecleaduras exactas por minuto, cada 10 segundos"));
    m_tabs->addTab(chartView(m_rateChart, this), QStringLiteral("Ritmo"));

    auto *historyPage = new QWidget;
    auto *historyLayout = new QVBoxLayout(historyPage);
    m_historyMessage = new QLabel(historyPage);
    m_historyMessage->setWordWrap(true);
    historyLayout->addWidget(m_historyMessage);
    m_best = new QLabel(historyPage);
    m_best->setObjectName(QStringLiteral("bestMark"));
    historyLayout->addWidget(m_best);
    auto *goalRow = new QHBoxLayout;
    goalRow->addWidget(new QLabel(QStringLiteral("Objetivo:"), historyPage));
    m_goalRate = new QSpinBox(historyPage);
    m_goalRate->setObjectName(QStringLiteral("goalRate"));
    m_goalRate->setRange(0, 2000);
    m_goalRate->setSuffix(QStringLiteral(" tecleaduras exactas/min"));
    goalRow->addWidget(m_goalRate);
    goalRow->addWidget(new QLabel(QStringLiteral("con"), historyPage));
    m_goalAccuracy = new QDoubleSpinBox(historyPage);
    m_goalAccuracy->setObjectName(QStringLiteral("goalAccuracy"));
    m_goalAccuracy->setRange(0, 100);
    m_goalAccuracy->setDecimals(1);
    m_goalAccuracy->setSuffix(QStringLiteral(" % de exactitud"));
    goalRow->addWidget(m_goalAccuracy);
    m_saveGoal = new QPushButton(QStringLiteral("Fijar objetivo"), historyPage);
    m_saveGoal->setObjectName(QStringLiteral("saveGoal"));
    connect(m_saveGoal, &QPushButton::clicked, this, &StatisticsWindow::saveGoal);
    goalRow->addWidget(m_saveGoal);
    goalRow->addStretch();
    historyLayout->addLayout(goalRow);
    m_goalLabel = new QLabel(historyPage);
    m_goalLabel->setObjectName(QStringLiteral("goalProgress"));
    m_goalLabel->setWordWrap(true);
    historyLayout->addWidget(m_goalLabel);
    m_progressChart = new QChart;
    m_progressChart->setTitle(QStringLiteral("Prueba a prueba"));
    historyLayout->addWidget(chartView(m_progressChart, historyPage), 3);
    m_historyTable = makeTable({QStringLiteral("Fecha"), QStringLiteral("Texto"),
                                QStringLiteral("Tecleaduras exactas/min"),
                                QStringLiteral("% exactitud"), QStringLiteral("Nota final")},
                               historyPage);
    // The date column is sized from a sample date formatted short in the current locale, with a
    // two-digit day, month and hour, plus 24 px of padding. The cells themselves are never
    // measured.
    m_historyTable->setColumnWidth(
        0, QFontMetrics(m_historyTable->font())
                   .horizontalAdvance(QLocale().toString(
                       QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat)) +
               24);
    // The text's title takes the room left; every test keeps to one line.
    m_historyTable->horizontalHeader()->setStretchLastSection(false);
    // With last-column stretching off, only the title column grows with the window and the figures
    // keep their widths.
    m_historyTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_historyTable->setWordWrap(false);
    historyLayout->addWidget(m_historyTable, 2);
    m_export = new QPushButton(QStringLiteral("Exportar a CSV…"), historyPage);
    connect(m_export, &QPushButton::clicked, this, &StatisticsWindow::exportHistory);
    historyLayout->addWidget(m_export, 0, Qt::AlignRight);
    m_tabs->addTab(historyPage, QStringLiteral("Historial"));

    fillHistory();
    resize(900, 640);
}

namespace {
// What the view shows, for the end-to-end tests and for support: off unless enabled.
Q_LOGGING_CATEGORY(lcStatistics, "tecleaduras.estadisticas", QtWarningMsg)
} // namespace

void StatisticsWindow::showStatistics(const statistics::TestStatistics &stats,
                                      const ExamLimits &thresholds)
{
    // Character counts are folded into per-key counts. This comes before strongestKey below, which
    // reads the heatmap's counts.
    m_heatmap->setCounts(statistics::keyboard::keyCounts(stats.characters));
    // mostMistyped must be filled before fillMistyped, which reads only the member. The log line
    // below falls back to empty text and 0 when nothing was mistyped.
    m_mistyped = stats.mostMistyped(10);
    fillMistyped();
    fillRateChart(stats, thresholds);
    const QString strongest = m_heatmap->strongestKey();
    qCInfo(
        lcStatistics, "estadisticas: mas fallado=%s veces=%lld tecla mas intensa=%s color=%s",
        qUtf8Printable(m_mistyped.isEmpty()
                           ? QString()
                           : statistics::describeCharacter(m_mistyped.first().character)),
        m_mistyped.isEmpty() ? 0LL : qint64(m_mistyped.first().counts.wrong),
        qUtf8Printable(strongest),
        qUtf8Printable(strongest.isEmpty() ? QString() : m_heatmap->keyColour(strongest).name()));
}

void StatisticsWindow::fillMistyped()
{
    // Setting the row count to the list's size drops the rows of the previous test.
    m_mistypedTable->setRowCount(int(m_mistyped.size()));
    for (int row = 0; row < m_mistyped.size(); ++row) {
        const statistics::Mistyped &m = m_mistyped.at(row);
        QStringList instead;
        // Each wrong code is listed with how often it was typed, joined with commas, for example
        // "x (3), y (1)".
        for (const auto &[code, times] : m.instead) {
            instead << QStringLiteral("%1 (%2)").arg(statistics::describeCode(code)).arg(times);
        }
        m_mistypedTable->setItem(row, 0, item(statistics::describeCharacter(m.character)));
        m_mistypedTable->setItem(row, 1, item(QString::number(m.counts.expected), Qt::AlignRight));
        m_mistypedTable->setItem(row, 2, item(QString::number(m.counts.wrong), Qt::AlignRight));
        m_mistypedTable->setItem(
            row, 3, item(QLocale().toString(m.counts.errorRate() * 100, 'f', 1), Qt::AlignRight));
        m_mistypedTable->setItem(row, 4, item(instead.join(QStringLiteral(", "))));
    }
    // The table holds at most the ten rows showStatistics asks for, so fitting columns to their
    // cells costs little here.
    m_mistypedTable->resizeColumnsToContents();
}

void StatisticsWindow::fillRateChart(const statistics::TestStatistics &stats,
                                     const ExamLimits &thresholds)
{
    clearChart(m_rateChart);
    // The x axis is in seconds and the windows are in milliseconds, so every time below is divided
    // by 1000.
    const double end = double(stats.durationMs) / 1000.0;
    // Each window's rate held from its start to its end, so the line ends where the
    // test ended. A last window of a few seconds says little and would swing the line:
    // it joins the one before.
    QList<statistics::RateWindow> windows = stats.windows;
    // Folding needs at least two windows, so there is one to fold into. For example, if kWindowMs
    // were 10 000, a last window of 3 000 ms would be merged and the one before would then cover
    // 13 s with both windows' hits and errors.
    if (windows.size() >= 2 && windows.last().durationMs < statistics::kWindowMs / 2) {
        const statistics::RateWindow last = windows.takeLast();
        windows.last().durationMs += last.durationMs;
        windows.last().hits += last.hits;
        windows.last().errors += last.errors;
    }
    auto *rate = new QLineSeries;
    rate->setName(QStringLiteral("Tecleaduras exactas/min"));
    // top starts at the maximum threshold so the highest dashed line always fits on the y axis,
    // even in a slow test.
    double top = thresholds.maximum;
    for (const statistics::RateWindow &w : std::as_const(windows)) {
        // Two points per window, at its start and at its end with the same height, draw a flat
        // step for each window. A rate below zero is drawn at zero.
        const double y = std::max(0.0, w.exactPerMinute());
        rate->append(double(w.startMs) / 1000.0, y);
        rate->append(double(w.startMs + w.durationMs) / 1000.0, y);
        top = std::max(top, y);
    }
    // The errors on the time axis, where they happened.
    auto *errors = new QScatterSeries;
    errors->setName(QStringLiteral("Errores"));
    errors->setColor(QColor(211, 47, 47));
    errors->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    errors->setMarkerSize(13);
    for (const statistics::ErrorRun &run : stats.errorRuns) {
        // Each error run is a triangle on the time axis, at y = 0 and at the second it started.
        errors->append(double(run.startMs) / 1000.0, 0);
    }
    m_rateChart->addSeries(rate);
    m_rateChart->addSeries(errors);
    // At least one second, so a test that lasted 0 ms still gets a non-empty axis and visible
    // threshold lines.
    const double xEnd = std::max(end, 1.0);
    m_rateChart->addSeries(
        horizontalLine(QStringLiteral("Mínimo para puntuar (%1)").arg(thresholds.minimumToScore),
                       thresholds.minimumToScore, xEnd, QColor(230, 120, 0)));
    m_rateChart->addSeries(
        horizontalLine(QStringLiteral("Aprobado (%1)").arg(thresholds.minimumToPass),
                       thresholds.minimumToPass, xEnd, QColor(0, 140, 60)));
    m_rateChart->addSeries(
        horizontalLine(QStringLiteral("Nota máxima (%1)").arg(thresholds.maximum),
                       thresholds.maximum, xEnd, QColor(40, 80, 200)));
    auto *x = new QValueAxis;
    x->setTitleText(QStringLiteral("Segundos"));
    chart_scale::apply(x, chart_scale::seconds(xEnd));
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("Exactas/min"));
    // 5 % of headroom keeps the highest point off the frame. For example, top 300 asks values()
    // for 315.
    chart_scale::apply(y, chart_scale::values(top * 1.05));
    m_rateChart->addAxis(x, Qt::AlignBottom);
    m_rateChart->addAxis(y, Qt::AlignLeft);
    // This must come after both addAxis calls. Every series, including the three threshold lines,
    // shares both axes.
    for (QAbstractSeries *series : m_rateChart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

// Everything is reset before loading, so a failed or missing store leaves no trace of the previous
// D.N.I. The goal falls back to the pass thresholds when none is stored.
void StatisticsWindow::showHistory(history::Store *store, const QString &dni,
                                   const history::Goal &passThresholds)
{
    m_dni = dni;
    m_store = store;
    m_passThresholds = passThresholds;
    m_goal = passThresholds;
    m_records.clear();
    m_historyMessage->clear();
    if (!store) {
        m_historyMessage->setText(QStringLiteral("No hay historial."));
    } else {
        history::Store::Tests loaded = store->tests(dni);
        // A read error is shown, but whatever records the store returned are still used below.
        if (!loaded.outcome.ok()) {
            m_historyMessage->setText(loaded.outcome.error());
        }
        m_records = std::move(loaded.records);
        m_goal = store->goal(dni).value_or(passThresholds);
    }
    qCInfo(lcStatistics, "historial: pruebas=%lld", qint64(m_records.size()));
    fillHistory();
}

void StatisticsWindow::fillHistory()
{
    // Repaints are held off while a long history is written row by row, then turned back on once.
    m_historyTable->setUpdatesEnabled(false);
    m_historyTable->setRowCount(int(m_records.size()));
    const QLocale locale;
    // Newest first: what the candidate has just done is at the top.
    for (int i = 0; i < m_records.size(); ++i) {
        // Rows count from the end of m_records, so the last record fills row 0.
        const history::Record &r = m_records.at(m_records.size() - 1 - i);
        m_historyTable->setItem(
            i, 0, item(locale.toString(r.takenAt.toLocalTime(), QLocale::ShortFormat)));
        m_historyTable->setItem(
            i, 1,
            item(r.practice ? QStringLiteral("%1 (práctica)").arg(r.textTitle) : r.textTitle));
        m_historyTable->setItem(i, 2, item(decimal(r.figures.exactPerMinute), Qt::AlignRight));
        m_historyTable->setItem(i, 3, item(decimal(r.figures.accuracyPercent), Qt::AlignRight));
        m_historyTable->setItem(i, 4, item(decimal(r.figures.finalGrade), Qt::AlignRight));
    }
    m_historyTable->setUpdatesEnabled(true);
    // Export is offered only when there is something to write. It writes every record, practice
    // included.
    m_export->setEnabled(!m_records.isEmpty());

    // The best mark, goal progress and chart read only what examLike keeps, while the table above
    // lists every record.
    const QList<history::Record> tests = history::examLike(m_records);
    if (const auto best = history::personalBest(tests, m_passThresholds.accuracyPercent)) {
        m_best->setText(
            QStringLiteral("Mejor marca: nota final %1, %2 tecleaduras exactas/min, %3 % de "
                           "exactitud (%4)")
                .arg(decimal(best->figures.finalGrade), decimal(best->figures.exactPerMinute),
                     decimal(best->figures.accuracyPercent),
                     locale.toString(best->takenAt.toLocalTime(), QLocale::ShortFormat)));
    } else {
        m_best->setText(QStringLiteral("Todavía no hay pruebas guardadas para este D.N.I."));
    }
    showGoalProgress(tests);
    fillProgressChart(tests);
}

void StatisticsWindow::showGoalProgress(const QList<history::Record> &tests)
{
    // The spin box holds whole numbers, so the goal rate is rounded. For example, 249.6 shows as
    // 250. QSpinBox also keeps the value within 0 to 2000.
    m_goalRate->setValue(int(std::lround(m_goal.exactPerMinute)));
    m_goalAccuracy->setValue(m_goal.accuracyPercent);
    // A goal can only be kept when there is a store to write it to.
    m_saveGoal->setEnabled(m_store != nullptr);
    const QLocale locale;
    const history::GoalProgress progress = history::goalProgress(tests, m_goal);
    // There are three cases. A test met the goal. No test met it, but one met the accuracy and has
    // a rate above zero. No test reached the accuracy at all.
    if (progress.firstMet) {
        m_goalLabel->setText(
            QStringLiteral("Objetivo alcanzado por primera vez el %1; %2 %3 lo alcanzan.")
                .arg(locale.toString(progress.firstMet->toLocalTime(), QLocale::ShortFormat))
                .arg(progress.testsMet)
                .arg(progress.testsMet == 1 ? QStringLiteral("prueba")
                                            : QStringLiteral("pruebas")));
    } else if (progress.bestExactPerMinute > 0) {
        m_goalLabel->setText(
            QStringLiteral("Objetivo aún no alcanzado: su mejor prueba con un %1 % de exactitud "
                           "o más llegó a %2 tecleaduras exactas/min, el %3 % del objetivo.")
                .arg(locale.toString(m_goal.accuracyPercent, 'f', 1),
                     decimal(progress.bestExactPerMinute),
                     locale.toString(m_goal.exactPerMinute > 0
                                         ? 100 * progress.bestExactPerMinute / m_goal.exactPerMinute
                                         : 100.0,
                                     'f', 0)));
    } else {
        m_goalLabel->setText(QStringLiteral("Objetivo aún no alcanzado: ninguna prueba llega "
                                            "todavía al %1 % de exactitud.")
                                 .arg(locale.toString(m_goal.accuracyPercent, 'f', 1)));
    }
}

// One point per test in the order they were taken, the date under the first test of a
// day: tests minutes apart stay apart, and months of practice stay readable.
void StatisticsWindow::fillProgressChart(const QList<history::Record> &tests)
{
    clearChart(m_progressChart);
    auto *rate = new QLineSeries;
    rate->setName(QStringLiteral("Tecleaduras exactas/min"));
    auto *accuracy = new QLineSeries;
    accuracy->setName(QStringLiteral("% exactitud"));
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setTitleText(QStringLiteral("Pruebas, por fecha"));
    QList<QPointF> ratePoints;
    QList<QPointF> accuracyPoints;
    ratePoints.reserve(tests.size());
    accuracyPoints.reserve(tests.size());
    // The rate axis reaches at least 10 and at least the goal, so the goal line is always on the
    // chart.
    double top = std::max(10.0, m_goal.exactPerMinute);
    // gap is a kMaxDayLabels-th of the tests: 40 tests give 5, and fewer than 16 give 1. Starting
    // lastLabel at −gap lets test 0 qualify, and an invalid lastDay differs from its date.
    const qsizetype gap = std::max<qsizetype>(1, tests.size() / kMaxDayLabels);
    qsizetype lastLabel = -gap;
    QDate lastDay;
    for (qsizetype i = 0; i < tests.size(); ++i) {
        const history::Record &r = tests.at(i);
        ratePoints.append({double(i + 1), r.figures.exactPerMinute});
        accuracyPoints.append({double(i + 1), r.figures.accuracyPercent});
        top = std::max(top, r.figures.exactPerMinute);
        const QDate day = r.takenAt.toLocalTime().date();
        // A new day gets a label only if it is at least gap tests after the last label. For
        // example, with gap 5 and a new day at test 3, that day is passed over and never labelled
        // later.
        if (day != lastDay && i - lastLabel >= gap) {
            x->append(day.toString(QStringLiteral("dd/MM/yy")), double(i + 1));
            lastLabel = i;
        }
        lastDay = day;
    }
    rate->replace(ratePoints);
    accuracy->replace(accuracyPoints);
    // Point markers are drawn only up to 200 tests. Beyond that they would merge into the line.
    rate->setPointsVisible(tests.size() <= 200);
    accuracy->setPointsVisible(tests.size() <= 200);
    m_progressChart->addSeries(rate);
    m_progressChart->addSeries(accuracy);
    // Tests sit at x = 1 to n. The axis runs half a test beyond each end, and is never shorter
    // than 0.5 to 1.5 when there are no tests.
    const double xEnd = double(std::max<qsizetype>(1, tests.size())) + 0.5;
    auto *goal = new QLineSeries;
    goal->setName(QStringLiteral("Objetivo (%1)").arg(decimal(m_goal.exactPerMinute)));
    goal->append(0.5, m_goal.exactPerMinute);
    goal->append(xEnd, m_goal.exactPerMinute);
    goal->setPen(QPen(QColor(0, 140, 60), 1.5, Qt::DashLine));
    m_progressChart->addSeries(goal);
    x->setRange(0.5, xEnd);
    auto *yRate = new QValueAxis;
    yRate->setTitleText(QStringLiteral("Exactas/min"));
    chart_scale::apply(yRate, chart_scale::values(top * 1.05));
    auto *yAccuracy = new QValueAxis;
    yAccuracy->setTitleText(QStringLiteral("% exactitud"));
    // Accuracy keeps a fixed 0 to 100 axis with a tick every 20 on the right side.
    chart_scale::apply(yAccuracy, {100, 20});
    m_progressChart->addAxis(x, Qt::AlignBottom);
    m_progressChart->addAxis(yRate, Qt::AlignLeft);
    m_progressChart->addAxis(yAccuracy, Qt::AlignRight);
    // The rate and the goal line share the left axis, so the goal is read in the same units as the
    // rate.
    for (QAbstractSeries *series :
         {static_cast<QAbstractSeries *>(rate), static_cast<QAbstractSeries *>(goal)}) {
        series->attachAxis(x);
        series->attachAxis(yRate);
    }
    accuracy->attachAxis(x);
    accuracy->attachAxis(yAccuracy);
}

void StatisticsWindow::saveGoal()
{
    // The goal is read from the boxes before checking the store, and it becomes m_goal only once
    // the store accepts it.
    const history::Goal goal{double(m_goalRate->value()), m_goalAccuracy->value()};
    if (!m_store) {
        return;
    }
    // On failure the message box shows the store's reason, and the goal shown stays as it was.
    if (const Outcome saved = m_store->setGoal(m_dni, goal); !saved) {
        m_seam.showMessage({saved.error(), QStringLiteral("tecleaduras"), MessageButtons::Ok,
                            MessageIcon::Critical, MessageAnswer::Ok});
        return;
    }
    m_goal = goal;
    // Refilling redraws the goal progress and the chart against the new goal, and puts the saved
    // values back into the boxes.
    fillHistory();
}

void StatisticsWindow::exportHistory()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Exportar el historial");
    request.filter = QStringLiteral("Archivos CSV (*.csv)");
    request.defaultSuffix = QStringLiteral("csv");
    request.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a D.N.I., the suggested name uses "entrenamiento" instead.
    request.fileName = QStringLiteral("historial-%1.csv")
                           .arg(m_dni.isEmpty() ? QStringLiteral("entrenamiento") : m_dni);
    const QString path = m_seam.getSaveFileName(request);
    // An empty path means the dialog was cancelled, so nothing is written and nothing is said.
    if (path.isEmpty()) {
        return;
    }
    // Every loaded record is written, not only the exam-like tests the chart uses.
    const Outcome outcome = history::exportCsv(m_records, path);
    if (!outcome.ok()) {
        m_seam.showMessage({outcome.error(), QStringLiteral("tecleaduras"), MessageButtons::Ok,
                            MessageIcon::Critical, MessageAnswer::Ok});
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The training statistics window: its three pages and the export.
#include "widgets/statistics/statistics_window.h"

#include "core/statistics/spanish_keyboard.h"
#include "platform/seam.h"
#include "widgets/statistics/keyboard_heatmap.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <QLoggingCategory>
#include <algorithm>

namespace {

QString decimal(double value)
{
    return QLocale().toString(value, 'f', 2);
}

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
        table->setColumnWidth(i, std::max(80, metrics.horizontalAdvance(headers.at(i)) + 24));
    }
    return table;
}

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
    view->setMinimumHeight(260);
    return view;
}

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
    historyLayout->addWidget(m_best);
    m_progressChart = new QChart;
    m_progressChart->setTitle(QStringLiteral("Progreso por días"));
    historyLayout->addWidget(chartView(m_progressChart, historyPage), 3);
    m_historyTable = makeTable({QStringLiteral("Fecha"), QStringLiteral("Texto"),
                                QStringLiteral("Tecleaduras exactas/min"),
                                QStringLiteral("% exactitud"), QStringLiteral("Nota final")},
                               historyPage);
    m_historyTable->setColumnWidth(
        0, QFontMetrics(m_historyTable->font())
                   .horizontalAdvance(QLocale().toString(
                       QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat)) +
               24);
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
    m_heatmap->setCounts(statistics::keyboard::keyCounts(stats.characters));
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
    m_mistypedTable->setRowCount(int(m_mistyped.size()));
    for (int row = 0; row < m_mistyped.size(); ++row) {
        const statistics::Mistyped &m = m_mistyped.at(row);
        QStringList instead;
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
    m_mistypedTable->resizeColumnsToContents();
}

void StatisticsWindow::fillRateChart(const statistics::TestStatistics &stats,
                                     const ExamLimits &thresholds)
{
    m_rateChart->removeAllSeries();
    for (QAbstractAxis *axis : m_rateChart->axes()) {
        m_rateChart->removeAxis(axis);
        delete axis;
    }
    const double end = std::max(10.0, double(stats.durationMs) / 1000.0);
    auto *rate = new QLineSeries;
    rate->setName(QStringLiteral("Tecleaduras exactas/min"));
    double top = thresholds.maximum;
    // Each window's rate at its end: the line reads "after so many seconds".
    for (const statistics::RateWindow &w : stats.windows) {
        const double y = w.exactPerMinute();
        rate->append(double(w.startMs + w.durationMs) / 1000.0, y);
        top = std::max(top, y);
    }
    auto *errors = new QScatterSeries;
    errors->setName(QStringLiteral("Errores"));
    errors->setColor(QColor(211, 47, 47));
    errors->setMarkerSize(9);
    for (const statistics::ErrorRun &run : stats.errorRuns) {
        const qsizetype index = qsizetype(run.startMs / statistics::kWindowMs);
        const double y =
            index < stats.windows.size() ? stats.windows.at(index).exactPerMinute() : 0;
        errors->append(double(run.startMs) / 1000.0, y);
    }
    m_rateChart->addSeries(rate);
    m_rateChart->addSeries(errors);
    m_rateChart->addSeries(
        horizontalLine(QStringLiteral("Mínimo para puntuar (%1)").arg(thresholds.minimumToScore),
                       thresholds.minimumToScore, end, QColor(230, 120, 0)));
    m_rateChart->addSeries(
        horizontalLine(QStringLiteral("Aprobado (%1)").arg(thresholds.minimumToPass),
                       thresholds.minimumToPass, end, QColor(0, 140, 60)));
    m_rateChart->addSeries(
        horizontalLine(QStringLiteral("Nota máxima (%1)").arg(thresholds.maximum),
                       thresholds.maximum, end, QColor(40, 80, 200)));
    auto *x = new QValueAxis;
    x->setTitleText(QStringLiteral("Segundos"));
    x->setRange(0, end);
    x->setLabelFormat(QStringLiteral("%d"));
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("Tecleaduras exactas/min"));
    y->setRange(0, top * 1.1 + 1);
    y->setLabelFormat(QStringLiteral("%d"));
    m_rateChart->addAxis(x, Qt::AlignBottom);
    m_rateChart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *series : m_rateChart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

void StatisticsWindow::showHistory(const history::Store *store, const QString &dni)
{
    m_dni = dni;
    m_records.clear();
    m_historyMessage->clear();
    if (!store) {
        m_historyMessage->setText(QStringLiteral("No hay historial."));
    } else {
        history::Store::Tests loaded = store->tests(dni);
        if (!loaded.outcome.ok()) {
            m_historyMessage->setText(loaded.outcome.error());
        }
        m_records = std::move(loaded.records);
    }
    qCInfo(lcStatistics, "historial: pruebas=%lld", qint64(m_records.size()));
    fillHistory();
}

void StatisticsWindow::fillHistory()
{
    m_historyTable->setUpdatesEnabled(false);
    m_historyTable->setRowCount(int(m_records.size()));
    const QLocale locale;
    // Newest first: what the candidate has just done is at the top.
    for (int i = 0; i < m_records.size(); ++i) {
        const history::Record &r = m_records.at(m_records.size() - 1 - i);
        m_historyTable->setItem(
            i, 0, item(locale.toString(r.takenAt.toLocalTime(), QLocale::ShortFormat)));
        m_historyTable->setItem(i, 1, item(r.textTitle));
        m_historyTable->setItem(i, 2, item(decimal(r.figures.exactPerMinute), Qt::AlignRight));
        m_historyTable->setItem(i, 3, item(decimal(r.figures.accuracyPercent), Qt::AlignRight));
        m_historyTable->setItem(i, 4, item(decimal(r.figures.finalGrade), Qt::AlignRight));
    }
    m_historyTable->setUpdatesEnabled(true);
    m_export->setEnabled(!m_records.isEmpty());

    if (const auto best = history::personalBest(m_records)) {
        m_best->setText(
            QStringLiteral("Mejor marca: %1 tecleaduras exactas/min, %2 % de "
                           "exactitud (%3)")
                .arg(decimal(best->figures.exactPerMinute), decimal(best->figures.accuracyPercent),
                     locale.toString(best->takenAt.toLocalTime().date(), QLocale::ShortFormat)));
    } else {
        m_best->setText(QStringLiteral("Todavía no hay pruebas guardadas para este D.N.I."));
    }

    m_progressChart->removeAllSeries();
    for (QAbstractAxis *axis : m_progressChart->axes()) {
        m_progressChart->removeAxis(axis);
        delete axis;
    }
    const QList<history::DayProgress> days = history::progressByDay(m_records);
    auto *rate = new QLineSeries;
    rate->setName(QStringLiteral("Tecleaduras exactas/min"));
    auto *accuracy = new QLineSeries;
    accuracy->setName(QStringLiteral("% exactitud"));
    double top = 10;
    for (const history::DayProgress &d : days) {
        const double x = double(d.day.startOfDay().toMSecsSinceEpoch());
        rate->append(x, d.exactPerMinute);
        accuracy->append(x, d.accuracyPercent);
        top = std::max(top, d.exactPerMinute);
    }
    rate->setPointsVisible(true);
    accuracy->setPointsVisible(true);
    m_progressChart->addSeries(rate);
    m_progressChart->addSeries(accuracy);
    auto *x = new QDateTimeAxis;
    x->setFormat(QStringLiteral("dd/MM/yy"));
    x->setTitleText(QStringLiteral("Día"));
    if (!days.isEmpty()) {
        x->setRange(days.first().day.startOfDay().addDays(-1),
                    days.last().day.startOfDay().addDays(1));
    }
    auto *yRate = new QValueAxis;
    yRate->setTitleText(QStringLiteral("Tecleaduras exactas/min"));
    yRate->setRange(0, top * 1.1);
    yRate->setLabelFormat(QStringLiteral("%d"));
    auto *yAccuracy = new QValueAxis;
    yAccuracy->setTitleText(QStringLiteral("% exactitud"));
    yAccuracy->setRange(0, 100);
    yAccuracy->setLabelFormat(QStringLiteral("%d"));
    m_progressChart->addAxis(x, Qt::AlignBottom);
    m_progressChart->addAxis(yRate, Qt::AlignLeft);
    m_progressChart->addAxis(yAccuracy, Qt::AlignRight);
    rate->attachAxis(x);
    rate->attachAxis(yRate);
    accuracy->attachAxis(x);
    accuracy->attachAxis(yAccuracy);
}

void StatisticsWindow::exportHistory()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Exportar el historial");
    request.filter = QStringLiteral("Archivos CSV (*.csv)");
    request.defaultSuffix = QStringLiteral("csv");
    request.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    request.fileName = QStringLiteral("historial-%1.csv")
                           .arg(m_dni.isEmpty() ? QStringLiteral("entrenamiento") : m_dni);
    const QString path = m_seam.getSaveFileName(request);
    if (path.isEmpty()) {
        return;
    }
    const Outcome outcome = history::exportCsv(m_records, path);
    if (!outcome.ok()) {
        m_seam.showMessage({outcome.error(), QStringLiteral("tecleaduras"), MessageButtons::Ok,
                            MessageIcon::Critical, MessageAnswer::Ok});
    }
}

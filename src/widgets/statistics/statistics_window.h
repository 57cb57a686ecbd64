// SPDX-License-Identifier: GPL-3.0-or-later
// The training statistics: after a test, the keyboard coloured by errors, the ten
// characters most often mistyped and the rate over the test against the exam's
// thresholds; over the months, the candidate's history test by test, the best mark,
// the goal the candidate set and how far the tests went toward it, and an export to
// CSV. A window of its own that the main window opens in training mode; it reads no
// settings and writes only the goal and the export.
#pragma once

#include "core/history/history_store.h"
#include "core/session_event.h"
#include "core/statistics/test_statistics.h"

#include <QList>
#include <QString>
#include <QWidget>

class KeyboardHeatmap;
class QChart;
class QDoubleSpinBox;
class QSpinBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class Seam;

class StatisticsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit StatisticsWindow(Seam &seam, QWidget *parent = nullptr);

    // The test just ended and the limits it ran under.
    void showStatistics(const statistics::TestStatistics &stats, const ExamLimits &thresholds);
    // The history of `dni` from `store` (not owned; may be null: no history). Shows
    // why not when it cannot be read. `passThresholds` are the exam's rate and accuracy
    // to pass: the best mark reads the accuracy, and the goal starts from both until
    // the candidate sets another.
    void showHistory(history::Store *store, const QString &dni,
                     const history::Goal &passThresholds);

    // What the view shows, as data.
    const QList<statistics::Mistyped> &mostMistyped() const { return m_mistyped; }
    const QList<history::Record> &historyRecords() const { return m_records; }
    KeyboardHeatmap *heatmap() const { return m_heatmap; }
    QTableWidget *mistypedTable() const { return m_mistypedTable; }
    QTableWidget *historyTable() const { return m_historyTable; }
    QChart *rateChart() const { return m_rateChart; }
    QChart *progressChart() const { return m_progressChart; }
    QLabel *bestLabel() const { return m_best; }
    QLabel *goalLabel() const { return m_goalLabel; }
    QSpinBox *goalRate() const { return m_goalRate; }
    QDoubleSpinBox *goalAccuracy() const { return m_goalAccuracy; }
    const history::Goal &goal() const { return m_goal; }
    QTabWidget *tabs() const { return m_tabs; }

    // Asks where to and writes the history shown as CSV; says why not.
    void exportHistory();
    // Keeps the goal as the two boxes read, for this D.N.I.; says why not.
    void saveGoal();

private:
    void fillMistyped();
    void fillRateChart(const statistics::TestStatistics &stats, const ExamLimits &thresholds);
    void fillHistory();
    void fillProgressChart(const QList<history::Record> &tests);
    void showGoalProgress(const QList<history::Record> &tests);

    Seam &m_seam;
    QString m_dni;
    history::Store *m_store = nullptr;
    history::Goal m_passThresholds;
    history::Goal m_goal;
    QList<statistics::Mistyped> m_mistyped;
    QList<history::Record> m_records;

    QTabWidget *m_tabs = nullptr;
    KeyboardHeatmap *m_heatmap = nullptr;
    QTableWidget *m_mistypedTable = nullptr;
    QChart *m_rateChart = nullptr;
    QChart *m_progressChart = nullptr;
    QLabel *m_best = nullptr;
    QLabel *m_goalLabel = nullptr;
    QSpinBox *m_goalRate = nullptr;
    QDoubleSpinBox *m_goalAccuracy = nullptr;
    QPushButton *m_saveGoal = nullptr;
    QLabel *m_historyMessage = nullptr;
    QTableWidget *m_historyTable = nullptr;
    QPushButton *m_export = nullptr;
};

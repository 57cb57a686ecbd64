// SPDX-License-Identifier: GPL-3.0-or-later
// The inputs of a test in the main window's right column: the candidate's D.N.I. and
// name, the start and stop buttons, the time limit, the three thresholds and the
// minimum accuracy, around the status line and the figures of the exam view.
#pragma once

#include "core/exam_session.h"
#include "core/exam_settings.h"
#include "core/journal/journal_writer.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class StartForm : public QWidget
{
    Q_OBJECT

public:
    // `status` and `figures` (the exam view's) are laid out in the column too.
    StartForm(QWidget *status, QWidget *figures, QWidget *parent = nullptr);

    QLineEdit *dniEdit() const { return m_dni; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *adaptationButton() const { return m_adapt; }
    // What the tribunal granted, in words, under the buttons; nothing when empty.
    void showAdaptation(const QString &text);
    QString dni() const;
    QString name() const;

    // The limits of the settings written into their fields.
    void showLimits(const ExamSettings &settings);
    // The identification and the limits as typed, into the inputs of a start.
    void fillStartInputs(ExamSession::StartInputs &inputs) const;
    // The limit fields as they read, which the journal and the results file copy.
    journal::FieldTexts limitTexts() const;
    void setLimitsEnabled(bool enabled);
    // Every field that takes typed text: the identification and the limits.
    QList<QWidget *> fields() const;
    // The field a refused start sends the user back to; none for StartField::None.
    QWidget *fieldOf(StartField field) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_dni = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_adapt = nullptr;
    QLabel *m_adaptation = nullptr;
    QLineEdit *m_time = nullptr;
    QLineEdit *m_accuracy = nullptr;
    QLineEdit *m_minimumToScore = nullptr;
    QLineEdit *m_minimumToPass = nullptr;
    QLineEdit *m_maximum = nullptr;
};

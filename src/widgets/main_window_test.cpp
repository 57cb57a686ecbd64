// SPDX-License-Identifier: GPL-3.0-or-later
// The typing test in the main window: identification and start, the verdicts the
// window acts on, the clock's tick, the end of a test and its results file.
#include "core/results_document.h"
#include "core/version.h"
#include "widgets/adaptation_grant.h"
#include "widgets/administrator.h"
#include "widgets/exam_view.h"
#include "widgets/main_window.h"
#include "widgets/reference_view.h"
#include "widgets/retest_gate.h"
#include "widgets/start_form.h"
#include "widgets/test_records.h"
#include "widgets/text_lines.h"
#include "widgets/training_editor.h"
#include "widgets/typing_box.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

// The line for the tribunal, for an exam board's log or a test that cannot read the
// screen; silent unless asked for (QT_LOGGING_RULES="tecleaduras.tribunal.info=true").
Q_LOGGING_CATEGORY(lcTribunal, "tecleaduras.tribunal", QtWarningMsg)

void MainWindow::updateStartEnabled()
{
    m_form->startButton()->setEnabled(ExamSession::startEnabled(
        m_session.mode(), m_form->dniEdit()->text(), m_form->nameEdit()->text()));
}

void MainWindow::resetReferenceFormat()
{
    m_view->setExamFont(text_lines::font(exam_settings::font(m_settings, QLocale())));
    // The whole text black and without emphasis: the typed mark is removed.
    m_view->referenceView()->markUpTo(0);
}

void MainWindow::startTest()
{
    // A blank view (nothing but spaces) gets the configured exam text.
    if (m_editor->text().remove(u' ').isEmpty()) {
        m_editor->loadExamText();
    }

    // The limits in force come from the fields, not from the settings.
    ExamSession::StartInputs in;
    m_form->fillStartInputs(in);
    in.text = m_editor->text();
    in.gradeMinimum = m_settings.gradeMinimum;
    in.gradePass = m_settings.gradePass;
    in.gradeMaximum = m_settings.gradeMaximum;
    in.adaptation = m_adaptations->current();
    in.resultExists = !m_settings.training &&
                      m_retestGate->standing(in.dni).kind != journal::Standing::Kind::Nothing;

    ExamSession::StartAnswer answer = m_session.check(in);
    if (answer.needsAdministrator) {
        const RetestGate::Answer allowed = m_retestGate->allow(in.dni);
        if (allowed != RetestGate::Answer::Allowed) {
            if (allowed == RetestGate::Answer::RefusedAtDni) {
                m_form->dniEdit()->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
        in.retestAllowed = true;
        answer = m_session.check(in);
        // The earlier attempt keeps its files under names of its own: the new test's
        // are the ones the rules name, and nothing is overwritten.
        if (answer.ok()) {
            if (const Outcome kept = journal::keepAsAttempt(results_document::path(
                    m_settings.resultsDir, m_settings.resultsPrefix, in.dni));
                !kept) {
                administrator::tell(m_seam, kept.error(), MessageIcon::Critical);
                return;
            }
        }
    }
    // The journal is open before the test is armed, so that it holds the whole test.
    if (answer.ok() && !m_records->openJournal(in, m_form->limitTexts())) {
        return;
    }
    answer = m_session.start(in);
    if (!answer.ok()) {
        administrator::tell(m_seam, answer.outcome.error());
        if (QWidget *w = m_form->fieldOf(answer.focus)) {
            w->setFocus(Qt::OtherFocusReason);
        }
        return;
    }

    // Arm the test.
    resetReferenceFormat();
    m_initialText = m_session.expectedText();
    m_view->showArmed(m_initialText);
    m_editor->followModified();
    m_view->referenceView()->setReadOnly(true);
    m_form->setLimitsEnabled(false);
    m_form->startButton()->setEnabled(false);
    m_form->adaptationButton()->setEnabled(false);
    m_printAction->setEnabled(false);
    setTextCommandsEnabled(false);
    m_form->stopButton()->setEnabled(true);
    m_form->nameEdit()->setEnabled(false);
    m_form->dniEdit()->setEnabled(false);
    m_view->setStatus(QStringLiteral("¡La prueba inicia en cuanto pulse una tecla!"));
    m_view->typingBox()->setEnabled(true);
    m_view->typingBox()->setFocus(Qt::OtherFocusReason);
    showServerStatus();
}

void MainWindow::onEvent(const SessionEvent &event)
{
    m_keys.onEvent(event);
    if (std::holds_alternative<ArmedEvent>(event)) {
        m_tribunalLine->hide();
    }
    // The first key went down: the clock's tick wakes the window from now on.
    if (std::holds_alternative<StartedEvent>(event)) {
        m_tickTimer->start();
    }
}

// Only after the administration password: the candidate never sees it.
void MainWindow::showTribunalLine()
{
    if (m_settings.training || testArmedOrRunning()) {
        return;
    }
    const QString found = rhythm::summary(rhythm::findings(m_keys.keys()));
    if (found.isEmpty()) {
        m_tribunalLine->hide();
        return;
    }
    const QString line = QStringLiteral("Para el tribunal: en la última prueba hay teclas que "
                                        "ninguna mano escribió (%1). El diario y el acta lo "
                                        "detallan.")
                             .arg(found);
    qCInfo(lcTribunal).noquote() << line;
    m_tribunalLine->setText(line);
    m_tribunalLine->show();
}

void MainWindow::keyJudged(keystroke::Verdict verdict)
{
    switch (verdict) {
    case keystroke::Verdict::Completed:
        // The typing box holds the whole text before the results file is written.
        endTest();
        administrator::tell(m_seam, QStringLiteral("Texto completado"));
        break;
    case keystroke::Verdict::TooLate:
        endByTime();
        break;
    default:
        break;
    }
}

// The tick only wakes the window: the seconds come from the clock, so a tick that
// comes late, or several that never came, neither give nor take time.
void MainWindow::tick()
{
    if (m_session.phase() != ExamSession::Phase::Running) {
        return;
    }
    if (m_session.readClock().timeUp) {
        endByTime();
        return;
    }
    if (m_settings.training) {
        m_view->showCounters(m_session.scoringInputs());
    }
    // A journal the disk stopped taking is noted at once, outside the results folder,
    // so that a kill before the end still leaves the word.
    m_records->noteJournalState();
}

void MainWindow::endByTime()
{
    endTest();
    administrator::tell(m_seam, QStringLiteral("Finalizó el tiempo"));
}

void MainWindow::stopTest()
{
    m_form->stopButton()->setEnabled(false);
    const std::optional<EndReason> reason = m_session.stopNow();
    if (!reason) {
        return;
    }
    if (*reason == EndReason::TimeUp) {
        endByTime();
        return;
    }
    endTest();
    administrator::tell(m_seam, QStringLiteral("Detenido por el usuario."));
}

void MainWindow::endTest()
{
    m_tickTimer->stop();
    m_form->stopButton()->setEnabled(false);
    m_editor->showText(m_initialText);
    m_view->showWrongKeyLook(false);
    m_view->typingBox()->setEnabled(false);
    m_printAction->setEnabled(m_session.printAllowed());
    m_view->showCounters(m_session.scoringInputs());
    m_view->showGrades(m_session.figures());
    m_view->figuresPanel()->setVisible(true);
    writeResults();
    m_records->recordTrainingHistory(m_editor->textTitle(), m_editor->isMistakePractice());
    showServerStatus();

    if (m_settings.training) {
        resetReferenceFormat();
        m_view->referenceView()->setReadOnly(false);
        m_editor->showText(m_initialText);
        m_view->referenceView()->moveCursor(QTextCursor::Start);
        setTextCommandsEnabled(true);
        m_form->startButton()->setEnabled(true);
        m_form->adaptationButton()->setEnabled(true);
        m_form->setLimitsEnabled(true);
        m_view->setStatusColor(true);
        // In training the status line says why the grade is what it is.
        m_view->setStatus(
            scoring::gradeReason(m_session.scoringInputs(), m_session.figures(), QLocale()));
    }
}

void MainWindow::writeResults()
{
    const ExamView::Figures figures = m_view->figures();
    results_document::Document d;
    d.title = m_settings.examTitle;
    d.dni = m_form->dniEdit()->text();
    d.name = m_form->nameEdit()->text();
    d.hits = figures.hits;
    d.errors = figures.errors;
    d.exactRate = figures.exactRate;
    d.speedGrade = figures.speedGrade;
    d.accuracyPercent = figures.accuracyPercent;
    d.accuracyGrade = figures.accuracyGrade;
    d.finalGrade = figures.finalGrade;
    TypingBox *typingBox = m_view->typingBox();
    const int lineCount = typingBox->lineCount();
    for (int i = 1; i <= lineCount; ++i) {
        d.typedLines.append(typingBox->lineText(i));
    }
    d.gradeValues = results_document::gradeValues(m_settings.gradeMinimum, m_settings.gradePass,
                                                  m_settings.gradeMaximum, QLocale());
    const journal::FieldTexts limits = m_form->limitTexts();
    d.time = ExamSession::timeFieldText(limits.time, m_session.adaptation());
    d.limitTexts = limits.minimumToScore + u';' + limits.minimumToPass + u';' + limits.maximum;
    d.minimumAccuracy = limits.accuracyToPass;
    d.place = m_settings.place;
    d.date = results_document::longDate(QDate::currentDate(), QLocale());
    m_records->writeResults(d);
}

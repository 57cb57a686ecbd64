// SPDX-License-Identifier: GPL-3.0-or-later
// The typing test in the main window: identification and start, the evaluation of
// every key, the clock, the end of a test and the figures of the results frame.
#include "widgets/main_window.h"

#include "core/ansi_codec.h"
#include "core/exam_text.h"
#include "core/keystroke.h"
#include "core/numeric.h"
#include "core/results_document.h"
#include "core/scoring.h"
#include "core/version.h"
#include "widgets/reference_view.h"
#include "widgets/text_lines.h"
#include "widgets/typing_box.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace {

const QColor kNormalBackground(255, 255, 255);
const QColor kErrorBackground(255, 192, 192);

// The status line's two text colours.
const QColor kStatusError(231, 3, 0);
const QColor kStatusNormal(0, 0, 0);

void setTextColor(QLabel *label, const QColor &color)
{
    if (label->palette().color(QPalette::WindowText) != color) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    }
}

// A box repaints on every setText, even with the text it already shows; the
// counters are set on every tick of a training test and mostly keep their text.
void setTextIfChanged(QLineEdit *box, const QString &text)
{
    if (box->text() != text) {
        box->setText(text);
    }
}

QString fieldText(const QLineEdit *field)
{
    return field->text();
}

} // namespace

void MainWindow::updateStartEnabled()
{
    m_startButton->setEnabled((m_dniEdit->text().size() >= 7 && m_nameEdit->text().size() >= 1) ||
                              m_settings.training);
}

void MainWindow::dniKeyPress(int &KeyAscii)
{
    if (KeyAscii == keystroke::kEnter) {
        KeyAscii = 0;
        if (m_nameEdit->isEnabled() && m_nameEdit->isVisible()) {
            m_nameEdit->setFocus(Qt::OtherFocusReason);
        }
    }
}

QFont MainWindow::examFont() const
{
    return text_lines::font(exam_settings::font(m_settings, QLocale()));
}

void MainWindow::resetReferenceFormat()
{
    m_referenceView->setFont(examFont());
    // The whole text black and without emphasis: the typed mark is removed.
    m_referenceView->markUpTo(0);
}

void MainWindow::startTest()
{
    // A blank view (nothing but spaces) gets the configured exam text.
    if (referenceText().remove(u' ').isEmpty()) {
        loadExamText();
    }

    // The limits in force come from the fields, not from the settings.
    ExamSession::StartInputs in;
    in.dni = m_dniEdit->text();
    in.name = m_nameEdit->text();
    in.text = referenceText();
    in.time = fieldText(m_timeEdit);
    in.minimumToScore = fieldText(m_minimumToScoreEdit);
    in.minimumToPass = fieldText(m_minimumToPassEdit);
    in.maximum = fieldText(m_maximumEdit);
    in.accuracyToPass = fieldText(m_accuracyEdit);
    in.gradeMinimum = m_settings.gradeMinimum;
    in.gradePass = m_settings.gradePass;
    in.gradeMaximum = m_settings.gradeMaximum;
    in.resultExists = !m_settings.training && standing().kind != journal::Standing::Kind::Nothing;

    ExamSession::StartAnswer answer = m_session.check(in);
    if (answer.needsAdministrator) {
        if (!allowRetest()) {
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
                message(kept.error(), MessageIcon::Critical);
                return;
            }
        }
    }
    // The journal is open before the test is armed, so that it holds the whole test.
    if (answer.ok() && !openJournal(in)) {
        return;
    }
    answer = m_session.start(in);
    if (!answer.ok()) {
        message(answer.outcome.error());
        QWidget *const focus[] = {nullptr,
                                  m_dniEdit,
                                  m_nameEdit,
                                  m_timeEdit,
                                  m_minimumToScoreEdit,
                                  m_minimumToPassEdit,
                                  m_maximumEdit,
                                  m_accuracyEdit};
        if (QWidget *w = focus[static_cast<int>(answer.focus)]) {
            w->setFocus(Qt::OtherFocusReason);
        }
        return;
    }

    // Arm the test.
    resetReferenceFormat();
    m_firstKeyMs.reset();
    m_lastLine = 0;
    m_initialText = m_session.expectedText();
    // Six line breaks below the text keep the look-ahead scrolling inside the view.
    setReferenceText(m_initialText + QStringLiteral("\r\n").repeated(6));
    m_typingBox->clear();
    m_markPosition = 0;
    m_referenceView->setBackground(kNormalBackground);
    m_referenceView->setFocus(Qt::OtherFocusReason);
    m_referenceView->moveCursor(QTextCursor::Start);
    m_referenceView->verticalScrollBar()->setValue(0);
    text_lines::ensureLayout(m_referenceView);

    for (QLineEdit *fieldEdit :
         {m_hitsBox, m_errorsBox, m_hitsPerMinuteBox, m_minutesBox, m_secondsBox}) {
        fieldEdit->clear();
    }
    for (QLabel *label : {m_exactRateLabel, m_statusLabel, m_speedGradeLabel,
                          m_accuracyPercentLabel, m_accuracyGradeLabel}) {
        label->clear();
    }
    m_referenceView->setReadOnly(true);
    setLimitFieldsEnabled(false);
    m_startButton->setEnabled(false);
    m_printAction->setEnabled(false);
    setTextCommandsEnabled(false);
    m_stopButton->setEnabled(true);
    m_nameEdit->setEnabled(false);
    m_dniEdit->setEnabled(false);
    m_statusLabel->setText(QStringLiteral("¡La prueba inicia en cuanto pulse una tecla!"));
    m_typingBox->setEnabled(true);
    m_typingBox->setFocus(Qt::OtherFocusReason);
}

void MainWindow::setStatusColor(bool error)
{
    setTextColor(m_statusLabel, error ? kStatusError : kStatusNormal);
}

void MainWindow::setLimitFieldsEnabled(bool enabled)
{
    for (QLineEdit *field :
         {m_timeEdit, m_minimumToScoreEdit, m_minimumToPassEdit, m_maximumEdit, m_accuracyEdit}) {
        field->setEnabled(enabled);
    }
}

qint64 MainWindow::msSinceFirstKey() const
{
    return m_firstKeyMs ? m_clock() - *m_firstKeyMs : 0;
}

void MainWindow::typingKeyDown(int &KeyCode, int Shift)
{
    if (m_session.phase() == ExamSession::Phase::Armed) {
        m_firstKeyMs = m_clock();
        m_session.keyDown();
        m_tickTimer->start();
        m_statusLabel->clear();
    } else if (endIfTimeIsUp()) {
        // The tick that would have ended the test is late: the key comes after the
        // end of time and is not judged.
        KeyCode = 0;
        return;
    }
    if (keystroke::isDiscardedKeyDown(KeyCode, Shift)) {
        KeyCode = 0;
    }
}

void MainWindow::typingKeyPress(int &KeyAscii)
{
    const int code = KeyAscii;
    if (m_session.phase() == ExamSession::Phase::Armed) {
        m_firstKeyMs = m_clock();
        m_tickTimer->start();
    }
    const ExamSession::KeyVerdict verdict = m_session.judgeKey(
        {code, m_typingBox->ctrlHeld(), m_typingBox->altHeld(), m_typingBox->metaHeld()},
        msSinceFirstKey());
    KeyAscii = 0;
    if (verdict.timeUp) {
        endByTime();
        return;
    }
    if (!verdict.judged) {
        return;
    }
    if (!verdict.accepted) {
        m_seam.beep();
        setStatusColor(true);
        m_statusLabel->setText(QStringLiteral("¡¡¡ ERROR !!!"));
        m_referenceView->setBackground(kErrorBackground);
        return;
    }

    setStatusColor(false);
    m_referenceView->setBackground(kNormalBackground);
    ++m_markPosition;
    markTyped();
    // setText leaves a label that already shows the text alone; clear() would
    // repaint it, and the window behind it, on every key.
    m_statusLabel->setText(QString());
    m_typingBox->setFocus(Qt::OtherFocusReason);

    if (verdict.complete) {
        // The box must hold the whole text before the results file is written.
        m_typingBox->appendAccepted(code);
        endTest();
        message(QStringLiteral("Texto completado"));
        return;
    }
    KeyAscii = code;
}

void MainWindow::markTyped()
{
    const int lineIndex = text_lines::lineOfDocumentPosition(m_referenceView, m_markPosition);
    if (lineIndex > 5 && lineIndex != m_lastLine) {
        // Bring the line two below the current one into view, once per new line. The
        // cursor goes to its start without selecting anything: a selection would stay
        // highlighted in the view for the rest of the test.
        const int startPos = text_lines::documentLineStart(m_referenceView, lineIndex + 2);
        if (startPos >= 0) {
            QTextCursor cursor(m_referenceView->document());
            cursor.setPosition(startPos);
            m_referenceView->setTextCursor(cursor);
            m_referenceView->ensureCursorVisible();
        }
        m_lastLine = lineIndex;
    }
    m_referenceView->markUpTo(m_markPosition);
}

// The tick only wakes the window: the seconds come from the clock, so a tick that
// comes late, or several that never came, neither give nor take time.
void MainWindow::tick()
{
    if (m_session.phase() != ExamSession::Phase::Running || !m_firstKeyMs) {
        return;
    }
    if (m_session.readTime(msSinceFirstKey()).timeUp) {
        endByTime();
        return;
    }
    if (m_settings.training) {
        showCounters();
    }
    // A journal the disk stopped taking is noted at once, outside the results folder,
    // so that a kill before the end still leaves the word.
    noteJournalState();
}

bool MainWindow::endIfTimeIsUp()
{
    if (m_session.phase() != ExamSession::Phase::Running || !m_firstKeyMs) {
        return false;
    }
    // Between ticks only a reading that ends the test is made: one at every key would
    // put a line in the journal, synced to the disk, for each of them.
    const qint64 ms = msSinceFirstKey();
    if (!m_session.timeUpAt(ms)) {
        return false;
    }
    m_session.readTime(ms);
    endByTime();
    return true;
}

void MainWindow::endByTime()
{
    endTest();
    message(QStringLiteral("Finalizó el tiempo"));
}

void MainWindow::stopTest()
{
    m_stopButton->setEnabled(false);
    const std::optional<EndReason> reason = m_session.stop(msSinceFirstKey());
    if (!reason) {
        return;
    }
    if (*reason == EndReason::TimeUp) {
        endByTime();
        return;
    }
    endTest();
    message(QStringLiteral("Detenido por el usuario."));
}

void MainWindow::endTest()
{
    m_firstKeyMs.reset();
    m_tickTimer->stop();
    m_stopButton->setEnabled(false);
    setReferenceText(m_initialText);
    m_referenceView->setBackground(kNormalBackground);
    m_typingBox->setEnabled(false);
    m_printAction->setEnabled(m_session.printAllowed());
    m_statusLabel->clear();
    showCounters();
    showGrades();
    m_resultsFrame->setVisible(true);
    writeResults();
    recordTrainingHistory();

    if (m_settings.training) {
        resetReferenceFormat();
        m_referenceView->setReadOnly(false);
        setReferenceText(m_initialText);
        m_referenceView->moveCursor(QTextCursor::Start);
        setTextCommandsEnabled(true);
        m_startButton->setEnabled(true);
        setLimitFieldsEnabled(true);
        setStatusColor(true);
    }
}

void MainWindow::showCounters()
{
    const scoring::CounterTexts t = scoring::counterTexts(m_session.scoringInputs(), QLocale());
    setTextIfChanged(m_hitsBox, t.hits);
    setTextIfChanged(m_errorsBox, t.errors);
    setTextIfChanged(m_minutesBox, t.minutes);
    if (t.hitsPerMinute) {
        setTextIfChanged(m_hitsPerMinuteBox, *t.hitsPerMinute);
    }
    setTextIfChanged(m_secondsBox, t.seconds);
    m_exactRateLabel->setText(t.exactRate);
}

void MainWindow::showGrades()
{
    const scoring::GradeTexts t = scoring::gradeTexts(m_session.figures(), QLocale());
    m_speedGradeLabel->setText(t.speed);
    m_accuracyPercentLabel->setText(t.accuracyPercent);
    m_accuracyGradeLabel->setText(t.accuracy);
    m_finalGradeLabel->setText(t.total);
}

// A paste into the reference view (an editor in training mode, outside a test) may
// not make it longer than an exam text file the program opens: such a text could
// not be opened again once saved, and a paragraph of megabytes makes every edit slow.
bool MainWindow::referencePasteAllowed(qsizetype newLength)
{
    if (newLength <= exam_text::kMaxBytes) {
        return true;
    }
    message(QStringLiteral("No se ha pegado: el texto pasaría de 1 MB, lo más que puede tener "
                           "un texto de examen."),
            MessageIcon::Exclamation);
    return false;
}

// A test runs (armed or under way) exactly while the typing box is enabled and the
// reference view is locked.
bool MainWindow::testInProgress() const
{
    return m_typingBox->isEnabled() && m_referenceView->isReadOnly();
}

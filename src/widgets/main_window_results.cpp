// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the candidate's results file at the end of a test, from what the window
// shows at that moment.
#include "widgets/main_window.h"

#include "core/results_document.h"
#include "widgets/text_lines.h"
#include "widgets/typing_box.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

void MainWindow::writeResults()
{
    results_document::Document d;
    d.title = m_settings.examTitle;
    d.dni = m_dniEdit->text();
    d.name = m_nameEdit->text();
    d.hits = m_hitsBox->text();
    d.errors = m_errorsBox->text();
    d.exactRate = m_exactRateLabel->text();
    d.speedGrade = m_speedGradeLabel->text();
    d.accuracyPercent = m_accuracyPercentLabel->text();
    d.accuracyGrade = m_accuracyGradeLabel->text();
    d.finalGrade = m_finalGradeLabel->text();
    const int lineCount = text_lines::lineCount(m_typingBox);
    for (int i = 1; i <= lineCount; ++i) {
        d.typedLines.append(text_lines::lineText(m_typingBox, i));
    }
    d.gradeValues = results_document::gradeValues(m_settings.gradeMinimum, m_settings.gradePass,
                                                  m_settings.gradeMaximum, QLocale());
    d.time = m_timeEdit->text();
    d.limitTexts = m_minimumToScoreEdit->text() + u';' + m_minimumToPassEdit->text() + u';' +
                   m_maximumEdit->text();
    d.minimumAccuracy = m_accuracyEdit->text();
    d.date = results_document::longDate(QDate::currentDate(), QLocale());

    const QString path =
        results_document::path(m_settings.resultsDir, m_settings.resultsPrefix, d.dni);
    const Outcome e =
        results_document::write(m_settings.resultsDir, path, results_document::compose(d));
    m_resultNotWritten = !e.ok();
    m_session.recordResultsWritten(path, e);
    if (!e.ok()) {
        // A lost result must never go unnoticed: the figures stay on screen and the
        // exam board is told where the file should have been and why it is not.
        message(QStringLiteral("No se ha podido guardar el resultado del examen en el fichero") +
                    QStringLiteral("\r\n") + QDir::toNativeSeparators(path) +
                    QStringLiteral("\r\n\r\n") + e.error(),
                MessageIcon::Critical);
    }
}

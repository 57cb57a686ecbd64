// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the candidate's results file at the end of a test, from what the window
// shows at that moment.
#include "widgets/main_window.h"

#include "core/journal/journal_recovery.h"
#include "core/results_document.h"
#include "core/version.h"
#include "widgets/text_lines.h"
#include "widgets/typing_box.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

// Builds the results document from the texts the window shows, writes it, and records the outcome
// in the session. It only speaks up when the result or the journal was not saved whole.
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
    // The typing box's lines are numbered from 1. A box with no lines gives no typed lines.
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
    d.place = m_settings.place;
    d.date = results_document::longDate(QDate::currentDate(), QLocale());

    // The path and the composed bytes are kept, so the write-again command can rewrite the same
    // document later, in this folder or another.
    m_resultsPath = results_document::path(m_settings.resultsDir, m_settings.resultsPrefix, d.dni);
    m_resultsBytes = results_document::compose(d);
    const Outcome e = results_document::write(m_settings.resultsDir, m_resultsPath, m_resultsBytes);
    // This flag feeds somethingUnsaved and the printing refusal. It stays set until a later write
    // succeeds.
    m_resultNotWritten = !e.ok();
    m_session.recordResultsWritten(m_resultsPath, e);
    // The journal's state is noted before the write-again action is enabled, so the notes file
    // matches what the action offers.
    noteJournalState();
    m_writeAgainAction->setEnabled(somethingUnsaved());
    // A training test run without a journal counts as whole here.
    const bool journalWhole = !m_journal || m_journal->complete();
    if (e.ok() && journalWhole) {
        return;
    }
    // A lost result must never go unnoticed: the figures stay on screen and the
    // exam board is told where the file should have been and why it is not. The
    // journal's state is told here, at the end, never in the candidate's way.
    QString text;
    if (!e.ok()) {
        text = QStringLiteral("No se ha podido guardar el resultado del examen en el fichero") +
               QStringLiteral("\r\n") + QDir::toNativeSeparators(m_resultsPath) +
               QStringLiteral("\r\n\r\n") + e.error();
    } else {
        text = QStringLiteral("El resultado se ha guardado en el fichero\r\n%1")
                   .arg(QDir::toNativeSeparators(m_resultsPath));
    }
    if (!journalWhole) {
        text += QStringLiteral("\r\n\r\nEl diario de la prueba no se ha podido escribir entero "
                               "(faltan %1 líneas):\r\n%2")
                    .arg(m_journal->linesMissing())
                    .arg(m_journal->status().error());
    }
    text += QStringLiteral("\r\n\r\nEste equipo guarda la prueba entera mientras el programa siga "
                           "abierto: el administrador puede volver a escribirla con «Archivo» → "
                           "«Guardar de nuevo el resultado…», en la misma carpeta cuando haya "
                           "sitio o en otra.");
    // A lost result is Critical. A saved result with only the journal short is a warning.
    message(text, e.ok() ? MessageIcon::Exclamation : MessageIcon::Critical);
}

QString MainWindow::incompleteNotesPath() const
{
    // The incomplete-journal notes file lives in the history file's folder, not the results
    // folder.
    return QFileInfo(m_historyPath).dir().filePath(QStringLiteral("diarios-incompletos.txt"));
}

// Writes a note only when the journal's state differs from the last one noted.
// m_journalNotedIncomplete holds that last note. For example, noted false and the journal now
// incomplete: whole (false) equals noted (false), so true is written. After the journal catches
// up: whole (true) equals noted (true), so the note is cleared.
void MainWindow::noteJournalState()
{
    const bool journalWhole = !m_journal || m_journal->complete();
    if (m_journal && journalWhole == m_journalNotedIncomplete) {
        // Best effort: the note only changes what a later start says of this journal.
        m_journalNotedIncomplete = !journalWhole;
        (void)journal::markIncomplete(incompleteNotesPath(), m_journal->path(), !journalWhole);
    }
}

bool MainWindow::somethingUnsaved() const
{
    // Something counts as unsaved while the result file failed or a held journal is missing lines.
    return m_resultNotWritten || (m_journal && !m_journal->complete());
}

void MainWindow::writeAgainCommand()
{
    if (!somethingUnsaved()) {
        return;
    }
    const QString title = QString(version::kApplicationTitle);
    // Outside training, rewriting needs the administration password.
    if (!m_settings.training) {
        if (!administratorAgrees(QStringLiteral(
                "Para volver a guardar el resultado, contraseña de administración"))) {
            message(QStringLiteral("Contraseña incorrecta: no se ha guardado nada."),
                    MessageIcon::Exclamation);
            return;
        }
    }
    const std::optional<QString> answer = m_seam.askText(
        title,
        QStringLiteral("Carpeta donde guardar el fichero de resultados y el diario.\n"
                       "Déjela como está para la carpeta de resultados:"),
        QDir::toNativeSeparators(m_settings.resultsDir));
    // A cancelled prompt saves nothing.
    if (!answer) {
        return;
    }
    // An answer that is blank after trimming means the results folder. Folders are compared by
    // absolute path.
    const QString folder = answer->trimmed().isEmpty() ? m_settings.resultsDir : answer->trimmed();
    const bool sameFolder =
        QFileInfo(folder).absoluteFilePath() == QFileInfo(m_settings.resultsDir).absoluteFilePath();
    QStringList done;
    QStringList failed;
    // The result is rewritten when it was never written, or when another folder is chosen. In the
    // same folder an already written result is left as it is.
    if (m_resultNotWritten || !sameFolder) {
        const QString path =
            results_document::path(folder, m_settings.resultsPrefix, m_dniEdit->text());
        const Outcome written = results_document::write(folder, path, m_resultsBytes);
        m_session.recordResultsWritten(path, written);
        if (written) {
            m_resultNotWritten = false;
            // After a successful write the results path follows the new file, so printing reads
            // the file just written.
            m_resultsPath = path;
            done.append(
                QStringLiteral("Fichero de resultados: %1").arg(QDir::toNativeSeparators(path)));
        } else {
            failed.append(written.error());
        }
    }
    if (m_journal) {
        // The journal of the results folder catches up whenever it can; a copy of the
        // whole test goes beside a results file written elsewhere.
        const Outcome again = m_journal->writeAgain();
        // In the results folder the journal writes its missing lines into its own file. Elsewhere
        // a copy of the whole journal goes beside the new results file.
        if (sameFolder) {
            if (again) {
                done.append(
                    QStringLiteral("Diario: %1").arg(QDir::toNativeSeparators(m_journal->path())));
            } else {
                failed.append(again.error());
            }
        } else {
            QString copy;
            const Outcome copied = m_journal->writeCopy(folder, &copy);
            if (copied) {
                done.append(QStringLiteral("Diario: %1").arg(QDir::toNativeSeparators(copy)));
            } else {
                failed.append(copied.error());
            }
        }
    }
    noteJournalState();
    m_writeAgainAction->setEnabled(somethingUnsaved());
    // Printing may now be allowed, since a result that was missing may have been written.
    m_printAction->setEnabled(m_session.printAllowed());
    if (failed.isEmpty()) {
        message(QStringLiteral("Guardado.\r\n") + done.join(QStringLiteral("\r\n")),
                MessageIcon::Information);
    } else {
        // A partial success lists what failed first and then what was saved.
        message(QStringLiteral("No se ha podido guardar todo.\r\n\r\n") +
                    failed.join(QStringLiteral("\r\n")) +
                    (done.isEmpty() ? QString()
                                    : QStringLiteral("\r\n\r\nGuardado:\r\n") +
                                          done.join(QStringLiteral("\r\n"))),
                MessageIcon::Critical);
    }
}

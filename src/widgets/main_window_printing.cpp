// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the candidate's results file from the main window: two identical jobs
// on the default printer per command, with the re-print question and the count
// that the close guard reads. A print counts only when both jobs reached a printer;
// otherwise the box says why and nothing is counted.
#include "widgets/main_window.h"

#include "core/ansi_codec.h"
#include "core/results_document.h"
#include "core/results_reader.h"
#include "core/safe_read.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {

const QString kPrintCaption = QStringLiteral("Imprimir examen");

} // namespace

void MainWindow::printCommand()
{
    printResults();
}

void MainWindow::printResults()
{
    m_printAction->setEnabled(false);

    if (m_session.printCount() != 0) {
        const QString times =
            m_session.printCount() == 1 ? QStringLiteral("vez") : QStringLiteral("veces");
        const QString question =
            QStringLiteral("El documento ya ha sido impreso %1 %2.\rDesea volver a imprimirlo?")
                .arg(QLocale().toString(m_session.printCount()), times);
        if (m_seam.showMessage({question, kPrintCaption, MessageButtons::YesNo,
                                MessageIcon::Question, MessageAnswer::No}) != MessageAnswer::Yes) {
            m_printAction->setEnabled(true);
            return;
        }
    }

    m_statusLabel->setText(QStringLiteral("Enviando resultado a impresora ..."));
    // Printing blocks the window; paint the status now so it is seen meanwhile.
    m_statusLabel->repaint();

    const auto fail = [this](QString reason) {
        m_statusLabel->clear();
        m_session.recordPrintAttempt(Outcome::failure(reason));
        if (!m_settings.training) {
            reason += QStringLiteral("\r\n\r\nEl resultado no se ha impreso. El administrador "
                                     "puede cerrar el programa con la contraseña de "
                                     "administración.");
        }
        m_seam.showMessage(
            {reason, kPrintCaption, MessageButtons::Ok, MessageIcon::Critical, MessageAnswer::Ok});
        m_printAction->setEnabled(true);
    };

    const QString &path = m_resultsPath;
    if (m_resultNotWritten) {
        fail(QStringLiteral("No se ha impreso el documento: el resultado de esta prueba no se ha "
                            "podido guardar en el fichero de resultados %1.")
                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The folder is shared: what lies under the file's name now is read with a limit.
    const WholeRead file = readWhole(path, results_reader::kMaxBytes);
    if (!file.ok()) {
        fail(QStringLiteral("No se ha impreso el documento: no se puede leer el fichero de "
                            "resultados %1 (%2).")
                 .arg(QDir::toNativeSeparators(path), file.reason(path)));
        return;
    }
    const QString document = ansi_codec::decode(file.bytes) + QStringLiteral("\r\n");

    const Outcome firstCopy = m_seam.printText(document);
    if (!firstCopy) {
        fail(QStringLiteral("No se ha impreso el documento.\r\n") + firstCopy.error());
        return;
    }
    const Outcome secondCopy = m_seam.printText(document);
    if (!secondCopy) {
        fail(QStringLiteral("Solo se ha impreso una de las dos copias del documento.\r\n") +
             secondCopy.error());
        return;
    }

    m_session.recordPrintAttempt(Outcome::success());
    m_statusLabel->clear();
    m_seam.showMessage({QStringLiteral("El documento ha sido enviado a la impresora."),
                        kPrintCaption, MessageButtons::Ok, MessageIcon::Information,
                        MessageAnswer::Ok});
    m_printAction->setEnabled(true);
}

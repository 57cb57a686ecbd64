// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the candidate's results file from the main window: two identical jobs
// on the default printer per command, with the re-print question and the count
// that the close guard reads. A print counts only when both jobs reached a printer;
// otherwise the box says why and nothing is counted.
#include "widgets/main_window.h"

#include "core/ansi_codec.h"
#include "core/results_document.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <limits>

namespace {

const QString kTituloImprimir = QStringLiteral("Imprimir examen");

} // namespace

void frm_principal::mnu_imprimir_Click()
{
    imprimirResultados();
}

void frm_principal::imprimirResultados()
{
    mnu_imprimir->setEnabled(false);

    if (m_state.printCount != 0) {
        const QString vez =
            m_state.printCount == 1 ? QStringLiteral("vez") : QStringLiteral("veces");
        const QString pregunta =
            QStringLiteral("El documento ya ha sido impreso %1 %2.\rDesea volver a imprimirlo?")
                .arg(QLocale().toString(m_state.printCount), vez);
        if (m_seam.showMessage({pregunta, kTituloImprimir, MessageButtons::YesNo,
                                MessageIcon::Question, MessageAnswer::No}) != MessageAnswer::Yes) {
            mnu_imprimir->setEnabled(true);
            return;
        }
    }

    lblError->setText(QStringLiteral("Enviando resultado a impresora ..."));
    // Printing blocks the window; paint the status now so it is seen meanwhile.
    lblError->repaint();

    const auto fallo = [this](QString porque) {
        lblError->clear();
        if (!m_settings.entrenamiento) {
            m_state.printFailed = true;
            porque += QStringLiteral("\r\n\r\nEl resultado no se ha impreso. El administrador "
                                     "puede cerrar el programa con la contraseña de "
                                     "administración.");
        }
        m_seam.showMessage({porque, kTituloImprimir, MessageButtons::Ok, MessageIcon::Critical,
                            MessageAnswer::Ok});
        mnu_imprimir->setEnabled(true);
    };

    const QString ruta = results_document::path(m_settings.directorio_resultados,
                                                m_settings.fichero_resultados, MaskDNI->text());
    if (m_resultadoSinGrabar) {
        fallo(QStringLiteral("No se ha impreso el documento: el resultado de esta prueba no se ha "
                             "podido guardar en el fichero de resultados %1.")
                  .arg(QDir::toNativeSeparators(ruta)));
        return;
    }
    QFile fichero(ruta);
    QByteArray bytes;
    if (fichero.open(QIODevice::ReadOnly)) {
        bytes = fichero.readAll();
    }
    if (!fichero.isOpen() || fichero.error() != QFileDevice::NoError) {
        fallo(QStringLiteral("No se ha impreso el documento: no se puede leer el fichero de "
                             "resultados %1 (%2).")
                  .arg(QDir::toNativeSeparators(ruta), fichero.errorString()));
        return;
    }
    fichero.close();
    const QString documento = ansi_codec::decode(bytes) + QStringLiteral("\r\n");

    const Outcome primera = m_seam.printText(documento);
    if (!primera) {
        fallo(QStringLiteral("No se ha impreso el documento.\r\n") + primera.error());
        return;
    }
    const Outcome segunda = m_seam.printText(documento);
    if (!segunda) {
        fallo(QStringLiteral("Solo se ha impreso una de las dos copias del documento.\r\n") +
              segunda.error());
        return;
    }

    if (m_state.printCount < std::numeric_limits<decltype(m_state.printCount)>::max()) {
        ++m_state.printCount;
    }
    lblError->clear();
    m_seam.showMessage({QStringLiteral("El documento ha sido enviado a la impresora."),
                        kTituloImprimir, MessageButtons::Ok, MessageIcon::Information,
                        MessageAnswer::Ok});
    mnu_imprimir->setEnabled(true);
}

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
    d.titulo = m_settings.nombreexamen;
    d.dni = m_dniEdit->text();
    d.nombre = m_nameEdit->text();
    d.aciertos = m_hitsBox->text();
    d.errores = m_errorsBox->text();
    d.tecleadurasExactas = m_exactRateLabel->text();
    d.notaVelocidad = m_speedGradeLabel->text();
    d.porcentajeExactitud = m_accuracyPercentLabel->text();
    d.notaExactitud = m_accuracyGradeLabel->text();
    d.notaFinal = m_finalGradeLabel->text();
    const int lineas = text_lines::lineCount(m_typingBox);
    for (int i = 1; i <= lineas; ++i) {
        d.lineasEscritas.append(text_lines::lineText(m_typingBox, i));
    }
    d.valoresNota = results_document::gradeValues(m_settings.gradeMinimum, m_settings.gradePass,
                                                  m_settings.gradeMaximum, QLocale());
    d.tiempo = m_timeEdit->text();
    d.umbrales = m_minimumToScoreEdit->text() + u';' + m_minimumToPassEdit->text() + u';' +
                 m_maximumEdit->text();
    d.exactitudMinima = m_accuracyEdit->text();
    d.fecha = results_document::longDate(QDate::currentDate(), QLocale());

    const QString ruta = results_document::path(m_settings.directorio_resultados,
                                                m_settings.fichero_resultados, d.dni);
    const Outcome e = results_document::write(m_settings.directorio_resultados, ruta,
                                              results_document::compose(d));
    m_resultNotWritten = !e.ok();
    if (!e.ok()) {
        // A lost result must never go unnoticed: the figures stay on screen and the
        // exam board is told where the file should have been and why it is not.
        message(QStringLiteral("No se ha podido guardar el resultado del examen en el fichero") +
                    QStringLiteral("\r\n") + QDir::toNativeSeparators(ruta) +
                    QStringLiteral("\r\n\r\n") + e.error(),
                MessageIcon::Critical);
    }
}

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

void frm_principal::grabarResultados()
{
    results_document::Document d;
    d.titulo = m_settings.nombreexamen;
    d.dni = MaskDNI->text();
    d.nombre = MaskNombre->text();
    d.aciertos = txtAciertos->text();
    d.errores = txtErrores->text();
    d.tecleadurasExactas = lblPuntuacion->text();
    d.notaVelocidad = lblNota->text();
    d.porcentajeExactitud = lblPorcExact->text();
    d.notaExactitud = lblNotaExactitud->text();
    d.notaFinal = lblNotaFinal->text();
    const int lineas = text_lines::lineCount(textoact);
    for (int i = 1; i <= lineas; ++i) {
        d.lineasEscritas.append(text_lines::lineText(textoact, i));
    }
    d.valoresNota = results_document::gradeValues(m_settings.gradeMinimum, m_settings.gradePass,
                                                  m_settings.gradeMaximum, QLocale());
    d.tiempo = maskTiempo->text();
    d.umbrales = MaskPuntMin->text() + u';' + MaskPuntApr->text() + u';' + MaskPuntMax->text();
    d.exactitudMinima = txtExactitud->text();
    d.fecha = results_document::longDate(QDate::currentDate(), QLocale());

    const QString ruta = results_document::path(m_settings.directorio_resultados,
                                                m_settings.fichero_resultados, d.dni);
    const Outcome e = results_document::write(m_settings.directorio_resultados, ruta,
                                              results_document::compose(d));
    m_resultadoSinGrabar = !e.ok();
    if (!e.ok()) {
        // A lost result must never go unnoticed: the figures stay on screen and the
        // exam board is told where the file should have been and why it is not.
        mensaje(QStringLiteral("No se ha podido guardar el resultado del examen en el fichero") +
                    QStringLiteral("\r\n") + QDir::toNativeSeparators(ruta) +
                    QStringLiteral("\r\n\r\n") + e.error(),
                MessageIcon::Critical);
    }
}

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
    resultados::Documento d;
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
    const int lineas = Utiles::NumeroLineas(textoact);
    for (int i = 1; i <= lineas; ++i) {
        d.lineasEscritas.append(Utiles::LeerLinea(textoact, i));
    }
    d.valoresNota =
        resultados::valoresNota(m_settings.puntuacion_minimo, m_settings.puntuacion_aprobado,
                                m_settings.puntuacion_maximo, QLocale());
    d.tiempo = maskTiempo->text();
    d.umbrales = MaskPuntMin->text() + u';' + MaskPuntApr->text() + u';' + MaskPuntMax->text();
    d.exactitudMinima = txtExactitud->text();
    d.fecha = resultados::fechaLarga(QDate::currentDate(), QLocale());

    const QString ruta =
        resultados::ruta(m_settings.directorio_resultados, m_settings.fichero_resultados, d.dni);
    const resultados::Escritura e =
        resultados::escribir(m_settings.directorio_resultados, ruta, resultados::componer(d));
    m_resultadoSinGrabar = !e.ok;
    if (!e.ok) {
        // A lost result must never go unnoticed: the figures stay on screen and the
        // exam board is told where the file should have been and why it is not.
        mensaje(QStringLiteral("No se ha podido guardar el resultado del examen en el fichero") +
                    QStringLiteral("\r\n") + QDir::toNativeSeparators(ruta) +
                    QStringLiteral("\r\n\r\n") + e.error,
                MessageIcon::Critical);
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The typing test in the main window: identification and start, the evaluation of
// every key, the clock, the end of a test and the figures of the results frame.
#include "app/frm_principal.h"

#include "engine/reference_view.h"

#include <QLocale>

void frm_principal::enabledCmdIniciar() {}
void frm_principal::MaskDNI_KeyPress(int &) {}
void frm_principal::cmdIniciar_Click() {}
void frm_principal::formatearTexto()
{
    QFont fuente(m_settings.fuente_tipo);
    fuente.setPointSizeF(ajustes::tamanoFuente(m_settings.fuente_tam, QLocale()));
    fuente.setBold(m_settings.fuente_negrita);
    texto->setFont(fuente);
    // The whole text black and without emphasis: the typed mark is removed.
    texto->marcarHasta(0);
}
void frm_principal::textoact_KeyDown(int &, int) {}
void frm_principal::textoact_KeyPress(int &) {}
void frm_principal::marcarTextoEscrito() {}
void frm_principal::Timer1_Timer() {}
void frm_principal::cmdDetener_Click() {}
void frm_principal::finalizarPrueba() {}
void frm_principal::mostrarResultados() {}
void frm_principal::calcularNotas() {}
bool frm_principal::pruebaEnCurso() const { return false; }

// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse and clipboard handling of the two text areas and the close guard.
#include "app/frm_principal.h"

#include <QSessionManager>

void frm_principal::texto_MouseDown(Qt::MouseButton, QPoint) {}
void frm_principal::texto_MouseUp(Qt::MouseButton) {}
void frm_principal::textoact_MouseDown(Qt::MouseButton, QPoint) {}
void frm_principal::textoact_MouseUp(Qt::MouseButton) {}
void frm_principal::Form_QueryUnload(bool &) {}
void frm_principal::mnu_salir_Click() {}
void frm_principal::commitDataRequest(QSessionManager &) {}
void frm_principal::enviarTeclaFin() {}

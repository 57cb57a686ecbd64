// SPDX-License-Identifier: GPL-3.0-or-later
// Loading, editing and saving exam texts in the main window.
#include "app/frm_principal.h"

void frm_principal::cargarTextoExamen() {}
void frm_principal::abrirArchivoTexto() {}
void frm_principal::mnu_abrir_Click() {}
bool frm_principal::confirmarGuardar() { return true; }
void frm_principal::mnu_nuevo_Click() {}
void frm_principal::mnu_cerrar_Click() {}
void frm_principal::mnu_guardar_Click() {}
void frm_principal::texto_KeyPress(int &) {}

// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the candidate's results file from the main window.
#include "app/frm_principal.h"

void frm_principal::mnu_imprimir_Click() {}
void frm_principal::imprimirResultados() {}

// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the candidate's results file at the end of a test.
#include "app/frm_principal.h"

void frm_principal::grabarResultados() {}

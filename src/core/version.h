// SPDX-License-Identifier: GPL-3.0-or-later
// The program's version and the fixed names it shows. The credit line and the
// application title read them from here so that every box says the same.
#pragma once

#include <QLatin1StringView>

namespace tecleaduras {

inline constexpr int kVersionMayor = 1;
inline constexpr int kVersionMenor = 0;
inline constexpr int kVersionRevision = 28;

// Caption of every message box that names no caption of its own and of the
// administrator's password box. It is not the window's caption.
inline constexpr QLatin1StringView kTituloAplicacion{"tecleaduras"};

} // namespace tecleaduras

// SPDX-License-Identifier: GPL-3.0-or-later
// The program's version and the fixed names it shows. The credit line and the
// application title read them from here so that every box says the same.
#pragma once

#include <QLatin1StringView>

namespace version {

inline constexpr int kMajor = 1;
inline constexpr int kMinor = 0;
inline constexpr int kRevision = 28;

// Caption of every message box that names no caption of its own and of the
// administrator's password box. It is not the window's caption.
inline constexpr QLatin1StringView kApplicationTitle{"tecleaduras"};

} // namespace version

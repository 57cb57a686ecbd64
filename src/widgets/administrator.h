// SPDX-License-Identifier: GPL-3.0-or-later
// The two questions every part of the main window asks the same way: a box with
// the program's title and an OK button, and the administration password.
#pragma once

#include "platform/seam.h"

namespace administrator {

// A box with the program's title and only an OK button.
MessageAnswer tell(Seam &seam, const QString &text, MessageIcon icon = MessageIcon::None);

// Asks for the administration password with `prompt`; whether the one that came
// matches the hash of the settings.
bool agrees(Seam &seam, const QString &passwordHash, const QString &prompt);

} // namespace administrator

// SPDX-License-Identifier: GPL-3.0-or-later
// The administrator password that allows closing the window in exam mode. Only its
// Argon2id hash is kept, in the settings file, so that the password itself is in
// no file and no binary; checking a typed answer takes about a tenth of a second.
#pragma once

#include <QString>

namespace adminpassword {

// Argon2id hash of the password in libsodium's string format, with the interactive
// limits, ready to be the value of a settings key. Empty if hashing failed.
QString hash(const QString &password);

// True only when `hash` is a well-formed hash string and `password` is the text it
// was made from, character for character. A malformed hash matches nothing.
bool verify(const QString &hash, const QString &password);

} // namespace adminpassword

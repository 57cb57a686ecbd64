// SPDX-License-Identifier: GPL-3.0-or-later
// The administrator password that allows closing the window in exam mode. Only its
// Argon2id hash is kept, in the settings file, so that the password itself is in
// no file and no binary; checking a typed answer takes about a tenth of a second.
#pragma once

#include <QString>

#include <optional>

namespace admin_password {

// The cost band a stored hash must sit in: from libsodium's interactive limits
// (t=2, 64 MiB) to its moderate ones (t=3, 256 MiB), one lane. A cheaper hash is
// easy to crack; a dearer one freezes the window at every close, or never returns.
inline constexpr unsigned long long kOpsMinimum = 2;
inline constexpr unsigned long long kOpsMaximum = 3;
inline constexpr unsigned long long kMemoryMinimumKiB = 64 * 1024;
inline constexpr unsigned long long kMemoryMaximumKiB = 256 * 1024;

// Argon2id hash of the password in libsodium's string format, with the interactive
// limits, ready to be the value of a settings key. Empty if hashing failed.
QString hash(const QString &password);

// Why `hash` cannot be used to check a password (it is not an Argon2id string
// "$argon2id$v=19$m=..,t=..,p=..$salt$hash", or its costs are outside the band
// above), in Spanish, or nothing when it can.
std::optional<QString> hashProblem(const QString &hash);

// True only when `hash` is a well-formed hash string within the cost band and
// `password` is the text it was made from, character for character. Any other
// hash matches nothing.
bool verify(const QString &hash, const QString &password);

} // namespace admin_password

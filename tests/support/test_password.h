// SPDX-License-Identifier: GPL-3.0-or-later
// The password the tests use, and a real hash of it made cheaply, for the tests of
// the password check and of the window's password box.
#pragma once

#include <QByteArray>
#include <QString>

#include <sodium.h>

#include <array>

namespace fixture {

inline const QString kTestPassword = QStringLiteral("prueba");

// A real hash of the test password with libsodium's lowest costs: one pass, 8 KiB.
inline QString cheapHash()
{
    std::array<char, crypto_pwhash_STRBYTES> out{};
    const QByteArray password = kTestPassword.toUtf8();
    if (crypto_pwhash_str(out.data(), password.constData(),
                          static_cast<unsigned long long>(password.size()),
                          crypto_pwhash_OPSLIMIT_MIN, 8192) != 0) {
        return {};
    }
    return QString::fromLatin1(out.data());
}

} // namespace fixture

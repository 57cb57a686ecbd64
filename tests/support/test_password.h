// SPDX-License-Identifier: GPL-3.0-or-later
// The password the tests use, and a real hash of it made cheaply, for the tests of
// the password check and of the window's password box.
#pragma once

#include <QByteArray>
#include <QString>

#include <sodium.h>

#include <array>

namespace fixture {

inline const QString kClavePrueba = QStringLiteral("prueba");

// A real hash of the test password with libsodium's lowest costs: one pass, 8 KiB.
inline QString hashBarato()
{
    std::array<char, crypto_pwhash_STRBYTES> out{};
    const QByteArray clave = kClavePrueba.toUtf8();
    if (crypto_pwhash_str(out.data(), clave.constData(),
                          static_cast<unsigned long long>(clave.size()), crypto_pwhash_OPSLIMIT_MIN,
                          8192) != 0) {
        return {};
    }
    return QString::fromLatin1(out.data());
}

} // namespace fixture

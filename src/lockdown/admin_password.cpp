// SPDX-License-Identifier: GPL-3.0-or-later
// Hashing and checking the administrator password with libsodium. The password is
// hashed as UTF-8, so the settings tool and the program agree on any character.
#include "lockdown/admin_password.h"

#include <QByteArray>

#include <sodium.h>

#include <array>
#include <cstring>

namespace adminpassword {

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Holds the password's bytes and wipes them when done, so the typed text does not
// linger in freed memory longer than the widget that received it.
class Bytes
{
public:
    explicit Bytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~Bytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

QString hash(const QString &password)
{
    if (!sodiumReady()) {
        return {};
    }
    const Bytes bytes(password);
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), bytes.data(), bytes.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return QString::fromLatin1(out.data());
}

bool verify(const QString &hash, const QString &password)
{
    if (!sodiumReady()) {
        return false;
    }
    // The library reads the hash as a C string inside a buffer of fixed size: a
    // longer setting, or one that is not plain ASCII, cannot be a hash it made.
    const QByteArray stored = hash.toLatin1();
    if (stored.isEmpty() || stored.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES) ||
        stored.contains('\0') || QString::fromLatin1(stored) != hash) {
        return false;
    }
    std::array<char, crypto_pwhash_STRBYTES> str{};
    std::memcpy(str.data(), stored.constData(), static_cast<size_t>(stored.size()));
    const Bytes bytes(password);
    return crypto_pwhash_str_verify(str.data(), bytes.data(), bytes.size()) == 0;
}

} // namespace adminpassword

// SPDX-License-Identifier: GPL-3.0-or-later
// Hashing and checking the administrator password with libsodium. The password is
// hashed as UTF-8, so the settings tool and the program agree on any character.
#include "core/password/admin_password.h"

#include <QByteArray>

#include <sodium.h>

#include <array>
#include <cstring>

namespace admin_password {

static_assert(kOpsMinimum == crypto_pwhash_OPSLIMIT_INTERACTIVE &&
              kOpsMaximum == crypto_pwhash_OPSLIMIT_MODERATE &&
              kMemoryMinimumKiB * 1024 == crypto_pwhash_MEMLIMIT_INTERACTIVE &&
              kMemoryMaximumKiB * 1024 == crypto_pwhash_MEMLIMIT_MODERATE);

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

// A decimal number of at most eighteen digits with no sign or blank, so that it can
// neither overflow nor be read differently by libsodium.
std::optional<unsigned long long> readNumber(QStringView &rest, QStringView prefix)
{
    if (!rest.startsWith(prefix)) {
        return std::nullopt;
    }
    rest = rest.sliced(prefix.size());
    qsizetype n = 0;
    unsigned long long value = 0;
    while (n < rest.size() && rest.at(n) >= u'0' && rest.at(n) <= u'9') {
        if (n == 18) {
            return std::nullopt;
        }
        value = value * 10 + (rest.at(n).unicode() - u'0');
        ++n;
    }
    if (n == 0) {
        return std::nullopt;
    }
    rest = rest.sliced(n);
    return value;
}

bool isBase64(QStringView s)
{
    if (s.isEmpty()) {
        return false;
    }
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                        (u >= u'0' && u <= u'9') || u == u'+' || u == u'/';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<QString> hashProblem(const QString &hash)
{
    const QString malformed =
        QStringLiteral("La clave de administración no es un resumen Argon2id válido "
                       "($argon2id$v=19$m=...,t=...,p=...$sal$resumen).");
    // The library reads the hash as a C string inside a buffer of fixed size: a
    // longer setting cannot be a hash it made.
    if (hash.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES)) {
        return malformed;
    }
    QStringView rest = hash;
    const auto m = readNumber(rest, u"$argon2id$v=19$m=");
    const auto t = m ? readNumber(rest, u",t=") : std::nullopt;
    const auto p = t ? readNumber(rest, u",p=") : std::nullopt;
    if (!p || !rest.startsWith(u'$')) {
        return malformed;
    }
    rest = rest.sliced(1);
    const qsizetype dollar = rest.indexOf(u'$');
    if (dollar < 0 || !isBase64(rest.left(dollar)) || !isBase64(rest.sliced(dollar + 1))) {
        return malformed;
    }
    if (*m < kMemoryMinimumKiB || *m > kMemoryMaximumKiB || *t < kOpsMinimum || *t > kOpsMaximum ||
        *p != 1) {
        return QStringLiteral("Los parámetros de coste de la clave de administración "
                              "(m=%1, t=%2, p=%3) están fuera de los admitidos: "
                              "m de %4 a %5, t de %6 a %7 y p=1.")
            .arg(*m)
            .arg(*t)
            .arg(*p)
            .arg(kMemoryMinimumKiB)
            .arg(kMemoryMaximumKiB)
            .arg(kOpsMinimum)
            .arg(kOpsMaximum);
    }
    return std::nullopt;
}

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
    // Checked before the library sees it: libsodium would allocate and spend
    // whatever the string asks for.
    if (!sodiumReady() || hashProblem(hash)) {
        return false;
    }
    const QByteArray stored = hash.toLatin1();
    std::array<char, crypto_pwhash_STRBYTES> str{};
    std::memcpy(str.data(), stored.constData(), static_cast<size_t>(stored.size()));
    const Bytes bytes(password);
    return crypto_pwhash_str_verify(str.data(), bytes.data(), bytes.size()) == 0;
}

} // namespace admin_password

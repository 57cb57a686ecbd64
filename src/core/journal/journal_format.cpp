// SPDX-License-Identifier: GPL-3.0-or-later
// Escaping, sealing and building the lines of a journal.
#include "core/journal/journal_format.h"

#include "core/ansi_codec.h"
#include "core/results_document.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sodium.h>

#include <charconv>
#include <optional>

using namespace Qt::StringLiterals;

namespace journal {

namespace {

// Lower-case hex digits, indexed by a value from 0 to 15.
constexpr char kHex[] = "0123456789abcdef";

// Writes two characters per byte, high half first: a byte 0xA5 becomes "a5", so a 32-byte seal
// gives 64 characters.
void appendHex(std::string &out, const std::uint8_t *bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xf];
    }
}

} // namespace

QString pathFor(const QString &resultsPath)
{
    const QFileInfo info(resultsPath);
    // completeBaseName() drops only the last suffix: "C:/x/exam.v2.txt" gives
    // "C:/x/exam.v2.diario".
    return info.dir().filePath(info.completeBaseName() + kExtension);
}

const char *endReasonWord(EndReason reason)
{
    switch (reason) {
    case EndReason::Stopped:
        return "parada";
    case EndReason::TimeUp:
        return "tiempo";
    case EndReason::Completed:
        return "completo";
    }
    // Reached only by a value outside the enum's named cases.
    return "parada";
}

const char *verdictWord(bool accepted, bool errorCounted)
{
    // An accepted key is "ok" whatever errorCounted says; "mal" is neither accepted nor counted.
    return accepted ? "ok" : errorCounted ? "error" : "mal";
}

Seal seal(const Seal &previous, QByteArrayView content)
{
    Seal out{};
    crypto_generichash_state state;
    // Unkeyed hash, with the seal's length as its output length.
    crypto_generichash_init(&state, nullptr, 0, out.size());
    // The previous seal goes in before the content, so the same content after a different line
    // gives a different seal.
    crypto_generichash_update(&state, previous.data(), previous.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(content.data()),
                              std::size_t(content.size()));
    crypto_generichash_final(&state, out.data(), out.size());
    return out;
}

QString localTime(const QString &recorded)
{
    const QDateTime at = QDateTime::fromString(recorded, Qt::ISODateWithMs);
    return at.isValid() ? at.toLocalTime().toString(u"dd/MM/yyyy HH:mm:ss"_s) : recorded;
}

QByteArray sha256Hex(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void appendEscaped(std::string &out, QStringView value)
{
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // The backslash is escaped first and always, so a backslash in the output always starts an
        // escape.
        if (u == u'\\') {
            out += "\\\\";
        } else if (u == u'\t') {
            out += "\\t";
        } else if (u == u'\r') {
            out += "\\r";
        } else if (u == u'\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else if (u < 0x80) {
            out += char(u);
        } else {
            if (c.isHighSurrogate() || c.isLowSurrogate()) {
                // A surrogate half has no UTF-8 form of its own: kept as its code unit.
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) {
                    out += kHex[(u >> shift) & 0xf];
                }
            } else {
                const QByteArray utf8 = QStringView(&c, 1).toUtf8();
                out.append(utf8.constData(), std::size_t(utf8.size()));
            }
        }
    }
}

// Plain runs between escapes are decoded from UTF-8 in one piece by flush(). A trailing backslash,
// an unknown escape letter, too few hex digits or non-hex digits give none.
std::optional<QString> unescape(QByteArrayView value)
{
    QString out;
    out.reserve(value.size());
    qsizetype plainStart = 0;
    const auto flush = [&](qsizetype end) {
        out += QString::fromUtf8(value.sliced(plainStart, end - plainStart));
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            continue;
        }
        flush(i);
        if (i + 1 >= value.size()) {
            return std::nullopt;
        }
        const char e = value[i + 1];
        int hexDigits = 0;
        switch (e) {
        case '\\':
            out += u'\\';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'x':
            hexDigits = 2;
            break;
        case 'u':
            hexDigits = 4;
            break;
        default:
            return std::nullopt;
        }
        i += 1;
        if (hexDigits > 0) {
            // Here i is at the escape letter, which must be followed by hexDigits characters:
            // "\x4" (size 3, i = 1) fails because 1 + 2 >= 3.
            if (i + hexDigits >= value.size()) {
                return std::nullopt;
            }
            bool ok = false;
            const uint code = value.sliced(i + 1, hexDigits).toByteArray().toUInt(&ok, 16);
            if (!ok) {
                return std::nullopt;
            }
            out += QChar(char16_t(code));
            i += hexDigits;
        }
        // The next plain run starts after the escape letter or its last hex digit.
        plainStart = i + 1;
    }
    flush(value.size());
    return out;
}

void LineBuilder::begin(const char *type)
{
    m_line.clear();
    m_line += type;
}

void LineBuilder::name(const char *name)
{
    m_line += '\t';
    m_line += name;
    m_line += '=';
}

void LineBuilder::add(const char *field, qint64 value)
{
    name(field);
    // The longest qint64, its minimum with its sign, takes 20 characters, so 24 is enough.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    m_line.append(digits, end);
}

void LineBuilder::add(const char *field, QStringView value)
{
    name(field);
    appendEscaped(m_line, value);
}

void LineBuilder::addRaw(const char *field, QByteArrayView value)
{
    name(field);
    m_line.append(value.data(), std::size_t(value.size()));
}

Seal LineBuilder::finish(const Seal &previous)
{
    // The seal covers the type and fields only, not the "\t#", the hex or the '\n' added after it.
    // The returned seal is the `previous` for the next line.
    const Seal s = seal(previous, {m_line.data(), qsizetype(m_line.size())});
    m_line += "\t#";
    appendHex(m_line, s.data(), s.size());
    m_line += '\n';
    return s;
}

ResultsFile readResults(const QByteArray &bytes)
{
    ResultsFile r;
    QString text = ansi_codec::decode(bytes);
    // Drops one final CR LF so that split() leaves no empty last line.
    if (text.endsWith(u"\r\n")) {
        text.chop(2);
    }
    r.lines = text.split(u"\r\n"_s);
    const qsizetype begin = r.lines.indexOf(results_document::kTypedTextStart);
    const qsizetype end = r.lines.indexOf(results_document::kTypedTextEnd);
    // The typed text ends with its own line break, which leaves one empty line
    // before the closing star line.
    if (begin >= 0 && end > begin + 1) {
        r.typedLines = r.lines.mid(begin + 1, end - begin - 2);
    }
    if (!r.lines.isEmpty()) {
        // The date stays empty when the last line is no place-and-date line.
        if (const auto dated = results_document::splitPlaceLine(r.lines.back())) {
            r.date = dated->date;
        }
    }
    return r;
}

} // namespace journal

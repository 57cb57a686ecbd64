// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing exam text files. The size is checked before the file is
// opened and the read itself never takes more than the limit, so neither a huge
// file nor a device that never ends can fill the memory.
#include "core/exam_text.h"

#include "core/ansi_codec.h"

#include "core/safe_read.h"
#include "core/safe_write.h"

namespace exam_text {

namespace {

// Checks that an exam text can be typed, and moves texts between disk and memory. load() reads at
// most kMaxBytes through readWhole() and turns each read error into a failure. It then decodes the
// bytes with CR LF breaks and passes the result through checkTypable(), which asks isTypable()
// about each UTF-16 unit. write() encodes the text and hands the bytes to writeWhole().
bool isTypable(QChar c)
{
    const char16_t u = c.unicode();
    // Tab and line breaks are the only control characters accepted.
    if (u == u'\t' || u == u'\r' || u == u'\n') {
        return true;
    }
    if (u < 0x20 || u == 0x7f) {
        return false;
    }
    const int code = ansi_codec::codeOf(c);
    // -1 means no Windows-1252 byte exists for the character; the other listed codes are the ones
    // Windows-1252 leaves undefined.
    switch (code) {
    case -1:
    case 0x81:
    case 0x8d:
    case 0x8f:
    case 0x90:
    case 0x9d:
        return false;
    default:
        return true;
    }
}

} // namespace

Outcome checkTypable(const QString &text)
{
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            ++line;
            lineStart = i + 1;
            continue;
        }
        if (isTypable(c)) {
            continue;
        }
        // A character outside the BMP is reported whole from its surrogate pair, in upper-case hex
        // padded to at least four digits; the column still counts UTF-16 units.
        const char32_t codePoint =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(c, text.at(i + 1))
                : c.unicode();
        return Outcome::failure(
            QStringLiteral("El texto tiene en la línea %1, columna %2, un carácter que no "
                           "se puede teclear (U+%3).")
                .arg(line)
                .arg(i - lineStart + 1)
                .arg(QString::number(static_cast<uint>(codePoint), 16)
                         .toUpper()
                         .rightJustified(4, u'0')));
    }
    return Outcome::success();
}

Text load(const QString &path, const QString &missingMessage)
{
    const WholeRead read = readWhole(path, kMaxBytes);
    switch (read.error) {
    case WholeRead::Error::none:
        break;
    case WholeRead::Error::missing:
        return {{}, Outcome::failure(missingMessage)};
    case WholeRead::Error::tooBig:
        return {{}, Outcome::failure(QStringLiteral("El archivo es demasiado grande."))};
    case WholeRead::Error::notAFile:
    case WholeRead::Error::unreadable:
        return {{}, Outcome::failure(read.errorString)};
    }
    QString text = ansi_codec::withCrLf(ansi_codec::decodeFile(read.bytes));
    // A text that cannot be typed is refused whole, and its text comes back empty.
    if (Outcome typable = checkTypable(text); !typable) {
        return {{}, std::move(typable)};
    }
    return {std::move(text), Outcome::success()};
}

Outcome write(const QString &path, const QString &text)
{
    return writeWhole(path, ansi_codec::encode(text));
}

} // namespace exam_text

// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 conversion through Qt's converters. The single-character lookups
// use tables built once from the same converters, so a key press never runs a
// converter of its own.
#include "core/ansi_codec.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace ansi_codec {

namespace {

constexpr const char *kCodePage = "windows-1252";

struct Tables
{
    std::array<QChar, 256> toChar{};
    QHash<char16_t, int> toCode;
    Tables()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i) {
            all[i] = static_cast<char>(i);
        }
        QStringDecoder decoder(kCodePage);
        const QString decoded = decoder(all);
        Q_ASSERT(decoded.size() == 256);
        for (int i = 0; i < 256; ++i) {
            toChar[static_cast<size_t>(i)] = decoded.at(i);
            toCode.insert(decoded.at(i).unicode(), i);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodePage);
    return decoder(bytes);
}

QString decodeFile(const QByteArray &bytes)
{
    QByteArrayView data = bytes;
    const bool bom = data.startsWith("\xEF\xBB\xBF");
    if (bom) {
        data = data.sliced(3);
    }
    // Plain ASCII reads the same either way. Real Windows-1252 text is almost never
    // valid UTF-8: an accented letter followed by a plain one breaks it at once.
    const bool ascii = std::all_of(data.begin(), data.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (bom || !ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8(data);
        if (!utf8.hasError()) {
            return text;
        }
    }
    return decode(data);
}

QByteArray encode(const QString &text)
{
    QStringEncoder encoder(kCodePage);
    QByteArray out = encoder(text);
    if (!encoder.hasError()) {
        return out;
    }
    // The converter writes its own substitute for what it cannot hold; redo the
    // text character by character so that each of those becomes '?'.
    out.clear();
    out.reserve(text.size());
    const auto &t = tables();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const auto it = t.toCode.constFind(c.unicode());
        if (it != t.toCode.cend()) {
            out.append(static_cast<char>(*it));
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        out.append('?');
    }
    return out;
}

int codeOf(QChar c)
{
    const auto &t = tables();
    const auto it = t.toCode.constFind(c.unicode());
    return it == t.toCode.cend() ? -1 : *it;
}

QChar charOf(int code)
{
    Q_ASSERT(code >= 0 && code < 256);
    return tables().toChar[static_cast<size_t>(code & 0xFF)];
}

QString withCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out.append(u"\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
        } else if (c == u'\n' || c == QChar::ParagraphSeparator) {
            out.append(u"\r\n");
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace ansi_codec

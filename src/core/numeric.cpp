// SPDX-License-Identifier: GPL-3.0-or-later
// Number conversions shared by the settings and the grading.
#include "core/numeric.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace numeric {

namespace {

// Only these four characters count as blanks. Both parsers skip them wherever they stand, while
// any other character, even another kind of space, ends the number.
bool isSkipped(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Whole number in base 8 or 16 after "&H"/"&O", read as the 16-bit or 32-bit
// signed value those prefixes stand for ("&HFFFF" is -1).
double parseRadix(QStringView text, qsizetype i, int base)
{
    std::uint64_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isSkipped(c)) {
            continue;
        }
        // A decimal digit counts, and so do a to f in either case, but only in base 16; anything
        // else gives -1. A digit too big for the base also stops the read, so "&O19" gives 1.
        const int digit = c.isDigit() ? c.digitValue()
                          : (base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f')
                              ? 10 + (c.toLower().unicode() - u'a')
                              : -1;
        if (digit < 0 || digit >= base) {
            break;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        any = true;
        // This is checked after each digit, so the value never exceeds 0xFFFFFFFF before the next
        // multiplication by at most 16, and the 64-bit number never wraps. A longer number gives
        // 0, not its low bits.
        if (value > 0xFFFFFFFFull) {
            return 0;
        }
    }
    if (!any) {
        return 0;
    }
    // A value of up to 0xFFFF is read as 16-bit, a larger one as 32-bit. "&HFFFF" is 65535, above
    // 0x7FFF, so it gives -1; "&H8000" gives -32768; "&H10000" stays 65536; "&HFFFFFFFF" gives -1.
    if (value <= 0xFFFF) {
        return value > 0x7FFF ? static_cast<double>(value) - 65536.0 : static_cast<double>(value);
    }
    return value > 0x7FFFFFFF ? static_cast<double>(value) - 4294967296.0
                              : static_cast<double>(value);
}

} // namespace

double parseLeadingNumber(QStringView text)
{
    // Blanks are removed first, so "1 2" reads as 12 and "- 5" as -5.
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (!isSkipped(c)) {
            compact.append(c);
        }
    }
    if (compact.size() >= 2 && compact.at(0) == u'&') {
        const QChar kind = compact.at(1).toUpper();
        if (kind == u'H') {
            return parseRadix(compact, 2, 16);
        }
        if (kind == u'O') {
            return parseRadix(compact, 2, 8);
        }
        // An ampersand followed by any other character is no number.
        return 0;
    }

    // The number is rebuilt in ASCII and read with the C locale, so the system's decimal separator
    // never changes the result.
    QByteArray number;
    qsizetype i = 0;
    if (i < compact.size() && (compact.at(i) == u'+' || compact.at(i) == u'-')) {
        number.append(static_cast<char>(compact.at(i).unicode()));
        ++i;
    }
    bool digits = false;
    bool period = false;
    for (; i < compact.size(); ++i) {
        const QChar c = compact.at(i);
        if (c >= u'0' && c <= u'9') {
            number.append(static_cast<char>(c.unicode()));
            digits = true;
        } else if (c == u'.' && !period) {
            number.append('.');
            period = true;
        } else {
            break;
        }
    }
    if (!digits) {
        return 0;
    }
    // D reads as E. An exponent letter with no digits after it is left out, so "12E" and "12E+"
    // both read as 12.
    if (i < compact.size() &&
        (compact.at(i).toUpper() == u'E' || compact.at(i).toUpper() == u'D')) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < compact.size() && (compact.at(j) == u'+' || compact.at(j) == u'-')) {
            exponent.append(static_cast<char>(compact.at(j).unicode()));
            ++j;
        }
        bool expDigits = false;
        for (; j < compact.size() && compact.at(j) >= u'0' && compact.at(j) <= u'9'; ++j) {
            exponent.append(static_cast<char>(compact.at(j).unicode()));
            expDigits = true;
        }
        if (expDigits) {
            number.append(exponent);
        }
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromLatin1(number), &ok);
    // A text the C locale rejects, or a value too large for a double such as 1E400, gives 0.
    return ok && std::isfinite(value) ? value : 0;
}

double roundHalfEven(double value)
{
    if (!std::isfinite(value)) {
        return value;
    }
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5) {
        return lower;
    }
    if (diff > 0.5) {
        return lower + 1.0;
    }
    // Exactly half way, the even neighbour wins. For 2.5 the lower value 2 is even, giving 2; 3.5
    // gives 4; for -0.5 the lower value -1 is odd, giving 0.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::int16_t saturateToInt16(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    if (value <= std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    // In range, the cast drops the fraction toward zero, so 1.7 gives 1; callers round first.
    return static_cast<std::int16_t>(value);
}

WholeNumber toWholeNumber(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return {};
    }
    const double rounded = roundHalfEven(value);
    // The check uses the rounded value: "32767.5" rounds to 32768, which does not fit, so the
    // answer is 32767 with ok false.
    const bool fits = rounded >= std::numeric_limits<std::int16_t>::min() &&
                      rounded <= std::numeric_limits<std::int16_t>::max();
    return {saturateToInt16(rounded), fits};
}

} // namespace numeric

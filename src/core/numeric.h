// SPDX-License-Identifier: GPL-3.0-or-later
// Number conversions shared by the settings and the grading: the leading-number
// parse of the grade values, the whole-number conversion of the time limit and
// rounding with halves to the even neighbour.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace numeric {

// Reads the number at the start of a text: blanks, tabs and line feeds anywhere are
// skipped; optional sign, digits, one period as decimal separator, an exponent
// (E or D); "&H" and "&O" introduce hexadecimal and octal whole numbers. Reading
// stops at the first character that does not fit; no number gives 0.
double parseLeadingNumber(QStringView text);

// Halves go to the even neighbour: 249.5 -> 250, 250.5 -> 250, -0.5 -> 0.
double roundHalfEven(double value);

// Clamps into the signed 16-bit range; NaN gives 0.
std::int16_t saturateToInt16(double value);

struct WholeNumber
{
    std::int16_t value = 0;
    bool ok = false; // false: not a number, or outside the 16-bit range
};

// The text read as a number under the given locale's conventions (the system's in
// the program), rounded with halves to the even neighbour. A text that is no
// number gives 0; a number outside the 16-bit range is clamped to it.
WholeNumber toWholeNumber(const QString &text, const QLocale &locale);

} // namespace numeric

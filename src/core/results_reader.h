// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a candidate's results file back: the 27 items in Windows-1252 with CR LF,
// every field checked, the figures taken as numbers. What comes back composes to
// the very same bytes again; a file that does not follow the layout is refused with
// the line and the field that are wrong, in words the exam board can act on.
#pragma once

#include "core/results_document.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace results_reader {

// A results file holds at most 32,767 typed characters; anything far beyond that
// is not one, and is not read into memory.
inline constexpr qint64 kMaxBytes = 1024 * 1024;

struct Problem
{
    int line = 0;  // counted from 1; 0 for the file as a whole
    QString field; // the item, as the file names it; empty for the whole file
    QString message;

    // "Línea 10 (ERRORES): «x» no es un número entero."
    QString text() const;
};

// The figures of the file as numbers.
struct Figures
{
    int hits = 0;
    int errors = 0;
    double exactRate = 0;
    double speedGrade = 0;
    double accuracy = 0;
    double accuracyGrade = 0;
    double finalGrade = 0;
    int minutes = 0; // the time of the test
    double passGrade = 5;

    // The final grade is 0 exactly when the test was failed.
    bool passed() const { return finalGrade > 0; }
};

struct Reading
{
    results_document::Document document;
    Figures figures;
    std::optional<Problem> problem; // when set, document and figures are not to be used

    bool ok() const { return !problem; }
};

Reading read(const QByteArray &bytes);

// Reads the file at `path` through the bounded reader; one that is missing, is not a
// regular file, is too large or cannot be read is a problem of the whole file.
Reading readFile(const QString &path);

} // namespace results_reader

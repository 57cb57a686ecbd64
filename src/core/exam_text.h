// SPDX-License-Identifier: GPL-3.0-or-later
// Exam text files on disk: written as Windows-1252, one byte per character, no
// header and no terminator; read as that or as UTF-8 from an editor that saves it.
// Reading hands back the whole text with CR LF line breaks or why it could not be
// read or typed; writing replaces the file only once the new one is complete.
// Errors come back as values: the window shows them.
#pragma once

#include "core/outcome.h"

#include <QString>
#include <QtGlobal>

namespace exam_text {

// Real exam texts hold a few thousand characters. Showing a text written as one
// paragraph in the reference view takes about 0.4 s at 1 MB and 3.5 s at 10 MB
// (bench_texts), so a bigger file is refused before a byte of it is read.
inline constexpr qint64 kMaxBytes = 1024 * 1024;

struct Text
{
    QString text;    // every line break as CR LF, nothing trimmed; empty on failure
    Outcome outcome; // why it could not be read or typed, complete
};

// A text holding a control character other than tab and line breaks, or one that
// has no Windows-1252 key (also the five codes Windows-1252 leaves undefined), is
// refused with the line and column of the first such character. `missingMessage` is
// the caller's own sentence for a file that is not there.
Text load(const QString &path, const QString &missingMessage);

// Whether every character of `text` (CR LF line breaks) can be typed; a failure
// names the line and column of the first one that cannot, as a Spanish sentence.
Outcome checkTypable(const QString &text);

// Characters that Windows-1252 cannot hold are written as '?'. On failure the file
// that was there, if any, is left as it was; the failure carries the reason alone,
// as writeWhole() gives it.
Outcome write(const QString &path, const QString &text);

} // namespace exam_text

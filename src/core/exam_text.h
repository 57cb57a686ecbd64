// SPDX-License-Identifier: GPL-3.0-or-later
// Exam text files on disk: written as Windows-1252, one byte per character, no
// header and no terminator; read as that or as UTF-8 from an editor that saves it.
// Reading hands back the whole text with CR LF line breaks or why it could not be
// read or typed; writing replaces the file only once the new one is complete.
// Errors come back as values: the window decides what to tell the user.
#pragma once

#include "core/outcome.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace exam_text {

// Real exam texts hold a few thousand characters. Showing a text written as one
// paragraph in the reference view takes about 0.4 s at 1 MB and 3.5 s at 10 MB
// (bench_texts), so a bigger file is refused before a byte of it is read.
inline constexpr qint64 kMaxBytes = 1024 * 1024;

enum class ReadError
{
    none,
    missing,
    tooBig,
    untypable, // a character no key can type: the test could not be finished
    other      // not a regular file, or the system refused it
};

struct ReadResult
{
    QString text; // every line break as CR LF, nothing trimmed
    ReadError error = ReadError::none;
    QString errorString; // why, for ReadError::untypable and ReadError::other
    bool ok() const { return error == ReadError::none; }
};

// A text holding a control character other than tab and line breaks, or one that
// has no Windows-1252 key (also the five codes Windows-1252 leaves undefined), is
// refused with the line and column of the first such character.
ReadResult read(const QString &path);

// The first character of `text` (CR LF line breaks) that no key can type, as a
// Spanish sentence naming its line and column, or nothing when all can be typed.
std::optional<QString> untypable(const QString &text);

// Characters that Windows-1252 cannot hold are written as '?'. On failure the file
// that was there, if any, is left as it was.
Outcome write(const QString &path, const QString &text);

} // namespace exam_text

// SPDX-License-Identifier: GPL-3.0-or-later
// Exam text files on disk: Windows-1252, one byte per character, no header and no
// terminator. Reading hands back the whole text with CR LF line breaks or why it
// could not be read; writing replaces the file only once the new one is complete.
// Errors come back as values: the window decides what to tell the user.
#pragma once

#include <QString>
#include <QtGlobal>

namespace examtext {

// Real exam texts hold a few thousand characters. Showing a text written as one
// paragraph in the reference view takes about 0.4 s at 1 MB and 3.5 s at 10 MB
// (bench_texts), so a bigger file is refused before a byte of it is read.
inline constexpr qint64 kMaxBytes = 1024 * 1024;

enum class ReadError
{
    none,
    missing,
    tooBig,
    other
};

struct ReadResult
{
    QString text; // every line break as CR LF, nothing trimmed
    ReadError error = ReadError::none;
    QString errorString; // the system's description, for ReadError::other
    bool ok() const { return error == ReadError::none; }
};

ReadResult read(const QString &path);

struct WriteResult
{
    bool ok = false;
    QString errorString; // the system's description when !ok
};

// Characters that Windows-1252 cannot hold are written as '?'. On failure the file
// that was there, if any, is left as it was.
WriteResult write(const QString &path, const QString &text);

} // namespace examtext

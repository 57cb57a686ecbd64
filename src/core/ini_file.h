// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one key of an INI file, with the rules the exam boards' settings files
// were written for: section and key names without regard to case, blanks trimmed,
// one pair of matching quotes removed, values cut to 254 characters, the default
// only when the key is absent, the first of two lines with the same key winning.
#pragma once

#include "core/outcome.h"

#include <QString>

namespace ini_file {

inline constexpr qsizetype kMaxValueLength = 254;

// A settings file is a few hundred bytes; anything far bigger is the wrong file.
inline constexpr qint64 kMaxFileBytes = 64 * 1024;

struct Contents
{
    QString text;        // empty when the file is absent or unreadable
    bool exists = false; // something is there under that name
    Outcome outcome;     // why what is there could not be read, a sentence in Spanish
};

// The text of the INI file `path`, UTF-8 or Windows-1252 as its editor saved it.
// Only a regular file of at most kMaxFileBytes bytes is read.
Contents readFile(const QString &path);

// The value of `key` in section `section` of the file `path`, or `fallback`
// when the file, the section or the key is missing or the file cannot be read.
QString readValue(const QString &path, const QString &section, const QString &key,
                  const QString &fallback);

// Whether the text has a section of that name. Lines may end in CR LF, LF or CR.
bool hasSection(const QString &text, const QString &section);

// The same lookup on text already read, for callers that read many keys.
QString valueInText(const QString &text, const QString &section, const QString &key,
                    const QString &fallback);

} // namespace ini_file

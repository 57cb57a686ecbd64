// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one key of an INI file, with the rules the exam boards' settings files
// were written for: section and key names without regard to case, blanks trimmed,
// one pair of matching quotes removed, values cut to 254 characters, the default
// only when the key is absent, the first of two lines with the same key winning.
#pragma once

#include <QString>

namespace FicheroINI {

inline constexpr qsizetype kLongitudMaxima = 254;

// The value of `clave` in section `seccion` of the Windows-1252 file `fichero`,
// or `porDefecto` when the file, the section or the key is missing.
QString LeeValorINI(const QString &fichero, const QString &seccion, const QString &clave,
                    const QString &porDefecto);

// The same lookup on text already read, for callers that read many keys.
QString valorDeTexto(const QString &contenido, const QString &seccion, const QString &clave,
                     const QString &porDefecto);

} // namespace FicheroINI

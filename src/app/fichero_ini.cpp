// SPDX-License-Identifier: GPL-3.0-or-later
// INI lookup. Only the first section of a given name is searched, and inside it the
// first line whose key matches, as the Windows profile reader does.
#include "app/fichero_ini.h"

#include "texts/ansi_codec.h"

#include <QFile>
#include <QStringTokenizer>

namespace FicheroINI {

namespace {

// Only spaces and tabs are trimmed, at both ends; any other whitespace stays part of the name or
// value, so "\t clave = " becomes "clave =".
QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && (s.at(b) == u' ' || s.at(b) == u'\t')) {
        ++b;
    }
    while (e > b && (s.at(e - 1) == u' ' || s.at(e - 1) == u'\t')) {
        --e;
    }
    return s.sliced(b, e - b);
}

// A pair of quotes is removed only when the value has at least two characters and starts and ends
// with the same quote sign, so "'abc\"" keeps both. The cut to kLongitudMaxima comes after
// unquoting.
QString finishValue(QStringView raw)
{
    QStringView v = trimBlanks(raw);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        v = v.sliced(1, v.size() - 2);
    }
    return v.left(kLongitudMaxima).toString();
}

} // namespace

QString valorDeTexto(const QString &contenido, const QString &seccion, const QString &clave,
                     const QString &porDefecto)
{
    bool inSection = false;
    bool sectionSeen = false;
    // A CR left at the end of a line is chopped, so files with CR LF endings read the same as
    // files with LF endings.
    for (QStringView line : QStringTokenizer(contenido, u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        const QStringView t = trimBlanks(line);
        // Any trimmed line that starts with '[' is a header. A header met while inside the wanted
        // section ends the search with the default.
        if (t.startsWith(u'[')) {
            if (inSection) {
                return porDefecto; // the first section of that name ended without the key
            }
            const qsizetype close = t.indexOf(u']');
            // The name is what lies between '[' and the first ']', trimmed; a header with no ']'
            // takes the rest of the line, so "[ Examen ]x" and "[Examen" both name "Examen".
            const QStringView name = trimBlanks(t.sliced(1, (close < 0 ? t.size() : close) - 1));
            // Once the first section with that name has been met, sectionSeen keeps any later
            // section with the same name from being entered.
            inSection = !sectionSeen && name.compare(seccion, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        // Comment lines are recognised only by a ';' at the start, after trimming. Lines with no
        // '=' are skipped like comments.
        if (!inSection || t.startsWith(u';')) {
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq < 0) {
            continue;
        }
        // The value is everything after the first '=', so "a = b=c" gives "b=c". The first line
        // whose key matches wins.
        if (trimBlanks(t.left(eq)).compare(clave, Qt::CaseInsensitive) == 0) {
            return finishValue(t.sliced(eq + 1));
        }
    }
    return porDefecto;
}

QString LeeValorINI(const QString &fichero, const QString &seccion, const QString &clave,
                    const QString &porDefecto)
{
    QFile file(fichero);
    // A file that cannot be opened gives the default, exactly as a missing key does.
    if (!file.open(QIODevice::ReadOnly)) {
        return porDefecto;
    }
    return valorDeTexto(ansi::decode(file.readAll()), seccion, clave, porDefecto);
}

} // namespace FicheroINI

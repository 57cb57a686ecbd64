// SPDX-License-Identifier: GPL-3.0-or-later
// INI reading and lookup. Only the first section of a given name is searched, and
// inside it the first line whose key matches, as the Windows profile reader does.
#include "core/ini_file.h"

#include "core/ansi_codec.h"
#include "core/safe_read.h"

namespace ini_file {

namespace {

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

QString finishValue(QStringView raw)
{
    QStringView v = trimBlanks(raw);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        v = v.sliced(1, v.size() - 2);
    }
    return v.left(kMaxValueLength).toString();
}

// The line that starts at `pos`, without its end (CR LF, LF or a lone CR as old
// Mac editors write); `pos` moves to the next line. Call while pos <= size.
QStringView siguienteLinea(QStringView texto, qsizetype &pos)
{
    qsizetype fin = pos;
    while (fin < texto.size() && texto.at(fin) != u'\n' && texto.at(fin) != u'\r') {
        ++fin;
    }
    const QStringView linea = texto.sliced(pos, fin - pos);
    if (fin + 1 < texto.size() && texto.at(fin) == u'\r' && texto.at(fin + 1) == u'\n') {
        ++fin;
    }
    pos = fin + 1;
    return linea;
}

// The name of a section header line (already trimmed), or nothing for other lines.
std::optional<QStringView> nombreSeccion(QStringView t)
{
    if (!t.startsWith(u'[')) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(u']');
    return trimBlanks(t.sliced(1, (close < 0 ? t.size() : close) - 1));
}

} // namespace

Contents readFile(const QString &fichero)
{
    Contents c;
    const WholeRead leido = readWhole(fichero, kMaxFileBytes);
    c.exists = leido.error != WholeRead::Error::missing;
    switch (leido.error) {
    case WholeRead::Error::none:
        c.text = ansi_codec::decodeFile(leido.bytes);
        break;
    case WholeRead::Error::missing:
        break;
    case WholeRead::Error::tooBig:
        c.problem =
            QStringLiteral("Es demasiado grande (más de %1 KiB).").arg(kMaxFileBytes / 1024);
        break;
    case WholeRead::Error::notAFile:
    case WholeRead::Error::unreadable:
        c.problem = leido.errorString;
        break;
    }
    return c;
}

bool hasSection(const QString &contenido, const QString &seccion)
{
    for (qsizetype pos = 0; pos <= contenido.size();) {
        const auto nombre = nombreSeccion(trimBlanks(siguienteLinea(contenido, pos)));
        if (nombre && nombre->compare(seccion, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QString valueInText(const QString &contenido, const QString &seccion, const QString &clave,
                    const QString &porDefecto)
{
    bool inSection = false;
    bool sectionSeen = false;
    for (qsizetype pos = 0; pos <= contenido.size();) {
        const QStringView t = trimBlanks(siguienteLinea(contenido, pos));
        if (const auto name = nombreSeccion(t)) {
            if (inSection) {
                return porDefecto; // the first section of that name ended without the key
            }
            inSection = !sectionSeen && name->compare(seccion, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection || t.startsWith(u';')) {
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq < 0) {
            continue;
        }
        if (trimBlanks(t.left(eq)).compare(clave, Qt::CaseInsensitive) == 0) {
            return finishValue(t.sliced(eq + 1));
        }
    }
    return porDefecto;
}

QString readValue(const QString &fichero, const QString &seccion, const QString &clave,
                  const QString &porDefecto)
{
    return valueInText(readFile(fichero).text, seccion, clave, porDefecto);
}

} // namespace ini_file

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
QStringView nextLine(QStringView text, qsizetype &pos)
{
    qsizetype end = pos;
    while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r') {
        ++end;
    }
    const QStringView line = text.sliced(pos, end - pos);
    if (end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n') {
        ++end;
    }
    pos = end + 1;
    return line;
}

// The name of a section header line (already trimmed), or nothing for other lines.
std::optional<QStringView> sectionName(QStringView t)
{
    if (!t.startsWith(u'[')) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(u']');
    return trimBlanks(t.sliced(1, (close < 0 ? t.size() : close) - 1));
}

} // namespace

Contents readFile(const QString &path)
{
    Contents c;
    const WholeRead read = readWhole(path, kMaxFileBytes);
    c.exists = read.error != WholeRead::Error::missing;
    switch (read.error) {
    case WholeRead::Error::none:
        c.text = ansi_codec::decodeFile(read.bytes);
        break;
    case WholeRead::Error::missing:
        break;
    case WholeRead::Error::tooBig:
        c.outcome = Outcome::failure(
            QStringLiteral("Es demasiado grande (más de %1 KiB).").arg(kMaxFileBytes / 1024));
        break;
    case WholeRead::Error::notAFile:
    case WholeRead::Error::unreadable:
        c.outcome = Outcome::failure(read.errorString);
        break;
    }
    return c;
}

bool hasSection(const QString &text, const QString &section)
{
    for (qsizetype pos = 0; pos <= text.size();) {
        const auto name = sectionName(trimBlanks(nextLine(text, pos)));
        if (name && name->compare(section, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QString valueInText(const QString &text, const QString &section, const QString &key,
                    const QString &fallback)
{
    bool inSection = false;
    bool sectionSeen = false;
    for (qsizetype pos = 0; pos <= text.size();) {
        const QStringView t = trimBlanks(nextLine(text, pos));
        if (const auto name = sectionName(t)) {
            if (inSection) {
                return fallback; // the first section of that name ended without the key
            }
            inSection = !sectionSeen && name->compare(section, Qt::CaseInsensitive) == 0;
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
        if (trimBlanks(t.left(eq)).compare(key, Qt::CaseInsensitive) == 0) {
            return finishValue(t.sliced(eq + 1));
        }
    }
    return fallback;
}

QString readValue(const QString &path, const QString &section, const QString &key,
                  const QString &fallback)
{
    return valueInText(readFile(path).text, section, key, fallback);
}

} // namespace ini_file

// SPDX-License-Identifier: GPL-3.0-or-later
// The candidate's results file: the 27 items composed from the on-screen texts,
// the file's name, the check that keeps a D.N.I. from escaping the results folder
// or naming a device, and the write that leaves either the whole file or none.
#include "core/results_document.h"

#include "core/safe_write.h"

#include "core/ansi_codec.h"
#include "core/exam_settings.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cmath>

using namespace Qt::StringLiterals;

namespace results_document {

namespace {

// Windows refuses these characters in a file name.
constexpr QStringView kForbidden = u"/\\<>:\"|?*";

// Windows takes the superscript digits ¹ ² ³ for ports too, and the console's two
// halves have names of their own.
constexpr std::array<QStringView, 30> kReservedNames = {
    u"CON",  u"PRN",  u"AUX",  u"NUL",  u"CONIN$", u"CONOUT$", u"COM1", u"COM2", u"COM3", u"COM4",
    u"COM5", u"COM6", u"COM7", u"COM8", u"COM9",   u"COM¹",    u"COM²", u"COM³", u"LPT1", u"LPT2",
    u"LPT3", u"LPT4", u"LPT5", u"LPT6", u"LPT7",   u"LPT8",    u"LPT9", u"LPT¹", u"LPT²", u"LPT³"};

// Characters that steer the display or the lines rather than being written: C0 and
// C1 controls, DEL and the Unicode line and paragraph separators.
bool isControl(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Characters that cannot be told from a plain space or from nothing on the screen: any
// space but U+0020 (the no-break space among them) and the format marks (soft hyphen,
// zero-width spaces and joiners, byte order mark, bidirectional overrides and isolates).
// A D.N.I. holding one would look like another candidate's and still be apart from it.
bool isInvisible(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Format || (category == QChar::Separator_Space && c != U' ');
}

// The default text of a number, as the platform's own number-to-text conversion
// gives it: shortest round-trip digits, plain notation for ordinary magnitudes.
QString defaultNumberText(double value, const QLocale &locale)
{
    QLocale ungrouped = locale;
    ungrouped.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const double magnitude = std::fabs(value);
    const bool normal = value == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
    return ungrouped.toString(value, normal ? 'f' : 'G', QLocale::FloatingPointShortest);
}

// Windows maps "CON", "con.txt", "CON .log" and "CON..." alike to the device: what
// counts is the part before the first dot, without trailing blanks.
std::optional<QStringView> reservedName(QStringView dni)
{
    QStringView base = dni;
    const qsizetype dot = base.indexOf(u'.');
    if (dot >= 0) {
        base = base.left(dot);
    }
    while (!base.isEmpty() && base.back() == u' ') {
        base.chop(1);
    }
    for (const QStringView name : kReservedNames) {
        if (base.compare(name, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return std::nullopt;
}

// The folder as the file's path uses it (see exam_settings::joinPath): away from Windows
// a '\' from the settings is a separator too.
QString withLocalSeparators(const QString &folder)
{
    QString localFolder = folder;
#ifndef Q_OS_WIN
    localFolder.replace(u'\\', u'/');
#endif
    return localFolder;
}

} // namespace

QString placeLine(const QString &place, const QString &date)
{
    return place + u", "_s + date;
}

std::optional<PlaceAndDate> splitPlaceLine(QStringView line)
{
    const qsizetype comma = line.indexOf(u", "_s);
    if (comma < 0) {
        return std::nullopt;
    }
    return PlaceAndDate{line.left(comma).toString(), line.mid(comma + 2).toString()};
}

QByteArray compose(const Document &d)
{
    QString typed;
    for (const QString &line : d.typedLines) {
        typed += line + u"\r\n"_s;
    }

    // An empty line of the file is a lone CR before the line end: bytes 0D 0D 0A.
    const QString blank = u"\r"_s;
    const QString fourSpaces = u"    "_s;
    const QStringList items = {
        blank,
        blank,
        blank,
        blank,
        u"---- "_s + d.title + u" ----"_s,
        blank,
        u"D.N.I.: "_s + d.dni,
        u"NOMBRE Y APELLIDOS: "_s + d.name,
        blank,
        u"ACIERTOS: "_s + d.hits + fourSpaces + u"ERRORES: "_s + d.errors,
        blank,
        u"TECLEADURAS EXACTAS POR MINUTO: "_s + d.exactRate + fourSpaces + u"NOTA VELOCIDAD: "_s +
            d.speedGrade,
        blank,
        u"PORCENTAJE DE EXACTITUD: "_s + d.accuracyPercent + fourSpaces + u"NOTA EXACTITUD: "_s +
            d.accuracyGrade,
        blank,
        u"NOTA FINAL: "_s + d.finalGrade,
        blank,
        kTypedTextStart.toString(),
        typed,
        kTypedTextEnd.toString(),
        u"(pnt["_s + d.gradeValues + u"], tmp["_s + d.time + u"], tcd["_s + d.limitTexts +
            u"], exct_mn["_s + d.minimumAccuracy + u"])"_s,
        blank,
        blank,
        blank,
        blank,
        u"FDO. "_s + d.name,
        placeLine(d.place, d.date),
    };

    QString text;
    for (const QString &item : items) {
        text += item + u"\r\n"_s;
    }
    return ansi_codec::encode(text);
}

QString gradeValues(double minimum, double pass, double maximum, const QLocale &locale)
{
    return defaultNumberText(minimum, locale) + u';' + defaultNumberText(pass, locale) + u';' +
           defaultNumberText(maximum, locale);
}

void setFigures(Document &d, const scoring::CounterTexts &counters,
                const scoring::GradeTexts &grades)
{
    d.hits = counters.hits;
    d.errors = counters.errors;
    d.exactRate = counters.exactRate;
    d.speedGrade = grades.speed;
    d.accuracyPercent = grades.accuracyPercent;
    d.accuracyGrade = grades.accuracy;
    d.finalGrade = grades.total;
}

QString longDate(const QDate &date, const QLocale &locale)
{
    return locale.toString(date, QLocale::LongFormat);
}

QString path(const QString &folder, const QString &prefix, const QString &dni)
{
    return exam_settings::joinPath(folder, prefix + dni + u".txt"_s);
}

Outcome checkDni(const QString &dni)
{
    for (qsizetype i = 0; i < dni.size(); ++i) {
        const QChar c = dni.at(i);
        if (isInvisible(c.unicode())) {
            return Outcome::failure(QStringLiteral(
                "El D.N.I. no puede contener espacios especiales ni caracteres invisibles."));
        }
        if (isControl(c)) {
            return Outcome::failure(
                QStringLiteral("El D.N.I. no puede contener caracteres de control."));
        }
        if (kForbidden.contains(c)) {
            return Outcome::failure(
                QStringLiteral("El D.N.I. no puede contener el carácter «%1».").arg(c));
        }
        // The file's name and the D.N.I. inside the file must be the same text, and
        // the file is Windows-1252.
        if (ansi_codec::codeOf(c) < 0) {
            QString shown(c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c);
            if (c.isHighSurrogate() && i + 1 < dni.size() && dni.at(i + 1).isLowSurrogate()) {
                shown = dni.mid(i, 2);
            }
            return Outcome::failure(
                QStringLiteral("El D.N.I. no puede contener el carácter «%1».").arg(shown));
        }
    }
    if (dni.contains(u"..")) {
        return Outcome::failure(QStringLiteral("El D.N.I. no puede contener «..»."));
    }
    if (const auto name = reservedName(dni)) {
        return Outcome::failure(
            QStringLiteral("El D.N.I. no puede ser un nombre reservado del sistema (%1).")
                .arg(*name));
    }
    // Windows drops trailing dots and blanks from names, so the name on a shared
    // folder would not be the D.N.I. written in the file.
    if (dni.endsWith(u'.') || dni.endsWith(u' ')) {
        return Outcome::failure(
            QStringLiteral("El D.N.I. no puede terminar en punto ni en espacio."));
    }
    return Outcome::success();
}

QString dniKey(const QString &dni)
{
    // Case folding may leave a text that is no longer normalised: normalised again.
    const QString folded = dni.normalized(QString::NormalizationForm_KC)
                               .toCaseFolded()
                               .normalized(QString::NormalizationForm_KC);
    QString key;
    key.reserve(folded.size());
    for (const char32_t c : folded.toUcs4()) {
        if (QChar::category(c) != QChar::Other_Format) {
            key += QString::fromUcs4(&c, 1);
        }
    }
    return key.trimmed();
}

bool sameDni(const QString &a, const QString &b)
{
    return dniKey(a) == dniKey(b);
}

Outcome write(const QString &folder, const QString &filePath, const QByteArray &bytes)
{
    const QString localFolder = withLocalSeparators(folder);
    // Only the last level is created: a missing parent means a wrong setting, and
    // creating a whole tree would hide it.
    if (!localFolder.isEmpty() && !QFileInfo::exists(localFolder)) {
        errno = 0;
        if (!QDir().mkdir(localFolder)) {
            const int cause = errno;
            QString error = QStringLiteral("No se pudo crear la carpeta «%1»")
                                .arg(QDir::toNativeSeparators(localFolder));
            if (cause != 0) {
                error += u": "_s + qt_error_string(cause);
            }
            return Outcome::failure(error + u'.');
        }
    }

    if (const Outcome written = writeWhole(filePath, bytes); !written) {
        return Outcome::failure(QStringLiteral("No se pudo escribir el fichero «%1»: %2.")
                                    .arg(QDir::toNativeSeparators(filePath), written.error()));
    }
    return Outcome::success();
}

} // namespace results_document

// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record filled from the INI file in the fixed order of its keys.
#include "core/exam_settings.h"

#include "core/ini_file.h"
#include "core/numeric.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <optional>

namespace exam_settings {

// Turns the settings file into an ExamSettings record and converts some of its fields for use.
// readFile() reads the file once, then looks each key up in turn with its own default, this
// function's result among them, and makes the two folder keys absolute through resolveFolder().
// The font helpers turn the stored family, size text and bold flag into an ExamFont, and turn an
// ExamFont into a single "family|size|weight" text and back.
QString defaultResultsDir()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\resultados prueba");
#else
    return QDir::homePath() + QStringLiteral("/resultados prueba");
#endif
}

namespace {

// The hash of the administration password every copy of the program knows.
constexpr QLatin1StringView
    kBuiltInAdminPasswordHash("$argon2id$v=19$m=65536,t=2,p=1$vhcxgc/"
                              "Ke6oMZyZ9kdhGqw$0UPktIc+hSatbCCBHZoRnS8tQQQwYV483DcJ1KAv1eI");

// `path` without its leading `name` when `name` is the whole of its first part.
std::optional<QString> afterFirstPart(const QString &path, QStringView name)
{
    // An exact match gives an empty remainder. Handling it first also means that when startsWith()
    // holds below, the path is longer than `name`, so at(name.size()) is in range.
    if (path == name) {
        return QString();
    }
    // Only a '/' right after the name counts: "~/textos" gives "textos", while "~x/y" gives
    // nullopt and stays relative to the settings folder.
    if (path.startsWith(name) && path.at(name.size()) == u'/') {
        return path.mid(name.size() + 1);
    }
    return std::nullopt;
}

} // namespace

QString resolveFolder(const QString &folder, const QString &settingsFolder)
{
    QString path = folder;
#ifndef Q_OS_WIN
    // Backslashes become '/' first, so "~\textos" matches the prefixes below too.
    path.replace(u'\\', u'/');
#endif
    QString base = settingsFolder;
    // Example: with the settings in /etc/aula, "~/textos" lands in the home folder and a plain
    // "textos" becomes /etc/aula/textos.
    if (const auto rest = afterFirstPart(path, u"~")) {
        base = QDir::homePath();
        path = *rest;
    } else if (const auto rest = afterFirstPart(path, u"$XDG_DATA_HOME")) {
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        path = *rest;
    }
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(base).absoluteFilePath(path)));
}

Reading readFile(const QString &settingsPath, const QLocale &locale)
{
    // The file is read once; each key is then looked up in the text, in the order
    // of the record, exactly as a lookup in the file would find it.
    const ini_file::Contents file = ini_file::readFile(settingsPath);
    const QString &text = file.text;
    Reading reading;
    const QString shownPath = QDir::toNativeSeparators(settingsPath);
    // A missing file sets no failure. Only a failed read, or an existing file that lacks the
    // section, does, and reading goes on in both cases.
    if (!file.outcome) {
        reading.outcome = Outcome::failure(
            QStringLiteral("No se pudo leer el fichero de configuración «%1»: %2\r\n"
                           "Se usan los valores por defecto.")
                .arg(shownPath, file.outcome.error()));
    } else if (file.exists && !ini_file::hasSection(text, QLatin1String(kSection))) {
        reading.outcome = Outcome::failure(
            QStringLiteral("El fichero de configuración «%1» no tiene la sección [%2].\r\n"
                           "Se usan los valores por defecto.")
                .arg(shownPath, QLatin1String(kSection)));
    }
    const auto value = [&](const char *key, const QString &fallback) {
        return ini_file::valueInText(text, QLatin1String(kSection), QLatin1String(key), fallback);
    };
    // Only the exact lowercase "true" turns a flag on; "True" or "1" leave it off.
    const auto isTrue = [](const QString &s) { return s == QLatin1String("true"); };

    ExamSettings &s = reading.settings;
    s.gradePass = numeric::parseLeadingNumber(value("puntuacion_aprobado", "5"));
    s.gradeMaximum = numeric::parseLeadingNumber(value("puntuacion_maximo", "10"));
    s.gradeMinimum = numeric::parseLeadingNumber(value("puntuacion_minimo", "4.99"));
    s.time = numeric::toWholeNumber(value("tiempo", "100"), locale).value;
    // Relative folders are where the settings file is, not where the program was
    // started from: a room's settings in /etc find their own folders.
    const QString settingsFolder = QFileInfo(settingsPath).absolutePath();
    s.examTextDir = resolveFolder(value("directorio_texto_examen", QString()), settingsFolder);
    s.examTextFile = value("texto_examen", QStringLiteral("TEXTOEXAMEN.TXT"));
    s.resultsPrefix = value("fichero_resultados", QStringLiteral("EXAMEN-"));
    s.resultsDir =
        resolveFolder(value("directorio_resultados", defaultResultsDir()), settingsFolder);
    s.minimumToScore = value("tecleaduras_minimo", QStringLiteral("100"));
    s.minimumToPass = value("tecleaduras_aprobado", QStringLiteral("250"));
    s.maximum = value("tecleaduras_maximo", QStringLiteral("400"));
    s.training = isTrue(value("entrenamiento", QStringLiteral("false")));
    s.examTitle = value("nombreexamen", QStringLiteral("EXAMEN DE MECANOGRAFÍA"));
    s.accuracyToPass = value("porcentaje_exactitud_aprobado", QStringLiteral("92"));
    s.fontFamily = value("fuente_tipo", QStringLiteral("Courier New"));
    s.fontSizeText = value("fuente_tam", QStringLiteral("14,25"));
    s.fontBold = isTrue(value("fuente_negrita", QStringLiteral("false")));
    // An absent key falls back to the built-in hash, so the flag on the next line is then set as
    // well.
    s.adminPasswordHash = value("clave_administracion", kBuiltInAdminPasswordHash);
    s.builtInAdminPassword = s.adminPasswordHash == kBuiltInAdminPasswordHash;
    s.place = value("lugar", QLatin1StringView(kDefaultPlace));
    s.server = value("servidor", QString()).trimmed();
    return reading;
}

double fontSize(const QString &sizeText, const QLocale &locale)
{
    bool ok = false;
    double size = locale.toDouble(sizeText.trimmed(), &ok);
    if (!ok || size <= 0) {
        size = QLocale::c().toDouble(sizeText.trimmed(), &ok);
    }
    // A failed parse, or a size outside 0 < size < 1000 after the C-locale retry, gives 14.25:
    // "0", "-3", "2000" and "abc" all do.
    return ok && size > 0 && size < 1000 ? size : 14.25;
}

ExamFont font(const ExamSettings &settings, const QLocale &locale)
{
    return {settings.fontFamily, fontSize(settings.fontSizeText, locale), settings.fontBold};
}

QString fontText(const ExamFont &font)
{
    return font.family + u'|' + QString::number(font.pointSize) + u'|' +
           (font.bold ? QStringLiteral("negrita") : QStringLiteral("normal"));
}

ExamFont fontFromText(const QString &text)
{
    const QStringList parts = text.split(u'|');
    bool sized = false;
    const double size = parts.size() == 3 ? parts[1].toDouble(&sized) : 0;
    // Requires exactly three parts, the same size range as fontSize(), a non-empty family and one
    // of the two weight words fontText() writes; "Arial|12|Bold" gives the default font.
    if (!sized || size <= 0 || size >= 1000 || parts[0].isEmpty() ||
        (parts[2] != u"negrita" && parts[2] != u"normal")) {
        return {};
    }
    return {parts[0], size, parts[2] == u"negrita"};
}

QString joinPath(const QString &folder, const QString &fileName)
{
    QString dir = folder;
#ifndef Q_OS_WIN
    dir.replace(u'\\', u'/');
#endif
    // An empty folder gives the bare file name, and a folder that already ends in a separator gets
    // none added.
    if (dir.isEmpty() || dir.endsWith(u'/') || dir.endsWith(u'\\')) {
        return QDir::toNativeSeparators(dir + fileName);
    }
    return QDir::toNativeSeparators(dir + u'/' + fileName);
}

} // namespace exam_settings

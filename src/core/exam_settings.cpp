// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record filled from the INI file in the fixed order of its keys.
#include "core/exam_settings.h"

#include "core/ini_file.h"
#include "core/numeric.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace exam_settings {

QString defaultResultsDir()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\resultados prueba");
#else
    return QDir::homePath() + QStringLiteral("/resultados prueba");
#endif
}

ExamSettings read(const QString &settingsPath, const QLocale &locale, QString *warning)
{
    // The file is read once; each key is then looked up in the text, in the order
    // of the record, exactly as a lookup in the file would find it.
    const ini_file::Contents file = ini_file::readFile(settingsPath);
    const QString &text = file.text;
    if (warning) {
        warning->clear();
        const QString shownPath = QDir::toNativeSeparators(settingsPath);
        if (file.problem) {
            *warning = QStringLiteral("No se pudo leer el fichero de configuración «%1»: %2\r\n"
                                      "Se usan los valores por defecto.")
                           .arg(shownPath, *file.problem);
        } else if (file.exists && !ini_file::hasSection(text, QLatin1String(kSection))) {
            *warning =
                QStringLiteral("El fichero de configuración «%1» no tiene la sección [%2].\r\n"
                               "Se usan los valores por defecto.")
                    .arg(shownPath, QLatin1String(kSection));
        }
    }
    const auto value = [&](const char *key, const QString &fallback) {
        return ini_file::valueInText(text, QLatin1String(kSection), QLatin1String(key), fallback);
    };
    const auto isTrue = [](const QString &s) { return s == QLatin1String("true"); };

    ExamSettings s;
    s.gradePass = numeric::parseLeadingNumber(value("puntuacion_aprobado", "5"));
    s.gradeMaximum = numeric::parseLeadingNumber(value("puntuacion_maximo", "10"));
    s.gradeMinimum = numeric::parseLeadingNumber(value("puntuacion_minimo", "4.99"));
    s.time = numeric::toWholeNumber(value("tiempo", "100"), locale).value;
    s.examTextDir = value("directorio_texto_examen", QString());
    if (s.examTextDir.isEmpty()) {
        s.examTextDir = QDir::toNativeSeparators(QFileInfo(settingsPath).absolutePath());
    }
    s.examTextFile = value("texto_examen", QStringLiteral("TEXTOEXAMEN.TXT"));
    s.resultsPrefix = value("fichero_resultados", QStringLiteral("EXAMEN-"));
    s.resultsDir = value("directorio_resultados", defaultResultsDir());
    s.minimumToScore = value("tecleaduras_minimo", QStringLiteral("100"));
    s.minimumToPass = value("tecleaduras_aprobado", QStringLiteral("250"));
    s.maximum = value("tecleaduras_maximo", QStringLiteral("400"));
    s.training = isTrue(value("entrenamiento", QStringLiteral("false")));
    s.examTitle = value("nombreexamen", QStringLiteral("EXAMEN DE MECANOGRAFÍA"));
    s.accuracyToPass = value("porcentaje_exactitud_aprobado", QStringLiteral("92"));
    s.fontFamily = value("fuente_tipo", QStringLiteral("Courier New"));
    s.fontSizeText = value("fuente_tam", QStringLiteral("14,25"));
    s.fontBold = isTrue(value("fuente_negrita", QStringLiteral("false")));
    s.adminPasswordHash =
        value("clave_administracion",
              QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$vhcxgc/"
                             "Ke6oMZyZ9kdhGqw$0UPktIc+hSatbCCBHZoRnS8tQQQwYV483DcJ1KAv1eI"));
    return s;
}

double fontSize(const QString &sizeText, const QLocale &locale)
{
    bool ok = false;
    double size = locale.toDouble(sizeText.trimmed(), &ok);
    if (!ok || size <= 0) {
        size = QLocale::c().toDouble(sizeText.trimmed(), &ok);
    }
    return ok && size > 0 && size < 1000 ? size : 14.25;
}

QString joinPath(const QString &folder, const QString &fileName)
{
    QString dir = folder;
#ifndef Q_OS_WIN
    dir.replace(u'\\', u'/');
#endif
    if (dir.isEmpty() || dir.endsWith(u'/') || dir.endsWith(u'\\')) {
        return QDir::toNativeSeparators(dir + fileName);
    }
    return QDir::toNativeSeparators(dir + u'/' + fileName);
}

} // namespace exam_settings

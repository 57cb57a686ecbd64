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

ExamSettings read(const QString &sINIFile, const QLocale &locale, QString *aviso)
{
    // The file is read once; each key is then looked up in the text, in the order
    // of the record, exactly as a lookup in the file would find it.
    const ini_file::Contents leido = ini_file::readFile(sINIFile);
    const QString &contenido = leido.text;
    if (aviso) {
        aviso->clear();
        const QString fichero = QDir::toNativeSeparators(sINIFile);
        if (leido.problem) {
            *aviso = QStringLiteral("No se pudo leer el fichero de configuración «%1»: %2\r\n"
                                    "Se usan los valores por defecto.")
                         .arg(fichero, *leido.problem);
        } else if (leido.exists && !ini_file::hasSection(contenido, QLatin1String(kSection))) {
            *aviso = QStringLiteral("El fichero de configuración «%1» no tiene la sección [%2].\r\n"
                                    "Se usan los valores por defecto.")
                         .arg(fichero, QLatin1String(kSection));
        }
    }
    const auto lee = [&](const char *clave, const QString &porDefecto) {
        return ini_file::valueInText(contenido, QLatin1String(kSection), QLatin1String(clave),
                                     porDefecto);
    };
    const auto esVerdad = [](const QString &s) { return s == QLatin1String("true"); };

    ExamSettings s;
    s.gradePass = numeric::parseLeadingNumber(lee("puntuacion_aprobado", "5"));
    s.gradeMaximum = numeric::parseLeadingNumber(lee("puntuacion_maximo", "10"));
    s.gradeMinimum = numeric::parseLeadingNumber(lee("puntuacion_minimo", "4.99"));
    s.time = numeric::toWholeNumber(lee("tiempo", "100"), locale).value;
    s.examTextDir = lee("directorio_texto_examen", QString());
    if (s.examTextDir.isEmpty()) {
        s.examTextDir = QDir::toNativeSeparators(QFileInfo(sINIFile).absolutePath());
    }
    s.examTextFile = lee("texto_examen", QStringLiteral("TEXTOEXAMEN.TXT"));
    s.resultsPrefix = lee("fichero_resultados", QStringLiteral("EXAMEN-"));
    s.resultsDir = lee("directorio_resultados", defaultResultsDir());
    s.minimumToScore = lee("tecleaduras_minimo", QStringLiteral("100"));
    s.minimumToPass = lee("tecleaduras_aprobado", QStringLiteral("250"));
    s.maximum = lee("tecleaduras_maximo", QStringLiteral("400"));
    s.training = esVerdad(lee("entrenamiento", QStringLiteral("false")));
    s.examTitle = lee("nombreexamen", QStringLiteral("EXAMEN DE MECANOGRAFÍA"));
    s.accuracyToPass = lee("porcentaje_exactitud_aprobado", QStringLiteral("92"));
    s.fontFamily = lee("fuente_tipo", QStringLiteral("Courier New"));
    s.fontSizeText = lee("fuente_tam", QStringLiteral("14,25"));
    s.fontBold = esVerdad(lee("fuente_negrita", QStringLiteral("false")));
    s.adminPasswordHash =
        lee("clave_administracion",
            QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$vhcxgc/"
                           "Ke6oMZyZ9kdhGqw$0UPktIc+hSatbCCBHZoRnS8tQQQwYV483DcJ1KAv1eI"));
    return s;
}

double fontSize(const QString &fuente_tam, const QLocale &locale)
{
    bool ok = false;
    double size = locale.toDouble(fuente_tam.trimmed(), &ok);
    if (!ok || size <= 0) {
        size = QLocale::c().toDouble(fuente_tam.trimmed(), &ok);
    }
    return ok && size > 0 && size < 1000 ? size : 14.25;
}

QString joinPath(const QString &directorio, const QString &nombre)
{
    QString dir = directorio;
#ifndef Q_OS_WIN
    dir.replace(u'\\', u'/');
#endif
    if (dir.isEmpty() || dir.endsWith(u'/') || dir.endsWith(u'\\')) {
        return QDir::toNativeSeparators(dir + nombre);
    }
    return QDir::toNativeSeparators(dir + u'/' + nombre);
}

} // namespace exam_settings

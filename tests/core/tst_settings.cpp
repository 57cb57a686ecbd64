// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: its reading rules (encodings, missing and unusable files), the
// conversions of its values and the number helpers they use.
#include "core/ansi_codec.h"
#include "core/exam_settings.h"
#include "core/ini_file.h"
#include "core/numeric.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using fixture::ProgramDir;
using namespace Qt::StringLiterals;

// Every test reads a freshly written file inside its own QTemporaryDir, so no row sees another's
// file.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // readFile, toWholeNumber and fontSize are all given QLocale(), the default, so this choice
    // decides that "2,5" reads as two and a half and that "14,25" is a valid font size.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void iniValue_data();
    void iniValue();
    void absentFile();
    void unusableFile_data();
    void unusableFile();
    void convertedSettings_data();
    void convertedSettings();
    void leadingNumber_data();
    void leadingNumber();
    void roundHalfToEven_data();
    void roundHalfToEven();
    void wholeTime_data();
    void wholeTime();
    void fontSize_data();
    void fontSize();
    void folders_data();
    void folders();
    void placeAndPassword_data();
    void placeAndPassword();
};

// One INI text, one key: what the reader hands back. Files come from Windows-1252
// and UTF-8 editors alike: a file is UTF-8 only when all of it is.
void TestSettings::iniValue_data()
{
    // The file is written from these raw bytes, so encodings, marks and line breaks reach the
    // reader exactly as given; "DEF" is the default readValue returns when the key is absent.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The usual header with CRLF; rows that test section or line-break handling build their own
    // bytes instead.
    const QByteArray h = "[Settings]\r\n";
    // One row a case, kept as written rather than one column a line.
    // clang-format off
    QTest::newRow("plain") << h + "tiempo=45\r\n" << "tiempo" << "45";
    // Section and key names are matched regardless of case.
    QTest::newRow("case of names") << QByteArray("[SETTINGS]\r\nTIEMPO=45\r\n") << "tiempo"
                                   << "45";
    QTest::newRow("blanks around") << h + "  entrenamiento   =   true  \r\n" << "entrenamiento"
                                   << "true";
    QTest::newRow("double quotes") << h + "texto_examen=\"EXAMEN 1.TXT\"\r\n" << "texto_examen"
                                   << "EXAMEN 1.TXT";
    QTest::newRow("single quotes") << h + "texto_examen='A B'\r\n" << "texto_examen" << "A B";
    // Quotes are removed only when the first and last characters are the same kind; otherwise the
    // value keeps them.
    QTest::newRow("unmatched quotes kept") << h + "texto_examen=\"A B'\r\n" << "texto_examen"
                                           << "\"A B'";
    QTest::newRow("blanks inside quotes kept") << h + "nombreexamen=\"  X  \"\r\n"
                                               << "nombreexamen" << "  X  ";
    // A key that is present but empty gives an empty string, not the default, as the next row
    // shows for an absent key.
    QTest::newRow("present and empty") << h + "nombreexamen=\r\n" << "nombreexamen" << "";
    QTest::newRow("absent gives default") << h + "otra=1\r\n" << "nombreexamen" << "DEF";
    // Only keys inside [Settings] count; a later section ends it, so a key after one is not found.
    QTest::newRow("other section ignored") << QByteArray("[Otra]\r\ntiempo=7\r\n") << "tiempo"
                                           << "DEF";
    QTest::newRow("key after other section") << h + "a=1\r\n[Otra]\r\ntiempo=7\r\n" << "tiempo"
                                             << "DEF";
    // When a key repeats, the first line gives the value.
    QTest::newRow("first of two lines wins") << h + "tiempo=1\r\ntiempo=2\r\n" << "tiempo" << "1";
    QTest::newRow("LF line breaks") << QByteArray("[Settings]\ntiempo=9\n") << "tiempo" << "9";
    // The line is split at the first equals sign; any later ones belong to the value.
    QTest::newRow("value after first equals") << h + "fichero_resultados=a=b\r\n"
                                              << "fichero_resultados" << "a=b";
    // Lone high bytes that do not form valid UTF-8 are read as Windows-1252.
    QTest::newRow("windows-1252 accents")
        << h + "nombreexamen=MECANOGRAF\xcd" "A DE ESPA\xd1" "A\r\n" << "nombreexamen"
        << QStringLiteral("MECANOGRAFÍA DE ESPAÑA");
    // A bare CR also ends a line, including in files that mix all three kinds of break.
    QTest::newRow("CR line breaks")
        << QByteArray("[Settings]\rtiempo=9\rnombreexamen=X\r") << "nombreexamen"
        << "X";
    QTest::newRow("mixed line breaks")
        << QByteArray("[Settings]\r\na=1\rb=2\ntiempo=9\r\n") << "tiempo"
        << "9";
    // The last line may end without any line break.
    QTest::newRow("CR ends the section")
        << QByteArray("[Otra]\rx=1\r[Settings]\rtiempo=9") << "tiempo"
        << "9";
    // A UTF-8 byte-order mark before the section header is skipped.
    QTest::newRow("UTF-8 byte-order mark") << "\xef\xbb\xbf" + h + "tiempo=45\r\n"
                                           << "tiempo"
                                           << "45";
    QTest::newRow("UTF-8 accents") << h + "nombreexamen=MECANOGRAF\xc3\x8d"
                                          "A DE ESPA\xc3\x91"
                                          "A\r\n"
                                   << "nombreexamen" << QStringLiteral("MECANOGRAFÍA DE ESPAÑA");
    QTest::newRow("UTF-8 accents after a mark")
        << "\xef\xbb\xbf" + h + "nombreexamen=Oposici\xc3\xb3n \xe2\x82\xac\n"
        << "nombreexamen" << QStringLiteral("Oposición €");
    // The mark alone does not make a file UTF-8: if the bytes after it are not valid UTF-8, the
    // whole file is read as Windows-1252.
    QTest::newRow("mark then windows-1252") << "\xef\xbb\xbf" + h + "nombreexamen=Oposici\xf3n\r\n"
                                            << "nombreexamen" << QStringLiteral("Oposición");
    // One line that would be valid UTF-8 does not decide the encoding; an invalid byte anywhere
    // else makes the whole file Windows-1252, so that line's pair is read as two characters.
    QTest::newRow("windows-1252 pair that looks like UTF-8 elsewhere")
        << h + "a=\xc3\xa1\r\nnombreexamen=\xcdNDICE\r\n"
        << "nombreexamen" << QStringLiteral("ÍNDICE");
    // Values longer than 254 characters are cut to their first 254.
    QTest::newRow("300 characters cut to 254")
        << h + "nombreexamen=" + QByteArray(300, 'x') + "\r\n" << "nombreexamen"
        << QString(254, u'x');
    // clang-format on
}

// The reader takes a path, not bytes, so each row goes through a real file.
void TestSettings::iniValue()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    fixture::writeFile(path, ini);
    QCOMPARE(ini_file::readValue(path, QStringLiteral("Settings"), key, QStringLiteral("DEF")),
             expected);
}

// The path names no file at all. Every field comes out as its default, and the exam-text folder
// defaults to the folder of the settings file, in native separators.
void TestSettings::absentFile()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    const ExamSettings s = exam_settings::readFile(ini, QLocale()).settings;
    QCOMPARE(s.training, false);
    QCOMPARE(s.time, 100);
    QCOMPARE(s.minimumToScore, QStringLiteral("100"));
    QCOMPARE(s.minimumToPass, QStringLiteral("250"));
    QCOMPARE(s.maximum, QStringLiteral("400"));
    QCOMPARE(s.accuracyToPass, QStringLiteral("92"));
    QCOMPARE(s.gradeMinimum, 4.99);
    QCOMPARE(s.gradePass, 5.0);
    QCOMPARE(s.gradeMaximum, 10.0);
    QCOMPARE(s.fontFamily, QStringLiteral("Courier New"));
    QCOMPARE(s.fontSizeText, QStringLiteral("14,25"));
    QCOMPARE(s.fontBold, false);
    QCOMPARE(s.resultsDir, exam_settings::defaultResultsDir());
    QCOMPARE(s.resultsPrefix, QStringLiteral("EXAMEN-"));
    QCOMPARE(s.examTextFile, QStringLiteral("TEXTOEXAMEN.TXT"));
    QCOMPARE(s.examTextDir, QDir::toNativeSeparators(dir.path()));
    QCOMPARE(s.examTitle, QStringLiteral("EXAMEN DE MECANOGRAFÍA"));
#ifndef Q_OS_WIN
    QCOMPARE(s.resultsDir, QDir::homePath() + QStringLiteral("/resultados prueba"));
#endif
}

// A settings line and the field it gives after conversion.
// A file that is there but gives nothing is told apart from an absent one: the
// settings are the defaults either way, and only the absent file is silent. Folders,
// pipes and devices are never opened for reading, so none of them can hang.
void TestSettings::unusableFile_data()
{
    // %1 in a warning is filled with the settings file's path in native separators; the expected
    // time is 5 only when the file was actually read.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("warning"); // %1: the file; empty: no warning
    QTest::addColumn<int>("time");

    // Warnings are assembled from shared pieces, so a change to one message changes every row that
    // uses it; the pieces carry CRLF between their sentences.
    const QString unread = QStringLiteral("No se pudo leer el fichero de configuración «%1»: ");
    const QString defaults = QStringLiteral("\r\nSe usan los valores por defecto.");
    const QString withoutSection =
        QStringLiteral("El fichero de configuración «%1» no tiene la sección [Settings].") +
        defaults;
    const QString special =
        unread +
        QStringLiteral("No es un archivo normal, sino un dispositivo, una tubería o un "
                       "socket.") +
        defaults;
    // An absent file gives the defaults (time 100) and no warning.
    QTest::newRow("absent") << "absent" << QString() << 100;
    QTest::newRow("readable") << "readable" << QString() << 5;
    QTest::newRow("byte-order mark") << "bom" << QString() << 5;
    // A file of exactly kMaxFileBytes is still read; one byte more is refused as too large.
    QTest::newRow("exactly 64 KiB") << "limit" << QString() << 5;
    QTest::newRow("no [Settings] section") << "other section" << withoutSection << 100;
    // An empty file gets the same warning as a file without the section.
    QTest::newRow("empty file") << "empty" << withoutSection << 100;
    QTest::newRow("one byte over 64 KiB")
        << "over" << unread + QStringLiteral("Es demasiado grande (más de 64 KiB).") + defaults
        << 100;
    QTest::newRow("a folder") << "folder"
                              << unread + QStringLiteral("Es una carpeta, no un archivo.") +
                                     defaults
                              << 100;
#ifdef Q_OS_UNIX
    // A FIFO with no writer, the endless /dev/zero and a symbolic link to a FIFO all get the same
    // warning, so a link is judged by what it points to.
    QTest::newRow("a pipe with no writer") << "fifo" << special << 100;
    QTest::newRow("an endless device") << "/dev/zero" << special << 100;
    QTest::newRow("a link to a pipe") << "link" << special << 100;
#endif
}

// Each kind builds its own obstacle at the settings path. For /dev/zero the path itself is
// replaced, so the warning names that device.
void TestSettings::unusableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, warning);
    QFETCH(int, time);

    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    const QByteArray valid = "[Settings]\r\ntiempo=5\r\n";
    if (kind == QLatin1String("readable")) {
        fixture::writeFile(ini, valid);
    } else if (kind == QLatin1String("bom")) {
        fixture::writeFile(ini, "\xef\xbb\xbf" + valid);
    } else if (kind == QLatin1String("limit")) {
        // Padding with spaces keeps the section readable while bringing the file to exactly the
        // size limit; the "over" kind adds one byte to that.
        fixture::writeFile(ini, valid + QByteArray(ini_file::kMaxFileBytes - valid.size(), ' '));
    } else if (kind == QLatin1String("over")) {
        fixture::writeFile(ini,
                           valid + QByteArray(ini_file::kMaxFileBytes - valid.size() + 1, ' '));
    } else if (kind == QLatin1String("other section")) {
        fixture::writeFile(ini, "[Ajustes]\r\ntiempo=5\r\n");
    } else if (kind == QLatin1String("empty")) {
        fixture::writeFile(ini, QByteArray());
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Tecleaduras.ini")));
#ifdef Q_OS_UNIX
    } else if (kind == QLatin1String("fifo")) {
        // mkfifo must succeed, or the row would test an absent file instead of a pipe.
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    } else if (kind == QLatin1String("link")) {
        const QString fifo = dir.filePath(QStringLiteral("tuberia"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, ini));
    } else if (kind == QLatin1String("/dev/zero")) {
        ini = kind;
#endif
    }

    const exam_settings::Reading reading = exam_settings::readFile(ini, QLocale());
    // ok() holds exactly when no warning is expected, and error() is then empty.
    QCOMPARE(reading.outcome.ok(), warning.isEmpty());
    QCOMPARE(reading.outcome.error(),
             warning.isEmpty() ? QString() : warning.arg(QDir::toNativeSeparators(ini)));
    const ExamSettings &s = reading.settings;
    QCOMPARE(int(s.time), time);
    // The title default survives every failed read, so the settings stay usable.
    QCOMPARE(s.examTitle, QStringLiteral("EXAMEN DE MECANOGRAFÍA"));
    // readValue on the same path agrees with readFile: "5" only when the file could be read,
    // otherwise the caller's default.
    QCOMPARE(ini_file::readValue(ini, QStringLiteral("Settings"), QStringLiteral("tiempo"),
                                 QStringLiteral("DEF")),
             time == 5 ? QStringLiteral("5") : QStringLiteral("DEF"));
}

void TestSettings::convertedSettings_data()
{
    // field is an INI key or a struct field name; convertedSettings maps it to the ExamSettings
    // member to compare.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // clang-format off
    QTest::newRow("true is training") << QByteArray("entrenamiento=true") << "entrenamiento"
                                      << QVariant(true);
    // Only the exact lowercase "true" turns training on; "True", "TRUE" and "1" all leave the exam
    // mode.
    QTest::newRow("True is exam") << QByteArray("entrenamiento=True") << "entrenamiento"
                                  << QVariant(false);
    QTest::newRow("TRUE is exam") << QByteArray("entrenamiento=TRUE") << "entrenamiento"
                                  << QVariant(false);
    QTest::newRow("1 is exam") << QByteArray("entrenamiento=1") << "entrenamiento"
                               << QVariant(false);
    // Quotes are removed before the value is compared with "true".
    QTest::newRow("quoted true") << QByteArray("entrenamiento=\"true\"") << "entrenamiento"
                                 << QVariant(true);
    QTest::newRow("bold true") << QByteArray("fuente_negrita=true") << "fuente_negrita"
                               << QVariant(true);
    // Grades are read with parseLeadingNumber, which stops at a comma whatever the locale, so
    // "4,99" gives 4.
    QTest::newRow("4,99 gives 4") << QByteArray("puntuacion_minimo=4,99") << "gradeMinimum"
                                  << QVariant(4.0);
    QTest::newRow("abc gives 0") << QByteArray("puntuacion_maximo=abc") << "gradeMaximum"
                                 << QVariant(0.0);
    // "<dir>" stands for the temporary folder, which is only known inside convertedSettings.
    QTest::newRow("empty directory is program's")
        << QByteArray("directorio_texto_examen=") << "directorio_texto_examen"
        << QVariant(QStringLiteral("<dir>"));
    // An empty title stays empty instead of falling back to the default title.
    QTest::newRow("empty title stays empty") << QByteArray("nombreexamen=") << "nombreexamen"
                                             << QVariant(QString());
    // The time uses the locale, unlike the grades: "2,5" is 2.5 under Spanish, rounded half to
    // even to 2.
    QTest::newRow("tiempo under es locale") << QByteArray("tiempo=2,5") << "tiempo"
                                            << QVariant(2);
    QTest::newRow("tiempo not a number") << QByteArray("tiempo=diez") << "tiempo"
                                         << QVariant(0);
    // A time over the 16-bit range saturates at 32767.
    QTest::newRow("tiempo too big") << QByteArray("tiempo=99999") << "tiempo"
                                    << QVariant(32767);
    // clang-format on
}

// Fields not named by the earlier branches fall through to the time, read as an int.
void TestSettings::convertedSettings()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    fixture::writeFile(ini, "[Settings]\r\n" + line + "\r\n");
    const ExamSettings s = exam_settings::readFile(ini, QLocale()).settings;
    const QVariant actual = field == QLatin1String("entrenamiento")    ? QVariant(s.training)
                            : field == QLatin1String("fuente_negrita") ? QVariant(s.fontBold)
                            : field == QLatin1String("gradeMinimum")   ? QVariant(s.gradeMinimum)
                            : field == QLatin1String("gradeMaximum")   ? QVariant(s.gradeMaximum)
                            : field == QLatin1String("directorio_texto_examen")
                                ? QVariant(s.examTextDir)
                            : field == QLatin1String("nombreexamen") ? QVariant(s.examTitle)
                                                                     : QVariant(int(s.time));
    QVariant want = expected;
    // Replaces the sentinel with this row's folder in native separators, as readFile reports it.
    if (want == QVariant(QStringLiteral("<dir>"))) {
        want = QDir::toNativeSeparators(dir.path());
    }
    QCOMPARE(actual, want);
}

// Blanks are skipped anywhere, the number stops at the first character that cannot continue it, E
// or D starts an exponent, &H and &O mark hex and octal, and text with no number gives 0.
void TestSettings::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("decimal") << "4.99" << 4.99;
    QTest::newRow("comma stops") << "4,99" << 4.0;
    QTest::newRow("blanks anywhere") << " 1 2 . 5 " << 12.5;
    QTest::newRow("tab and line feed") << "\t1\n0" << 10.0;
    QTest::newRow("sign") << "-3.5x" << -3.5;
    QTest::newRow("exponent E") << "1.5E2" << 150.0;
    QTest::newRow("exponent D") << "2D-1" << 0.2;
    QTest::newRow("exponent without digits") << "7E" << 7.0;
    QTest::newRow("second period stops") << "1.2.3" << 1.2;
    QTest::newRow("hex") << "&H1F" << 31.0;
    // Hex is read as a signed 16-bit value: &HFFFF is 65535 − 65536 = −1.
    QTest::newRow("hex 16-bit negative") << "&HFFFF" << -1.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestSettings::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(numeric::parseLeadingNumber(text), expected);
}

// Exact halves go to the even neighbour, and anything off the half rounds normally; −0.5 goes to
// 0.
void TestSettings::roundHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("249.5") << 249.5 << 250.0;
    QTest::newRow("250.5") << 250.5 << 250.0;
    QTest::newRow("248.5") << 248.5 << 248.0;
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("2.4999") << 2.4999 << 2.0;
    QTest::newRow("2.5001") << 2.5001 << 3.0;
}

void TestSettings::roundHalfToEven()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(numeric::roundHalfEven(value), expected);
}

// Under the Spanish default, "2,5" and "3,5" are halves that go to even, 2 and 4. ok is false when
// there is no number or the value leaves the 16-bit range, which saturates at its ends.
void TestSettings::wholeTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("45") << "45" << 45 << true;
    QTest::newRow("blanks") << " 45 " << 45 << true;
    QTest::newRow("half to even down") << "2,5" << 2 << true;
    QTest::newRow("half to even up") << "3,5" << 4 << true;
    QTest::newRow("not a number") << "x" << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("too big saturates") << "40000" << 32767 << false;
    QTest::newRow("too small saturates") << "-40000" << -32768 << false;
}

void TestSettings::wholeTime()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, ok);
    const numeric::WholeNumber n = numeric::toWholeNumber(text, QLocale());
    QCOMPARE(int(n.value), value);
    QCOMPARE(n.ok, ok);
}

// The locale's decimal comma is tried first and a period second; text that is not a number, and
// zero, give the 14.25 default.
void TestSettings::fontSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma under es") << "14,25" << 14.25;
    QTest::newRow("period as fallback") << "12.5" << 12.5;
    QTest::newRow("whole") << "16" << 16.0;
    QTest::newRow("not a number") << "grande" << 14.25;
    QTest::newRow("zero") << "0" << 14.25;
}

void TestSettings::fontSize()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(exam_settings::fontSize(text, QLocale()), expected);
}

// Folders of the settings as the program uses them: relative ones are in the folder of
// the settings file, whatever folder the program was started from.
void TestSettings::folders_data()
{
    // Placeholders are replaced in folders(), because the real folders live in a temporary tree
    // created at run time.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("examTextDir"); // <ini>: the settings file's folder
    QTest::addColumn<QString>("resultsDir");  // <home>, <data>: $HOME, $XDG_DATA_HOME

    const QString ini = u"<ini>"_s;
    // clang-format off
    QTest::newRow("relative results") << QByteArray("directorio_resultados=resultados")
                                      << ini << u"<ini>/resultados"_s;
    // Backslashes are read as separators, so paths written on Windows keep working.
    QTest::newRow("Windows separators") << QByteArray("directorio_resultados=aula 1\\hoy")
                                        << ini << u"<ini>/aula 1/hoy"_s;
    // A trailing slash is dropped, and ".." is resolved against the settings folder, not the
    // current one.
    QTest::newRow("up a level") << QByteArray("directorio_resultados=../compartida/")
                                << ini << u"<ini>/../compartida"_s;
    QTest::newRow("absolute") << QByteArray("directorio_resultados=/srv/resultados")
                              << ini << u"/srv/resultados"_s;
    // "~" only counts as the home folder alone or followed by a slash; "~ana" is an ordinary
    // relative name.
    QTest::newRow("home") << QByteArray("directorio_resultados=~") << ini << u"<home>"_s;
    QTest::newRow("in home") << QByteArray("directorio_resultados=~/resultados prueba")
                             << ini << u"<home>/resultados prueba"_s;
    QTest::newRow("not a home") << QByteArray("directorio_resultados=~ana")
                                << ini << u"<ini>/~ana"_s;
    // $XDG_DATA_HOME is expanded from the environment that folders() sets.
    QTest::newRow("user's data folder")
        << QByteArray("directorio_resultados=$XDG_DATA_HOME/tecleaduras/resultados")
        << ini << u"<data>/tecleaduras/resultados"_s;
    // A row that sets only the exam-text folder leaves the results folder at its default in the
    // home folder.
    QTest::newRow("relative exam text") << QByteArray("directorio_texto_examen=textos")
                                        << u"<ini>/textos"_s << u"<home>/resultados prueba"_s;
    QTest::newRow("exam text in home") << QByteArray("directorio_texto_examen=~/textos")
                                       << u"<home>/textos"_s << u"<home>/resultados prueba"_s;
    // clang-format on
}

void TestSettings::folders()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, examTextDir);
    QFETCH(QString, resultsDir);

    // Home, data, the settings folder and the current folder are four distinct places, so a mix-up
    // between any two of them shows up in the result.
    QTemporaryDir root;
    const QString home = root.filePath(u"casa"_s);
    const QString data = root.filePath(u"datos"_s);
    const QString settingsFolder = root.filePath(u"etc/tecleaduras"_s);
    const QString elsewhere = root.filePath(u"otra"_s);
    QVERIFY(QDir().mkpath(elsewhere));
    // HOME, XDG_DATA_HOME and the current folder are process-wide, so they are saved for the guard
    // to put back.
    const QByteArray homeBefore = qgetenv("HOME");
    const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
    const QString folderBefore = QDir::currentPath();
    // The guard also runs when a failed QCOMPARE returns early, so later tests see the original
    // environment.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", homeBefore);
        // isNull tells an unset variable from an empty one, so a variable that did not exist
        // before is removed rather than left set to empty.
        dataBefore.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", dataBefore);
        QDir::setCurrent(folderBefore);
    });
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    // Starting from an unrelated folder proves that relative paths resolve against the settings
    // file, not the current folder.
    QVERIFY(QDir::setCurrent(elsewhere));

    const QString ini = settingsFolder + u"/Tecleaduras.ini"_s;
    fixture::writeFile(ini, "[Settings]\r\n" + line + "\r\n");
    const ExamSettings s = exam_settings::readFile(ini, QLocale()).settings;
    // The expected path is cleaned and given native separators, the form readFile reports.
    const auto expected = [&](QString path) {
        path.replace(u"<ini>"_s, settingsFolder)
            .replace(u"<home>"_s, home)
            .replace(u"<data>"_s, data);
        return QDir::toNativeSeparators(QDir::cleanPath(path));
    };
    QCOMPARE(s.examTextDir, expected(examTextDir));
    QCOMPARE(s.resultsDir, expected(resultsDir));
}

// The place before the date, and whether the administration password is still the
// one every copy of the program shares.
void TestSettings::placeAndPassword_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("builtInPassword");

    // No lines leave the built-in place and the built-in password.
    QTest::newRow("nothing set") << QByteArray() << u"Torvena"_s << true;
    QTest::newRow("a place") << QByteArray("lugar=Villanueva de la Cañada\r\n")
                             << u"Villanueva de la Cañada"_s << true;
    // An empty place stays empty.
    QTest::newRow("empty place") << QByteArray("lugar=\r\n") << QString() << true;
    QTest::newRow("own password")
        << QByteArray("clave_administracion=$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\r\n")
        << u"Torvena"_s << false;
    // Writing the built-in hash out still counts as built-in, so the check compares the value, not
    // the key's presence.
    QTest::newRow("the built-in password written out")
        << QByteArray("clave_administracion=$argon2id$v=19$m=65536,t=2,p=1$vhcxgc/"
                      "Ke6oMZyZ9kdhGqw$0UPktIc+hSatbCCBHZoRnS8tQQQwYV483DcJ1KAv1eI\r\n")
        << u"Torvena"_s << true;
}

// The lines are written through ansi_codec::encode, so the "ñ" in the place reaches the file the
// way that codec writes it and comes back through the reader's encoding rules.
void TestSettings::placeAndPassword()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, place);
    QFETCH(bool, builtInPassword);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    fixture::writeFile(ini, "[Settings]\r\n" + ansi_codec::encode(QString::fromUtf8(lines)));
    const ExamSettings s = exam_settings::readFile(ini, QLocale()).settings;
    QCOMPARE(s.place, place);
    QCOMPARE(s.builtInAdminPassword, builtInPassword);
}

// The test needs no display: it runs as a Qt application without a GUI.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

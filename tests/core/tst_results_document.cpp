// SPDX-License-Identifier: GPL-3.0-or-later
// The results file: whole documents against byte-exact fixtures, the texts it is
// built from, its path, the D.N.I.s that cannot name a file, and a write that either
// leaves the complete file or keeps what was there.
#include "core/results_document.h"
#include "file_size_limit.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Returns an explanatory text instead of empty bytes when the file cannot be opened, so a failed
// comparison shows the path that could not be read rather than an empty array.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return "(no se pudo leer " + path.toUtf8() + ')';
    }
    return f.readAll();
}

// Succeeds only when the file opens and every byte is written, so a short write counts as a
// failure.
bool create(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// compose() of this document must equal resultados_vacio.txt byte for byte, so a change to any
// field here needs the same change in that fixture. Figures are written with the Spanish decimal
// comma.
results_document::Document emptyDocument()
{
    results_document::Document d;
    d.title = u"EXAMEN DE MECANOGRAFÍA"_s;
    d.dni = u"12345678Z"_s;
    d.name = u"José Pérez Núñez"_s;
    d.hits = u"0"_s;
    d.errors = u"0"_s;
    d.exactRate = u"0,00"_s;
    d.speedGrade = u"0,00"_s;
    d.accuracyPercent = u"0,00%"_s;
    d.accuracyGrade = u"0,00"_s;
    d.finalGrade = u"0,00"_s;
    // An empty typing box reports one empty line.
    d.typedLines = {QString()};
    d.gradeValues = u"4,99;5;10"_s;
    d.time = u"10"_s;
    d.limitTexts = u"100;250;400"_s;
    d.minimumAccuracy = u"92"_s;
    d.date = u"miércoles, 15 de mayo de 2024"_s;
    return d;
}

// Paired with resultados_escrito.txt, which the reader tests also read back. The figures agree
// with each other: 312 exact strokes are 320 hits minus 8 errors, and 312 / 320 gives the 97,50%
// accuracy.
results_document::Document writtenDocument()
{
    results_document::Document d;
    d.title = u"PRUEBA DE ACCESO 2024"_s;
    d.dni = u"X1234567L"_s;
    d.name = u"Begoña Muñoz Ibáñez"_s;
    d.hits = u"320"_s;
    d.errors = u"8"_s;
    d.exactRate = u"312,00"_s;
    d.speedGrade = u"7,07"_s;
    d.accuracyPercent = u"97,50%"_s;
    d.accuracyGrade = u"8,44"_s;
    d.finalGrade = u"7,75"_s;
    // '€' is 0x80 in Windows-1252 and has no Latin-1 code.
    d.typedLines = {u"El pingüino comió ñoquis en la orilla"_s, u"del río."_s, QString(),
                    u"«¿Qué tal?», preguntó; costó 5 € y ½."_s};
    d.gradeValues = u"4,99;5;10"_s;
    d.time = u"5"_s;
    d.limitTexts = u"100;250;400"_s;
    d.minimumAccuracy = u"92"_s;
    d.date = u"viernes, 3 de enero de 2025"_s;
    return d;
}

} // namespace

// Lets a Document travel in a QTest data column.
Q_DECLARE_METATYPE(results_document::Document)

class TestResultsDocument : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so any code that uses the default QLocale formats with a
    // comma and with Spanish day and month names.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void compose_data();
    void compose();
    void gradeValues_data();
    void gradeValues();
    void longDateText();
    void resultsPath_data();
    void resultsPath();
    void dniCheck_data();
    void dniCheck();
    void sameCandidate_data();
    void sameCandidate();

    void writeCreatesTheFolder_data();
    void writeCreatesTheFolder();
    void writeWithoutParentFolder();
    void writeReplaces();
    void writeUnderAFileNamedAsAFolder();
    void writeFailingHalfwayKeepsTheOldFile();
    void writesOnlyOverARegularFile_data();
    void writesOnlyOverARegularFile();
};

// Each row pairs a document with the fixture under TEST_DATA_DIR that its composed bytes must
// match.
void TestResultsDocument::compose_data()
{
    QTest::addColumn<results_document::Document>("document");
    QTest::addColumn<QString>("fixture");

    QTest::newRow("sin texto escrito") << emptyDocument() << u"resultados_vacio.txt"_s;
    QTest::newRow("varias líneas con acentos") << writtenDocument() << u"resultados_escrito.txt"_s;
}

void TestResultsDocument::compose()
{
    QFETCH(results_document::Document, document);
    QFETCH(QString, fixture);

    const QByteArray expected = readBytes(QStringLiteral(TEST_DATA_DIR "/") + fixture);
    // Guards the fixture itself. A missing file yields the readBytes error text, and a checkout
    // that rewrote line ends changes the leading CR CR LF lines. Either fails here, not as a
    // confusing mismatch in the compare below.
    QVERIFY(expected.startsWith("\r\r\n\r\r\n\r\r\n\r\r\n---- "));
    // The comparison is on raw bytes, so encoding, CR CR LF and CR LF line ends and every space
    // are part of the contract.
    QCOMPARE(results_document::compose(document), expected);
}

// The three numbers are joined with ';' and use the given locale's decimal separator, no group
// separator and the shortest form. So 5.0 gives "5" and 1000000.0 gives "1000000", not
// "1.000.000".
void TestResultsDocument::gradeValues_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("passMark");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("referenceView");

    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QTest::newRow("por defecto, coma") << 4.99 << 5.0 << 10.0 << spanish << u"4,99;5;10"_s;
    // QLocale::c() gives a decimal point: 4.99 becomes "4.99".
    QTest::newRow("por defecto, punto") << 4.99 << 5.0 << 10.0 << QLocale::c() << u"4.99;5;10"_s;
    QTest::newRow("sin separador de miles")
        << 12345.5 << 1000000.0 << 0.25 << spanish << u"12345,5;1000000;0,25"_s;
    // The minus sign is kept, and zero is written as a bare "0".
    QTest::newRow("negativo y cero") << -1.5 << 0.0 << 7.125 << spanish << u"-1,5;0;7,125"_s;
}

void TestResultsDocument::gradeValues()
{
    QFETCH(double, minimum);
    QFETCH(double, passMark);
    QFETCH(double, maximum);
    QFETCH(QLocale, locale);
    QFETCH(QString, referenceView);

    // The locale is passed explicitly, so the Spanish default set in initTestCase does not affect
    // the C-locale row.
    QCOMPARE(results_document::gradeValues(minimum, passMark, maximum, locale), referenceView);
}

void TestResultsDocument::longDateText()
{
    // The expected text is the same date string that emptyDocument carries, so the date line of
    // the empty fixture can be produced this way.
    QCOMPARE(
        results_document::longDate(QDate(2024, 5, 15), QLocale(QLocale::Spanish, QLocale::Spain)),
        u"miércoles, 15 de mayo de 2024"_s);
}

// Expected paths are written with '/', and the compare converts them to native separators. Rows
// cover backslash folders and a trailing separator, which must not double.
void TestResultsDocument::resultsPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("dni");
    QTest::addColumn<QString>("resultsPath");

    // For example, "C:\resultados prueba" with "EXAMEN-" and "12345678Z" gives "C:/resultados
    // prueba/EXAMEN-12345678Z.txt": backslashes become '/', and ".txt" is appended.
    QTest::newRow("carpeta con barras invertidas")
        << u"C:\\resultados prueba"_s << u"EXAMEN-"_s << u"12345678Z"_s
        << u"C:/resultados prueba/EXAMEN-12345678Z.txt"_s;
    QTest::newRow("carpeta con barras") << u"/srv/resultados"_s << u"EXAMEN-"_s << u"X1234567L"_s
                                        << u"/srv/resultados/EXAMEN-X1234567L.txt"_s;
    QTest::newRow("carpeta terminada en barra")
        << u"/srv/resultados/"_s << u"R-"_s << u"1"_s << u"/srv/resultados/R-1.txt"_s;
    QTest::newRow("carpeta terminada en barra invertida")
        << u"C:\\res\\"_s << u"EXAMEN-"_s << u"1"_s << u"C:/res/EXAMEN-1.txt"_s;
}

void TestResultsDocument::resultsPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, prefix);
    QFETCH(QString, dni);
    QFETCH(QString, resultsPath);

    // path() returns native separators, so with this conversion the same rows hold with '\' on
    // Windows and '/' on Unix.
    QCOMPARE(results_document::path(folder, prefix, dni), QDir::toNativeSeparators(resultsPath));
}

// A row with an empty problem must be accepted. Any other row must be refused with exactly that
// Spanish message.
void TestResultsDocument::dniCheck_data()
{
    QTest::addColumn<QString>("dni");
    QTest::addColumn<QString>("problem"); // empty: the D.N.I. is accepted

    // Reserved names match only the whole name before a dot: CONSOLA, COM10, COM0 and COM4² pass,
    // while COM¹ below fails. A leading space is allowed but a trailing one is not, and
    // Windows-1252 letters such as € Œ š Ÿ are accepted.
    for (const QString &valid :
         {u"12345678Z"_s, u"X1234567L"_s, u"12.345.678-Z"_s, u"CONSOLA"_s, u"COM10"_s, u"COM0"_s,
          u"ÑÚÑEZ"_s, u"COM4²"_s, u" 123"_s, u"€ŒšŸ"_s}) {
        QTest::addRow("válido %s", qPrintable(valid)) << valid << QString();
    }

    // Each of the nine characters Windows forbids in file names gets its own row, and the message
    // quotes the character. All nine are ASCII, so toLatin1 gives a readable tag.
    for (const QChar c : u"/\\<>:\"|?*"_s) {
        QTest::addRow("carácter %c", c.toLatin1())
            << u"123"_s + c + u"45Z"_s
            << u"El D.N.I. no puede contener el carácter «"_s + c + u"»."_s;
    }

    const QString colon = u"El D.N.I. no puede contener «..»."_s;
    // ".." is refused both as the whole D.N.I. and in the middle of one.
    QTest::newRow("solo ..") << u".."_s << colon;
    QTest::newRow(".. en medio") << u"12..34"_s << colon;

    // C0 controls, DEL and the C1 range are all refused. The C1 rows take its first and last code,
    // 0x80 and 0x9F, and one in between.
    const QString control = u"El D.N.I. no puede contener caracteres de control."_s;
    QTest::newRow("tabulador") << u"12\t34"_s << control;
    QTest::newRow("retorno de carro") << u"1234\r"_s << control;
    QTest::newRow("DEL") << u"12\x7f"_s << control;
    QTest::newRow("C1 CSI") << u"1234567\u009b2J"_s << control;
    QTest::newRow("C1 primero") << u"\u0080123"_s << control;
    QTest::newRow("C1 último") << u"123\u009f"_s << control;

    // What cannot be told from a space or from nothing on the screen would make another
    // candidate of the same D.N.I.
    const QString invisible =
        u"El D.N.I. no puede contener espacios especiales ni caracteres invisibles."_s;
    // Bidirectional controls change how a name is shown without changing its characters.
    QTest::newRow("anulación derecha a izquierda") << u"123\u202eZ.txt"_s << invisible;
    QTest::newRow("incrustación izquierda a derecha") << u"\u202a123"_s << invisible;
    QTest::newRow("aislamiento") << u"12\u2066345\u2069"_s << invisible;
    QTest::newRow("guion blando") << u"123\u00ad45"_s << invisible;
    QTest::newRow("espacio sin separación detrás") << u"12345678Z\u00a0"_s << invisible;
    QTest::newRow("espacio sin separación delante") << u"\u00a012345678Z"_s << invisible;
    QTest::newRow("espacio de cifra") << u"1234\u20075678Z"_s << invisible;
    QTest::newRow("espacio ideográfico") << u"12345678Z\u3000"_s << invisible;
    QTest::newRow("espacio de anchura cero") << u"1234\u200b5678Z"_s << invisible;
    QTest::newRow("marca de orden de bytes") << u"\ufeff12345678Z"_s << invisible;
    QTest::newRow("unión de palabras") << u"12345678\u2060Z"_s << invisible;

    // Builds the same message as the forbidden-character rows above, for characters the file's
    // encoding cannot hold.
    const auto character = [](const QString &c) {
        return u"El D.N.I. no puede contener el carácter «"_s + c + u"»."_s;
    };
    // ł and Ω have no Windows-1252 code, while the valid row with € Œ š Ÿ shows that the whole
    // code page is accepted.
    QTest::newRow("fuera de Windows-1252") << u"1234ł"_s << character(u"ł"_s);
    QTest::newRow("griego") << u"12345678Ω"_s << character(u"Ω"_s);
    // A character outside the basic plane is two UTF-16 units, yet the message quotes it as one
    // character.
    QTest::newRow("fuera del plano básico") << u"12\U0001F600"_s << character(u"\U0001F600"_s);
    // A lone high surrogate cannot be shown, so the message quotes U+FFFD in its place.
    QTest::newRow("sustituto suelto") << u"12\xd83d"_s << character(u"\ufffd"_s);

    // A trailing dot or space is refused even when the two are mixed, as in "123 .".
    const QString final = u"El D.N.I. no puede terminar en punto ni en espacio."_s;
    QTest::newRow("punto final") << u"12345678Z."_s << final;
    QTest::newRow("espacio final") << u"12345678Z "_s << final;
    QTest::newRow("espacio y punto finales") << u"123 ."_s << final;

    // The message names the reserved word in upper case, whatever the input's case. It is taken
    // from the part before the first dot with trailing blanks dropped, so "PRN .log" reports PRN
    // and "aux." reports AUX.
    const auto reserved = [](const char *name) {
        return u"El D.N.I. no puede ser un nombre reservado del sistema ("_s +
               QString::fromUtf8(name) + u")."_s;
    };
    QTest::newRow("CON") << u"CON"_s << reserved("CON");
    QTest::newRow("con en minúsculas") << u"con"_s << reserved("CON");
    QTest::newRow("Con con extensión") << u"Con.txt"_s << reserved("CON");
    QTest::newRow("NUL con blanco final") << u"NUL "_s << reserved("NUL");
    QTest::newRow("aux con punto final") << u"aux."_s << reserved("AUX");
    QTest::newRow("PRN blanco y extensión") << u"PRN .log"_s << reserved("PRN");
    QTest::newRow("COM1") << u"COM1"_s << reserved("COM1");
    QTest::newRow("lpt9") << u"lpt9"_s << reserved("LPT9");
    QTest::newRow("CONIN$") << u"conin$"_s << reserved("CONIN$");
    QTest::newRow("CONOUT$ con extensión") << u"CONOUT$.txt"_s << reserved("CONOUT$");
    // Superscript ¹ ² ³ after COM or LPT count as reserved, and the message keeps the superscript.
    QTest::newRow("COM superíndice 1") << u"COM¹"_s << reserved("COM¹");
    QTest::newRow("com superíndice 2") << u"com²"_s << reserved("COM²");
    QTest::newRow("LPT superíndice 3 con extensión") << u"LPT³.x"_s << reserved("LPT³");
}

void TestResultsDocument::dniCheck()
{
    QFETCH(QString, dni);
    QFETCH(QString, problem);

    // Checking both ok() and error() catches a success that still carries text and a failure with
    // no message.
    const Outcome checked = results_document::checkDni(dni);
    QCOMPARE(checked.ok(), problem.isEmpty());
    QCOMPARE(checked.error(), problem);
}

// Two D.N.I.s are one candidate when only letter case, a compatibility form or what
// cannot be seen tells them apart.
void TestResultsDocument::sameCandidate_data()
{
    // Each pair is tried in both orders and through dniKey as well.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("identical") << u"12345678Z"_s << u"12345678Z"_s << true;
    QTest::newRow("letter case") << u"12345678z"_s << u"12345678Z"_s << true;
    QTest::newRow("accented letter case") << u"ñúñez"_s << u"ÑÚÑEZ"_s << true;
    // Ú as one code point and as U plus a combining acute are the same candidate.
    QTest::newRow("composed and decomposed accent") << u"N\u00daNEZ"_s << u"NU\u0301NEZ"_s << true;
    // The superscript ² folds to the digit 2.
    QTest::newRow("superscript digit") << u"1234567²"_s << u"12345672"_s << true;
    QTest::newRow("no-break space after") << u"12345678Z\u00a0"_s << u"12345678Z"_s << true;
    QTest::newRow("zero-width space inside") << u"1234\u200b5678Z"_s << u"12345678Z"_s << true;
    QTest::newRow("byte order mark before") << u"\ufeff12345678z"_s << u"12345678Z"_s << true;
    QTest::newRow("another letter") << u"12345678Z"_s << u"12345678A"_s << false;
    // An ordinary space inside does tell two D.N.I.s apart, so sameness is not a matter of
    // dropping all blanks.
    QTest::newRow("a space inside") << u"1234 5678Z"_s << u"12345678Z"_s << false;
    QTest::newRow("a digit more") << u"123456789Z"_s << u"12345678Z"_s << false;
}

void TestResultsDocument::sameCandidate()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);

    // Symmetry is checked, and dniKey must agree with sameDni, so a key computed once can stand in
    // for comparing pairs.
    QCOMPARE(results_document::sameDni(a, b), same);
    QCOMPARE(results_document::sameDni(b, a), same);
    QCOMPARE(results_document::dniKey(a) == results_document::dniKey(b), same);
}

void TestResultsDocument::writeCreatesTheFolder_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::newRow("/") << QChar(u'/');
    QTest::newRow("\\") << QChar(u'\\');
}

// The folder may come from the settings with either separator; the write must
// create the very folder the path points into.
void TestResultsDocument::writeCreatesTheFolder()
{
    QFETCH(QChar, separator);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // With '\' on Unix, the backslash must still be read as a separator: the folder expected below
    // is tmp/"resultados prueba", not a name containing a backslash.
    const QString folder = tmp.path() + separator + u"resultados prueba"_s;
    const QString resultsPath = results_document::path(folder, u"EXAMEN-"_s, u"12345678Z"_s);

    // The content carries CR CR LF and must reach the disk unchanged.
    const Outcome e = results_document::write(folder, resultsPath, "\r\r\nhola\r\n");
    QVERIFY2(e.ok(), qPrintable(e.error()));
    QVERIFY(e.error().isEmpty());
    // The folder is looked up with '/' through QTemporaryDir, whichever separator built it.
    QVERIFY(QFileInfo(tmp.filePath(u"resultados prueba"_s)).isDir());
    QCOMPARE(readBytes(tmp.filePath(u"resultados prueba/EXAMEN-12345678Z.txt"_s)),
             QByteArray("\r\r\nhola\r\n"));
}

// Only the last level is created: a missing parent is a failure, not a new tree.
void TestResultsDocument::writeWithoutParentFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(u"falta/resultados"_s);
    const QString resultsPath = results_document::path(folder, u"EXAMEN-"_s, u"1"_s);

    const Outcome e = results_document::write(folder, resultsPath, "datos");
    QVERIFY(!e.ok());
    // The error names the folder, in native form, that could not be created.
    QVERIFY2(e.error().contains(QDir::toNativeSeparators(folder)), qPrintable(e.error()));
    // Nothing is created, not even the missing parent.
    QVERIFY(!QFileInfo::exists(tmp.filePath(u"falta"_s)));
    QVERIFY(!QFileInfo::exists(resultsPath));
}

void TestResultsDocument::writeReplaces()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString resultsPath = results_document::path(tmp.path(), u"EXAMEN-"_s, u"1"_s);

    // The first content is longer than the second, so a write that left the old tail in place
    // would fail the exact compare below.
    QVERIFY(results_document::write(tmp.path(), resultsPath, "primera prueba, bastante más larga")
                .ok());
    QVERIFY(results_document::write(tmp.path(), resultsPath, "segunda").ok());
    QCOMPARE(readBytes(resultsPath), QByteArray("segunda"));
    // Hidden entries are listed too, so any leftover file besides the results file would show.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{u"EXAMEN-1.txt"_s});
}

// Permissions do not stop root, a regular file in place of the folder does.
void TestResultsDocument::writeUnderAFileNamedAsAFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString folder = tmp.filePath(u"ocupado"_s);
    // A regular file holds the name the folder should have.
    QVERIFY(create(folder, "no es una carpeta"));
    const QString resultsPath = results_document::path(folder, u"EXAMEN-"_s, u"1"_s);

    const Outcome e = results_document::write(folder, resultsPath, "datos");
    QVERIFY(!e.ok());
    // Here the error names the results file, unlike the missing-parent case, which names the
    // folder.
    QVERIFY2(e.error().contains(QDir::toNativeSeparators(resultsPath)), qPrintable(e.error()));
    QCOMPARE(readBytes(folder), QByteArray("no es una carpeta"));
    // The occupying file is unchanged, and nothing else appears beside it.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{u"ocupado"_s});
}

// A write cut short (here by a file size limit) keeps the previous complete file
// and leaves no temporary file behind.
void TestResultsDocument::writeFailingHalfwayKeepsTheOldFile()
{
#ifdef Q_OS_UNIX
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString resultsPath = results_document::path(tmp.path(), u"EXAMEN-"_s, u"1"_s);
    // A complete file must exist first, so there is something for the failed write to keep.
    QVERIFY(results_document::write(tmp.path(), resultsPath, "resultado completo anterior").ok());

    Outcome e;
    {
        // The block confines the limit object's lifetime to this one write, so the reads and the
        // listing below run without it.
        const FileSizeLimit limit(4096);
        // 256 * 1024 = 262144 bytes, 64 times the 4096-byte limit, so the write cannot finish.
        e = results_document::write(tmp.path(), resultsPath, QByteArray(256 * 1024, 'x'));
    }

    QVERIFY(!e.ok());
    QVERIFY2(e.error().contains(QDir::toNativeSeparators(resultsPath)), qPrintable(e.error()));
    QCOMPARE(readBytes(resultsPath), QByteArray("resultado completo anterior"));
    // Only the results file remains, so no partial or temporary file is left in the folder.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{u"EXAMEN-1.txt"_s});
#else
    QSKIP("The file size limit used to cut the write short is a Unix facility.");
#endif
}

// A results file is written over a regular file only: a link planted under its name
// would carry the file elsewhere (over another candidate's file, or into a folder that
// must only be read), and a pipe or a device would be replaced by a file. What lies
// there is left as it was, and nothing is written anywhere else.
void TestResultsDocument::writesOnlyOverARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    // The reasons are the exact tails of the error message checked below.
    const QString link = u"es un enlace simbólico, y no se escribe a través de un enlace"_s;
    const QString special =
        u"no es un archivo normal, sino un dispositivo, una tubería o un socket"_s;
    QTest::newRow("link to another candidate's file") << u"link"_s << link;
    QTest::newRow("link that leads nowhere yet") << u"dangling link"_s << link;
    QTest::newRow("pipe") << u"fifo"_s << special;
    QTest::newRow("device") << u"device"_s << special;
    QTest::newRow("folder") << u"folder"_s << u"es una carpeta, no un archivo"_s;
}

void TestResultsDocument::writesOnlyOverARegularFile()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    const QString resultsPath = results_document::path(tmp.path(), u"EXAMEN-"_s, u"1"_s);
    // A file of another candidate sits beside the results file, so a write through a link would
    // show up as changed bytes there.
    const QString other = tmp.filePath(u"EXAMEN-2.txt"_s);
    QVERIFY(create(other, "resultado de otro candidato"));
    // The POSIX calls below need the file name in its local encoding.
    const QByteArray native = QFile::encodeName(resultsPath);
    if (kind == u"link") {
        QVERIFY(QFile::link(other, resultsPath));
    } else if (kind == u"dangling link") {
        // The link points at a file that does not exist. A write that followed it would create
        // "otro sitio.txt", which the listing compare would catch.
        QVERIFY(QFile::link(tmp.filePath(u"otro sitio.txt"_s), resultsPath));
    } else if (kind == u"fifo") {
        // A named pipe takes the results file's name. Opening it to write could block, so the
        // write must refuse it first.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == u"device") {
        // A null device of its own, never the system's: where this is not allowed, skip.
        if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            QSKIP("Making a device node needs privileges here.");
        }
    } else {
        // The folder takes the results file's own name.
        QVERIFY(QDir(tmp.path()).mkdir(QFileInfo(resultsPath).fileName()));
    }
    // QDir::System is included so that pipes, device nodes and broken links are counted in the
    // listing.
    const QStringList before =
        QDir(tmp.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    const Outcome e = results_document::write(tmp.path(), resultsPath, "resultado nuevo");
    QVERIFY(!e.ok());
    // The full message is compared, with the path in native form, so a change in its wording shows
    // here.
    QCOMPARE(e.error(), u"No se pudo escribir el fichero «%1»: %2."_s.arg(
                            QDir::toNativeSeparators(resultsPath), reason));
    // An identical listing means nothing was created, renamed or removed in the folder.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             before);
    QCOMPARE(readBytes(other), QByteArray("resultado de otro candidato"));
    const QFileInfo after(resultsPath);
    // Whatever was planted keeps its kind: a link stays a link, and a folder stays a folder.
    QCOMPARE(after.isSymLink(), kind.contains(u"link"_s));
    QCOMPARE(after.isDir(), kind == u"folder");
#else
    QSKIP("Links, pipes and devices are looked at as Unix has them.");
#endif
}

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestResultsDocument)
#include "tst_results_document.moc"

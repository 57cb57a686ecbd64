// SPDX-License-Identifier: GPL-3.0-or-later
// Reading results files back: what the writer wrote composes to the same bytes, and a
// file that strays from the layout is refused with its line, its field and why.
// Links the core alone.
#include "core/results_reader.h"

#include "core/ansi_codec.h"
#include "results_factory.h"
#include "test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using Mutation = std::function<void(QList<QByteArray> &lines)>;
// Lets a lambda that edits the fixture's lines travel in a QTest data column.
Q_DECLARE_METATYPE(Mutation)

namespace {

// Aborts the run if a fixture is missing, so an absent file can never pass as the empty-file row.
QByteArray dataFile(const QString &name)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

// The lines of a file without their CR LF, and back.
QList<QByteArray> split(const QByteArray &bytes)
{
    // Splitting on LF leaves an empty piece after the final LF, which is dropped. chop removes the
    // CR before each LF. The leading "\r\r\n" lines become "\r", and join restores them.
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    for (QByteArray &l : lines) {
        l.chop(1);
    }
    return lines;
}

// Every line gets CR LF, the last one too, so join(split(bytes)) gives back the same bytes for a
// file ending in CR LF.
QByteArray join(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &l : lines) {
        bytes += l + "\r\n";
    }
    return bytes;
}

} // namespace

class TestResultsReader : public QObject
{
    Q_OBJECT

private slots:
    void readsBackToTheSameBytes_data();
    void readsBackToTheSameBytes();
    void figures();
    void brokenFile_data();
    void brokenFile();
    void unreadableFile_data();
    void unreadableFile();
};

// Each row must read back to a document that composes to exactly the same bytes: the three
// fixtures and documents built in several shapes.
void TestResultsReader::readsBackToTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("fixture: typed text") << dataFile(u"resultados_escrito.txt"_s);
    QTest::newRow("fixture: wrapped lines") << dataFile(u"resultados_envuelto.txt"_s);
    QTest::newRow("fixture: empty box") << dataFile(u"resultados_vacio.txt"_s);

    using results_factory::document;
    QTest::newRow("failed, more errors than hits")
        << results_document::compose(document(u"11111111H"_s, u"Ana Pérez"_s, 10, 20, 60));
    QTest::newRow("no time, no typing")
        << results_document::compose(document(u"22222222J"_s, u"Íñigo Ñúñez"_s, 0, 0, 0, {u""_s}));
    // 32000 hits give an exact rate written with a group separator, "32.000,00", unlike
    // gradeValues, which never groups.
    QTest::newRow("grouped figures")
        << results_document::compose(document(u"33333333P"_s, u"Zoe"_s, 32000, 0, 60));
    results_document::Document odd =
        document(u"X1234567L"_s, u"Mª José «Pepa» 5€"_s, 1500, 10, 300);
    // The candidate typed the closing star line and the signature line themselves.
    odd.typedLines = {
        u"***************************** FIN TEXTO ESCRITO ******************************"_s,
        u"FDO. Nadie"_s, u""_s, u"    ERRORES: 3"_s};
    // The reader must find the fields by their position, not by matching the text, or these typed
    // lines would be taken for the closing star line and the signature.
    QTest::newRow("typed text that looks like the items") << results_document::compose(odd);
    // Every decimal field uses a point here, so the reader must accept either separator and keep
    // the text as written.
    results_document::Document point = document(u"44444444A"_s, u"C locale"_s, 1500, 10, 300);
    point.exactRate = u"298.00"_s;
    point.speedGrade = u"6.60"_s;
    point.accuracyPercent = u"99.33%"_s;
    point.accuracyGrade = u"9.58"_s;
    point.finalGrade = u"8.09"_s;
    point.gradeValues = u"4.99;5;10"_s;
    QTest::newRow("decimal point") << results_document::compose(point);
    // The place is the settings' own: the reader takes any, the empty one too.
    results_document::Document elsewhere = document(u"55555555K"_s, u"Luis"_s, 900, 3, 300);
    elsewhere.place = u"Villanueva de la Cañada"_s;
    QTest::newRow("another place") << results_document::compose(elsewhere);
    // Cleared, the place is empty, and the date line must still read back.
    elsewhere.place.clear();
    QTest::newRow("no place") << results_document::compose(elsewhere);
}

void TestResultsReader::readsBackToTheSameBytes()
{
    QFETCH(QByteArray, bytes);
    const results_reader::Reading r = results_reader::read(bytes);
    // problem is only read when the read failed.
    QVERIFY2(r.ok(), r.ok() ? "" : qPrintable(r.problem->text()));
    // Every field that compose uses must survive the read.
    QCOMPARE(results_document::compose(r.document), bytes);
}

void TestResultsReader::figures()
{
    // The typed texts are turned into numbers: "312,00" gives 312.0, "97,50%" gives 97.5 and the
    // time "5" gives 5 minutes.
    const results_reader::Reading r = results_reader::read(dataFile(u"resultados_escrito.txt"_s));
    QVERIFY(r.ok());
    QCOMPARE(r.document.dni, u"X1234567L"_s);
    QCOMPARE(r.document.name, u"Begoña Muñoz Ibáñez"_s);
    QCOMPARE(r.figures.hits, 320);
    QCOMPARE(r.figures.errors, 8);
    QCOMPARE(r.figures.exactRate, 312.0);
    QCOMPARE(r.figures.accuracy, 97.5);
    QCOMPARE(r.figures.finalGrade, 7.75);
    QCOMPARE(r.figures.minutes, 5);
    QVERIFY(r.figures.passed());
    QCOMPARE(r.document.place, u"Torvena"_s);
    QCOMPARE(r.document.date, u"viernes, 3 de enero de 2025"_s);

    const results_reader::Reading big = results_reader::read(results_document::compose(
        results_factory::document(u"33333333P"_s, u"Zoe"_s, 32000, 0, 60)));
    QVERIFY(big.ok());
    // The text is kept as written, while the figure reads the point as a group separator:
    // "32.000,00" gives 32000.0.
    QCOMPARE(big.document.exactRate, u"32.000,00"_s);
    QCOMPARE(big.figures.exactRate, 32000.0);
    const results_reader::Reading failed = results_reader::read(
        results_document::compose(results_factory::document(u"11111111H"_s, u"Ana"_s, 10, 20, 60)));
    QVERIFY(failed.ok());
    // Negative figures are read as they are, and passed() is false for them.
    QCOMPARE(failed.figures.exactRate, -10.0);
    QCOMPARE(failed.figures.accuracy, -100.0);
    QVERIFY(!failed.figures.passed());
}

void TestResultsReader::brokenFile_data()
{
    // A null replacement means the fixture is edited by mutate. A non-null one, even an empty one,
    // is the whole file.
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<QByteArray>("replacement"); // whole file, when not empty
    QTest::addColumn<QString>("problem");

    const QByteArray none;
    QTest::newRow("cut short after the final grade")
        << Mutation([](QList<QByteArray> &l) { l = l.mid(0, 16); }) << none
        << u"Línea 17 (línea vacía): el fichero está cortado: termina en la línea 16 y falta «una línea vacía»."_s;
    QTest::newRow("cut short inside the typed text")
        << Mutation([](QList<QByteArray> &l) { l = l.mid(0, 20); }) << none
        << u"Línea 21 (FIN TEXTO ESCRITO): el fichero está cortado: termina en la línea 20 sin la línea «***************************** FIN TEXTO ESCRITO ******************************»."_s;
    QTest::newRow("cut short before the date")
        << Mutation([](QList<QByteArray> &l) { l.removeLast(); }) << none
        << u"Línea 31 (fecha): el fichero está cortado: termina en la línea 30 y falta «lugar, fecha»."_s;
    QTest::newRow("cut in the middle of a line")
        << Mutation([](QList<QByteArray> &l) { l.back().chop(3); }) << none
        << u"Línea 31: el fichero está cortado: la última línea no termina en CR LF."_s;
    QTest::newRow("wrong field order")
        << Mutation([](QList<QByteArray> &l) { std::swap(l[9], l[11]); }) << none
        << u"Línea 10 (ACIERTOS): la línea debía empezar por «ACIERTOS:» y es «TECLEADURAS EXACTAS POR MINUTO: 312,00    NOTA VELOCIDAD: 7,…»."_s;
    QTest::newRow("hits not a number")
        << Mutation([](QList<QByteArray> &l) { l[9].replace("320", "3l0"); }) << none
        << u"Línea 10 (ACIERTOS): «3l0» no es un número entero."_s;
    QTest::newRow("grade without two decimals")
        << Mutation([](QList<QByteArray> &l) { l[15] = "NOTA FINAL: 7,7"; }) << none
        << u"Línea 16 (NOTA FINAL): «7,7» no es una cifra con dos decimales."_s;
    QTest::newRow("errors missing")
        << Mutation([](QList<QByteArray> &l) { l[9] = "ACIERTOS: 320"; }) << none
        << u"Línea 10 (ERRORES): falta «ERRORES:» tras cuatro espacios."_s;
    QTest::newRow("time limit not a number")
        << Mutation([](QList<QByteArray> &l) { l[24].replace("tmp[5]", "tmp[cinco]"); }) << none
        << u"Línea 25 (tmp): «cinco» no es un número entero."_s;
    QTest::newRow("final grade that is not the mean")
        << Mutation([](QList<QByteArray> &l) { l[15] = "NOTA FINAL: 9,75"; }) << none
        << u"Línea 16 (NOTA FINAL): no es la media de las notas de velocidad y de exactitud aprobadas."_s;
    QTest::newRow("accuracy that the counters do not give")
        << Mutation([](QList<QByteArray> &l) { l[9].replace("ERRORES: 8", "ERRORES: 1"); }) << none
        << u"Línea 14 (PORCENTAJE DE EXACTITUD): 320 aciertos y 1 errores no dan el porcentaje que figura."_s;
    QTest::newRow("signature of another name")
        << Mutation([](QList<QByteArray> &l) { l[29] = "FDO. Otra Persona"; }) << none
        << u"Línea 30 (FDO.): la firma «Otra Persona» no es el nombre de la línea 8 («Begoña Muñoz Ibáñez»)."_s;
    QTest::newRow("a D.N.I. that leaves the folder")
        << Mutation([](QList<QByteArray> &l) { l[6] = "D.N.I.: ../12345678Z"; }) << none
        << u"Línea 7 (D.N.I.): El D.N.I. no puede contener el carácter «/»."_s;
    QTest::newRow("a date without its place")
        << Mutation([](QList<QByteArray> &l) { l.back() = "3 de enero de 2025"; }) << none
        << u"Línea 31 (fecha): la línea debía ser «lugar, fecha» y es «3 de enero de 2025»."_s;
    QTest::newRow("text after the date")
        << Mutation([](QList<QByteArray> &l) { l.append("otra cosa"); }) << none
        << u"Línea 32: sobra texto después de la fecha."_s;
    QTest::newRow("LF line ends")
        << Mutation([](QList<QByteArray> &) {})
        << dataFile(u"resultados_escrito.txt"_s).replace("\r\n", "\n")
        << u"Línea 5: los finales de línea no son CR LF (hay un LF o un CR suelto)."_s;
    QTest::newRow("another encoding: UTF-8")
        << Mutation([](QList<QByteArray> &) {})
        << ansi_codec::decode(dataFile(u"resultados_escrito.txt"_s)).toUtf8()
        << u"El fichero está en UTF-8, no en Windows-1252."_s;
    QTest::newRow("another encoding: UTF-16")
        << Mutation([](QList<QByteArray> &) {})
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"\r\r\n"), 6)
        << u"El fichero está en UTF-16, no en Windows-1252."_s;
    // QByteArray("") is empty but not null, so it is read as it is and not replaced by the
    // fixture.
    QTest::newRow("empty file") << Mutation([](QList<QByteArray> &) {}) << QByteArray("")
                                << u"El fichero está vacío."_s;
    QTest::newRow("binary file")
        << Mutation([](QList<QByteArray> &) {}) << QByteArray("\r\r\n\r\r\nPK\x03\x04\x00\x00", 12)
        << u"Línea 3: no es un fichero de texto: tiene el byte de control 0x03."_s;
}

void TestResultsReader::brokenFile()
{
    QFETCH(Mutation, mutate);
    QFETCH(QByteArray, replacement);
    QFETCH(QString, problem);
    QByteArray bytes = replacement;
    if (bytes.isNull()) {
        QList<QByteArray> lines = split(dataFile(u"resultados_escrito.txt"_s));
        // Every mutation indexes lines of this fixture, so its 31 lines are checked first.
        QCOMPARE(lines.size(), 31);
        mutate(lines);
        bytes = join(lines);
        // Only this tag needs the CR LF removed after joining, since join always adds one.
        if (QByteArray(QTest::currentDataTag()) == "cut in the middle of a line") {
            bytes.chop(2);
        }
    }
    const results_reader::Reading r = results_reader::read(bytes);
    QVERIFY(!r.ok());
    QCOMPARE(r.problem->text(), problem);
}

// The folder is shared: whatever lies under a results file's name is read with a
// limit, never waited for, and refused as a whole with why.
void TestResultsReader::unreadableFile_data()
{
    // Adds the shared hostile-file rows, plus one for a file that does not exist.
    fixture::hostileFileRows();
    QTest::newRow("missing") << u"missing"_s << u"no existe"_s;
}

void TestResultsReader::unreadableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"EXAMEN-1.txt"_s);
    if (kind != u"missing") {
        // The reader's byte limit is passed so that a planted file can be sized against it.
        fixture::plantHostileFile(kind, path, results_reader::kMaxBytes);
    }
    const results_reader::Reading r = results_reader::readFile(path);
    QVERIFY(!r.ok());
    QCOMPARE(r.problem->line, 0);
    const QString text = r.problem->text();
    // The message must be a sentence: a capital first letter, a closing dot and the reason. "1
    // MiB" appears only for the oversized file.
    QVERIFY2(text.at(0).isUpper() && text.endsWith(u'.') &&
                 text.contains(reason, Qt::CaseInsensitive) &&
                 text.contains(u"1 MiB"_s) == (kind == u"oversized"),
             qPrintable(text));
}

QTEST_GUILESS_MAIN(TestResultsReader)
#include "tst_results_reader.moc"

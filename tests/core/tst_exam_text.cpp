// SPDX-License-Identifier: GPL-3.0-or-later
// Exam text files: reading and writing Windows-1252 (and UTF-8) text, characters
// that cannot be typed, and every way reading or writing can fail.
#include "core/ansi_codec.h"
#include "core/exam_text.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Windows-1252 bytes of a text with the letters the exam texts use, the euro sign,
// CR LF breaks, a blank line and spaces at both ends.
const QByteArray kBytes1252 = QByteArray("  \xbf"
                                         "A\xf1o nuevo?\r\n\r\n\xa1"
                                         "Ca\xf1"
                                         "a y "
                                         "\xe1rbol: 5 \x80!\r\n   ");
const QString kText1252 = QStringLiteral("  ¿Año nuevo?\r\n\r\n¡Caña y árbol: 5 €!\r\n   ");

// The caller's words for a missing file.
const QString kMissing = QStringLiteral("El archivo no existe.");

// The text read back from a file holding `bytes`.
exam_text::Text loadBytes(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    fixture::writeFile(path, bytes);
    return exam_text::load(path, kMissing);
}

// A file of `size` bytes that takes no room on disk.
void sparseFile(const QString &path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
}

} // namespace

class TestExamText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void reading_data();
    void untypableCharacters_data();
    void untypableCharacters();
    void reading();
    void writing();
    void readFailures_data();
    void readFailures();
    void writeFailures_data();
    void writeFailures();
};

// Bytes on disk and the text read from them: every line break comes back as CR LF,
// nothing else changes.
void TestExamText::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("windows-1252 with CR LF") << kBytes1252 << kText1252;
    QTest::newRow("LF only") << QByteArray("uno\ndos\n") << QStringLiteral("uno\r\ndos\r\n");
    QTest::newRow("CR only") << QByteArray("uno\rdos") << QStringLiteral("uno\r\ndos");
    QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd\n\r")
                                  << QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\n");
    QTest::newRow("blank lines and spaces")
        << QByteArray("\r\n\r\n  a b  \r\n\t\r\n ") << QStringLiteral("\r\n\r\n  a b  \r\n\t\r\n ");
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("UTF-8") << kText1252.toUtf8() << kText1252;
    QTest::newRow("UTF-8 after a byte-order mark")
        << "\xef\xbb\xbf" + QStringLiteral("Él\nsalió\n").toUtf8()
        << QStringLiteral("Él\r\nsalió\r\n");
    QTest::newRow("byte-order mark alone") << QByteArray("\xef\xbb\xbf") << QString();
    QTest::newRow("plain ASCII after a mark")
        << QByteArray("\xef\xbb\xbfhola") << QStringLiteral("hola");
    QTest::newRow("windows-1252 that is not UTF-8 further on")
        << QByteArray("\xc3\xa1 y \xe1rbol") << QStringLiteral("Ã¡ y árbol");
}

// A character no key can type is refused, with its line and column (1-based, a
// line break ends a line whatever its form; a tab is one column).
void TestExamText::untypableCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("location"); // "line,column,code"; empty: accepted

    QTest::newRow("tab, breaks and euro") << QByteArray("a\tb\r\nc\rd\n\x80\xa0\xff") << QString();
    QTest::newRow("UTF-8 letters that have a key")
        << QStringLiteral("Œuvre, señal — «sí»").toUtf8() << QString();
    QTest::newRow("NUL") << QByteArray("uno\r\ndo\0s", 10) << "2,3,0000";
    QTest::newRow("form feed after a lone CR") << QByteArray("a\rb\rcc\f") << "3,3,000C";
    QTest::newRow("escape at the start") << QByteArray("\x1b[2J") << "1,1,001B";
    QTest::newRow("DEL after a tab") << QByteArray("\tx\x7f") << "1,3,007F";
    QTest::newRow("undefined 0x81") << QByteArray("ab\x81") << "1,3,0081";
    QTest::newRow("undefined 0x8D") << QByteArray("\n\x8d") << "2,1,008D";
    QTest::newRow("undefined 0x8F") << QByteArray("\x8f") << "1,1,008F";
    QTest::newRow("undefined 0x90") << QByteArray("\x90") << "1,1,0090";
    QTest::newRow("undefined 0x9D") << QByteArray("\x9d") << "1,1,009D";
    QTest::newRow("UTF-8 C1 control") << QByteArray("a\xc2\x85") << "1,2,0085";
    QTest::newRow("UTF-8 arrow") << QByteArray("x \xe2\x86\x92 y") << "1,3,2192";
    QTest::newRow("UTF-8 outside the basic plane")
        << QByteArray("\xc3\xb1\n\xf0\x9f\x98\x80") << "2,1,1F600";
}

void TestExamText::untypableCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, location);

    const exam_text::Text r = loadBytes(bytes);
    if (location.isEmpty()) {
        QVERIFY2(r.outcome.ok(), qPrintable(r.outcome.error()));
        return;
    }
    const QStringList parts = location.split(u',');
    QVERIFY(!r.outcome.ok());
    QCOMPARE(r.outcome.error(),
             QStringLiteral("El texto tiene en la línea %1, columna %2, un carácter que no se "
                            "puede teclear (U+%3).")
                 .arg(parts[0], parts[1], parts[2]));
    QVERIFY(r.text.isEmpty());
}

void TestExamText::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const exam_text::Text r = loadBytes(bytes);
    QVERIFY(r.outcome.ok());
    QCOMPARE(r.text, expected);
}

// Read, write to another file and read again: the same bytes and the same text. A
// longer file is emptied first; characters Windows-1252 lacks become '?'.
void TestExamText::writing()
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original.txt"));
    const QString copy = dir.filePath(QStringLiteral("copia.txt"));
    fixture::writeFile(original, kBytes1252);
    fixture::writeFile(copy, QByteArray(500, 'z'));

    const exam_text::Text readBack = exam_text::load(original, kMissing);
    QVERIFY(readBack.outcome.ok());
    QVERIFY(exam_text::write(copy, readBack.text).ok());
    QCOMPARE(fixture::readFile(copy), kBytes1252);
    QCOMPARE(exam_text::load(copy, kMissing).text, kText1252);

    QVERIFY(exam_text::write(copy, QStringLiteral("a→b😀c€\r\n")).ok());
    QCOMPARE(fixture::readFile(copy), QByteArray("a?b?c\x80\r\n"));
}

void TestExamText::readFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // empty: read

    const QString special = QStringLiteral("No es un archivo normal, sino un dispositivo, una "
                                           "tubería o un socket.");
    QTest::newRow("missing file") << "missing" << kMissing;
    QTest::newRow("missing folder") << "missing folder" << kMissing;
    QTest::newRow("a folder") << "folder" << QStringLiteral("Es una carpeta, no un archivo.");
    QTest::newRow("one byte over the limit")
        << "over" << QStringLiteral("El archivo es demasiado grande.");
    QTest::newRow("exactly the limit") << "limit" << QString();
#ifdef Q_OS_LINUX
    // Its size says 0, but it never ends: it is not even opened.
    QTest::newRow("endless device") << "device" << special;
    // Opening it for reading would wait for a writer that never comes.
    QTest::newRow("pipe with no writer") << "fifo" << special;
#endif
}

void TestExamText::readFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("t.txt"));
    if (kind == QLatin1String("missing folder")) {
        path = dir.filePath(QStringLiteral("no/t.txt"));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("t.txt")));
    } else if (kind == QLatin1String("over")) {
        sparseFile(path, exam_text::kMaxBytes + 1);
    } else if (kind == QLatin1String("limit")) {
        // Zeros would be refused as untypable: the limit is shown with letters.
        fixture::writeFile(path, QByteArray(exam_text::kMaxBytes, 'a'));
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
#ifdef Q_OS_UNIX
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }

    const exam_text::Text r = exam_text::load(path, kMissing);
    QCOMPARE(r.outcome.ok(), message.isEmpty());
    QCOMPARE(r.outcome.error(), message);
    QCOMPARE(qint64(r.text.size()), r.outcome.ok() ? exam_text::kMaxBytes : qint64(0));
}

void TestExamText::writeFailures_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("folder missing") << "no/t.txt";
    QTest::newRow("folder is a file") << "fichero/t.txt";
    QTest::newRow("name of a folder") << "carpeta";
}

void TestExamText::writeFailures()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    fixture::writeFile(dir.filePath(QStringLiteral("fichero")), "intacto");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));

    const Outcome r = exam_text::write(dir.filePath(name), QStringLiteral("hola"));
    QVERIFY(!r.ok());
    QVERIFY(!r.error().isEmpty());
    QCOMPARE(fixture::readFile(dir.filePath(QStringLiteral("fichero"))), QByteArray("intacto"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({QStringLiteral("carpeta"), QStringLiteral("fichero")}));
}

QTEST_GUILESS_MAIN(TestExamText)
#include "tst_exam_text.moc"

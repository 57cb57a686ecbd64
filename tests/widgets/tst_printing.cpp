// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the results file through the fake printer: two identical jobs per
// command, the re-print question, the count, the command switched off while it runs
// and after a stopped test, and every failure reported without being counted.
#include "core/ansi_codec.h"
#include "core/exam_settings.h"
#include "file_size_limit.h"
#include "widgets/training_editor.h"
#include "widgets/typing_box.h"
#include "window_fixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

using fixture::ProgramDir;
using fixture::Window;

Q_DECLARE_METATYPE(Outcome)

namespace {

const QString kCaption = QStringLiteral("Imprimir examen");
const QString kSent = QStringLiteral("El documento ha sido enviado a la impresora.");
const QString kDni = QStringLiteral("12345678Z");
const QString kMayClose = QStringLiteral("\r\n\r\nEl resultado no se ha impreso. El "
                                         "administrador puede cerrar el programa con la "
                                         "contraseña de administración.");
// Windows-1252 bytes: an accented capital, the euro sign, "ñ", CR LF line ends.
const QByteArray kResults = "EXAMEN DE MECANOGRAF\xcd"
                            "A\r\nD.N.I.: 12345678Z\r\n\x80 \xf1\r\n";

QString question(int times)
{
    return QStringLiteral("El documento ya ha sido impreso %1 %2.\rDesea volver a imprimirlo?")
        .arg(times)
        .arg(times == 1 ? QStringLiteral("vez") : QStringLiteral("veces"));
}

// The window after a test that ended by time or by completion, with the results
// file where the results writer puts it.
struct PrintFixture
{
    ProgramDir dir;
    Window win;
    QAction *print;
    QLabel *statusLabel;
    QString path;

    explicit PrintFixture(bool write = true)
        : win(dir), print(win.child<QAction>("print")), statusLabel(win.child<QLabel>("status")),
          path(exam_settings::joinPath(dir.resultsDir(), QStringLiteral("EXAMEN-") + kDni + ".txt"))
    {
        // A one-letter test typed to its end writes the results file; the file is
        // then replaced by a known one, or taken away.
        win.child<QLineEdit>("dni")->setText(kDni);
        win.child<QLineEdit>("name")->setText(QStringLiteral("Ana Pérez"));
        win.w->editor().showText(QStringLiteral("a"));
        win.child<QPushButton>("startButton")->click();
        QTest::keyClick(win.child<TypingBox>("typingBox"), Qt::Key_A);
        win.seam.messages.clear();
        if (write) {
            fixture::writeFile(path, kResults);
        } else {
            QFile::remove(path);
        }
    }
    int count() const { return win.w->session().printCount(); }
    // Prints with Yes to the question, then forgets what the seam saw.
    void printTimes(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (count() > 0) {
                win.seam.answers.enqueue(MessageAnswer::Yes);
            }
            print->trigger();
        }
        win.seam.messages.clear();
        win.seam.printed.clear();
    }
};

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void firstPrint();
    void reprint_data();
    void reprint();
    void reprintRefused_data();
    void reprintRefused();
    void printCountCap();
    void failures_data();
    void failures();
    void afterTheTest_data();
    void afterTheTest();
    void resultNotWritten();
};

// No question; the file's text, decoded, goes out twice with a line end; the status
// line and the disabled command last exactly while it prints.
void TestPrinting::firstPrint()
{
    PrintFixture p;
    QStringList state;
    p.win.seam.onPrint = [&](const QString &) {
        state.append(p.statusLabel->text() + (p.print->isEnabled() ? " on" : " off"));
    };

    p.print->trigger();

    const QString document = ansi_codec::decode(kResults) + QStringLiteral("\r\n");
    QVERIFY(document.contains(QStringLiteral("MECANOGRAFÍA")));
    QVERIFY(document.contains(QStringLiteral("€ ñ")));
    QCOMPARE(p.win.seam.printed, (QStringList{document, document}));
    QCOMPARE(state, QStringList(2, QStringLiteral("Enviando resultado a impresora ... off")));
    QCOMPARE(p.win.seam.messages.size(), 1);
    const MessageBoxRequest &box = p.win.seam.messages.first();
    QCOMPARE(box.text, kSent);
    QCOMPARE(box.caption, kCaption);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(p.count(), 1);
    QVERIFY(p.print->isEnabled());
    QCOMPARE(p.statusLabel->text(), QString());
}

// Each later print asks first, with "vez" after one print and "veces" after more.
void TestPrinting::reprint_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("after one print") << 1;
    QTest::newRow("after two prints") << 2;
    QTest::newRow("after five prints") << 5;
}

void TestPrinting::reprint()
{
    QFETCH(int, before);
    PrintFixture p;
    p.printTimes(before);
    QCOMPARE(p.count(), before);

    p.win.seam.answers.enqueue(MessageAnswer::Yes);
    p.print->trigger();

    QCOMPARE(p.win.seam.messages.size(), 2);
    const MessageBoxRequest &q = p.win.seam.messages.first();
    QCOMPARE(q.text, question(before));
    QCOMPARE(q.caption, kCaption);
    QCOMPARE(q.buttons, MessageButtons::YesNo);
    QCOMPARE(q.icon, MessageIcon::Question);
    QCOMPARE(q.defaultButton, MessageAnswer::No);
    QCOMPARE(p.win.seam.messages.last().text, kSent);
    QCOMPARE(p.win.seam.printed.size(), 2);
    QCOMPARE(p.count(), before + 1);
}

// No, or Enter on the default button: nothing printed, nothing counted, the
// command ready again and the status line untouched.
void TestPrinting::reprintRefused_data()
{
    QTest::addColumn<bool>("intro");
    QTest::newRow("No") << false;
    QTest::newRow("Enter") << true;
}

void TestPrinting::reprintRefused()
{
    QFETCH(bool, intro);
    PrintFixture p;
    p.printTimes(1);
    if (!intro) {
        p.win.seam.answers.enqueue(MessageAnswer::No);
    }

    p.print->trigger();

    QCOMPARE(p.win.seam.messageTexts(), QStringList{question(1)});
    QVERIFY(p.win.seam.printed.isEmpty());
    QCOMPARE(p.count(), 1);
    QVERIFY(p.print->isEnabled());
    QCOMPARE(p.statusLabel->text(), QString());
}

// The count is one byte: it stops at 255 instead of going back to 0, which would
// lock the exam window again.
void TestPrinting::printCountCap()
{
    PrintFixture p;
    p.printTimes(255);
    QCOMPARE(p.count(), 255);
    p.win.seam.answers.enqueue(MessageAnswer::Yes);
    p.print->trigger();
    QCOMPARE(p.win.seam.messages.first().text, question(255));
    QCOMPARE(p.win.seam.printed.size(), 2);
    QCOMPARE(p.count(), 255);
}

// Nothing counts unless both jobs reached a printer: the box says why and that the
// administrator may close anyway, the count stays, the command comes back, and the
// next print is again a first one.
void TestPrinting::failures_data()
{
    QTest::addColumn<QString>("file"); // what lies under the results file's name
    QTest::addColumn<QList<Outcome>>("jobs");
    QTest::addColumn<QStringList>("referenceView"); // parts the box must hold
    QTest::addColumn<int>("attempts");

    const QString nothing = QStringLiteral("No se ha impreso el documento");
    const QString written = QStringLiteral("escrito");
    QTest::newRow("no default printer")
        << written
        << QList<Outcome>{Outcome::failure(
               QStringLiteral("No hay ninguna impresora predeterminada."))}
        << QStringList{nothing, QStringLiteral("No hay ninguna impresora predeterminada.")} << 1;
    QTest::newRow("job refused")
        << written
        << QList<Outcome>{Outcome::failure(QStringLiteral("La impresora rechazó el trabajo."))}
        << QStringList{nothing, QStringLiteral("La impresora rechazó el trabajo.")} << 1;
    QTest::newRow("second copy refused")
        << written
        << QList<Outcome>{Outcome::success(),
                          Outcome::failure(QStringLiteral("La impresora rechazó el trabajo."))}
        << QStringList{QStringLiteral("Solo se ha impreso una de las dos copias"),
                       QStringLiteral("La impresora rechazó el trabajo.")}
        << 2;
    QTest::newRow("no results file")
        << QStringLiteral("ninguno") << QList<Outcome>{}
        << QStringList{nothing, QStringLiteral("EXAMEN-12345678Z.txt")} << 0;
    // The folder is shared: a pipe put in the file's place is not waited for.
    QTest::newRow("a pipe in the results file's place")
        << QStringLiteral("tubería") << QList<Outcome>{}
        << QStringList{nothing, QStringLiteral("EXAMEN-12345678Z.txt"),
                       QStringLiteral("no es un archivo normal, sino un dispositivo, una tubería "
                                      "o un socket")}
        << 0;
}

void TestPrinting::failures()
{
    QFETCH(QString, file);
    QFETCH(QList<Outcome>, jobs);
    QFETCH(QStringList, referenceView);
    QFETCH(int, attempts);

    PrintFixture p(file == QLatin1String("escrito"));
    if (file == QStringLiteral("tubería")) {
        QCOMPARE(::mkfifo(QFile::encodeName(p.path).constData(), 0600), 0);
    }
    int calls = 0;
    p.win.seam.onPrint = [&](const QString &) { ++calls; };
    for (const Outcome &t : jobs) {
        p.win.seam.printOutcomes.enqueue(t);
    }

    p.print->trigger();

    QCOMPARE(calls, attempts);
    QCOMPARE(p.win.seam.messages.size(), 1);
    const MessageBoxRequest &box = p.win.seam.messages.first();
    for (const QString &part : referenceView) {
        QVERIFY2(box.text.contains(part), qPrintable(box.text));
    }
    QVERIFY2(box.text.endsWith(kMayClose), qPrintable(box.text));
    QCOMPARE(box.caption, kCaption);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(box.icon, MessageIcon::Critical);
    QCOMPARE(p.count(), 0);
    QVERIFY(p.win.w->session().printFailed());
    QVERIFY(p.print->isEnabled());
    QCOMPARE(p.statusLabel->text(), QString());

    QFile::remove(p.path);
    fixture::writeFile(p.path, kResults);
    p.win.seam.messages.clear();
    p.print->trigger();
    QCOMPARE(p.win.seam.messageTexts(), QStringList{kSent});
    QCOMPARE(p.count(), 1);
}

// The command is off while a test runs and stays off after a stopped test; a test
// that ran to its end turns it on.
void TestPrinting::afterTheTest_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("stopped") << true;
    QTest::newRow("completed") << false;
}

void TestPrinting::afterTheTest()
{
    QFETCH(bool, stop);
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    auto *print = win.child<QAction>("print");
    win.child<QLineEdit>("dni")->setText(kDni);
    win.w->editor().showText(QStringLiteral("abc"));
    win.child<QPushButton>("startButton")->click();
    QVERIFY(!print->isEnabled());

    auto *typingBox = win.child<TypingBox>("typingBox");
    QTest::keyClicks(typingBox, QStringLiteral("a"));
    QVERIFY(!print->isEnabled());
    if (stop) {
        win.child<QPushButton>("stopButton")->click();
    } else {
        QTest::keyClicks(typingBox, QStringLiteral("bc"));
    }
    QVERIFY(!typingBox->isEnabled());
    QCOMPARE(print->isEnabled(), !stop);

    win.seam.messages.clear();
    print->trigger();
    QCOMPARE(win.seam.printed.size(), stop ? 0 : 2);
    QCOMPARE(win.w->session().printCount(), stop ? 0 : 1);
}

// A test whose results file could not be written leaves an earlier test's file of
// the same D.N.I. in place: that one is not printed as this result.
void TestPrinting::resultNotWritten()
{
#ifdef Q_OS_UNIX
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    const QString path =
        exam_settings::joinPath(dir.resultsDir(), QStringLiteral("EXAMEN-") + kDni + ".txt");
    fixture::writeFile(path, kResults);
    win.child<QLineEdit>("dni")->setText(kDni);
    win.w->editor().showText(QStringLiteral("abc"));
    win.child<QPushButton>("startButton")->click();

    {
        // The results file is cut short, as by a full disk.
        const FileSizeLimit limit(64);
        QTest::keyClicks(win.child<TypingBox>("typingBox"), QStringLiteral("abc"));
    }
    QCOMPARE(fixture::readFile(path), kResults);

    win.seam.messages.clear();
    win.child<QAction>("print")->trigger();
    QVERIFY(win.seam.printed.isEmpty());
    QCOMPARE(win.w->session().printCount(), 0);
    QCOMPARE(win.seam.messages.size(), 1);
    QVERIFY2(win.seam.messages.first().text.startsWith(
                 QStringLiteral("No se ha impreso el documento: el resultado de esta prueba no "
                                "se ha podido guardar")),
             qPrintable(win.seam.messages.first().text));
#else
    QSKIP("The file size limit used to cut the write short is a Unix facility.");
#endif
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the results file through the fake printer: two identical jobs per
// command, the re-print question, the count, the command switched off while it runs
// and after a stopped test, and every failure reported without being counted.
#include "core/ansi_codec.h"
#include "core/exam_settings.h"
#include "widgets/training_editor.h"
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
const QString kEnviado = QStringLiteral("El documento ha sido enviado a la impresora.");
const QString kDni = QStringLiteral("12345678Z");
const QString kPuedeCerrar = QStringLiteral("\r\n\r\nEl resultado no se ha impreso. El "
                                            "administrador puede cerrar el programa con la "
                                            "contraseña de administración.");
// Windows-1252 bytes: an accented capital, the euro sign, "ñ", CR LF line ends.
const QByteArray kResultados = "EXAMEN DE MECANOGRAF\xcd"
                               "A\r\nD.N.I.: 12345678Z\r\n\x80 \xf1\r\n";

QString pregunta(int veces)
{
    return QStringLiteral("El documento ya ha sido impreso %1 %2.\rDesea volver a imprimirlo?")
        .arg(veces)
        .arg(veces == 1 ? QStringLiteral("vez") : QStringLiteral("veces"));
}

// The window after a test that ended by time or by completion, with the results
// file where the results writer puts it.
struct Impresion
{
    ProgramDir dir;
    Window win;
    QAction *imprimir;
    QLabel *lblError;
    QString ruta;

    explicit Impresion(bool escribir = true)
        : win(dir), imprimir(win.child<QAction>("print")), lblError(win.child<QLabel>("status")),
          ruta(exam_settings::joinPath(dir.resultsDir(), QStringLiteral("EXAMEN-") + kDni + ".txt"))
    {
        // A one-letter test typed to its end writes the results file; the file is
        // then replaced by a known one, or taken away.
        win.child<QLineEdit>("dni")->setText(kDni);
        win.child<QLineEdit>("name")->setText(QStringLiteral("Ana Pérez"));
        win.w->editor().showText(QStringLiteral("a"));
        win.child<QPushButton>("startButton")->click();
        QTest::keyClick(win.child<QPlainTextEdit>("typingBox"), Qt::Key_A);
        win.seam.messages.clear();
        if (escribir) {
            fixture::writeFile(ruta, kResultados);
        } else {
            QFile::remove(ruta);
        }
    }
    int cuenta() const { return win.w->session().printCount(); }
    // Prints with Yes to the question, then forgets what the seam saw.
    void imprimirVeces(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (cuenta() > 0) {
                win.seam.answers.enqueue(MessageAnswer::Yes);
            }
            imprimir->trigger();
        }
        win.seam.messages.clear();
        win.seam.printed.clear();
    }
};

} // namespace

class TstPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void primeraImpresion();
    void reimpresion_data();
    void reimpresion();
    void reimpresionRechazada_data();
    void reimpresionRechazada();
    void cuentaTope();
    void fallos_data();
    void fallos();
    void trasLaPrueba_data();
    void trasLaPrueba();
    void resultadoSinGrabar();
};

// No question; the file's text, decoded, goes out twice with a line end; the status
// line and the disabled command last exactly while it prints.
void TstPrinting::primeraImpresion()
{
    Impresion p;
    QStringList estado;
    p.win.seam.onPrint = [&](const QString &) {
        estado.append(p.lblError->text() + (p.imprimir->isEnabled() ? " on" : " off"));
    };

    p.imprimir->trigger();

    const QString documento = ansi_codec::decode(kResultados) + QStringLiteral("\r\n");
    QVERIFY(documento.contains(QStringLiteral("MECANOGRAFÍA")));
    QVERIFY(documento.contains(QStringLiteral("€ ñ")));
    QCOMPARE(p.win.seam.printed, (QStringList{documento, documento}));
    QCOMPARE(estado, QStringList(2, QStringLiteral("Enviando resultado a impresora ... off")));
    QCOMPARE(p.win.seam.messages.size(), 1);
    const MessageBoxRequest &box = p.win.seam.messages.first();
    QCOMPARE(box.text, kEnviado);
    QCOMPARE(box.caption, kCaption);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(box.icon, MessageIcon::Information);
    QCOMPARE(p.cuenta(), 1);
    QVERIFY(p.imprimir->isEnabled());
    QCOMPARE(p.lblError->text(), QString());
}

// Each later print asks first, with "vez" after one print and "veces" after more.
void TstPrinting::reimpresion_data()
{
    QTest::addColumn<int>("antes");
    QTest::newRow("after one print") << 1;
    QTest::newRow("after two prints") << 2;
    QTest::newRow("after five prints") << 5;
}

void TstPrinting::reimpresion()
{
    QFETCH(int, antes);
    Impresion p;
    p.imprimirVeces(antes);
    QCOMPARE(p.cuenta(), antes);

    p.win.seam.answers.enqueue(MessageAnswer::Yes);
    p.imprimir->trigger();

    QCOMPARE(p.win.seam.messages.size(), 2);
    const MessageBoxRequest &q = p.win.seam.messages.first();
    QCOMPARE(q.text, pregunta(antes));
    QCOMPARE(q.caption, kCaption);
    QCOMPARE(q.buttons, MessageButtons::YesNo);
    QCOMPARE(q.icon, MessageIcon::Question);
    QCOMPARE(q.defaultButton, MessageAnswer::No);
    QCOMPARE(p.win.seam.messages.last().text, kEnviado);
    QCOMPARE(p.win.seam.printed.size(), 2);
    QCOMPARE(p.cuenta(), antes + 1);
}

// No, or Enter on the default button: nothing printed, nothing counted, the
// command ready again and the status line untouched.
void TstPrinting::reimpresionRechazada_data()
{
    QTest::addColumn<bool>("intro");
    QTest::newRow("No") << false;
    QTest::newRow("Enter") << true;
}

void TstPrinting::reimpresionRechazada()
{
    QFETCH(bool, intro);
    Impresion p;
    p.imprimirVeces(1);
    if (!intro) {
        p.win.seam.answers.enqueue(MessageAnswer::No);
    }

    p.imprimir->trigger();

    QCOMPARE(p.win.seam.messageTexts(), QStringList{pregunta(1)});
    QVERIFY(p.win.seam.printed.isEmpty());
    QCOMPARE(p.cuenta(), 1);
    QVERIFY(p.imprimir->isEnabled());
    QCOMPARE(p.lblError->text(), QString());
}

// The count is one byte: it stops at 255 instead of going back to 0, which would
// lock the exam window again.
void TstPrinting::cuentaTope()
{
    Impresion p;
    p.imprimirVeces(255);
    QCOMPARE(p.cuenta(), 255);
    p.win.seam.answers.enqueue(MessageAnswer::Yes);
    p.imprimir->trigger();
    QCOMPARE(p.win.seam.messages.first().text, pregunta(255));
    QCOMPARE(p.win.seam.printed.size(), 2);
    QCOMPARE(p.cuenta(), 255);
}

// Nothing counts unless both jobs reached a printer: the box says why and that the
// administrator may close anyway, the count stays, the command comes back, and the
// next print is again a first one.
void TstPrinting::fallos_data()
{
    QTest::addColumn<QString>("fichero"); // what lies under the results file's name
    QTest::addColumn<QList<Outcome>>("trabajos");
    QTest::addColumn<QStringList>("texto"); // parts the box must hold
    QTest::addColumn<int>("intentos");

    const QString nada = QStringLiteral("No se ha impreso el documento");
    const QString escrito = QStringLiteral("escrito");
    QTest::newRow("no default printer")
        << escrito
        << QList<Outcome>{Outcome::failure(
               QStringLiteral("No hay ninguna impresora predeterminada."))}
        << QStringList{nada, QStringLiteral("No hay ninguna impresora predeterminada.")} << 1;
    QTest::newRow("job refused")
        << escrito
        << QList<Outcome>{Outcome::failure(QStringLiteral("La impresora rechazó el trabajo."))}
        << QStringList{nada, QStringLiteral("La impresora rechazó el trabajo.")} << 1;
    QTest::newRow("second copy refused")
        << escrito
        << QList<Outcome>{Outcome::success(),
                          Outcome::failure(QStringLiteral("La impresora rechazó el trabajo."))}
        << QStringList{QStringLiteral("Solo se ha impreso una de las dos copias"),
                       QStringLiteral("La impresora rechazó el trabajo.")}
        << 2;
    QTest::newRow("no results file")
        << QStringLiteral("ninguno") << QList<Outcome>{}
        << QStringList{nada, QStringLiteral("EXAMEN-12345678Z.txt")} << 0;
    // The folder is shared: a pipe put in the file's place is not waited for.
    QTest::newRow("a pipe in the results file's place")
        << QStringLiteral("tubería") << QList<Outcome>{}
        << QStringList{nada, QStringLiteral("EXAMEN-12345678Z.txt"),
                       QStringLiteral("no es un archivo normal, sino un dispositivo, una tubería "
                                      "o un socket")}
        << 0;
}

void TstPrinting::fallos()
{
    QFETCH(QString, fichero);
    QFETCH(QList<Outcome>, trabajos);
    QFETCH(QStringList, texto);
    QFETCH(int, intentos);

    Impresion p(fichero == QLatin1String("escrito"));
    if (fichero == QStringLiteral("tubería")) {
        QCOMPARE(::mkfifo(QFile::encodeName(p.ruta).constData(), 0600), 0);
    }
    int llamadas = 0;
    p.win.seam.onPrint = [&](const QString &) { ++llamadas; };
    for (const Outcome &t : trabajos) {
        p.win.seam.printOutcomes.enqueue(t);
    }

    p.imprimir->trigger();

    QCOMPARE(llamadas, intentos);
    QCOMPARE(p.win.seam.messages.size(), 1);
    const MessageBoxRequest &box = p.win.seam.messages.first();
    for (const QString &parte : texto) {
        QVERIFY2(box.text.contains(parte), qPrintable(box.text));
    }
    QVERIFY2(box.text.endsWith(kPuedeCerrar), qPrintable(box.text));
    QCOMPARE(box.caption, kCaption);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(box.icon, MessageIcon::Critical);
    QCOMPARE(p.cuenta(), 0);
    QVERIFY(p.win.w->session().printFailed());
    QVERIFY(p.imprimir->isEnabled());
    QCOMPARE(p.lblError->text(), QString());

    QFile::remove(p.ruta);
    fixture::writeFile(p.ruta, kResultados);
    p.win.seam.messages.clear();
    p.imprimir->trigger();
    QCOMPARE(p.win.seam.messageTexts(), QStringList{kEnviado});
    QCOMPARE(p.cuenta(), 1);
}

// The command is off while a test runs and stays off after a stopped test; a test
// that ran to its end turns it on.
void TstPrinting::trasLaPrueba_data()
{
    QTest::addColumn<bool>("detener");
    QTest::newRow("stopped") << true;
    QTest::newRow("completed") << false;
}

void TstPrinting::trasLaPrueba()
{
    QFETCH(bool, detener);
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    auto *imprimir = win.child<QAction>("print");
    win.child<QLineEdit>("dni")->setText(kDni);
    win.w->editor().showText(QStringLiteral("abc"));
    win.child<QPushButton>("startButton")->click();
    QVERIFY(!imprimir->isEnabled());

    auto *textoact = win.child<QPlainTextEdit>("typingBox");
    QTest::keyClicks(textoact, QStringLiteral("a"));
    QVERIFY(!imprimir->isEnabled());
    if (detener) {
        win.child<QPushButton>("stopButton")->click();
    } else {
        QTest::keyClicks(textoact, QStringLiteral("bc"));
    }
    QVERIFY(!textoact->isEnabled());
    QCOMPARE(imprimir->isEnabled(), !detener);

    win.seam.messages.clear();
    imprimir->trigger();
    QCOMPARE(win.seam.printed.size(), detener ? 0 : 2);
    QCOMPARE(win.w->session().printCount(), detener ? 0 : 1);
}

// A test whose results file could not be written leaves an earlier test's file of
// the same D.N.I. in place: that one is not printed as this result.
void TstPrinting::resultadoSinGrabar()
{
#ifdef Q_OS_UNIX
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    const QString ruta =
        exam_settings::joinPath(dir.resultsDir(), QStringLiteral("EXAMEN-") + kDni + ".txt");
    fixture::writeFile(ruta, kResultados);
    win.child<QLineEdit>("dni")->setText(kDni);
    win.w->editor().showText(QStringLiteral("abc"));
    win.child<QPushButton>("startButton")->click();

    {
        // The results file is cut short, as by a full disk.
        const fixture::LimiteDeTamano limite(64);
        QTest::keyClicks(win.child<QPlainTextEdit>("typingBox"), QStringLiteral("abc"));
    }
    QCOMPARE(fixture::readFile(ruta), kResultados);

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

QTEST_MAIN(TstPrinting)
#include "tst_printing.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The typing test in the window: the start with its refusals, a whole test typed
// with key events, the clock, the three endings and the window afterwards.
#include "core/ansi_codec.h"
#include "core/exam_clock.h"
#include "core/history/history_store.h"
#include "core/keystroke.h"
#include "widgets/exam_view.h"
#include "widgets/reference_view.h"
#include "widgets/text_lines.h"
#include "widgets/training_editor.h"
#include "widgets/typing_box.h"
#include "window_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QtMath>

using fixture::ProgramDir;
using fixture::Window;
using namespace Qt::StringLiterals;

namespace {

// Caption expected on every message box the window raises; rechazos compares it on each refusal
// and carpetaSinEscritura on the failed save.
const QString kTitulo = QStringLiteral("tecleaduras");

// Types `text` into `w` as key events; "\r" is the Enter key.
void teclear(QWidget *w, const QString &text)
{
    // Each character becomes one key press and its release, sent synchronously with sendEvent so
    // the window has judged the key before the caller's next line runs; "\r\n" therefore types a
    // single Enter, since the "\n" is skipped.
    for (QChar c : text) {
        if (c == u'\r') {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (c == u'\n') {
            continue;
        } else {
            // Only ASCII letters get a real key code, Key_A plus their offset from 'A', so "b"
            // becomes Key_B; accented letters, digits and punctuation go as Key_unknown and carry
            // their character only in the event text. Uppercase letters carry Shift.
            const int key = c.isLetter() && c.unicode() < 128
                                ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                : Qt::Key_unknown;
            QKeyEvent press(QEvent::KeyPress, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, key,
                              c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
}

// Sends only the press, with any modifiers and text, for keys whose release the tests don't need,
// such as Ctrl+V, AltGr combinations or bare navigation keys.
void pulsar(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

// Hands text over as an input method commit, with no key press around it, the way a composed
// character arrives.
void commit(QWidget *w, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
}

// The results file byte for byte against a fixture whose date is written @FECHA@.
void compararConFixture(const QString &written, const QString &fixtureName)
{
    // The fixture path is relative to TEST_DATA_DIR; the emptiness check keeps a missing fixture
    // from showing up only as a byte mismatch.
    QByteArray expected = fixture::readFile(QStringLiteral(TEST_DATA_DIR "/") + fixtureName);
    QVERIFY(!expected.isEmpty());
    // The date is written in the default locale, set to Spanish in initTestCase, in long format
    // and through the same codec as the results file, so both sides hold the same bytes.
    expected.replace("@FECHA@", ansi_codec::encode(
                                    QLocale().toString(QDate::currentDate(), QLocale::LongFormat)));
    const QByteArray actual = fixture::readFile(written);
    // On a mismatch the decoded file is printed first, since a failed QCOMPARE of two byte arrays
    // shows little of a multi-line text.
    if (actual != expected) {
        qWarning().noquote() << "written:\n" << ansi_codec::decode(actual);
    }
    QCOMPARE(actual, expected);
}

// A window with the exam text in its reference view and, in exam mode, an identified
// candidate; the start button has been pressed.
struct Prueba
{
    // dir must stay declared before win: members are built in declaration order and win is built
    // from dir's settings.
    ProgramDir dir;
    Window win;
    // The typing box the candidate types into; texto below is the reference view that shows the
    // exam text.
    QPlainTextEdit *textoact;
    QPlainTextEdit *texto;
    // Settings lines are the mode, a five-minute limit (tiempo=5, which estadoTrasFinal runs out
    // with 5 * 60 seconds) and the own password line, followed by any extra lines the test passes.
    Prueba(const QString &text, bool training, const QStringList &extra = {})
        : dir(QStringList{training ? QStringLiteral("entrenamiento=true")
                                   : QStringLiteral("entrenamiento=false"),
                          QStringLiteral("tiempo=5"), fixture::kOwnPasswordLine} +
              extra),
          win(dir)
    {
        textoact = win.child<QPlainTextEdit>("typingBox");
        texto = win.child<QPlainTextEdit>("referenceView");
        // The text goes in before the start so the start has something to load; DNI and name are
        // filled in both modes.
        win.w->editor().showText(text);
        win.child<QLineEdit>("dni")->setText(QStringLiteral("12345678Z"));
        win.child<QLineEdit>("name")->setText(QStringLiteral("Ana Pérez"));
        // The click arms the test but does not start the clock; that waits for the first key.
        win.child<QPushButton>("startButton")->click();
    }
    QString label(const char *name) const { return win.child<QLabel>(name)->text(); }
    QString box(const char *name) const { return win.child<QLineEdit>(name)->text(); }
    // The file name comes from the DNI set above, so every Prueba writes EXAMEN-12345678Z.txt in
    // its results folder.
    QString resultsFile() const
    {
        return dir.resultsDir() + QStringLiteral("/EXAMEN-12345678Z.txt");
    }
};

} // namespace

// Tests of the typing engine through the window: refusals at start, judging of keys, painting of
// both views, the clock, the three endings and the files written afterwards.
class TstEngine : public QObject
{
    Q_OBJECT

private slots:
    // Spanish locale for the whole run: figures then use a comma for decimals and a dot for
    // thousands ("1.260,00"), and dates in results files take their Spanish long form.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void filtroKeyDown_data();
    void filtroKeyDown();

    void habilitarIniciar();
    void enterEnDni();
    void rechazos_data();
    void rechazos();
    void armado();

    void secuenciaAb();
    void pruebaCompletaConSaltos();
    void teclasQueNoEditan();
    void superTypesNothing_data();
    void superTypesNothing();
    void acentoPorComposicion();
    void desplazamientoAnticipado();
    void marcaConSeleccion();
    void textoNegroSobreBlancoConTemaOscuro();
    void loQueSeVeTrasCadaTecla();
    void unaTeclaRepintaSusLineas();
    void lineasDeVisualizacion();
    void parrafoLargoEnTrozos_data();
    void parrafoLargoEnTrozos();

    void finPorTiempo();
    void finPorDetener();
    void estadoTrasFinal_data();
    void estadoTrasFinal();
    void resultadosEnVivo();
    void relojNoCuentaTicks_data();
    void relojNoCuentaTicks();

    void ficheroConLineasEnvueltas();
    void ficheroConCifrasDeCuatroDigitos();
    void reexamenReemplazaFichero();
    void carpetaSinEscritura();
    void historyHeldByAnotherProgram();
    void examenSinDiario();
    void resultadosEnLaCarpetaDeDatos();
    void diarioLeeElRelojEnLosTicks();
};

// Rows give a Windows virtual-key code and a modifier mask in which, going by the row names, 1 is
// Shift, 2 Ctrl and 4 Alt, so 6 is Ctrl+Alt (AltGr) and 3 is Shift+Ctrl.
void TstEngine::filtroKeyDown_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("discarded");
    // Home, Left, Down, the Windows and menu keys and letters with Ctrl or Alt alone are
    // discarded; End, Page Up, the editing keys, AltGr and combinations with Shift are not.
    QTest::newRow("Home") << 36 << 0 << true;
    QTest::newRow("Left") << 37 << 0 << true;
    QTest::newRow("Down") << 40 << 0 << true;
    QTest::newRow("left Windows") << 91 << 0 << true;
    QTest::newRow("menu key") << 93 << 0 << true;
    QTest::newRow("Ctrl alone + V") << 86 << 2 << true;
    QTest::newRow("Alt alone + F") << 70 << 4 << true;
    QTest::newRow("End") << 35 << 0 << false;
    QTest::newRow("Page Up") << 33 << 0 << false;
    QTest::newRow("Insert") << 45 << 0 << false;
    QTest::newRow("Delete") << 46 << 0 << false;
    QTest::newRow("Backspace") << 8 << 0 << false;
    QTest::newRow("AltGr (Ctrl+Alt)") << 50 << 6 << false;
    QTest::newRow("Shift+Ctrl") << 86 << 3 << false;
    QTest::newRow("Shift+Insert") << 45 << 1 << false;
}

// Calls the filter directly, with no window, so the rule is checked on its own.
void TstEngine::filtroKeyDown()
{
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    QFETCH(bool, discarded);
    QCOMPARE(keystroke::isDiscardedKeyDown(keyCode, shift), discarded);
}

void TstEngine::habilitarIniciar()
{
    ProgramDir dir;
    Window win(dir);
    auto *dni = win.child<QLineEdit>("dni");
    auto *name = win.child<QLineEdit>("name");
    auto *start = win.child<QPushButton>("startButton");
    // Exam mode: start stays disabled until the DNI has seven characters and the name is not
    // empty; six keep it off even with a long name, while a one-letter name is enough.
    QVERIFY(!start->isEnabled());
    dni->setText(QStringLiteral("123456"));
    name->setText(QStringLiteral("Ana María López Fernández"));
    QVERIFY(!start->isEnabled());
    dni->setText(QStringLiteral("1234567"));
    QVERIFY(start->isEnabled());
    name->setText(QStringLiteral("A"));
    QVERIFY(start->isEnabled());
    name->clear();
    QVERIFY(!start->isEnabled());

    // Training does not ask for a candidate, so start is enabled with both fields empty.
    ProgramDir training({QStringLiteral("entrenamiento=true")});
    Window tw(training);
    QVERIFY(tw.child<QPushButton>("startButton")->isEnabled());
}

void TstEngine::enterEnDni()
{
    ProgramDir dir;
    Window win(dir);
    // Focus moves only in an active window, so the test waits for one before pressing keys.
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    auto *dni = win.child<QLineEdit>("dni");
    dni->setFocus();
    QTest::keyClicks(dni, QStringLiteral("1234"));
    // Enter in the DNI field keeps its text and sends the focus on to the name field.
    QTest::keyClick(dni, Qt::Key_Return);
    QCOMPARE(dni->text(), QStringLiteral("1234"));
    QCOMPARE(QApplication::focusWidget(), win.child<QLineEdit>("name"));
}

// Field contents given as "name=value"; the message shown and the field that gets
// the focus ("" when the focus does not move).
void TstEngine::rechazos_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString t = QStringLiteral("abc");
    // A valid set of fields; each row appends one field, and since rechazos fills the fields in
    // list order the appended value replaces the valid one.
    const QStringList ok{"dni=12345678Z",      "name=Ana",          "timeLimit=05",
                         "minimumToScore=100", "minimumToPass=250", "maximum=400"};
    auto with = [&ok](const QString &field) {
        QStringList l = ok;
        l.append(field);
        return l;
    };
    // A message of "*" accepts any text; the two DNI rows only check that a value with a path
    // separator or a device name is refused and the focus goes back to the field.
    QTest::newRow("no dni") << false << t << with("dni=") << "Debe introducir su D.N.I."
                            << "dni";
    QTest::newRow("no name") << false << t << with("name=") << "Debe introducir su Nombre."
                             << "name";
    // With no text the view is left empty; the empty focus column means the focus must stay on the
    // start button.
    QTest::newRow("no text") << true << QString() << ok << "No hay ningún texto para escribir"
                             << "";
    QTest::newRow("blank time") << true << t << with("timeLimit=")
                                << "Debe especificar el tiempo máximo en minutos."
                                << "timeLimit";
    QTest::newRow("time 00") << true << t << with("timeLimit=00")
                             << "Debe especificar el tiempo máximo en minutos."
                             << "timeLimit";
    QTest::newRow("250/250/400")
        << true << t << with("minimumToScore=250")
        << "El mínimo para puntuar debe ser inferior al mínimo para aprobar."
        << "minimumToScore";
    // The second field is added with operator<< on the returned list, giving 250 and 400 against a
    // maximum of 400; the focus still goes to minimumToScore.
    QTest::newRow("250/400/400") << true << t << (with("minimumToScore=250") << "minimumToPass=400")
                                 << "El mínimo para aprobar debe ser inferior a la nota máxima."
                                 << "minimumToScore";
    QTest::newRow("empty minimum") << true << t << with("minimumToScore=")
                                   << "Debe indicar un número en «Mínimo para puntuar»."
                                   << "minimumToScore";
    QTest::newRow("empty accuracy") << true << t << with("accuracyToPass=")
                                    << "Debe indicar un número en «Porcentaje mínimo de exactitud»."
                                    << "accuracyToPass";
    QTest::newRow("dni with slash") << false << t << with("dni=../1234567") << "*"
                                    << "dni";
    QTest::newRow("dni as device") << false << t << with("dni=COM1") << "*"
                                   << "dni";
}

void TstEngine::rechazos()
{
    QFETCH(bool, training);
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // The settings hold only the mode; limits and candidate come from the row.
    ProgramDir dir(
        {training ? QStringLiteral("entrenamiento=true") : QStringLiteral("entrenamiento=false")});
    // Nothing to load when the view is blank: the exam text file is missing.
    Window win(dir);
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    // A row with an empty text leaves the view empty.
    win.w->editor().showText(text);
    for (const QString &f : fields) {
        const QString name = f.section(u'=', 0, 0);
        auto *edit = win.child<QLineEdit>(name.toLatin1().constData());
        // Each field is enabled before it is filled, so a row can set a field even where the
        // window left it disabled.
        edit->setEnabled(true);
        edit->setText(f.section(u'=', 1));
    }
    auto *start = win.child<QPushButton>("startButton");
    // Start holds the focus before the attempt, which is what an empty focus column expects
    // afterwards.
    start->setFocus();
    QWidget *before = QApplication::focusWidget();
    // startTest is called directly, since a click on a disabled start button would do nothing.
    win.w->startTest();

    QVERIFY(!win.seam.messages.isEmpty());
    const MessageBoxRequest shown = win.seam.messages.constLast();
    // Only the last message is checked, so messages raised before the refusal don't matter.
    if (message != QLatin1String("*")) {
        QCOMPARE(shown.text, message);
    }
    QCOMPARE(shown.caption, kTitulo);
    QCOMPARE(shown.buttons, MessageButtons::Ok);
    QWidget *expectedFocus =
        focus.isEmpty() ? before : win.child<QWidget>(focus.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), expectedFocus);
    // Nothing was armed.
    QVERIFY(!win.child<QPlainTextEdit>("typingBox")->isEnabled());
    QVERIFY(!win.child<QPushButton>("stopButton")->isEnabled());
}

void TstEngine::armado()
{
    Prueba p(QStringLiteral("Uno\r\ndos"), true);
    QCOMPARE(p.win.w->session().expectedText(), QStringLiteral("Uno\r\ndos"));
    QCOMPARE(p.win.w->initialText(), QStringLiteral("Uno\r\ndos"));
    // The editor gets six line breaks appended after the text, while the session's expected text
    // and the initial text stay as given; the padding is gone again after the test, as
    // pruebaCompletaConSaltos checks.
    QCOMPARE(p.win.w->editor().text(),
             QStringLiteral("Uno\r\ndos") + QStringLiteral("\r\n").repeated(6));
    QVERIFY(p.texto->isReadOnly());
    QCOMPARE(p.texto->verticalScrollBar()->value(), 0);
    QVERIFY(p.textoact->isEnabled());
    QVERIFY(p.textoact->toPlainText().isEmpty());
    // The focus reaches the typing box through the event loop, hence QTRY_COMPARE.
    QTRY_COMPARE(QApplication::focusWidget(), p.textoact);
    QCOMPARE(p.label("status"), QStringLiteral("¡La prueba inicia en cuanto pulse una tecla!"));
    // The clock is not running yet: it starts with the first key.
    QVERIFY(!p.win.child<QTimer>("tickTimer")->isActive());
    QVERIFY(p.win.child<QPushButton>("stopButton")->isEnabled());
    // Every limit and candidate field is locked for the length of the test, as are start, print
    // and opening a text.
    for (const char *name : {"timeLimit", "minimumToScore", "minimumToPass", "maximum",
                             "accuracyToPass", "dni", "name"}) {
        QVERIFY2(!p.win.child<QLineEdit>(name)->isEnabled(), name);
    }
    QVERIFY(!p.win.child<QPushButton>("startButton")->isEnabled());
    QVERIFY(!p.win.child<QAction>("print")->isEnabled());
    QVERIFY(!p.win.child<QAction>("openText")->isEnabled());
    QCOMPARE(p.win.w->session().limits().timeMinutes, 5);
}

void TstEngine::secuenciaAb()
{
    // Exam text "Ab"; the first key is a wrong lowercase "a".
    Prueba p(QStringLiteral("Ab"), false);
    auto *timer = p.win.child<QTimer>("tickTimer");
    teclear(p.textoact, QStringLiteral("a"));
    // Even a wrong first key starts the clock. The error count is still 0 after it, but the status
    // turns red with the error message and the view's background turns pink.
    QVERIFY(timer->isActive());
    QCOMPARE(p.win.w->session().errors(), 0);
    QCOMPARE(p.label("status"), QStringLiteral("¡¡¡ ERROR !!!"));
    QCOMPARE(p.win.child<QLabel>("status")->palette().color(QPalette::WindowText),
             QColor(231, 3, 0));
    QCOMPARE(p.texto->viewport()->palette().color(QPalette::Base), QColor(255, 192, 192));
    // "A" is typed with Shift, which counts as two hits, so the count is 2 after one character;
    // the status clears and the background is white again.
    teclear(p.textoact, QStringLiteral("A"));
    QCOMPARE(p.win.w->session().hits(), 2);
    QCOMPARE(p.label("status"), QString());
    QCOMPARE(p.texto->viewport()->palette().color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(p.textoact->toPlainText(), QStringLiteral("A"));
    // Two wrong keys in a row raise the error count only to 1, and neither reaches the typing box.
    teclear(p.textoact, QStringLiteral("xy"));
    QCOMPARE(p.win.w->session().errors(), 1);
    QCOMPARE(p.textoact->toPlainText(), QStringLiteral("A"));
    // The last correct key makes 3 hits and completes the text: the seam has counted three beeps,
    // the completion message is shown, and the clock and the box have stopped.
    teclear(p.textoact, QStringLiteral("b"));
    QCOMPARE(p.win.w->session().hits(), 3);
    QCOMPARE(p.win.w->session().errors(), 1);
    QCOMPARE(p.textoact->toPlainText(), QStringLiteral("Ab"));
    QCOMPARE(p.win.seam.beeps, 3);
    QCOMPARE(p.win.seam.messages.constLast().text, QStringLiteral("Texto completado"));
    QCOMPARE(p.win.seam.messages.constLast().caption, kTitulo);
    QVERIFY(!timer->isActive());
    QVERIFY(!p.textoact->isEnabled());
}

void TstEngine::pruebaCompletaConSaltos()
{
    // The text ends with a line break, which is part of what has to be typed.
    const QString text = QStringLiteral("Sí, señor.\r\n¿Qué?\r\n");
    Prueba p(text, false);
    teclear(p.textoact, QStringLiteral("Sí, señor."));
    // A space where the line break is due is a wrong key; the Enter after it is accepted, leaving
    // one error.
    pulsar(p.textoact, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); // a space at line end
    teclear(p.textoact, QStringLiteral("\r"));
    QCOMPARE(p.win.w->session().errors(), 1);
    // Backspace and Ctrl+V remove nothing already typed and between them add one error, making 2.
    pulsar(p.textoact, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    pulsar(p.textoact, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCOMPARE(p.win.w->session().errors(), 2);
    teclear(p.textoact, QStringLiteral("¿Qué?"));
    QVERIFY(p.textoact->isEnabled()); // the final line break is still to be typed
    teclear(p.textoact, QStringLiteral("\r"));
    QVERIFY(!p.textoact->isEnabled());
    // typedText returns the typed text with its "\r\n" breaks, equal to the exam text.
    QCOMPARE(p.win.w->typedText(), text);
    // S 2, í 2, , 1, space 1, s 1, e 1, ñ 2, o 1, r 1, . 1, Enter 1, ¿ 2, Q 2, u 1, é 2, ? 1, Enter
    // 1
    QCOMPARE(p.win.w->session().hits(), 23);
    QCOMPARE(p.win.w->session().errors(), 2);
    QCOMPARE(p.win.seam.messages.constLast().text, QStringLiteral("Texto completado"));
    // The view shows the text as it was, without the padding and the marks.
    QCOMPARE(p.win.w->editor().text(), text);
}

void TstEngine::teclasQueNoEditan()
{
    // Text "abcd"; only the last key, a Ctrl+Alt "d", completes it.
    Prueba p(QStringLiteral("abcd"), false);
    auto *timer = p.win.child<QTimer>("tickTimer");
    // A bare Shift press starts the clock but types nothing and counts no error.
    pulsar(p.textoact, Qt::Key_Shift, Qt::ShiftModifier, QString());
    QVERIFY(timer->isActive());
    QCOMPARE(p.label("status"), QString());
    QCOMPARE(p.win.w->session().errors(), 0);
    teclear(p.textoact, QStringLiteral("ab"));
    // Navigation and editing keys, plain or with Shift, neither move the caret nor change the
    // text: afterwards "c" still lands at position 3.
    for (int key : {Qt::Key_Home, Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_End,
                    Qt::Key_Delete, Qt::Key_Insert}) {
        pulsar(p.textoact, key, Qt::NoModifier, QString());
    }
    pulsar(p.textoact, Qt::Key_Insert, Qt::ShiftModifier, QString());
    pulsar(p.textoact, Qt::Key_Left, Qt::ShiftModifier, QString());
    // X11 gives these the text of the plain key; with Ctrl or Alt alone they type nothing.
    pulsar(p.textoact, Qt::Key_C, Qt::AltModifier, QStringLiteral("c"));
    pulsar(p.textoact, Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("C"));
    teclear(p.textoact, QStringLiteral("c"));
    QCOMPARE(p.textoact->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(p.textoact->textCursor().position(), 3);
    QCOMPARE(p.win.w->session().errors(), 0);
    // AltGr gives Ctrl+Alt: the character it types is judged like any other.
    pulsar(p.textoact, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
    QCOMPARE(p.win.w->session().errors(), 1);
    // Ctrl+M and Ctrl+1 type nothing although their event text is a character; the seam has
    // counted two beeps by now.
    pulsar(p.textoact, Qt::Key_M, Qt::ControlModifier, QStringLiteral("\r")); // not an Enter
    pulsar(p.textoact, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    QCOMPARE(p.textoact->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(p.win.seam.beeps, 2);
    // Ctrl+Alt with the text "d" is taken as AltGr, types the last expected character and ends the
    // test.
    pulsar(p.textoact, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("d"));
    QVERIFY(!p.textoact->isEnabled());
}

// With Super held a key types nothing, whatever else is held and whatever text X11
// gives it: no hit, no error, no beep and no key in the journal. The plain key
// after it is typed, which shows the fixture judges keys.
void TstEngine::superTypesNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");

    // Super is Qt's MetaModifier.
    const int super = Qt::MetaModifier;
    QTest::newRow("Super+a") << int(Qt::Key_A) << super << "a";
    QTest::newRow("Super+Shift+A") << int(Qt::Key_A) << (super | int(Qt::ShiftModifier)) << "A";
    QTest::newRow("Super+1") << int(Qt::Key_1) << super << "1";
    QTest::newRow("Super+Enter") << int(Qt::Key_Return) << super << "\r";
    QTest::newRow("Super+Ctrl+V") << int(Qt::Key_V) << (super | int(Qt::ControlModifier)) << "\x16";
    QTest::newRow("Super+AltGr+2")
        << int(Qt::Key_2) << (super | int(Qt::ControlModifier | Qt::AltModifier)) << "@";
    // The text starts with "a", so Super+a would be a hit and Super+b an error if keys with Super
    // were judged.
    QTest::newRow("Super+b, a wrong letter") << int(Qt::Key_B) << super << "b";
}

void TstEngine::superTypesNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    Prueba p(QStringLiteral("a1@\r\nA"), false);
    // The journal sits beside the results file; each judged key adds a line that starts with
    // "tecla" and a tab.
    const QString journal = p.dir.resultsDir() + QStringLiteral("/EXAMEN-12345678Z.diario");

    pulsar(p.textoact, key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(p.win.w->typedText(), QString());
    QCOMPARE(p.win.w->session().hits(), 0);
    QCOMPARE(p.win.w->session().errors(), 0);
    QCOMPARE(p.win.seam.beeps, 0);
    // The file is read as it is on disk; the check after the plain "a" shows a judged key is
    // already there.
    QCOMPARE(fixture::readFile(journal).count("\ntecla\t"), 0);

    teclear(p.textoact, QStringLiteral("a"));
    QCOMPARE(p.win.w->typedText(), QStringLiteral("a"));
    QCOMPARE(fixture::readFile(journal).count("\ntecla\t"), 1);
}

void TstEngine::acentoPorComposicion()
{
    // A text with an accented letter and a euro sign, both given as commits below.
    Prueba p(QStringLiteral("á€x"), false);
    auto *timer = p.win.child<QTimer>("tickTimer");
    // A committed character counts like its typed key, two hits for "á", and its arrival starts
    // the clock.
    commit(p.textoact, QStringLiteral("á"));
    QVERIFY(timer->isActive()); // a composed letter as first key starts the clock
    QCOMPARE(p.textoact->toPlainText(), QStringLiteral("á"));
    QCOMPARE(p.win.w->session().hits(), 2);
    // A commit of more than one character is refused whole, "€" included, and adds nothing.
    commit(p.textoact, QStringLiteral("€x")); // more than one character: refused
    QCOMPARE(p.textoact->toPlainText(), QStringLiteral("á"));
    // "中" counts as a wrong key rather than being refused.
    commit(p.textoact, QStringLiteral("中")); // no Windows-1252 code: a wrong key
    QCOMPARE(p.win.w->session().errors(), 1);
    // The single "€" is then accepted and counts two more hits, four in all.
    commit(p.textoact, QStringLiteral("€"));
    QCOMPARE(p.textoact->toPlainText(), QStringLiteral("á€"));
    QCOMPARE(p.win.w->session().hits(), 4);
}

void TstEngine::desplazamientoAnticipado()
{
    // Forty lines "l00" to "l39", three characters each.
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        lines << QStringLiteral("l%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    const QString text = lines.join(QStringLiteral("\r\n"));
    Prueba p(text, false);
    // The view shows about five lines, so it has to scroll as typing moves down.
    p.texto->setFixedHeight(p.texto->fontMetrics().lineSpacing() * 5);
    // qWait(0) lets the new height be laid out before typing begins.
    QTest::qWait(0);
    auto *bar = p.texto->verticalScrollBar();
    for (int i = 0; i < 5; ++i) {
        teclear(p.textoact, lines.at(i) + u'\r');
    }
    teclear(p.textoact, lines.at(5));
    // The next character is still on line 5: nothing moved on lines 0 to 5.
    QCOMPARE(bar->value(), 0);
    teclear(p.textoact, QStringLiteral("\r"));
    // After the Enter lastLine reports 6; the view has scrolled so that its top is past block 0
    // and no lower than block 8, and its text cursor sits on block 8 inside the viewport.
    QCOMPARE(p.win.w->view().lastLine(), 6);
    // Line 8 has come into view.
    const int top = p.texto->cursorForPosition(QPoint(2, 2)).blockNumber();
    QVERIFY2(top > 0 && top <= 8, qPrintable(QString::number(top)));
    QVERIFY(p.texto->cursorRect(p.texto->textCursor()).bottom() <= p.texto->viewport()->height());
    QCOMPARE(p.texto->textCursor().blockNumber(), 8);
    QVERIFY(!p.texto->textCursor().hasSelection()); // nothing stays highlighted
    const int scrolled = bar->value();
    teclear(p.textoact, QStringLiteral("l06"));
    QCOMPARE(bar->value(), scrolled); // once per line
    // The typed part is marked in the view.
    QCOMPARE(static_cast<ReferenceView *>(p.texto)->markEnd(), 6 * 4 + 3);
}

// A dark desktop theme does not reach the reference text: black on white when the
// window opens and on screen during a test.
// A key repaints only the lines it changed. What the window then shows (the backing
// store, painted piece by piece) must be what a full repaint of both views draws:
// no line left stale, no mark or character painted on the wrong line. The mark
// itself must end where the typed text ends: blue underline up to the end of the
// mark on its line, nothing blue after it.
void TstEngine::loQueSeVeTrasCadaTecla()
{
    // The flash time is saved and set to 0 so the caret does not blink between the screen grab and
    // the full repaint; the scope guard puts it back when the test returns, on a failure too.
    const int parpadeo = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // the caret stays shown between two pictures
    const auto restaurar = qScopeGuard([parpadeo] { QApplication::setCursorFlashTime(parpadeo); });
    QString text;
    // One paragraph of over 900 characters, so it wraps over many display lines, then a short
    // second line.
    while (text.size() < 900) {
        text += QStringLiteral("La señora Núñez tramitó 1.375 solicitudes del Área; ");
    }
    text += QStringLiteral("fin.\r\nSegunda línea, corta.");
    Prueba p(text, true);
    QWidget *ventana = p.win.w.get();
    // comoSeVe grabs the window from the screen, which holds what the partial repaints left, and
    // cuts out the view's rectangle.
    const auto comoSeVe = [ventana](QWidget *vista) {
        const QPixmap todo = ventana->screen()->grabWindow(ventana->winId());
        return todo.copy(QRect(vista->mapTo(ventana, QPoint()), vista->size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // A view drawn from scratch: a change of palette makes the reference view forget
    // the glyphs it keeps drawn, so the picture owes nothing to earlier keys.
    const auto repintadoCompleto = [](QWidget *vista) {
        // The Link colour only makes the palette differ; the original is set back before the grab,
        // so the picture uses the real colours.
        QWidget *caja = vista->parentWidget();
        const QPalette antes = caja->palette();
        QPalette otra = antes;
        otra.setColor(QPalette::Link, QColor(1, 2, 3));
        caja->setPalette(otra);
        caja->setPalette(antes);
        return vista->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Blue means strong blue with little red or green, the colour the mark's underline is drawn
    // in.
    const auto azul = [](QRgb px) { return qBlue(px) > 200 && qRed(px) < 90 && qGreen(px) < 90; };

    // correctas counts every expected character, line breaks included, and decides when a wrong
    // key goes in and when the mark is checked.
    int correctas = 0;
    for (const QChar c : text) {
        if (c == u'\n') {
            continue;
        }
        // Before every seventh character a wrong "#" is typed and the reference view compared
        // after it, since a wrong key changes what that view shows.
        const bool errar = ++correctas % 7 == 0;
        if (errar) {
            teclear(p.textoact, QStringLiteral("#"));
            QCoreApplication::processEvents();
            QCOMPARE(comoSeVe(p.texto->viewport()), repintadoCompleto(p.texto->viewport()));
        }
        teclear(p.textoact, QString(c));
        QCoreApplication::processEvents();
        // Both viewports must match a full repaint after each correct key; a failure names the
        // key's number and the parent object of the view.
        for (QWidget *vista : {p.texto->viewport(), p.textoact->viewport()}) {
            const QImage visto = comoSeVe(vista);
            if (visto != repintadoCompleto(vista)) {
                QFAIL(qPrintable(
                    u"after key %1 the %2 shows what a full repaint does not"_s.arg(correctas).arg(
                        vista->parent()->objectName())));
            }
        }
        // Every fifth character, unless a wrong key came before it or it is a line break, the mark
        // is checked: characters 5, 10, 15 and 20 are, 35, also a multiple of 7, is not.
        if (!errar && c != u'\r' && correctas % 5 == 0) {
            // The mark covers the typed text and ends after its last character.
            const int marca = static_cast<ReferenceView *>(p.texto)->markEnd();
            // The document up to the mark must equal the typed text; typedRawText keeps breaks as
            // paragraph separators while toPlainText gives "\n", hence the replace.
            QCOMPARE(p.texto->toPlainText().left(marca),
                     static_cast<TypingBox *>(p.textoact)
                         ->typedRawText()
                         .replace(QChar::ParagraphSeparator, u'\n'));
            QTextCursor fin(p.texto->document());
            fin.setPosition(marca);
            const QRect caret = p.texto->cursorRect(fin);
            const QImage visto = comoSeVe(p.texto->viewport());
            bool antes = false;
            bool despues = false;
            // Scans the caret's rows and two below, where the underline lies; blue within one
            // pixel of the caret's x is ignored, so only blue clearly left of it counts as before
            // and clearly right as after.
            for (int y = caret.top(); y <= caret.bottom() + 2 && y < visto.height(); ++y) {
                for (int x = 0; x < visto.width(); ++x) {
                    if (azul(visto.pixel(x, y))) {
                        (x < caret.left() ? antes : despues) |=
                            x < caret.left() - 1 || x > caret.left() + 1;
                    }
                }
            }
            // A mark whose end is under 8 px from the left edge, as at the start of a display
            // line, may have no blue before it.
            QVERIFY2(antes || caret.left() < 8,
                     qPrintable(u"no mark before key %1"_s.arg(correctas)));
            QVERIFY2(!despues, qPrintable(u"mark after key %1"_s.arg(correctas)));
        }
    }
}

namespace {

// The union of the regions painted in the watched widgets since the last take().
class Pintado : public QObject
{
public:
    // Each widget gets this object as event filter; it has to be built before the keys whose
    // painting it should record.
    explicit Pintado(std::initializer_list<QWidget *> widgets)
    {
        for (QWidget *w : widgets) {
            w->installEventFilter(this);
        }
    }
    // Returns the region gathered for w and leaves an empty one, so each call sees only the
    // painting since the previous call for that widget; a widget never painted gives an empty
    // region.
    QRegion take(QWidget *w) { return std::exchange(m_regiones[w], QRegion()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only paint events are recorded; returning false lets every event, paint included, still
        // reach the widget.
        if (event->type() == QEvent::Paint) {
            m_regiones[watched] += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }

private:
    // Keyed by the watched object; the QWidget pointers passed to take find the same entries.
    QHash<QObject *, QRegion> m_regiones;
};

} // namespace

// A correct key that does not start a new line repaints, in each view, the cells
// around the character it changed, not the line nor the view, and leaves an empty
// status line alone.
void TstEngine::unaTeclaRepintaSusLineas()
{
    // Twelve copies of one sentence in a single paragraph, so the text wraps and most keys stay on
    // a display line.
    const QString text = QStringLiteral("Área de gestión, señoría; ").repeated(12);
    Prueba p(text, true);
    QWidget *estado = p.win.child<QLabel>("status");
    // The filter watches both viewports, where the text is painted, and the status label.
    Pintado pintado{p.texto->viewport(), p.textoact->viewport(), estado};
    // Limits are measured in a line's height and the width of "M", taken as one cell.
    const int linea = p.textoact->fontMetrics().lineSpacing();
    const int celda = p.textoact->fontMetrics().horizontalAdvance(u'M');
    int comprobadas = 0;
    for (int i = 0; i < text.size(); ++i) {
        // The box's line count and the mark's line before the key, to tell afterwards whether the
        // key moved to a new line.
        const int lineasAntes = text_lines::lineCount(p.textoact);
        const int lineaMarca = text_lines::lineOfDocumentPosition(
            p.texto, static_cast<ReferenceView *>(p.texto)->markEnd());
        teclear(p.textoact, text.mid(i, 1));
        QCoreApplication::processEvents();
        // Each take empties the region, so the next key's regions start empty.
        const QRegion caja = pintado.take(p.textoact->viewport());
        const QRegion vista = pintado.take(p.texto->viewport());
        const QRegion etiqueta = pintado.take(estado);
        const bool mismasLineas =
            text_lines::lineCount(p.textoact) == lineasAntes &&
            text_lines::lineOfDocumentPosition(
                p.texto, static_cast<ReferenceView *>(p.texto)->markEnd()) == lineaMarca;
        // Keys 0 and 1 are skipped, as is any key after which the box gained a line or the mark
        // moved to another line.
        if (i < 2 || !mismasLineas) {
            continue; // the first keys clear the status line; a new line may repaint more
        }
        ++comprobadas;
        // In each view the line it changed, and of that line the cells around the new
        // character, not the whole line.
        for (const auto &[nombre, pintada] : {std::pair{"typing box", caja.boundingRect()},
                                              {"reference view", vista.boundingRect()}}) {
            // In each view the painted area is at most two lines high and four M cells wide, far
            // less than a wrapped line.
            QVERIFY2(pintada.height() <= 2 * linea && pintada.width() <= 4 * celda,
                     qPrintable(u"key %1: %2 painted %3×%4 px"_s.arg(i)
                                    .arg(QLatin1StringView(nombre))
                                    .arg(pintada.width())
                                    .arg(pintada.height())));
        }
        QVERIFY2(etiqueta.isEmpty(), qPrintable(u"key %1 repainted the status line"_s.arg(i)));
    }
    // More than half the keys must have been checked, so the skips cannot hide the check.
    QVERIFY(comprobadas > text.size() / 2);
}

// With a selection in the read-only view (a Shift+click the lockdown has not undone
// yet) or in the editor, Qt paints the text and the mark is drawn over it: still
// blue up to its end and nothing blue after it, in both views.
void TstEngine::marcaConSeleccion()
{
    // A ReferenceView on its own, outside the window, 500 by 120 px.
    ReferenceView view;
    view.resize(500, 120);
    view.setPlainText(QStringLiteral("Área de gestión, señoría; trámites."));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto azul = [](QRgb px) { return qBlue(px) > 200 && qRed(px) < 90 && qGreen(px) < 90; };
    for (const bool readOnly : {true, false}) {
        view.setReadOnly(readOnly);
        // The mark is taken to 0 and then to 6, so each pass marks the first six characters, "Área
        // d".
        view.markUpTo(0);
        view.markUpTo(6);
        QTextCursor selection(view.document());
        // The selection covers positions 17 to 24, well after the mark's end.
        selection.setPosition(17);
        selection.setPosition(24, QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
        QTextCursor end(view.document());
        end.setPosition(6);
        // markRight is the x of the caret at position 6, where the mark ends.
        const int markRight = view.cursorRect(end).left();
        const QImage picture = view.viewport()->grab().toImage();
        int before = 0;
        int after = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (azul(picture.pixel(x, y))) {
                    // Blue up to one pixel past markRight counts as the mark, anything further
                    // right as blue after it.
                    ++(x <= markRight + 1 ? before : after);
                }
            }
        }
        // More than 20 blue pixels show a mark was drawn.
        QVERIFY2(before > 20, qPrintable(u"read-only %1: no mark"_s.arg(readOnly)));
        QVERIFY2(after == 0, qPrintable(u"read-only %1: blue after the mark"_s.arg(readOnly)));
    }
}

void TstEngine::textoNegroSobreBlancoConTemaOscuro()
{
    // The application palette is made dark in its window and text roles and restored by the scope
    // guard when the test returns.
    const QPalette antes = QApplication::palette();
    QPalette oscuro = antes;
    oscuro.setColor(QPalette::Window, QColor(40, 40, 40));
    oscuro.setColor(QPalette::WindowText, Qt::white);
    oscuro.setColor(QPalette::Base, QColor(30, 30, 30));
    oscuro.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(oscuro);
    const auto restaurar = qScopeGuard([&antes] { QApplication::setPalette(antes); });

    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    const auto *texto = win.child<QPlainTextEdit>("referenceView");
    // In both the active and the inactive group the reference view keeps black text on white
    // despite the application palette.
    for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
        QCOMPARE(texto->palette().color(grupo, QPalette::Text), QColor(Qt::black));
        QCOMPARE(texto->palette().color(grupo, QPalette::Base), QColor(Qt::white));
    }

    // Capital M and H give many dark pixels to count.
    Prueba p(QStringLiteral("MMMMMMMM\r\nHHHHHHHH"), false);
    QVERIFY(QTest::qWaitForWindowExposed(p.win.w.get()));
    const QImage imagen = p.texto->viewport()->grab().toImage();
    int oscuros = 0;
    for (int y = 0; y < imagen.height(); ++y) {
        for (int x = 0; x < imagen.width(); ++x) {
            oscuros += qGray(imagen.pixel(x, y)) < 64 ? 1 : 0;
        }
    }
    // The pixel two in from the bottom right corner lies away from the text and must show the
    // white base.
    QCOMPARE(imagen.pixelColor(imagen.width() - 2, imagen.height() - 2), QColor(Qt::white));
    // More than 20 pixels darker than gray 64 show the text is drawn dark.
    QVERIFY2(oscuros > 20, qPrintable(QString::number(oscuros)));
}

void TstEngine::lineasDeVisualizacion()
{
    ProgramDir dir;
    Window win(dir);
    auto *box = win.child<QPlainTextEdit>("typingBox");
    // Room for about twelve "x" plus the frame, so the first paragraph has to wrap.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("x")) * 12 + 30);
    box->setPlainText(QStringLiteral("uno dos tres cuatro cinco\nseis\n"));
    // qWait(0) lets the layout run at the new width before lines are counted.
    QTest::qWait(0);
    const int n = text_lines::lineCount(box);
    QVERIFY2(n >= 4, qPrintable(QString::number(n))); // the first line wraps
    QStringList read;
    // Display lines are numbered from 1; 0 and n + 1 are out of range and give empty text, as
    // checked below.
    for (int i = 1; i <= n; ++i) {
        read << text_lines::lineText(box, i);
    }
    // Joined, the lines give both paragraphs without their breaks: wrapping loses no character.
    QCOMPARE(read.join(QString()), QStringLiteral("uno dos tres cuatro cincoseis"));
    // The trailing "\n" leaves an empty last line, with "seis" the one before it.
    QCOMPARE(read.constLast(), QString());
    QCOMPARE(read.at(n - 2), QStringLiteral("seis"));
    QCOMPARE(text_lines::lineText(box, 0), QString());
    QCOMPARE(text_lines::lineText(box, n + 1), QString());
    // Positions count the line break as two characters.
    QCOMPARE(text_lines::lineStart(box, n - 1), 25 + 2);
    QCOMPARE(text_lines::lineStart(box, n), 25 + 2 + 4 + 2);
    QCOMPARE(text_lines::lineStart(box, n + 1), -1);
}

void TstEngine::parrafoLargoEnTrozos_data()
{
    // cambio 0 keeps the size, 1 narrows by 7 px, 2 widens by half, 3 enlarges the font by 30 %;
    // lineasVisibles is the height in lines.
    QTest::addColumn<int>("cambio");
    QTest::addColumn<int>("lineasVisibles");
    QTest::newRow("as typed") << 0 << 5;
    QTest::newRow("narrower") << 1 << 5;
    QTest::newRow("wider") << 2 << 5;
    QTest::newRow("other font") << 3 << 5;
    // The scroll bar appears, narrowing the box, after the first cuts were made.
    QTest::newRow("scroll bar after the first cut") << 0 << 20;
}

// The typing box keeps a long paragraph as several blocks; its display lines, the
// lines the results file reads and its text must be those of one block, also after
// the width or the font changed.
void TstEngine::parrafoLargoEnTrozos()
{
    QFETCH(int, cambio);
    QFETCH(int, lineasVisibles);
    QString text;
    // Numbered phrases up to 1600 characters, with a paragraph separator after phrase 25, giving
    // two long paragraphs.
    for (int i = 0; text.size() < 1600; ++i) {
        text += QStringLiteral("Área %1 de gestión, señoría; ").arg(i);
        if (i == 25) {
            text += QChar::ParagraphSeparator;
        }
    }
    QWidget parent;
    auto *layout = new QHBoxLayout(&parent);
    // The TypingBox and a plain QPlainTextEdit with the same wrap settings and size; the plain one
    // keeps each paragraph as one block and is what the box is compared with.
    auto *box = new TypingBox;
    auto *plain = new QPlainTextEdit;
    for (QPlainTextEdit *e : {static_cast<QPlainTextEdit *>(box), plain}) {
        e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        e->setFixedSize(e->fontMetrics().horizontalAdvance(QStringLiteral("x")) * 30 + 40,
                        e->fontMetrics().lineSpacing() * lineasVisibles + 16);
        layout->addWidget(e);
    }
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    for (const QChar c : text) {
        const bool salto = c == QChar::ParagraphSeparator;
        // A paragraph separator goes to the box as "\r\n" and to the plain editor as a new block.
        box->appendTyped(salto ? QStringView(u"\r\n") : QStringView(&c, 1));
        QTextCursor cursor(plain->document());
        cursor.movePosition(QTextCursor::End);
        salto ? cursor.insertBlock() : cursor.insertText(QString(c));
    }
    // More than four blocks for two paragraphs shows the box did cut them.
    QVERIFY2(box->document()->blockCount() > 4, "the paragraphs were not cut");
    for (QPlainTextEdit *e : {static_cast<QPlainTextEdit *>(box), plain}) {
        if (cambio == 1 || cambio == 2) {
            // Both editors get the same change, so their layouts stay comparable.
            e->setFixedWidth(e->width() * (cambio == 1 ? 2 : 3) / 2 - 7 * (cambio == 1));
        } else if (cambio == 3) {
            QFont f = e->font();
            f.setPointSizeF(f.pointSizeF() * 1.3);
            e->setFont(f);
        }
    }
    // Lets both editors lay out again after the change.
    QTest::qWait(0);
    const int n = text_lines::lineCount(plain);
    QCOMPARE(text_lines::lineCount(box), n);
    for (int i = 1; i <= n; ++i) {
        QCOMPARE(text_lines::lineText(box, i), text_lines::lineText(plain, i));
    }
    // The raw text keeps the break as a paragraph separator, so it equals the built text.
    QCOMPARE(box->typedRawText(), text);
    // Typing goes on at the new width as in one block.
    for (const QChar c : QStringLiteral(" y otra área más de gestión, señoría; fin")) {
        box->appendTyped(QStringView(&c, 1));
        QTextCursor cursor(plain->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString(c));
    }
    QCOMPARE(text_lines::lineCount(box), text_lines::lineCount(plain));
    QCOMPARE(text_lines::lineText(box, text_lines::lineCount(box)),
             text_lines::lineText(plain, text_lines::lineCount(plain)));
}

void TstEngine::finPorTiempo()
{
    // A one-minute limit; the candidate is filled in below.
    ProgramDir dir({QStringLiteral("tiempo=1"), fixture::kOwnPasswordLine});
    Window win(dir);
    win.w->editor().showText(QStringLiteral("abcdef"));
    win.child<QLineEdit>("dni")->setText(QStringLiteral("12345678Z"));
    win.child<QLineEdit>("name")->setText(QStringLiteral("Ana"));
    // startTest is called directly instead of a click.
    win.w->startTest();
    auto *box = win.child<QPlainTextEdit>("typingBox");
    teclear(box, QStringLiteral("abc"));
    auto *timer = win.child<QTimer>("tickTimer");
    // After 59 seconds the test still runs with no message; one more second reaches 60 and ends
    // it.
    win.segundos(59);
    QVERIFY(timer->isActive());
    QVERIFY(win.seam.messages.isEmpty());
    win.segundos(1);
    QVERIFY(!timer->isActive());
    // The ending keeps exactly 60 seconds and shows minutes 1, seconds 0; the message has no icon,
    // the file exists and print is enabled.
    QCOMPARE(win.w->session().seconds(), 60);
    QCOMPARE(win.seam.messages.size(), 1);
    QCOMPARE(win.seam.messages.constFirst().text, QStringLiteral("Finalizó el tiempo"));
    QCOMPARE(win.seam.messages.constFirst().icon, MessageIcon::None);
    QVERIFY(QFile::exists(dir.resultsDir() + QStringLiteral("/EXAMEN-12345678Z.txt")));
    QVERIFY(win.child<QAction>("print")->isEnabled());
    QVERIFY(win.child<QGroupBox>("figures")->isVisible());
    QCOMPARE(win.child<QLineEdit>("minutes")->text(), QStringLiteral("1"));
    QCOMPARE(win.child<QLineEdit>("seconds")->text(), QStringLiteral("0"));
}

void TstEngine::finPorDetener()
{
    // Training mode, where the stop button can be used.
    Prueba p(QStringLiteral("abc"), true);
    // Stopped before any key: every figure is 0 and both grades "0,00", print stays disabled, yet
    // the results file is written.
    p.win.child<QPushButton>("stopButton")->click();
    QCOMPARE(p.win.seam.messages.constLast().text, QStringLiteral("Detenido por el usuario."));
    QCOMPARE(p.box("hits"), QStringLiteral("0"));
    QCOMPARE(p.box("errors"), QStringLiteral("0"));
    QCOMPARE(p.box("minutes"), QStringLiteral("0"));
    QCOMPARE(p.box("seconds"), QStringLiteral("0"));
    QCOMPARE(p.label("speedGrade"), QStringLiteral("0,00"));
    QCOMPARE(p.label("finalGrade"), QStringLiteral("0,00"));
    QVERIFY(!p.win.child<QAction>("print")->isEnabled());
    QVERIFY(QFile::exists(p.resultsFile()));
}

// How each ending leaves the window, in each mode.
void TstEngine::estadoTrasFinal_data()
{
    // Exam rows for completed and time, training rows for all three endings: five rows.
    QTest::addColumn<bool>("training");
    QTest::addColumn<QString>("ending");
    for (bool training : {false, true}) {
        for (const char *ending : {"completed", "time", "stopped"}) {
            if (!training && QLatin1String(ending) == QLatin1String("stopped")) {
                continue; // the stop button is hidden in exam mode
            }
            const QByteArray row = QByteArray(training ? "training " : "exam ") + ending;
            QTest::newRow(row.constData()) << training << QString::fromLatin1(ending);
        }
    }
}

void TstEngine::estadoTrasFinal()
{
    QFETCH(bool, training);
    QFETCH(QString, ending);
    Prueba p(QStringLiteral("ab"), training);
    if (ending == QLatin1String("completed")) {
        teclear(p.textoact, QStringLiteral("ab"));
    } else if (ending == QLatin1String("time")) {
        // One key first so the clock runs, then the whole 300 seconds of the limit.
        teclear(p.textoact, QStringLiteral("a"));
        p.win.segundos(5 * 60);
    } else {
        p.win.child<QPushButton>("stopButton")->click();
    }
    QVERIFY(!p.win.child<QTimer>("tickTimer")->isActive());
    QVERIFY(!p.textoact->isEnabled());
    QVERIFY(!p.win.child<QPushButton>("stopButton")->isEnabled());
    QVERIFY(p.win.child<QGroupBox>("figures")->isVisible());
    // Print is enabled after every ending but a stop.
    QCOMPARE(p.win.child<QAction>("print")->isEnabled(), ending != QLatin1String("stopped"));
    // The editor shows the text again without its padding.
    QCOMPARE(p.win.w->editor().text(), QStringLiteral("ab"));
    QCOMPARE(p.texto->viewport()->palette().color(QPalette::Base), QColor(255, 255, 255));
    // Training clears the mark; in exam mode it may stay.
    QVERIFY(static_cast<ReferenceView *>(p.texto)->markEnd() == 0 || !training);
    // Training gives back editing of the view, start, opening a text and the limits; an exam keeps
    // them locked. DNI and name stay locked in both modes.
    QCOMPARE(p.texto->isReadOnly(), !training);
    QCOMPARE(p.win.child<QPushButton>("startButton")->isEnabled(), training);
    QCOMPARE(p.win.child<QAction>("openText")->isEnabled(), training);
    for (const char *name :
         {"timeLimit", "minimumToScore", "minimumToPass", "maximum", "accuracyToPass"}) {
        QCOMPARE(p.win.child<QLineEdit>(name)->isEnabled(), training);
    }
    QVERIFY(!p.win.child<QLineEdit>("dni")->isEnabled());
    QVERIFY(!p.win.child<QLineEdit>("name")->isEnabled());
    QVERIFY(QFile::exists(p.resultsFile()));
    if (training) {
        QCOMPARE(p.win.child<QLabel>("status")->palette().color(QPalette::WindowText),
                 QColor(231, 3, 0));
    }
}

void TstEngine::resultadosEnVivo()
{
    // Training shows the figures while typing goes on.
    Prueba p(QStringLiteral("abcdefghij"), true);
    teclear(p.textoact, QStringLiteral("abc"));
    // 3 hits in 1 second: exactRate 3 × 60 = 180 per minute, shown with the Spanish comma.
    p.win.segundos(1);
    QCOMPARE(p.box("hits"), QStringLiteral("3"));
    QCOMPARE(p.box("seconds"), QStringLiteral("1"));
    QCOMPARE(p.label("exactRate"), QStringLiteral("180,00"));
    QCOMPARE(p.label("speedGrade"), QString()); // grades only at the end
    teclear(p.textoact, QStringLiteral("d"));
    p.win.segundos(1);
    QCOMPARE(p.box("hits"), QStringLiteral("4"));
    // 4 hits in 2 seconds: 4 × 60 / 2 = 120 hits per minute.
    QCOMPARE(p.box("hitsPerMinute"), QStringLiteral("120,00"));

    // An exam shows no figures while it runs: the hits box is empty and the group hidden.
    Prueba e(QStringLiteral("abcdefghij"), false);
    teclear(e.textoact, QStringLiteral("abc"));
    e.win.segundos(1);
    QCOMPARE(e.box("hits"), QString());
    QVERIFY(!e.win.child<QGroupBox>("figures")->isVisible());
}

// The seconds of a test come from the clock, whichever way the test ends and however
// many ticks came: "ab" of "abcd" is typed at 0 ms, the clock moves on by `espera`
// with no tick, then one thing happens.
void TstEngine::relojNoCuentaTicks_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<qint64>("espera");
    QTest::addColumn<QString>("accion");
    QTest::addColumn<int>("segundos");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("escrito");
    // An empty message means the test is still going.
    const QString enCurso;
    const QString tiempo = QStringLiteral("Finalizó el tiempo");
    // 20.5 s and then a tick: only whole seconds count, 20.
    QTest::newRow("stalled, then a tick")
        << true << qint64(20500) << "tick" << 20 << enCurso << "ab";
    // 301.7 s before a tick: the 300 s limit has passed, the test ends by time and keeps 300, not
    // 301.
    QTest::newRow("late tick past the limit")
        << false << qint64(301700) << "tick" << 300 << tiempo << "ab";
    // "cd" completes the text at 1.7 s, kept as 1.
    QTest::newRow("completed between ticks")
        << false << qint64(1700) << "cd" << 1 << QStringLiteral("Texto completado") << "abcd";
    // A key arriving at exactly 300 s is not typed; the test ends by time with "ab".
    QTest::newRow("key after the limit") << false << qint64(300000) << "c" << 300 << tiempo << "ab";
    QTest::newRow("composed key after the limit")
        << false << qint64(315000) << "commit" << 300 << tiempo << "ab";
    // Stopped at 12.345 s: 12 seconds.
    QTest::newRow("stopped") << true << qint64(12345) << "stop" << 12
                             << QStringLiteral("Detenido por el usuario.") << "ab";
}

void TstEngine::relojNoCuentaTicks()
{
    QFETCH(bool, training);
    QFETCH(qint64, espera);
    QFETCH(QString, accion);
    QFETCH(int, segundos);
    QFETCH(QString, mensaje);
    QFETCH(QString, escrito);
    Prueba p(QStringLiteral("abcd"), training); // a limit of 5 minutes
    teclear(p.textoact, QStringLiteral("ab"));
    // win.ms moves the window's clock on without sending any tick.
    p.win.ms += espera;
    if (accion == QLatin1String("tick")) {
        p.win.w->tick();
    } else if (accion == QLatin1String("stop")) {
        p.win.child<QPushButton>("stopButton")->click();
    } else if (accion == QLatin1String("commit")) {
        commit(p.textoact, QStringLiteral("c"));
    } else {
        teclear(p.textoact, accion);
    }
    QCOMPARE(int(p.win.w->session().seconds()), segundos);
    QCOMPARE(p.win.seam.messages.isEmpty() ? QString() : p.win.seam.messages.constLast().text,
             mensaje);
    QCOMPARE(p.win.seam.messages.size(), mensaje.isEmpty() ? 0 : 1);
    QCOMPARE(p.win.w->typedText(), escrito);
    // The box stays enabled only while the test runs.
    QCOMPARE(p.textoact->isEnabled(), mensaje.isEmpty());
    // The boxes split the seconds: 300 gives minutes 5 and seconds 0, 20 gives 0 and 20.
    QCOMPARE(p.box("seconds"), QString::number(segundos % 60));
    QCOMPARE(p.box("minutes"), QString::number(segundos / 60));
    if (!mensaje.isEmpty()) {
        // Whenever the test ended, its results file exists.
        QVERIFY(QFile::exists(p.resultsFile()));
    }
}

// The typed text goes into the file as the typing box shows it: one line per
// wrapped piece. The box is made 20 characters wide so that the wrap points are known.
void TstEngine::ficheroConLineasEnvueltas()
{
    const QString text = QStringLiteral("Escribir a máquina es un oficio antiguo.");
    Prueba p(text, false);
    // Float metrics keep the width in "x" advances exact before it is rounded up.
    const QFontMetricsF fm(p.textoact->font());
    // No vertical scroll bar, so none can take width from the text.
    p.textoact->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 20.5 "x" widths plus the document margin and the frame on both sides.
    p.textoact->setFixedWidth(qCeil(fm.horizontalAdvance(QStringLiteral("x")) * 20.5 +
                                    2 * p.textoact->document()->documentMargin() +
                                    2 * p.textoact->frameWidth()));
    QTest::qWait(0);
    // All but the final ".", then 30 seconds, then a wrong "x" and the "." that completes it: the
    // file holds one error and half a minute.
    teclear(p.textoact, text.left(text.size() - 1));
    p.win.segundos(30);
    teclear(p.textoact, QStringLiteral("x."));
    QVERIFY(!p.textoact->isEnabled());

    compararConFixture(p.resultsFile(), u"resultados_envuelto.txt"_s);
}

// Figures of four digits are grouped on screen and in the file ("1.260,00"); whole
// counters are not. Limits with leading zeros go into the file as the settings wrote
// them.
void TstEngine::ficheroConCifrasDeCuatroDigitos()
{
    const QString text = QStringLiteral("abcdefghijklmnopqrstu");
    // Extra settings with leading zeros, which the file must keep as written.
    Prueba p(text, false, {u"tecleaduras_minimo=050"_s, u"porcentaje_exactitud_aprobado=092"_s});
    // 20 characters at 0 s, then 1 s, then the 21st: 21 hits in 1 s is 21 × 60 = 1260 per minute,
    // grouped as "1.260,00".
    teclear(p.textoact, text.left(20));
    p.win.segundos(1);
    teclear(p.textoact, text.right(1));
    QVERIFY(!p.textoact->isEnabled());
    QCOMPARE(p.box("hitsPerMinute"), u"1.260,00"_s);
    QCOMPARE(p.label("exactRate"), u"1.260,00"_s);
    compararConFixture(p.resultsFile(), u"resultados_cuatro_cifras.txt"_s);
}

void TstEngine::reexamenReemplazaFichero()
{
    // Training, so start is enabled again after the stop.
    Prueba p(QStringLiteral("abc"), true);
    teclear(p.textoact, QStringLiteral("ab"));
    p.win.child<QPushButton>("stopButton")->click();
    // The typed "ab" stands on its own between line breaks in the file.
    QVERIFY(fixture::readFile(p.resultsFile()).contains("\r\nab\r\n\r\n"));
    p.win.child<QPushButton>("startButton")->click();
    teclear(p.textoact, QStringLiteral("a"));
    p.win.child<QPushButton>("stopButton")->click();
    const QByteArray again = fixture::readFile(p.resultsFile());
    // The second file holds just "a" and nothing of the first test.
    QVERIFY(again.contains("*\r\na\r\n\r\n*"));
    QVERIFY(!again.contains("ab"));
    // One results file and the journal of both tests beside it.
    QCOMPARE(QDir(p.dir.resultsDir()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("EXAMEN-12345678Z.diario"),
                          QStringLiteral("EXAMEN-12345678Z.txt")}));
}

void TstEngine::carpetaSinEscritura()
{
    ProgramDir probe;
    // A results path under a folder that does not exist.
    const QString missing = probe.file(QStringLiteral("no-existe/resultados"));
    Prueba p(QStringLiteral("abc"), true, {QStringLiteral("directorio_resultados=") + missing});
    teclear(p.textoact, QStringLiteral("ab"));
    p.win.child<QPushButton>("stopButton")->click();
    // A copy, so removeFirst below leaves the seam's list alone.
    QList<MessageBoxRequest> shown = p.win.seam.messages;
    // Three messages: the journal warning at the start, the failed save, then the stop message.
    QCOMPARE(shown.size(), 3);
    // A training test goes on without its journal, and says so at its start.
    QCOMPARE(shown.at(0).icon, MessageIcon::Exclamation);
    QVERIFY2(shown.at(0).text.startsWith(
                 QStringLiteral("No se puede escribir el diario de la prueba; la prueba de "
                                "entrenamiento se hará sin él.")),
             qPrintable(shown.at(0).text));
    // With the warning removed, the failed save comes before the stop message and names the folder
    // with native separators.
    shown.removeFirst();
    QCOMPARE(shown.at(0).icon, MessageIcon::Critical);
    QCOMPARE(shown.at(0).caption, kTitulo);
    QVERIFY2(shown.at(0).text.contains(QDir::toNativeSeparators(missing)),
             qPrintable(shown.at(0).text));
    QVERIFY(shown.at(0).text.startsWith(QStringLiteral("No se ha podido guardar el resultado")));
    QCOMPARE(shown.at(1).text, QStringLiteral("Detenido por el usuario."));
    // The failed save does not create the folder.
    QVERIFY(!QFileInfo::exists(missing));
    // The figures stay on screen.
    QCOMPARE(p.box("hits"), QStringLiteral("2"));
}

// A training history that another program holds in a transaction does not stop the
// window: the last key ends the test at once (the driver's wait on the lock took
// seconds), the results file is written, the window says once that the test will be
// kept when the history is free, and it is saved, once, after the lock is released.
void TstEngine::historyHeldByAnotherProgram()
{
    Prueba p(QStringLiteral("ab"), true);
    // The training history is a SQLite file in the program folder.
    const QString path = p.dir.file(QStringLiteral("historial.sqlite"));
    {
        // Opening a Store creates the history; the scope closes it before the other connection
        // takes the lock.
        history::Store made;
        QVERIFY(made.open(path).ok());
    }
    const QString holderName = QStringLiteral("another program");
    // The named connection stays registered after its handle goes out of scope; the guard removes
    // it when the test returns.
    const auto removeHolder = qScopeGuard([&] { QSqlDatabase::removeDatabase(holderName); });
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        // BEGIN EXCLUSIVE holds the lock until the COMMIT below.
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }

    QElapsedTimer clock;
    clock.start();
    teclear(p.textoact, QStringLiteral("ab"));
    // Both keys, the completing one included, must take under 2000 ms in spite of the lock.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!p.textoact->isEnabled());
    QVERIFY(QFileInfo::exists(p.resultsFile()));
    // Exactly two messages: the busy history notice, once, and the completion.
    QCOMPARE(p.win.seam.messageTexts(),
             QStringList({QStringLiteral("Otro programa tiene ocupado el historial de "
                                         "entrenamiento. Esta prueba se guardará en él en cuanto "
                                         "quede libre, mientras este programa siga abierto."),
                          QStringLiteral("Texto completado")}));

    history::Store reader;
    QVERIFY(reader.open(path).ok());
    // While the lock is held nothing has been saved.
    QCOMPARE(reader.tests(QStringLiteral("12345678Z")).records.size(), 0);
    QVERIFY(QSqlQuery(QSqlDatabase::database(holderName)).exec(QStringLiteral("COMMIT")));
    // After the COMMIT the save is retried; the test waits up to five retry intervals for the one
    // record.
    QTRY_COMPARE_WITH_TIMEOUT(reader.tests(QStringLiteral("12345678Z")).records.size(), 1,
                              5 * history::SaveQueue::kRetryMs);
    // The retry raises no further message.
    QCOMPARE(p.win.seam.messages.size(), 2);
}

// The journal holds a clock reading per tick, not per key: every reading is synced
// to the disk, and a key must not wait for that.
void TstEngine::diarioLeeElRelojEnLosTicks()
{
    Prueba p(QStringLiteral("abcdefghij"), false);
    // 4 keys, 2 seconds, 3 keys: 7 key lines and 2 clock lines, one per tick.
    teclear(p.textoact, QStringLiteral("abcd"));
    p.win.segundos(2);
    teclear(p.textoact, QStringLiteral("efg"));
    const QString journal = p.dir.resultsDir() + QStringLiteral("/EXAMEN-12345678Z.diario");
    const QByteArray lines = fixture::readFile(journal);
    QCOMPARE(lines.count("\ntecla\t"), 7);
    QCOMPARE(lines.count("\ntiempo\t"), 2);
}

// An exam does not start without its journal: nothing of it could be recovered or
// checked afterwards.
void TstEngine::examenSinDiario()
{
    ProgramDir probe;
    const QString missing = probe.file(QStringLiteral("no-existe/resultados"));
    // Exam mode with a results folder that does not exist, so the journal cannot be written and
    // the start is refused.
    Prueba p(QStringLiteral("abc"), false, {QStringLiteral("directorio_resultados=") + missing});
    // A reference, so it sees messages raised later too.
    const QList<MessageBoxRequest> &shown = p.win.seam.messages;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).icon, MessageIcon::Critical);
    QVERIFY2(shown.at(0).text.startsWith(QStringLiteral(
                 "No se puede escribir el diario de la prueba, y sin él la prueba no puede "
                 "empezar.")),
             qPrintable(shown.at(0).text));
    QVERIFY(shown.at(0).text.contains(QDir::toNativeSeparators(missing)));
    // The refusal leaves the window ready to try again: box disabled, start enabled, phase Ready.
    QVERIFY(!p.textoact->isEnabled());
    QVERIFY(p.win.child<QPushButton>("startButton")->isEnabled());
    QCOMPARE(p.win.w->session().phase(), ExamSession::Phase::Ready);
    // A journal that can be written again lets the same candidate start.
    QVERIFY(QDir().mkpath(missing));
    p.win.child<QPushButton>("startButton")->click();
    QVERIFY(p.textoact->isEnabled());
    QVERIFY(QFileInfo::exists(missing + QStringLiteral("/EXAMEN-12345678Z.diario")));
}

// The settings the package ships keep a training test's results in the user's data
// folder, which a new account may not have yet; the file ends with the place the
// settings name.
void TstEngine::resultadosEnLaCarpetaDeDatos()
{
    // A temporary root; "datos" inside it does not exist yet.
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("datos"));
    // The old XDG_DATA_HOME is saved; the guard unsets it if it was unset before and restores it
    // otherwise.
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&before] {
        before.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", before);
    });
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));

    // The results path names $XDG_DATA_HOME; the file is read below the temporary data folder, so
    // the variable is expanded and the missing folders get created.
    Prueba p(QStringLiteral("ab"), true,
             {QStringLiteral("directorio_resultados=$XDG_DATA_HOME/tecleaduras/resultados"),
              QStringLiteral("lugar=Villanueva")});
    // No message: the journal could be written there.
    QVERIFY(p.win.seam.messages.isEmpty());
    teclear(p.textoact, QStringLiteral("ab"));
    QVERIFY(!p.textoact->isEnabled());
    const QByteArray written =
        fixture::readFile(data + QStringLiteral("/tecleaduras/resultados/EXAMEN-12345678Z.txt"));
    // The file ends with the place from the settings, a comma, the long date and a line break, all
    // in the file's encoding; on failure its last 60 bytes are shown.
    QVERIFY2(written.endsWith(
                 ansi_codec::encode(QStringLiteral("\r\nVillanueva, ") +
                                    QLocale().toString(QDate::currentDate(), QLocale::LongFormat) +
                                    QStringLiteral("\r\n"))),
             written.right(60).constData());
}

// QTEST_MAIN builds a QApplication, which the widget tests need.
QTEST_MAIN(TstEngine)
#include "tst_engine.moc"

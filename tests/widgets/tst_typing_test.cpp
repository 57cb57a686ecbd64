// SPDX-License-Identifier: GPL-3.0-or-later
// The typing test in the window: the start with its refusals, a whole test typed
// with key events, the clock, the three endings and the window afterwards.
#include "core/ansi_codec.h"
#include "core/exam_clock.h"
#include "core/history/history_store.h"
#include "core/journal/journal_replay.h"
#include "core/keystroke.h"
#include "test_password.h"
#include "widgets/exam_view.h"
#include "widgets/framed_figures_style.h"
#include "widgets/reference_view.h"
#include "widgets/statistics/statistics_window.h"
#include "widgets/test_records.h"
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
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QtMath>

Q_DECLARE_METATYPE(std::optional<Adaptation>)
Q_DECLARE_METATYPE(QList<std::optional<QString>>)

using fixture::kTestPassword;
using fixture::ProgramDir;
using fixture::Window;
using namespace Qt::StringLiterals;

namespace {

const QString kTitle = QStringLiteral("tecleaduras");

// Types `text` into `w` as key events; "\r" is the Enter key.
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        if (c == u'\r') {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (c == u'\n') {
            continue;
        } else {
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

void sendKey(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

void commit(QWidget *w, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
}

// The results file byte for byte against a fixture whose date is written @FECHA@.
void compareWithFixture(const QString &written, const QString &fixtureName)
{
    QByteArray expected = fixture::readFile(QStringLiteral(TEST_DATA_DIR "/") + fixtureName);
    QVERIFY(!expected.isEmpty());
    expected.replace("@FECHA@", ansi_codec::encode(
                                    QLocale().toString(QDate::currentDate(), QLocale::LongFormat)));
    const QByteArray actual = fixture::readFile(written);
    if (actual != expected) {
        qWarning().noquote() << "written:\n" << ansi_codec::decode(actual);
    }
    QCOMPARE(actual, expected);
}

// A window with the exam text in its reference view and, in exam mode, an identified
// candidate; the start button has been pressed.
struct TypingFixture
{
    ProgramDir dir;
    Window win;
    TypingBox *typingBox;
    QPlainTextEdit *referenceView;
    TypingFixture(const QString &text, bool training, const QStringList &extra = {})
        : dir(QStringList{training ? QStringLiteral("entrenamiento=true")
                                   : QStringLiteral("entrenamiento=false"),
                          QStringLiteral("tiempo=5"), fixture::kOwnPasswordLine} +
              extra),
          win(dir)
    {
        typingBox = win.child<TypingBox>("typingBox");
        referenceView = win.child<QPlainTextEdit>("referenceView");
        win.w->editor().showText(text);
        win.child<QLineEdit>("dni")->setText(QStringLiteral("12345678Z"));
        win.child<QLineEdit>("name")->setText(QStringLiteral("Ana Pérez"));
        win.child<QPushButton>("startButton")->click();
    }
    QString label(const char *name) const { return win.child<QLabel>(name)->text(); }
    QString box(const char *name) const { return win.child<QLineEdit>(name)->text(); }
    QString resultsFile() const
    {
        return dir.resultsDir() + QStringLiteral("/EXAMEN-12345678Z.txt");
    }
};

} // namespace

class TestTypingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void keyDownFilter_data();
    void keyDownFilter();

    void startButtonEnabling();
    void enterInDni();
    void refusals_data();
    void refusals();
    void armed();

    void sequenceAb();
    void wholeTestWithLineBreaks();
    void keysThatDoNotEdit();
    void pageKeysLeafThroughTheTypedText();
    void superTypesNothing_data();
    void superTypesNothing();
    void keySourceReachesTheJournal();
    void accentByComposition();
    void scrollingAhead();
    void markWithSelection();
    void ownDrawingMatchesQts_data();
    void ownDrawingMatchesQts();
    void keysAndTicksLeaveTheLayoutAlone();
    void caretBlinksOnlyInPauses();
    void blackTextOnWhiteUnderADarkTheme();
    void whatShowsAfterEachKey();
    void aKeyRepaintsItsLines();
    void displayLines();
    void longParagraphInPieces_data();
    void longParagraphInPieces();
    void typedCellsLookLaidOut_data();
    void typedCellsLookLaidOut();

    void endByTime();
    void endByStop();
    void adaptationGrant_data();
    void adaptationGrant();
    void oneStatisticsWindowKeptUpToDate();
    void stateAfterTheEnd_data();
    void stateAfterTheEnd();
    void liveResults();
    void figureFramesAsTheStyleDrawsThem_data();
    void figureFramesAsTheStyleDrawsThem();
    void aTickPaintsOnTheWindowsThreadAlone();
    void aTickCopiesThePanelItKept();
    void clockDoesNotCountTicks_data();
    void clockDoesNotCountTicks();

    void fileWithWrappedLines();
    void fileWithFourDigitFigures();
    void retakeReplacesTheFile();
    void folderWithoutWriteAccess();
    void historyHeldByAnotherProgram();
    void examWithoutJournal();
    void resultsInTheDataFolder();
    void journalReadsTheClockAtTicks();
    void practiceTextsFromTheMenu();
    void practiceFromOwnMistakes();
};

void TestTypingTest::keyDownFilter_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("discarded");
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

void TestTypingTest::keyDownFilter()
{
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    QFETCH(bool, discarded);
    QCOMPARE(keystroke::isDiscardedKeyDown(keyCode, shift), discarded);
}

void TestTypingTest::startButtonEnabling()
{
    ProgramDir dir;
    Window win(dir);
    auto *dni = win.child<QLineEdit>("dni");
    auto *name = win.child<QLineEdit>("name");
    auto *start = win.child<QPushButton>("startButton");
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

    ProgramDir training({QStringLiteral("entrenamiento=true")});
    Window tw(training);
    QVERIFY(tw.child<QPushButton>("startButton")->isEnabled());
}

void TestTypingTest::enterInDni()
{
    ProgramDir dir;
    Window win(dir);
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    auto *dni = win.child<QLineEdit>("dni");
    dni->setFocus();
    QTest::keyClicks(dni, QStringLiteral("1234"));
    QTest::keyClick(dni, Qt::Key_Return);
    QCOMPARE(dni->text(), QStringLiteral("1234"));
    QCOMPARE(QApplication::focusWidget(), win.child<QLineEdit>("name"));
}

// Field contents given as "name=value"; the message shown and the field that gets
// the focus ("" when the focus does not move).
void TestTypingTest::refusals_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString t = QStringLiteral("abc");
    const QStringList ok{"dni=12345678Z",      "name=Ana",          "timeLimit=05",
                         "minimumToScore=100", "minimumToPass=250", "maximum=400"};
    auto with = [&ok](const QString &field) {
        QStringList l = ok;
        l.append(field);
        return l;
    };
    QTest::newRow("no dni") << false << t << with("dni=") << "Debe introducir su D.N.I."
                            << "dni";
    QTest::newRow("no name") << false << t << with("name=") << "Debe introducir su Nombre."
                             << "name";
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

void TestTypingTest::refusals()
{
    QFETCH(bool, training);
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ProgramDir dir(
        {training ? QStringLiteral("entrenamiento=true") : QStringLiteral("entrenamiento=false")});
    // Nothing to load when the view is blank: the exam text file is missing.
    Window win(dir);
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    win.w->editor().showText(text);
    for (const QString &f : fields) {
        const QString name = f.section(u'=', 0, 0);
        auto *edit = win.child<QLineEdit>(name.toLatin1().constData());
        edit->setEnabled(true);
        edit->setText(f.section(u'=', 1));
    }
    auto *start = win.child<QPushButton>("startButton");
    start->setFocus();
    QWidget *before = QApplication::focusWidget();
    win.w->startTest();

    QVERIFY(!win.seam.messages.isEmpty());
    const MessageBoxRequest shown = win.seam.messages.constLast();
    if (message != QLatin1String("*")) {
        QCOMPARE(shown.text, message);
    }
    QCOMPARE(shown.caption, kTitle);
    QCOMPARE(shown.buttons, MessageButtons::Ok);
    QWidget *expectedFocus =
        focus.isEmpty() ? before : win.child<QWidget>(focus.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), expectedFocus);
    // Nothing was armed.
    QVERIFY(!win.child<TypingBox>("typingBox")->isEnabled());
    QVERIFY(!win.child<QPushButton>("stopButton")->isEnabled());
}

void TestTypingTest::armed()
{
    TypingFixture p(QStringLiteral("Uno\r\ndos"), true);
    QCOMPARE(p.win.w->session().expectedText(), QStringLiteral("Uno\r\ndos"));
    QCOMPARE(p.win.w->initialText(), QStringLiteral("Uno\r\ndos"));
    QCOMPARE(p.win.w->editor().text(),
             QStringLiteral("Uno\r\ndos") + QStringLiteral("\r\n").repeated(6));
    QVERIFY(p.referenceView->isReadOnly());
    QCOMPARE(p.referenceView->verticalScrollBar()->value(), 0);
    QVERIFY(p.typingBox->isEnabled());
    QVERIFY(p.typingBox->toPlainText().isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), p.typingBox);
    QCOMPARE(p.label("status"), QStringLiteral("¡La prueba inicia en cuanto pulse una tecla!"));
    QVERIFY(!p.win.child<QTimer>("tickTimer")->isActive());
    QVERIFY(p.win.child<QPushButton>("stopButton")->isEnabled());
    for (const char *name : {"timeLimit", "minimumToScore", "minimumToPass", "maximum",
                             "accuracyToPass", "dni", "name"}) {
        QVERIFY2(!p.win.child<QLineEdit>(name)->isEnabled(), name);
    }
    QVERIFY(!p.win.child<QPushButton>("startButton")->isEnabled());
    QVERIFY(!p.win.child<QAction>("print")->isEnabled());
    QVERIFY(!p.win.child<QAction>("openText")->isEnabled());
    QCOMPARE(p.win.w->session().limits().timeMinutes, 5);
}

void TestTypingTest::sequenceAb()
{
    TypingFixture p(QStringLiteral("Ab"), false);
    auto *timer = p.win.child<QTimer>("tickTimer");
    typeText(p.typingBox, QStringLiteral("a"));
    QVERIFY(timer->isActive());
    QCOMPARE(p.win.w->session().errors(), 0);
    QCOMPARE(p.label("status"), QStringLiteral("¡¡¡ ERROR !!!"));
    QCOMPARE(p.win.child<QLabel>("status")->palette().color(QPalette::WindowText),
             QColor(231, 3, 0));
    QCOMPARE(p.referenceView->viewport()->palette().color(QPalette::Base), QColor(255, 192, 192));
    typeText(p.typingBox, QStringLiteral("A"));
    QCOMPARE(p.win.w->session().hits(), 2);
    QCOMPARE(p.label("status"), QString());
    QCOMPARE(p.referenceView->viewport()->palette().color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(p.typingBox->toPlainText(), QStringLiteral("A"));
    // The empty line keeps the error's colour; the next words take the normal one.
    p.win.w->view().setStatus(QStringLiteral("Aviso"));
    QCOMPARE(p.win.child<QLabel>("status")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    p.win.w->view().setStatus(QString());
    typeText(p.typingBox, QStringLiteral("xy"));
    QCOMPARE(p.win.w->session().errors(), 1);
    QCOMPARE(p.typingBox->toPlainText(), QStringLiteral("A"));
    typeText(p.typingBox, QStringLiteral("b"));
    QCOMPARE(p.win.w->session().hits(), 3);
    QCOMPARE(p.win.w->session().errors(), 1);
    QCOMPARE(p.typingBox->toPlainText(), QStringLiteral("Ab"));
    QCOMPARE(p.win.seam.beeps, 3);
    QCOMPARE(p.win.seam.messages.constLast().text, QStringLiteral("Texto completado"));
    QCOMPARE(p.win.seam.messages.constLast().caption, kTitle);
    QVERIFY(!timer->isActive());
    QVERIFY(!p.typingBox->isEnabled());
}

void TestTypingTest::wholeTestWithLineBreaks()
{
    const QString text = QStringLiteral("Sí, señor.\r\n¿Qué?\r\n");
    TypingFixture p(text, false);
    typeText(p.typingBox, QStringLiteral("Sí, señor."));
    sendKey(p.typingBox, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); // a space at line end
    typeText(p.typingBox, QStringLiteral("\r"));
    QCOMPARE(p.win.w->session().errors(), 1);
    sendKey(p.typingBox, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    sendKey(p.typingBox, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCOMPARE(p.win.w->session().errors(), 2);
    typeText(p.typingBox, QStringLiteral("¿Qué?"));
    QVERIFY(p.typingBox->isEnabled()); // the final line break is still to be typed
    typeText(p.typingBox, QStringLiteral("\r"));
    QVERIFY(!p.typingBox->isEnabled());
    QCOMPARE(p.win.w->typedText(), text);
    // S 2, í 2, , 1, space 1, s 1, e 1, ñ 2, o 1, r 1, . 1, Enter 1, ¿ 2, Q 2, u 1, é 2, ? 1, Enter
    // 1
    QCOMPARE(p.win.w->session().hits(), 23);
    QCOMPARE(p.win.w->session().errors(), 2);
    QCOMPARE(p.win.seam.messages.constLast().text, QStringLiteral("Texto completado"));
    // The view shows the text as it was, without the padding and the marks.
    QCOMPARE(p.win.w->editor().text(), text);
}

void TestTypingTest::keysThatDoNotEdit()
{
    TypingFixture p(QStringLiteral("abcd"), false);
    auto *timer = p.win.child<QTimer>("tickTimer");
    sendKey(p.typingBox, Qt::Key_Shift, Qt::ShiftModifier, QString());
    QVERIFY(timer->isActive());
    QCOMPARE(p.label("status"), QString());
    QCOMPARE(p.win.w->session().errors(), 0);
    typeText(p.typingBox, QStringLiteral("ab"));
    for (int key : {Qt::Key_Home, Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_End,
                    Qt::Key_Delete, Qt::Key_Insert}) {
        sendKey(p.typingBox, key, Qt::NoModifier, QString());
    }
    sendKey(p.typingBox, Qt::Key_Insert, Qt::ShiftModifier, QString());
    sendKey(p.typingBox, Qt::Key_Left, Qt::ShiftModifier, QString());
    // X11 gives these the text of the plain key; with Ctrl or Alt alone they type nothing.
    sendKey(p.typingBox, Qt::Key_C, Qt::AltModifier, QStringLiteral("c"));
    sendKey(p.typingBox, Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("C"));
    typeText(p.typingBox, QStringLiteral("c"));
    QCOMPARE(p.typingBox->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(p.win.w->session().errors(), 0);
    // AltGr gives Ctrl+Alt: the character it types is judged like any other.
    sendKey(p.typingBox, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
    QCOMPARE(p.win.w->session().errors(), 1);
    sendKey(p.typingBox, Qt::Key_M, Qt::ControlModifier, QStringLiteral("\r")); // not an Enter
    sendKey(p.typingBox, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    QCOMPARE(p.typingBox->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(p.win.seam.beeps, 2);
    sendKey(p.typingBox, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("d"));
    QVERIFY(!p.typingBox->isEnabled());
}

// Page Up and Page Down, which the key-down filter lets through, leaf through what has
// been typed; they change nothing in it, and the next key brings the end back.
void TestTypingTest::pageKeysLeafThroughTheTypedText()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        lines.append(QStringLiteral("linea %1").arg(i, 2, 10, QLatin1Char('0')));
    }
    TypingFixture p(lines.join(QStringLiteral("\r\n")), false);
    QScrollBar *bar = p.typingBox->verticalScrollBar();
    const QString typed = lines.mid(0, 30).join(u'\r') + u'\r';
    typeText(p.typingBox, typed);
    const int atEnd = bar->value();
    QVERIFY2(atEnd > 0, "the typed text does not scroll");
    const QString before = p.typingBox->toPlainText();
    sendKey(p.typingBox, Qt::Key_PageUp, Qt::NoModifier, QString());
    sendKey(p.typingBox, Qt::Key_PageUp, Qt::NoModifier, QString());
    QVERIFY(bar->value() < atEnd);
    sendKey(p.typingBox, Qt::Key_PageDown, Qt::NoModifier, QString());
    QVERIFY(bar->value() < atEnd);
    QCOMPARE(p.typingBox->toPlainText(), before);
    QCOMPARE(p.win.w->session().errors(), 0);
    typeText(p.typingBox, QStringLiteral("l"));
    QCOMPARE(bar->value(), bar->maximum());
}

// With Super held a key types nothing, whatever else is held and whatever text X11
// gives it: no hit, no error, no beep and no key in the journal. The plain key
// after it is typed, which shows the fixture judges keys.
void TestTypingTest::superTypesNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");

    const int super = Qt::MetaModifier;
    QTest::newRow("Super+a") << int(Qt::Key_A) << super << "a";
    QTest::newRow("Super+Shift+A") << int(Qt::Key_A) << (super | int(Qt::ShiftModifier)) << "A";
    QTest::newRow("Super+1") << int(Qt::Key_1) << super << "1";
    QTest::newRow("Super+Enter") << int(Qt::Key_Return) << super << "\r";
    QTest::newRow("Super+Ctrl+V") << int(Qt::Key_V) << (super | int(Qt::ControlModifier)) << "\x16";
    QTest::newRow("Super+AltGr+2")
        << int(Qt::Key_2) << (super | int(Qt::ControlModifier | Qt::AltModifier)) << "@";
    QTest::newRow("Super+b, a wrong letter") << int(Qt::Key_B) << super << "b";
}

void TestTypingTest::superTypesNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    TypingFixture p(QStringLiteral("a1@\r\nA"), false);
    const QString journal = p.dir.resultsDir() + QStringLiteral("/EXAMEN-12345678Z.diario");

    sendKey(p.typingBox, key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(p.win.w->typedText(), QString());
    QCOMPARE(p.win.w->session().hits(), 0);
    QCOMPARE(p.win.w->session().errors(), 0);
    QCOMPARE(p.win.seam.beeps, 0);
    QCOMPARE(fixture::readFile(journal).count("\ntecla\t"), 0);

    typeText(p.typingBox, QStringLiteral("a"));
    QCOMPARE(p.win.w->typedText(), QStringLiteral("a"));
    QCOMPARE(fixture::readFile(journal).count("\ntecla\t"), 1);
}

// The box asks the seam where each key came from, by its native scan code (an input
// method's commit by 0), and the journal records the answer with the key.
void TestTypingTest::keySourceReachesTheJournal()
{
    TypingFixture p(QStringLiteral("abá"), false);
    const QString journal = p.dir.resultsDir() + QStringLiteral("/EXAMEN-12345678Z.diario");
    p.win.seam.keySources = {{38, key_source::Source::Keyboard},
                             {56, key_source::Source::Injected},
                             {0, key_source::Source::Injected}};

    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0, QStringLiteral("a"));
    QApplication::sendEvent(p.typingBox, &a);
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, 56, 0, 0, QStringLiteral("b"));
    QApplication::sendEvent(p.typingBox, &b);
    commit(p.typingBox, QStringLiteral("á"));
    QCOMPARE(p.win.w->typedText(), QStringLiteral("abá"));

    QList<QByteArray> sources;
    for (const QByteArray &line : fixture::readFile(journal).split('\n')) {
        if (line.startsWith("tecla\t")) {
            const qsizetype at = line.indexOf("origen=");
            sources << (at < 0 ? QByteArray() : line.mid(at, line.indexOf('\t', at) - at));
        }
    }
    QCOMPARE(sources,
             (QList<QByteArray>{"origen=teclado", "origen=inyectada", "origen=inyectada"}));
}

void TestTypingTest::accentByComposition()
{
    TypingFixture p(QStringLiteral("á€x"), false);
    auto *timer = p.win.child<QTimer>("tickTimer");
    commit(p.typingBox, QStringLiteral("á"));
    QVERIFY(timer->isActive()); // a composed letter as first key starts the clock
    QCOMPARE(p.typingBox->toPlainText(), QStringLiteral("á"));
    QCOMPARE(p.win.w->session().hits(), 2);
    commit(p.typingBox, QStringLiteral("€x")); // more than one character: refused
    QCOMPARE(p.typingBox->toPlainText(), QStringLiteral("á"));
    commit(p.typingBox, QStringLiteral("中")); // no Windows-1252 code: a wrong key
    QCOMPARE(p.win.w->session().errors(), 1);
    commit(p.typingBox, QStringLiteral("€"));
    QCOMPARE(p.typingBox->toPlainText(), QStringLiteral("á€"));
    QCOMPARE(p.win.w->session().hits(), 4);
}

void TestTypingTest::scrollingAhead()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        lines << QStringLiteral("l%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    const QString text = lines.join(QStringLiteral("\r\n"));
    TypingFixture p(text, false);
    p.referenceView->setFixedHeight(p.referenceView->fontMetrics().lineSpacing() * 5);
    QTest::qWait(0);
    auto *bar = p.referenceView->verticalScrollBar();
    for (int i = 0; i < 5; ++i) {
        typeText(p.typingBox, lines.at(i) + u'\r');
    }
    typeText(p.typingBox, lines.at(5));
    // The next character is still on line 5: nothing moved on lines 0 to 5.
    QCOMPARE(bar->value(), 0);
    typeText(p.typingBox, QStringLiteral("\r"));
    QCOMPARE(p.win.w->view().lastLine(), 6);
    // Line 8 has come into view.
    const int top = p.referenceView->cursorForPosition(QPoint(2, 2)).blockNumber();
    QVERIFY2(top > 0 && top <= 8, qPrintable(QString::number(top)));
    QTextCursor lineEight(p.referenceView->document()->findBlockByNumber(8));
    QVERIFY(p.referenceView->cursorRect(lineEight).bottom() <=
            p.referenceView->viewport()->height());
    QVERIFY(!p.referenceView->textCursor().hasSelection()); // nothing stays highlighted
    const int scrolled = bar->value();
    typeText(p.typingBox, QStringLiteral("l06"));
    QCOMPARE(bar->value(), scrolled); // once per line
    // The typed part is marked in the view.
    QCOMPARE(static_cast<ReferenceView *>(p.referenceView)->markEnd(), 6 * 4 + 3);
}

// A dark desktop theme does not reach the reference text: black on white when the
// window opens and on screen during a test.
// A key repaints only the lines it changed. What the window then shows (the backing
// store, painted piece by piece) must be what a full repaint of both views draws:
// no line left stale, no mark or character painted on the wrong line. The mark
// itself must end where the typed text ends: blue underline up to the end of the
// mark on its line, nothing blue after it.
void TestTypingTest::whatShowsAfterEachKey()
{
    const int blink = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // the caret stays shown between two pictures
    const auto restore = qScopeGuard([blink] { QApplication::setCursorFlashTime(blink); });
    QString text;
    while (text.size() < 900) {
        text += QStringLiteral("La señora Núñez tramitó 1.375 solicitudes del Área; ");
    }
    text += QStringLiteral("fin.\r\nSegunda línea, corta.");
    TypingFixture p(text, true);
    QWidget *window = p.win.w.get();
    const auto asShown = [window](QWidget *view) {
        const QPixmap whole = window->screen()->grabWindow(window->winId());
        return whole.copy(QRect(view->mapTo(window, QPoint()), view->size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // A view drawn from scratch: a change of palette makes the reference view forget
    // the glyphs it keeps drawn, so the picture owes nothing to earlier keys.
    const auto fullRepaint = [](QWidget *view) {
        QWidget *box = view->parentWidget();
        const QPalette before = box->palette();
        QPalette other = before;
        other.setColor(QPalette::Link, QColor(1, 2, 3));
        box->setPalette(other);
        box->setPalette(before);
        return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto blue = [](QRgb px) { return qBlue(px) > 200 && qRed(px) < 90 && qGreen(px) < 90; };

    int correctCount = 0;
    for (const QChar c : text) {
        if (c == u'\n') {
            continue;
        }
        const bool mistype = ++correctCount % 7 == 0;
        if (mistype) {
            typeText(p.typingBox, QStringLiteral("#"));
            QCoreApplication::processEvents();
            QCOMPARE(asShown(p.referenceView->viewport()),
                     fullRepaint(p.referenceView->viewport()));
        }
        typeText(p.typingBox, QString(c));
        QCoreApplication::processEvents();
        for (QWidget *view : {p.referenceView->viewport(), p.typingBox->viewport()}) {
            const QImage seen = asShown(view);
            if (seen != fullRepaint(view)) {
                QFAIL(qPrintable(
                    u"after key %1 the %2 shows what a full repaint does not"_s.arg(correctCount)
                        .arg(view->parent()->objectName())));
            }
        }
        if (!mistype && c != u'\r' && correctCount % 5 == 0) {
            // The mark covers the typed text and ends after its last character.
            const int mark = static_cast<ReferenceView *>(p.referenceView)->markEnd();
            QCOMPARE(p.referenceView->toPlainText().left(mark),
                     p.typingBox->typedRawText().replace(QChar::ParagraphSeparator, u'\n'));
            QTextCursor end(p.referenceView->document());
            end.setPosition(mark);
            const QRect caret = p.referenceView->cursorRect(end);
            const QImage seen = asShown(p.referenceView->viewport());
            bool before = false;
            bool after = false;
            for (int y = caret.top(); y <= caret.bottom() + 2 && y < seen.height(); ++y) {
                for (int x = 0; x < seen.width(); ++x) {
                    if (blue(seen.pixel(x, y))) {
                        (x < caret.left() ? before : after) |=
                            x < caret.left() - 1 || x > caret.left() + 1;
                    }
                }
            }
            QVERIFY2(before || caret.left() < 8,
                     qPrintable(u"no mark before key %1"_s.arg(correctCount)));
            QVERIFY2(!after, qPrintable(u"mark after key %1"_s.arg(correctCount)));
        }
    }
}

namespace {

// The union of the regions painted in the watched widgets since the last take().
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(std::initializer_list<QWidget *> widgets)
    {
        for (QWidget *w : widgets) {
            w->installEventFilter(this);
        }
    }
    QRegion take(QWidget *w) { return std::exchange(m_regions[w], QRegion()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            m_regions[watched] += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }

private:
    QHash<QObject *, QRegion> m_regions;
};

} // namespace

// A correct key that does not start a new line repaints, in each view, the cells
// around the character it changed, not the line nor the view, and leaves an empty
// status line alone.
void TestTypingTest::aKeyRepaintsItsLines()
{
    const QString text = QStringLiteral("Área de gestión, señoría; ").repeated(12);
    TypingFixture p(text, true);
    QWidget *state = p.win.child<QLabel>("status");
    PaintCounter painted{p.referenceView->viewport(), p.typingBox->viewport(), state};
    const int line = p.typingBox->fontMetrics().lineSpacing();
    const int cell = p.typingBox->fontMetrics().horizontalAdvance(u'M');
    int checkedCount = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int linesBefore = p.typingBox->lineCount();
        const int markLine = text_lines::lineOfDocumentPosition(
            p.referenceView, static_cast<ReferenceView *>(p.referenceView)->markEnd());
        typeText(p.typingBox, text.mid(i, 1));
        QCoreApplication::processEvents();
        const QRegion box = painted.take(p.typingBox->viewport());
        const QRegion view = painted.take(p.referenceView->viewport());
        const QRegion statusLine = painted.take(state);
        const bool sameLines =
            p.typingBox->lineCount() == linesBefore &&
            text_lines::lineOfDocumentPosition(
                p.referenceView, static_cast<ReferenceView *>(p.referenceView)->markEnd()) ==
                markLine;
        if (i < 2 || !sameLines) {
            continue; // the first keys clear the status line; a new line may repaint more
        }
        ++checkedCount;
        // In each view the line it changed, and of that line the cells around the new
        // character, not the whole line.
        for (const auto &[name, painted] : {std::pair{"typing box", box.boundingRect()},
                                            {"reference view", view.boundingRect()}}) {
            QVERIFY2(painted.height() <= 2 * line && painted.width() <= 4 * cell,
                     qPrintable(u"key %1: %2 painted %3×%4 px"_s.arg(i)
                                    .arg(QLatin1StringView(name))
                                    .arg(painted.width())
                                    .arg(painted.height())));
        }
        QVERIFY2(statusLine.isEmpty(), qPrintable(u"key %1 repainted the status line"_s.arg(i)));
    }
    QVERIFY(checkedCount > text.size() / 2);
}

// With a selection in the read-only view (a Shift+click the lockdown has not undone
// yet) or in the editor, Qt paints the text and the mark is drawn over it: still
// blue up to its end and nothing blue after it, in both views.
void TestTypingTest::markWithSelection()
{
    ReferenceView view;
    view.resize(500, 120);
    view.setPlainText(QStringLiteral("Área de gestión, señoría; trámites."));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto blue = [](QRgb px) { return qBlue(px) > 200 && qRed(px) < 90 && qGreen(px) < 90; };
    for (const bool readOnly : {true, false}) {
        view.setReadOnly(readOnly);
        view.markUpTo(0);
        view.markUpTo(6);
        QTextCursor selection(view.document());
        selection.setPosition(17);
        selection.setPosition(24, QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
        QTextCursor end(view.document());
        end.setPosition(6);
        const int markRight = view.cursorRect(end).left();
        const QImage picture = view.viewport()->grab().toImage();
        int before = 0;
        int after = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (blue(picture.pixel(x, y))) {
                    ++(x <= markRight + 1 ? before : after);
                }
            }
        }
        QVERIFY2(before > 20, qPrintable(u"read-only %1: no mark"_s.arg(readOnly)));
        QVERIFY2(after == 0, qPrintable(u"read-only %1: blue after the mark"_s.arg(readOnly)));
    }
}

// While read-only the view draws its lines itself, each from the line laid out alone
// (in a fixed-pitch font, by its cells); in the editor Qt draws them from the whole
// paragraph, and the mark is drawn over them from the lines' glyph runs. Both must
// give the same pixels, at the top and scrolled into a long paragraph, with and
// without a mark, in a fixed-pitch font (laid out unshaped) and in a proportional
// one (shaped).
void TestTypingTest::ownDrawingMatchesQts_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("scrolledLines");
    QTest::addColumn<int>("markEnd");
    for (const QString &family : {u"Liberation Mono"_s, u"DejaVu Sans"_s}) {
        for (const auto &[scrolled, mark] :
             {std::pair{0, 0}, {9, 0}, {20, 0}, {0, 137}, {9, 1000}, {20, 1570}}) {
            QTest::newRow(qPrintable(
                u"%1, scrolled %2 lines, marked to %3"_s.arg(family).arg(scrolled).arg(mark)))
                << family << scrolled << mark;
        }
    }
}

void TestTypingTest::ownDrawingMatchesQts()
{
    QFETCH(QString, family);
    QFETCH(int, scrolledLines);
    QFETCH(int, markEnd);
    QString text;
    while (text.size() < 1500) {
        text += QStringLiteral("La señora Núñez tramitó 1.375 solicitudes del Área «Fomento»; ");
    }
    text += QStringLiteral("Expedientedemasiadolargoparacaberenunalíneasinpartirloporningunlado"
                           "niporlamitadnipordondesea.\nSegunda línea, corta.\n\nTras una vacía.");
    ReferenceView view;
    view.resize(420, 260);
    view.setFont(QFont(family, 12));
    view.setCursorWidth(0);
    view.setPlainText(text);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(scrolledLines);
    QCOMPARE(view.verticalScrollBar()->value(), scrolledLines);
    view.markUpTo(markEnd);
    const auto picture = [&view](bool readOnly) {
        view.setReadOnly(readOnly);
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage qts = picture(false);
    QImage own = picture(true);
    if (markEnd > 0) {
        // Over Qt's text the mark clears only its glyph runs' boxes: the black of a
        // glyph reaching below them (a comma's tail) stays mixed into the blue. Each
        // pixel is compared by what it shows: blue, dark or light.
        for (QImage *image : {&qts, &own}) {
            for (int y = 0; y < image->height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image->scanLine(y));
                for (int x = 0; x < image->width(); ++x) {
                    const QRgb px = line[x];
                    line[x] = qBlue(px) - qRed(px) > 64 ? qRgb(0, 0, 255)
                              : qRed(px) < 128          ? qRgb(0, 0, 0)
                                                        : qRgb(255, 255, 255);
                }
            }
        }
    }
    if (own != qts) {
        own.save(QDir::temp().filePath(u"own.png"_s));
        qts.save(QDir::temp().filePath(u"qts.png"_s));
    }
    QVERIFY2(own == qts, "the view draws its lines where Qt does not (own.png, qts.png)");
}

// "¡¡¡ ERROR !!!" after a wrong key and the empty status line after the next key change
// the label's text, which would lay the window out again twice per wrong key: its
// holder keeps room for the message, so nothing with a layout hears of it. So does a
// training test's tick, which changes two figures that are labels. A text that needs
// more room than it has still reaches the window's layout.
void TestTypingTest::keysAndTicksLeaveTheLayoutAlone()
{
    TypingFixture p(QStringLiteral("abcdefghij"), true);
    typeText(p.typingBox, QStringLiteral("a")); // the test starts: its first message goes
    p.win.seconds(1);                           // and the figures show their first texts
    QTest::qWait(50); // and the window is laid out for the empty line and the figures
    class LayoutRequests : public QObject
    {
    public:
        int count = 0;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (event->type() == QEvent::LayoutRequest && widget && widget->layout()) {
                ++count;
            }
            return false;
        }
    } requests;
    qApp->installEventFilter(&requests);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&requests); });
    for (const QChar c : QStringLiteral("bcdef")) {
        typeText(p.typingBox, QStringLiteral("#"));
        QCoreApplication::processEvents();
        QCOMPARE(p.label("status"), QStringLiteral("¡¡¡ ERROR !!!"));
        typeText(p.typingBox, QString(c));
        QCoreApplication::processEvents();
        QCOMPARE(p.label("status"), QString());
    }
    // A training test's tick changes the exact rate and the time left, labels both.
    for (int tick = 0; tick < 3; ++tick) {
        const QString rate = p.label("exactRate");
        const QString left = p.label("timeLeft");
        p.win.seconds(1);
        QCoreApplication::processEvents();
        QVERIFY(p.label("exactRate") != rate && p.label("timeLeft") != left);
    }
    QCOMPARE(requests.count, 0);
    // A figure that needs more room than it has asks its window for it.
    auto *rate = p.win.child<QLabel>("exactRate");
    rate->setText(u"9"_s.repeated(40));
    QTest::qWait(50);
    QVERIFY(requests.count > 0);
    QCOMPARE(rate->parentWidget()->sizeHint(), rate->sizeHint());
    QCOMPARE(rate->geometry(), rate->parentWidget()->rect());
    QVERIFY(rate->isVisibleTo(p.win.w.get()));
    requests.count = 0;
    const int windowWidth = p.win.w->width();
    QLabel *status = p.win.child<QLabel>("status");
    const int lineHeight = status->height();
    p.win.w->view().setStatus(QStringLiteral(
        "Nota total 0,00: las tecleaduras exactas por minuto (180) no llegan a "
        "las 250 del aprobado y la exactitud (90,00 %) no llega al mínimo del 92 %."));
    QTest::qWait(50);
    QVERIFY(requests.count > 0);
    // It wraps in the column: the window keeps its width and the line grows downwards.
    QCOMPARE(p.win.w->width(), windowWidth);
    QVERIFY2(status->height() > lineHeight, qPrintable(QString::number(status->height())));
    QVERIFY(status->height() >= status->heightForWidth(status->width()));
}

// The caret stays lit while keys come and blinks once the typing pauses. Each key
// starts the blink's countdown again, so keys at a typist's pace never let its timer
// fire: the program is not woken for a caret that does not change.
void TestTypingTest::caretBlinksOnlyInPauses()
{
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(1000); // the caret changes every 500 ms
    const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
    TypingFixture p(QStringLiteral("abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz"), true);
    p.win.w->activateWindow();
    p.typingBox->setFocus();
    QTRY_VERIFY(p.typingBox->hasFocus());
    class BlinkTimer : public QObject
    {
    public:
        int fired = 0;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            fired += event->type() == QEvent::Timer;
            return false;
        }
    } blink;
    p.typingBox->installEventFilter(&blink);
    // Lit: a column of the caret's place dark from its top to its bottom, which no
    // glyph beside it makes.
    const auto caretLit = [&p] {
        const QRect caret = p.typingBox->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QImage seen = p.typingBox->grab().toImage();
        for (int x = caret.left(); x <= caret.right(); ++x) {
            int y = caret.top();
            while (y <= caret.bottom() && seen.pixelColor(x, y).lightness() < 128) {
                ++y;
            }
            if (y > caret.bottom()) {
                return true;
            }
        }
        return false;
    };
    QElapsedTimer typing;
    typing.start();
    for (const QChar c : QStringLiteral("abcdefghijklmnopqrstuvwxyz")) {
        typeText(p.typingBox, QString(c));
        QTest::qWait(40);
        QVERIFY(caretLit());
    }
    QVERIFY2(typing.elapsed() > 800, "the keys took less than the blink's period");
    QCOMPARE(blink.fired, 0);
    // The pause: the caret goes out after half a period and comes back after another.
    QTRY_COMPARE_WITH_TIMEOUT(caretLit(), false, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(caretLit(), true, 2000);
    QVERIFY(blink.fired >= 2);
    p.typingBox->removeEventFilter(&blink);
}

void TestTypingTest::blackTextOnWhiteUnderADarkTheme()
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });

    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    const auto *referenceView = win.child<QPlainTextEdit>("referenceView");
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        QCOMPARE(referenceView->palette().color(group, QPalette::Text), QColor(Qt::black));
        QCOMPARE(referenceView->palette().color(group, QPalette::Base), QColor(Qt::white));
    }

    TypingFixture p(QStringLiteral("MMMMMMMM\r\nHHHHHHHH"), false);
    QVERIFY(QTest::qWaitForWindowExposed(p.win.w.get()));
    const QImage image = p.referenceView->viewport()->grab().toImage();
    int darkPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            darkPixels += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
        }
    }
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(Qt::white));
    QVERIFY2(darkPixels > 20, qPrintable(QString::number(darkPixels)));
}

void TestTypingTest::displayLines()
{
    ProgramDir dir;
    Window win(dir);
    auto *box = win.child<TypingBox>("typingBox");
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("x")) * 12 + 30);
    QTest::qWait(0);
    box->appendTyped(u"uno dos tres cuatro cinco\r\nseis\r\n");
    const int n = box->lineCount();
    QVERIFY2(n >= 4, qPrintable(QString::number(n))); // the first line wraps
    QStringList read;
    for (int i = 1; i <= n; ++i) {
        read << box->lineText(i);
    }
    QCOMPARE(read.join(QString()), QStringLiteral("uno dos tres cuatro cinco"
                                                  "seis"));
    QCOMPARE(read.constLast(), QString());
    QCOMPARE(read.at(n - 2), QStringLiteral("seis"));
    QCOMPARE(box->lineText(0), QString());
    QCOMPARE(box->lineText(n + 1), QString());

    // The same lines in a plain text box, where positions count a line break as two
    // characters.
    QPlainTextEdit plain;
    plain.setFont(box->font());
    plain.setFixedSize(box->size());
    plain.setPlainText(QStringLiteral("uno dos tres cuatro cinco\nseis\n"));
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QCOMPARE(text_lines::lineCount(&plain), n);
    for (int i = 1; i <= n; ++i) {
        QCOMPARE(text_lines::lineText(&plain, i), read.at(i - 1));
    }
    QCOMPARE(text_lines::lineStart(&plain, n - 1), 25 + 2);
    QCOMPARE(text_lines::lineStart(&plain, n), 25 + 2 + 4 + 2);
    QCOMPARE(text_lines::lineStart(&plain, n + 1), -1);
}

// In a font whose every character takes the same cell, a key typed on a line with room
// is drawn at its cell without laying the line out again. What the box shows, and its
// lines, must be what a box that laid the same text out at once shows.
void TestTypingTest::typedCellsLookLaidOut_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    const QString accents = QStringLiteral("Área de gestión, señoría; «trámites» 1.375 € ÑÜ");
    for (const QString &family : {u"Liberation Mono"_s, u"DejaVu Sans Mono"_s, u"DejaVu Sans"_s}) {
        QTest::newRow(qPrintable(family + u", short"_s)) << family << accents;
        QTest::newRow(qPrintable(family + u", wrapped lines"_s))
            << family << accents.repeated(4) + QStringLiteral("\r\nfin");
    }
}

void TestTypingTest::typedCellsLookLaidOut()
{
    QFETCH(QString, family);
    QFETCH(QString, text);
    TypingBox byKeys;
    TypingBox atOnce;
    for (TypingBox *box : {&byKeys, &atOnce}) {
        box->setFont(QFont(family, 13));
        box->resize(380, 140);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool lineBreak = text.mid(i, 2) == u"\r\n"_s;
        byKeys.appendTyped(QStringView(text).sliced(i, lineBreak ? 2 : 1));
        i += lineBreak;
        QCoreApplication::processEvents(); // each key's cell painted as it comes
    }
    atOnce.appendTyped(text);
    QCoreApplication::processEvents(); // its scroll bar shows: the lines are laid out again
    QCOMPARE(byKeys.lineCount(), atOnce.lineCount());
    for (int n = 1; n <= atOnce.lineCount(); ++n) {
        QCOMPARE(byKeys.lineText(n), atOnce.lineText(n));
    }
    QCOMPARE(byKeys.typedRawText(), atOnce.typedRawText());
    const auto shown = [](TypingBox &box) {
        QCoreApplication::processEvents();
        return box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QVERIFY2(shown(byKeys) == shown(atOnce), "the keys' cells differ from the laid-out line");
}

void TestTypingTest::longParagraphInPieces_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("visibleLines");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("family"); // none: the default font, proportional
    const QString plain = QStringLiteral("Área %1 de gestión, señoría; ");
    // Words longer than a line (wrapped anywhere), runs of spaces that hang past the
    // edge, and words that wrap right after them.
    const QString hard =
        QStringLiteral("Expedientesadministrativosdelaconvocatoria%1ordinaria     de   "
                       "gestión;    señoría,requerimientoprevio %1 ");
    QTest::newRow("as typed") << 0 << 5 << plain << QString();
    QTest::newRow("narrower") << 1 << 5 << plain << QString();
    QTest::newRow("wider") << 2 << 5 << plain << QString();
    QTest::newRow("other font") << 3 << 5 << plain << QString();
    // The scroll bar appears, narrowing the box, after the first lines were final.
    QTest::newRow("scroll bar after the first cut") << 0 << 20 << plain << QString();
    QTest::newRow("long words and spaces") << 0 << 5 << hard << QString();
    QTest::newRow("long words, narrower") << 1 << 5 << hard << QString();
    QTest::newRow("long words, other font") << 3 << 5 << hard << QString();
    // The exam's fixed-pitch font, which the box lays out unshaped.
    const QString exam = QStringLiteral("Courier New");
    QTest::newRow("exam font") << 0 << 5 << plain << exam;
    QTest::newRow("exam font, long words, narrower") << 1 << 5 << hard << exam;
}

// The typing box lays out only the last lines of a long paragraph for each key; its
// display lines, the lines the results file reads, and its text must be those a plain
// text box of the same size shows, also after the width or the font changed.
void TestTypingTest::longParagraphInPieces()
{
    QFETCH(int, change);
    QFETCH(int, visibleLines);
    QFETCH(QString, words);
    QFETCH(QString, family);
    QString text;
    for (int i = 0; text.size() < 1600; ++i) {
        text += words.arg(i);
        if (i == 25) {
            text += QChar::ParagraphSeparator;
        }
    }
    QWidget parent;
    auto *layout = new QHBoxLayout(&parent);
    auto *box = new TypingBox;
    auto *plain = new QPlainTextEdit;
    plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    plain->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (QAbstractScrollArea *e : std::initializer_list<QAbstractScrollArea *>{box, plain}) {
        if (!family.isEmpty()) {
            QFont f(family);
            f.setPointSizeF(14.25);
            e->setFont(f);
        }
        e->setFixedSize(e->fontMetrics().horizontalAdvance(QStringLiteral("x")) * 30 + 40,
                        e->fontMetrics().lineSpacing() * visibleLines + 16);
        layout->addWidget(e);
    }
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    for (const QChar c : text) {
        const bool lineBreak = c == QChar::ParagraphSeparator;
        box->appendTyped(lineBreak ? QStringView(u"\r\n") : QStringView(&c, 1));
        QTextCursor cursor(plain->document());
        cursor.movePosition(QTextCursor::End);
        lineBreak ? cursor.insertBlock() : cursor.insertText(QString(c));
    }
    for (QAbstractScrollArea *e : std::initializer_list<QAbstractScrollArea *>{box, plain}) {
        if (change == 1 || change == 2) {
            e->setFixedWidth(e->width() * (change == 1 ? 2 : 3) / 2 - 7 * (change == 1));
        } else if (change == 3) {
            QFont f = e->font();
            f.setPointSizeF(f.pointSizeF() * 1.3);
            e->setFont(f);
        }
    }
    QTest::qWait(0);
    const int n = text_lines::lineCount(plain);
    QCOMPARE(box->lineCount(), n);
    for (int i = 1; i <= n; ++i) {
        QCOMPARE(box->lineText(i), text_lines::lineText(plain, i));
    }
    QCOMPARE(box->verticalScrollBar()->isVisible(), plain->verticalScrollBar()->isVisible());
    QCOMPARE(box->typedRawText(), text);
    // Typing goes on at the new width as in one block.
    for (const QChar c : QStringLiteral(" y otra área más de gestión, señoría; fin")) {
        box->appendTyped(QStringView(&c, 1));
        QTextCursor cursor(plain->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString(c));
    }
    QCOMPARE(box->lineCount(), text_lines::lineCount(plain));
    for (int i = 1; i <= box->lineCount(); ++i) {
        QCOMPARE(box->lineText(i), text_lines::lineText(plain, i));
    }
}

void TestTypingTest::endByTime()
{
    ProgramDir dir({QStringLiteral("tiempo=1"), fixture::kOwnPasswordLine});
    Window win(dir);
    win.w->editor().showText(QStringLiteral("abcdef"));
    win.child<QLineEdit>("dni")->setText(QStringLiteral("12345678Z"));
    win.child<QLineEdit>("name")->setText(QStringLiteral("Ana"));
    win.w->startTest();
    auto *box = win.child<TypingBox>("typingBox");
    typeText(box, QStringLiteral("abc"));
    auto *timer = win.child<QTimer>("tickTimer");
    win.seconds(59);
    QVERIFY(timer->isActive());
    QVERIFY(win.seam.messages.isEmpty());
    win.seconds(1);
    QVERIFY(!timer->isActive());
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

void TestTypingTest::endByStop()
{
    TypingFixture p(QStringLiteral("abc"), true);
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

void TestTypingTest::adaptationGrant_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<QList<std::optional<QString>>>("passwords");
    QTest::addColumn<std::optional<Adaptation>>("chosen");
    QTest::addColumn<QString>("laterDni"); // typed after the grant; empty: none
    QTest::addColumn<int>("limitMinutes");
    QTest::addColumn<QString>("shown"); // under the buttons
    QTest::addColumn<QString>("told");  // the last box, or the status line after laterDni

    const Adaptation granted{5, 0, 150, true};
    const QString grantedText = u"Adaptación: prórroga de 5 min (límite de 5 a 10 min); texto "
                                "al 150 %; alto contraste"_s;
    QTest::newRow("granted by the administrator")
        << false << QList<std::optional<QString>>{kTestPassword}
        << std::optional<Adaptation>(granted) << QString() << 10 << grantedText << QString();
    QTest::newRow("a refused password grants nothing")
        << false << QList<std::optional<QString>>{u"adivina"_s}
        << std::optional<Adaptation>(granted) << QString() << 5 << QString()
        << u"Contraseña incorrecta: no se concede ninguna adaptación."_s;
    QTest::newRow("a cancelled password box grants nothing")
        << false << QList<std::optional<QString>>{std::nullopt}
        << std::optional<Adaptation>(granted) << QString() << 5 << QString()
        << u"Contraseña incorrecta: no se concede ninguna adaptación."_s;
    QTest::newRow("a cancelled adaptation box grants nothing")
        << false << QList<std::optional<QString>>{kTestPassword} << std::optional<Adaptation>()
        << QString() << 5 << QString() << QString();
    QTest::newRow("another D.N.I. withdraws it")
        << false << QList<std::optional<QString>>{kTestPassword}
        << std::optional<Adaptation>(granted) << u"87654321X"_s << 5 << QString()
        << u"Se retira la adaptación: se concedió a otro D.N.I."_s;
    QTest::newRow("training: for practice, no password")
        << true << QList<std::optional<QString>>{} << std::optional<Adaptation>(granted)
        << u"87654321X"_s << 10 << grantedText << QString();
}

// The administrator grants an adaptation before Iniciar; it shows on the form and
// in the views, lengthens the limit alone, and is in the results file and the journal.
void TestTypingTest::adaptationGrant()
{
    QFETCH(bool, training);
    QFETCH(QList<std::optional<QString>>, passwords);
    QFETCH(std::optional<Adaptation>, chosen);
    QFETCH(QString, laterDni);
    QFETCH(int, limitMinutes);
    QFETCH(QString, shown);
    QFETCH(QString, told);

    ProgramDir dir({training ? u"entrenamiento=true"_s : u"entrenamiento=false"_s, u"tiempo=5"_s,
                    fixture::kOwnPasswordLine});
    Window win(dir);
    win.w->editor().showText(u"abcdef"_s);
    win.child<QLineEdit>("dni")->setText(u"12345678Z"_s);
    win.child<QLineEdit>("name")->setText(u"Ana Pérez"_s);
    const QFont plainFont = win.child<QPlainTextEdit>("referenceView")->font();
    for (const auto &p : passwords) {
        win.seam.passwords.enqueue(p);
    }
    if (chosen) {
        win.seam.adaptations.enqueue(*chosen);
    } else {
        win.seam.adaptations.enqueue(std::nullopt);
    }
    win.seam.messages.clear();
    win.child<QPushButton>("adaptationButton")->click();
    QCOMPARE(win.seam.passwordPrompts.size(), training ? 0 : 1);
    const bool askedForIt = training || passwords.value(0) == kTestPassword;
    QCOMPARE(win.seam.adaptationPrompts.size(), askedForIt ? 1 : 0);
    if (askedForIt) {
        QCOMPARE(win.seam.adaptationPrompts.constFirst(),
                 training ? QString() : u"D.N.I. 12345678Z, Ana Pérez"_s);
    }
    if (!laterDni.isEmpty()) {
        win.child<QLineEdit>("dni")->setText(laterDni);
    }
    const auto *adaptation = win.child<QLabel>("adaptation");
    QCOMPARE(adaptation->isVisibleTo(win.w.get()), !shown.isEmpty());
    QCOMPARE(adaptation->text(), QString(shown).replace(u" %"_s, u"\u00a0%"_s));
    if (!told.isEmpty()) {
        const QString last = laterDni.isEmpty() ? win.seam.messages.constLast().text
                                                : win.child<QLabel>("status")->text();
        QCOMPARE(last, told);
    }
    // The larger text and the colours, in both text views.
    const auto *reference = win.child<QPlainTextEdit>("referenceView");
    const auto *box = win.child<TypingBox>("typingBox");
    const bool adapted = !shown.isEmpty();
    QCOMPARE(reference->font().pointSizeF(), plainFont.pointSizeF() * (adapted ? 1.5 : 1.0));
    QCOMPARE(box->font().pointSizeF(), reference->font().pointSizeF());
    QCOMPARE(reference->palette().color(QPalette::Base),
             adapted ? QColor(Qt::black) : QColor(Qt::white));
    QCOMPARE(box->palette().color(QPalette::Text), adapted ? QColor(Qt::white) : QColor(Qt::black));

    win.w->startTest();
    QCOMPARE(win.w->session().limits().timeMinutes, limitMinutes);
    QVERIFY(!win.child<QPushButton>("adaptationButton")->isEnabled());
    typeText(win.child<TypingBox>("typingBox"), u"abc"_s);
    win.seconds(5 * 60 - 1);
    win.seconds(1);
    QCOMPARE(win.w->session().phase() == ExamSession::Phase::Ended, limitMinutes == 5);
    win.seconds(limitMinutes * 60 - 5 * 60);
    QCOMPARE(win.w->session().seconds(), limitMinutes * 60);
    const QString results =
        dir.resultsDir() + u"/EXAMEN-%1.txt"_s.arg(laterDni.isEmpty() ? u"12345678Z"_s : laterDni);
    QVERIFY2(fixture::readFile(results).contains(limitMinutes == 5 ? "tmp[05]" : "tmp[10]"),
             fixture::readFile(results).constData());
    const journal::Verification v = journal::verify(results);
    QVERIFY2(v.agrees, qPrintable(v.message));
    QCOMPARE(v.adaptation, adapted ? *chosen : Adaptation{});
}

// Ctrl+T brings the one statistics window to the front, never a second one, and a
// test that ends while it is open shows in it at once.
void TestTypingTest::oneStatisticsWindowKeptUpToDate()
{
    TypingFixture p(QStringLiteral("abc"), true);
    typeText(p.typingBox, QStringLiteral("abc"));
    const auto statisticsWindows = [] {
        QList<StatisticsWindow *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *s = qobject_cast<StatisticsWindow *>(w); s && s->isVisible()) {
                found.append(s);
            }
        }
        return found;
    };
    QAction *statistics = p.win.child<QAction>("statistics");
    statistics->trigger();
    statistics->trigger();
    QCOMPARE(statisticsWindows().size(), 1);
    StatisticsWindow *window = statisticsWindows().front();
    QCOMPARE(window->historyRecords().size(), 1);
    QVERIFY(window->mostMistyped().isEmpty());

    p.win.child<QPushButton>("startButton")->click();
    typeText(p.typingBox, QStringLiteral("a#bc"));
    QCOMPARE(statisticsWindows(), QList<StatisticsWindow *>{window});
    QCOMPARE(window->historyRecords().size(), 2);
    QVERIFY(!window->mostMistyped().isEmpty());
    window->close();
}

// How each ending leaves the window, in each mode.
void TestTypingTest::stateAfterTheEnd_data()
{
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

void TestTypingTest::stateAfterTheEnd()
{
    QFETCH(bool, training);
    QFETCH(QString, ending);
    TypingFixture p(QStringLiteral("ab"), training);
    if (ending == QLatin1String("completed")) {
        typeText(p.typingBox, QStringLiteral("ab"));
    } else if (ending == QLatin1String("time")) {
        typeText(p.typingBox, QStringLiteral("a"));
        p.win.seconds(5 * 60);
    } else {
        p.win.child<QPushButton>("stopButton")->click();
    }
    QVERIFY(!p.win.child<QTimer>("tickTimer")->isActive());
    QVERIFY(!p.typingBox->isEnabled());
    QVERIFY(!p.win.child<QPushButton>("stopButton")->isEnabled());
    QVERIFY(p.win.child<QGroupBox>("figures")->isVisible());
    QCOMPARE(p.win.child<QAction>("print")->isEnabled(), ending != QLatin1String("stopped"));
    QCOMPARE(p.win.w->editor().text(), QStringLiteral("ab"));
    QCOMPARE(p.referenceView->viewport()->palette().color(QPalette::Base), QColor(255, 255, 255));
    QVERIFY(static_cast<ReferenceView *>(p.referenceView)->markEnd() == 0 || !training);
    QCOMPARE(p.referenceView->isReadOnly(), !training);
    QCOMPARE(p.win.child<QPushButton>("startButton")->isEnabled(), training);
    QCOMPARE(p.win.child<QAction>("openText")->isEnabled(), training);
    for (const char *name :
         {"timeLimit", "minimumToScore", "minimumToPass", "maximum", "accuracyToPass"}) {
        QCOMPARE(p.win.child<QLineEdit>(name)->isEnabled(), training);
    }
    QVERIFY(!p.win.child<QLineEdit>("dni")->isEnabled());
    QVERIFY(!p.win.child<QLineEdit>("name")->isEnabled());
    QVERIFY(QFile::exists(p.resultsFile()));
    // An exam keeps no history, and makes no practice from one.
    QCOMPARE(QFileInfo::exists(p.dir.file(QStringLiteral("historial.sqlite"))), training);
    if (!training) {
        QVERIFY(!p.win.w->records().mistakePractice(QStringLiteral("12345678Z")).outcome);
        QVERIFY(!QFileInfo::exists(p.dir.file(QStringLiteral("historial.sqlite"))));
    }
    // Training says why the grade is what it is (the figures are the scoring's own
    // sentence, tested with it); an exam leaves the status line as it was.
    const QString status = p.label("status");
    QCOMPARE(status.startsWith(u"Nota total 0,00: "_s), training);
    if (training) {
        QCOMPARE(p.win.child<QLabel>("status")->palette().color(QPalette::WindowText),
                 QColor(231, 3, 0));
    }
}

void TestTypingTest::liveResults()
{
    TypingFixture p(QStringLiteral("abcdefghij"), true);
    typeText(p.typingBox, QStringLiteral("abc"));
    p.win.seconds(1);
    QCOMPARE(p.box("hits"), QStringLiteral("3"));
    QCOMPARE(p.box("seconds"), QStringLiteral("1"));
    QCOMPARE(p.label("exactRate"), QStringLiteral("180,00"));
    QCOMPARE(p.label("speedGrade"), QString()); // grades only at the end
    typeText(p.typingBox, QStringLiteral("d"));
    p.win.seconds(1);
    QCOMPARE(p.box("hits"), QStringLiteral("4"));
    QCOMPARE(p.box("hitsPerMinute"), QStringLiteral("120,00"));
    // Training shows the time left of the 5 minutes beside the elapsed time.
    QCOMPARE(p.label("timeLeft"), QStringLiteral("quedan 4:58"));
    p.win.seconds(60);
    QCOMPARE(p.label("timeLeft"), QStringLiteral("quedan 3:58"));
    QCOMPARE(p.box("minutes"), QStringLiteral("1"));
    QCOMPARE(p.box("seconds"), QStringLiteral("2"));

    TypingFixture e(QStringLiteral("abcdefghij"), false);
    typeText(e.typingBox, QStringLiteral("abc"));
    e.win.seconds(1);
    QCOMPARE(e.box("hits"), QString());
    QVERIFY(!e.win.child<QGroupBox>("figures")->isVisible());
    QVERIFY(e.win.child<QLabel>("timeLeft")->isHidden());
}

// The figures' frames are drawn once and kept: whatever changed since they were kept,
// the panel looks as the style itself draws it (antialiased edges may differ by a
// shade).
void TestTypingTest::figureFramesAsTheStyleDrawsThem_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"none", "high contrast", "disabled", "wider", "focus"}) {
        QTest::newRow(change) << QString::fromLatin1(change);
    }
}

void TestTypingTest::figureFramesAsTheStyleDrawsThem()
{
    QFETCH(QString, change);
    TypingFixture p(QStringLiteral("abcdefghij"), true);
    typeText(p.typingBox, QStringLiteral("ab"));
    p.win.seconds(1);
    auto *figures = p.win.child<QGroupBox>("figures");
    figures->grab(); // the frames are kept
    if (change == u"high contrast") {
        p.win.w->setPalette(ExamView::windowPalette(true));
    } else if (change == u"disabled") {
        figures->setEnabled(false);
    } else if (change == u"wider") {
        p.win.w->resize(p.win.w->width() + 200, p.win.w->height());
    } else if (change == u"focus") {
        p.win.child<QLineEdit>("hits")->setFocus();
    }
    QCoreApplication::processEvents();
    typeText(p.typingBox, QStringLiteral("c"));
    p.win.seconds(1);
    const QImage kept = figures->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QList<QWidget *> panel = figures->findChildren<QWidget *>() << figures;
    QStyle *keeping = figures->style();
    for (QWidget *widget : panel) {
        widget->setStyle(nullptr);
    }
    QVERIFY(figures->style() != keeping);
    const QImage drawn = figures->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(kept.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < kept.height(); ++y) {
        for (int x = 0; x < kept.width(); ++x) {
            const QRgb a = kept.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))});
            differing += most > 8;
        }
    }
    QCOMPARE(differing, 0);
}

// A tick changes several figures at once, and the panel is painted again behind them
// under a clip of several rectangles. That painting wakes no other thread (Qt would
// blend the panel's frame on its thread pool and wait for it), and the window then
// shows what the style draws.
void TestTypingTest::aTickPaintsOnTheWindowsThreadAlone()
{
    TypingFixture p(QStringLiteral("abcdefghijklmnop"), true);
    typeText(p.typingBox, QStringLiteral("ab"));
    p.win.seconds(1);
    QCoreApplication::processEvents();
    // Qt's pooled threads, each with the times it has gone to sleep.
    const auto pooledThreads = [] {
        QMap<QString, QByteArray> sleeps;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            QFile status(tasks.filePath(task + QStringLiteral("/status")));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)" &&
                status.open(QIODevice::ReadOnly)) {
                const QByteArray all = status.readAll();
                const qsizetype at = all.indexOf("\nvoluntary_ctxt_switches:");
                sleeps.insert(task, all.mid(at, all.indexOf('\n', at + 1) - at));
            }
        }
        return sleeps;
    };
    const QMap<QString, QByteArray> before = pooledThreads();
    for (const QChar c : QStringLiteral("cdefg")) {
        typeText(p.typingBox, QString(c));
        p.win.seconds(1);
        QCoreApplication::processEvents(); // the figures the tick changed are painted
    }
    const QMap<QString, QByteArray> after = pooledThreads();
    for (auto thread = after.cbegin(); thread != after.cend(); ++thread) {
        QVERIFY2(before.value(thread.key()) == thread.value(),
                 qPrintable(QStringLiteral("pooled thread %1 woke").arg(thread.key())));
    }
    QWidget *window = p.win.w.get();
    auto *figures = p.win.child<QGroupBox>("figures");
    const QImage shown = window->screen()
                             ->grabWindow(window->winId())
                             .copy(QRect(figures->mapTo(window, QPoint()), figures->size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage drawn = figures->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, drawn);
}

// A tick repaints the panel behind the figures it changed. The panel (its frame, its
// title's layout) is drawn once by the style beneath and copied from then on, and the
// window shows it as that style draws it.
void TestTypingTest::aTickCopiesThePanelItKept()
{
    class CountingStyle : public QProxyStyle
    {
    public:
        using QProxyStyle::QProxyStyle;
        void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                QPainter *painter, const QWidget *widget) const override
        {
            panels += control == CC_GroupBox;
            QProxyStyle::drawComplexControl(control, option, painter, widget);
        }
        mutable int panels = 0;
    };
    TypingFixture p(QStringLiteral("abcdefghijklmnop"), true);
    typeText(p.typingBox, QStringLiteral("ab"));
    p.win.seconds(1);
    auto *figures = p.win.child<QGroupBox>("figures");
    auto *counting = new CountingStyle(QStyleFactory::create(QApplication::style()->name()));
    FramedFiguresStyle framed(counting);
    const QList<QWidget *> panel = figures->findChildren<QWidget *>() << figures;
    const auto restyle = [&](QStyle *style) {
        for (QWidget *widget : panel) {
            widget->setStyle(style);
        }
    };
    restyle(&framed);
    auto back = qScopeGuard([&] { restyle(nullptr); });
    QCoreApplication::processEvents();
    const int first = counting->panels;
    QVERIFY(first > 0);
    for (const QChar c : QStringLiteral("cdefg")) {
        typeText(p.typingBox, QString(c));
        p.win.seconds(1);
        QCoreApplication::processEvents(); // the figures the tick changed are painted
    }
    QCOMPARE(counting->panels, first);
    QWidget *window = p.win.w.get();
    const QImage shown = window->screen()
                             ->grabWindow(window->winId())
                             .copy(QRect(figures->mapTo(window, QPoint()), figures->size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    restyle(counting);
    const QImage drawn = figures->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, drawn);
}

// The seconds of a test come from the clock, whichever way the test ends and however
// many ticks came: "ab" of "abcd" is typed at 0 ms, the clock moves on by `wait`
// with no tick, then one thing happens.
void TestTypingTest::clockDoesNotCountTicks_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<qint64>("wait");
    QTest::addColumn<QString>("menuAction");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written");
    const QString running;
    const QString time = QStringLiteral("Finalizó el tiempo");
    QTest::newRow("stalled, then a tick")
        << true << qint64(20500) << "tick" << 20 << running << "ab";
    QTest::newRow("late tick past the limit")
        << false << qint64(301700) << "tick" << 300 << time << "ab";
    QTest::newRow("completed between ticks")
        << false << qint64(1700) << "cd" << 1 << QStringLiteral("Texto completado") << "abcd";
    QTest::newRow("key after the limit") << false << qint64(300000) << "c" << 300 << time << "ab";
    QTest::newRow("composed key after the limit")
        << false << qint64(315000) << "commit" << 300 << time << "ab";
    QTest::newRow("stopped") << true << qint64(12345) << "stop" << 12
                             << QStringLiteral("Detenido por el usuario.") << "ab";
}

void TestTypingTest::clockDoesNotCountTicks()
{
    QFETCH(bool, training);
    QFETCH(qint64, wait);
    QFETCH(QString, menuAction);
    QFETCH(int, seconds);
    QFETCH(QString, message);
    QFETCH(QString, written);
    TypingFixture p(QStringLiteral("abcd"), training); // a limit of 5 minutes
    typeText(p.typingBox, QStringLiteral("ab"));
    p.win.ms += wait;
    if (menuAction == QLatin1String("tick")) {
        p.win.w->tick();
    } else if (menuAction == QLatin1String("stop")) {
        p.win.child<QPushButton>("stopButton")->click();
    } else if (menuAction == QLatin1String("commit")) {
        commit(p.typingBox, QStringLiteral("c"));
    } else {
        typeText(p.typingBox, menuAction);
    }
    QCOMPARE(int(p.win.w->session().seconds()), seconds);
    QCOMPARE(p.win.seam.messages.isEmpty() ? QString() : p.win.seam.messages.constLast().text,
             message);
    QCOMPARE(p.win.seam.messages.size(), message.isEmpty() ? 0 : 1);
    QCOMPARE(p.win.w->typedText(), written);
    QCOMPARE(p.typingBox->isEnabled(), message.isEmpty());
    QCOMPARE(p.box("seconds"), QString::number(seconds % 60));
    QCOMPARE(p.box("minutes"), QString::number(seconds / 60));
    if (!message.isEmpty()) {
        QVERIFY(QFile::exists(p.resultsFile()));
    }
}

// The typed text goes into the file as the typing box shows it: one line per
// wrapped piece. The box is made 20 characters wide so that the wrap points are known.
void TestTypingTest::fileWithWrappedLines()
{
    const QString text = QStringLiteral("Escribir a máquina es un oficio antiguo.");
    TypingFixture p(text, false);
    const QFontMetricsF fm(p.typingBox->font());
    p.typingBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.typingBox->setFixedWidth(qCeil(fm.horizontalAdvance(QStringLiteral("x")) * 20.5 +
                                     2 * TypingBox::kTextMargin + 2 * p.typingBox->frameWidth()));
    QTest::qWait(0);
    typeText(p.typingBox, text.left(text.size() - 1));
    p.win.seconds(30);
    typeText(p.typingBox, QStringLiteral("x."));
    QVERIFY(!p.typingBox->isEnabled());

    compareWithFixture(p.resultsFile(), u"resultados_envuelto.txt"_s);
}

// Figures of four digits are grouped on screen and in the file ("1.260,00"); whole
// counters are not. Limits with leading zeros go into the file as the settings wrote
// them.
void TestTypingTest::fileWithFourDigitFigures()
{
    const QString text = QStringLiteral("abcdefghijklmnopqrstu");
    TypingFixture p(text, false,
                    {u"tecleaduras_minimo=050"_s, u"porcentaje_exactitud_aprobado=092"_s});
    typeText(p.typingBox, text.left(20));
    p.win.seconds(1);
    typeText(p.typingBox, text.right(1));
    QVERIFY(!p.typingBox->isEnabled());
    QCOMPARE(p.box("hitsPerMinute"), u"1.260,00"_s);
    QCOMPARE(p.label("exactRate"), u"1.260,00"_s);
    compareWithFixture(p.resultsFile(), u"resultados_cuatro_cifras.txt"_s);
}

void TestTypingTest::retakeReplacesTheFile()
{
    TypingFixture p(QStringLiteral("abc"), true);
    typeText(p.typingBox, QStringLiteral("ab"));
    p.win.child<QPushButton>("stopButton")->click();
    QVERIFY(fixture::readFile(p.resultsFile()).contains("\r\nab\r\n\r\n"));
    p.win.child<QPushButton>("startButton")->click();
    typeText(p.typingBox, QStringLiteral("a"));
    p.win.child<QPushButton>("stopButton")->click();
    const QByteArray again = fixture::readFile(p.resultsFile());
    QVERIFY(again.contains("*\r\na\r\n\r\n*"));
    QVERIFY(!again.contains("ab"));
    // One results file and the journal of both tests beside it.
    QCOMPARE(QDir(p.dir.resultsDir()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("EXAMEN-12345678Z.diario"),
                          QStringLiteral("EXAMEN-12345678Z.txt")}));
}

void TestTypingTest::folderWithoutWriteAccess()
{
    ProgramDir probe;
    const QString missing = probe.file(QStringLiteral("no-existe/resultados"));
    TypingFixture p(QStringLiteral("abc"), true,
                    {QStringLiteral("directorio_resultados=") + missing});
    typeText(p.typingBox, QStringLiteral("ab"));
    p.win.child<QPushButton>("stopButton")->click();
    QList<MessageBoxRequest> shown = p.win.seam.messages;
    QCOMPARE(shown.size(), 3);
    // A training test goes on without its journal, and says so at its start.
    QCOMPARE(shown.at(0).icon, MessageIcon::Exclamation);
    QVERIFY2(shown.at(0).text.startsWith(
                 QStringLiteral("No se puede escribir el diario de la prueba; la prueba de "
                                "entrenamiento se hará sin él.")),
             qPrintable(shown.at(0).text));
    shown.removeFirst();
    QCOMPARE(shown.at(0).icon, MessageIcon::Critical);
    QCOMPARE(shown.at(0).caption, kTitle);
    QVERIFY2(shown.at(0).text.contains(QDir::toNativeSeparators(missing)),
             qPrintable(shown.at(0).text));
    QVERIFY(shown.at(0).text.startsWith(QStringLiteral("No se ha podido guardar el resultado")));
    QCOMPARE(shown.at(1).text, QStringLiteral("Detenido por el usuario."));
    QVERIFY(!QFileInfo::exists(missing));
    // The figures stay on screen.
    QCOMPARE(p.box("hits"), QStringLiteral("2"));
}

// A training history that another program holds in a transaction does not stop the
// window: the last key ends the test at once (the driver's wait on the lock took
// seconds), the results file is written, the window says once that the test will be
// kept when the history is free, and it is saved, once, after the lock is released.
void TestTypingTest::historyHeldByAnotherProgram()
{
    TypingFixture p(QStringLiteral("ab"), true);
    const QString path = p.dir.file(QStringLiteral("historial.sqlite"));
    {
        history::Store made;
        QVERIFY(made.open(path).ok());
    }
    const QString holderName = QStringLiteral("another program");
    const auto removeHolder = qScopeGuard([&] { QSqlDatabase::removeDatabase(holderName); });
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }

    QElapsedTimer clock;
    clock.start();
    typeText(p.typingBox, QStringLiteral("ab"));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!p.typingBox->isEnabled());
    QVERIFY(QFileInfo::exists(p.resultsFile()));
    QCOMPARE(p.win.seam.messageTexts(),
             QStringList({QStringLiteral("Otro programa tiene ocupado el historial de "
                                         "entrenamiento. Esta prueba se guardará en él en cuanto "
                                         "quede libre, mientras este programa siga abierto."),
                          QStringLiteral("Texto completado")}));

    history::Store reader;
    QVERIFY(reader.open(path).ok());
    QCOMPARE(reader.tests(QStringLiteral("12345678Z")).records.size(), 0);
    QVERIFY(QSqlQuery(QSqlDatabase::database(holderName)).exec(QStringLiteral("COMMIT")));
    QTRY_COMPARE_WITH_TIMEOUT(reader.tests(QStringLiteral("12345678Z")).records.size(), 1,
                              5 * history::SaveQueue::kRetryMs);
    QCOMPARE(p.win.seam.messages.size(), 2);
}

// The journal holds a clock reading per tick, not per key: every reading is synced
// to the disk, and a key must not wait for that.
void TestTypingTest::journalReadsTheClockAtTicks()
{
    TypingFixture p(QStringLiteral("abcdefghij"), false);
    typeText(p.typingBox, QStringLiteral("abcd"));
    p.win.seconds(2);
    typeText(p.typingBox, QStringLiteral("efg"));
    const QString journal = p.dir.resultsDir() + QStringLiteral("/EXAMEN-12345678Z.diario");
    const QByteArray lines = fixture::readFile(journal);
    QCOMPARE(lines.count("\ntecla\t"), 7);
    QCOMPARE(lines.count("\ntiempo\t"), 2);
}

// An exam does not start without its journal: nothing of it could be recovered or
// checked afterwards.
void TestTypingTest::examWithoutJournal()
{
    ProgramDir probe;
    const QString missing = probe.file(QStringLiteral("no-existe/resultados"));
    TypingFixture p(QStringLiteral("abc"), false,
                    {QStringLiteral("directorio_resultados=") + missing});
    const QList<MessageBoxRequest> &shown = p.win.seam.messages;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).icon, MessageIcon::Critical);
    QVERIFY2(shown.at(0).text.startsWith(QStringLiteral(
                 "No se puede escribir el diario de la prueba, y sin él la prueba no puede "
                 "empezar.")),
             qPrintable(shown.at(0).text));
    QVERIFY(shown.at(0).text.contains(QDir::toNativeSeparators(missing)));
    QVERIFY(!p.typingBox->isEnabled());
    QVERIFY(p.win.child<QPushButton>("startButton")->isEnabled());
    QCOMPARE(p.win.w->session().phase(), ExamSession::Phase::Ready);
    // A journal that can be written again lets the same candidate start.
    QVERIFY(QDir().mkpath(missing));
    p.win.child<QPushButton>("startButton")->click();
    QVERIFY(p.typingBox->isEnabled());
    QVERIFY(QFileInfo::exists(missing + QStringLiteral("/EXAMEN-12345678Z.diario")));
}

// The settings the package ships keep a training test's results in the user's data
// folder, which a new account may not have yet; the file ends with the place the
// settings name.
void TestTypingTest::resultsInTheDataFolder()
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("datos"));
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&before] {
        before.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", before);
    });
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));

    TypingFixture p(QStringLiteral("ab"), true,
                    {QStringLiteral("directorio_resultados=$XDG_DATA_HOME/tecleaduras/resultados"),
                     QStringLiteral("lugar=Villanueva")});
    QVERIFY(p.win.seam.messages.isEmpty());
    typeText(p.typingBox, QStringLiteral("ab"));
    QVERIFY(!p.typingBox->isEnabled());
    const QByteArray written =
        fixture::readFile(data + QStringLiteral("/tecleaduras/resultados/EXAMEN-12345678Z.txt"));
    QVERIFY2(written.endsWith(
                 ansi_codec::encode(QStringLiteral("\r\nVillanueva, ") +
                                    QLocale().toString(QDate::currentDate(), QLocale::LongFormat) +
                                    QStringLiteral("\r\n"))),
             written.right(60).constData());
}

QTEST_MAIN(TestTypingTest)
// The practice texts of the training menu, in the order of their names and under their
// titles: one chosen is shown as a text read from its file, and a test on it goes into
// the history under its title, as a test like any other.
void TestTypingTest::practiceTextsFromTheMenu()
{
    ProgramDir dir({QStringLiteral("entrenamiento=true"), fixture::kOwnPasswordLine});
    Window win(dir, true, {QStringLiteral(PRACTICE_DIR)});
    QStringList captions;
    for (QAction *a : win.child<QMenu>("practiceMenu")->actions()) {
        captions << (a->isSeparator() ? u"-"_s : a->text());
    }
    QCOMPARE(captions.size(), 10);
    QCOMPARE(captions.first(), u"&1. Aviso de cierre de la oficina"_s);
    QCOMPARE(captions.mid(8), (QStringList{u"-"_s, u"Práctica con mis &errores"_s}));

    win.child<QAction>("practiceText3")->trigger();
    QVERIFY(win.w->editor().text().startsWith(u"Carta de citación para entrevista\r\nEstimada"_s));
    QVERIFY(!win.w->session().textModified());
    QCOMPARE(win.w->editor().textTitle(), u"Carta de citación para entrevista"_s);
    win.child<QLineEdit>("dni")->setText(u"12345678Z"_s);
    win.child<QPushButton>("startButton")->click();
    // No practice text is offered while a test runs.
    QVERIFY(!win.child<QMenu>("practiceMenu")->menuAction()->isEnabled());
    typeText(win.child<TypingBox>("typingBox"), u"Carta"_s);
    win.child<QPushButton>("stopButton")->click();
    QVERIFY(win.child<QMenu>("practiceMenu")->menuAction()->isEnabled());

    history::Store store;
    QVERIFY(store.open(dir.file(u"historial.sqlite"_s)).ok());
    const QList<history::Record> kept = store.tests(u"12345678Z"_s).records;
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().textTitle, u"Carta de citación para entrevista"_s);
    QVERIFY(!kept.first().practice);
}

// Practice from one's own mistakes: the history says "ñ" goes wrong; the text offered
// is of words from the word list, rich in it, and the test typed on it is kept as
// practice. Without a D.N.I. or a word list, the candidate is told why, and the text
// shown stays.
void TestTypingTest::practiceFromOwnMistakes()
{
    ProgramDir dir({QStringLiteral("entrenamiento=true"), fixture::kOwnPasswordLine});
    {
        history::Store store;
        QVERIFY(store.open(dir.file(u"historial.sqlite"_s)).ok());
        history::Record r;
        r.dni = u"12345678Z"_s;
        r.takenAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        r.textTitle = u"Texto"_s;
        r.textSha256 = QString(64, u'a');
        r.characters = {{u'ñ', {20, 8, 12, {}}}, {u'a', {100, 100, 0, {}}}};
        QVERIFY(store.save(r).ok());
    }
    const QStringList words{u"año"_s,  u"caña"_s,  u"niño"_s,  u"señor"_s, u"casa"_s,
                            u"mesa"_s, u"libro"_s, u"papel"_s, u"sello"_s, u"fecha"_s};
    const QString list = dir.file(u"spanish"_s);
    fixture::writeFile(list, words.join(u'\n').toUtf8());
    Window win(dir, true, {QStringLiteral(PRACTICE_DIR)});
    win.w->records().setWordListPath(list);
    QAction *practice = win.child<QAction>("mistakePractice");

    practice->trigger();
    QCOMPARE(win.seam.messageTexts().last(),
             u"Escriba su D.N.I.: sus errores se buscan en el historial de ese D.N.I."_s);
    win.child<QLineEdit>("dni")->setText(u"12345678Z"_s);
    practice->trigger();
    const QString text = win.w->editor().text();
    QVERIFY(text.size() >= 600);
    for (const QString &word : text.split(u' ')) {
        QVERIFY2(words.contains(word), qPrintable(word));
        QVERIFY2(word.contains(u'ñ'), qPrintable(word));
    }
    QCOMPARE(win.w->editor().textTitle(), u"Práctica con mis errores (ñ)"_s);
    QVERIFY(win.w->editor().isMistakePractice());

    win.child<QPushButton>("startButton")->click();
    typeText(win.child<TypingBox>("typingBox"), text.left(5));
    win.child<QPushButton>("stopButton")->click();
    history::Store store;
    QVERIFY(store.open(dir.file(u"historial.sqlite"_s)).ok());
    const QList<history::Record> kept = store.tests(u"12345678Z"_s).records;
    QCOMPARE(kept.size(), 2);
    QVERIFY(kept.last().practice);
    QCOMPARE(kept.last().textTitle, u"Práctica con mis errores (ñ)"_s);

    win.w->records().setWordListPath(dir.file(u"no-existe"_s));
    practice->trigger();
    QVERIFY2(win.seam.messageTexts().last().endsWith(
                 u"no existe. Instale el paquete wspanish para practicar con sus errores."_s),
             qPrintable(win.seam.messageTexts().last()));
    QCOMPARE(win.w->editor().text(), text);
}

#include "tst_typing_test.moc"

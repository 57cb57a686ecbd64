// SPDX-License-Identifier: GPL-3.0-or-later
// Lockdown and close guard: the administrator password box, the context menus of the plain text
// boxes, what the mouse does to the two text areas, every way text could be pasted or dropped into
// the typing box, and which close requests are honoured in each mode.
#include "core/exam_settings.h"
#include "core/exam_text.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_replay.h"
#include "core/password/admin_password.h"
#include "core/results_document.h"
#include "file_size_limit.h"
#include "journal_workstation.h"
#include "platform/close_signals.h"
#include "platform/qt_seam.h"
#include "test_password.h"
#include "widgets/test_records.h"
#include "widgets/training_editor.h"
#include "widgets/typing_box.h"
#include "window_fixture.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sodium.h>

#include <array>
#include <csignal>

using fixture::cheapHash;
using fixture::kTestPassword;
using fixture::ProgramDir;
using fixture::Window;

Q_DECLARE_METATYPE(key_source::Source)

namespace {

using namespace Qt::StringLiterals;

const QString kDni = QStringLiteral("12345678Z");
const QString kPasted = QStringLiteral("ZZPASTE");

// What the journal tap (the evidence server's sending) is handed: the last journal
// opened with all its lines, and the results files.
struct RecordingTap : journal::Tap
{
    QString path;
    QByteArray lines;
    QList<std::pair<QString, QByteArray>> results;

    void journalOpened(const QString &opened, const QByteArray &earlier) override
    {
        path = opened;
        lines = earlier;
    }
    void lineWritten(qint64, QByteArrayView line) override { lines += line; }
    void resultsRecorded(const QString &written, const QByteArray &bytes) override
    {
        results.append({written, bytes});
    }
};

// Names of the menus on screen; the boxes' own menu is "qt_edit_menu".
QStringList visibleMenus()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(w) && w->isVisible()) {
            names.append(w->objectName());
        }
    }
    return names;
}

void closeMenus()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(w) && w->isVisible()) {
            w->close();
        }
    }
    QCoreApplication::processEvents();
}

// Counts the End key presses that reach a widget.
class EndCounter : public QObject
{
public:
    explicit EndCounter(QWidget *w) { w->installEventFilter(this); }
    int keyPresses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_End) {
            ++keyPresses;
        }
        return false;
    }
};

QPoint inWindow(QWidget *w, QPoint p)
{
    return w->mapTo(w->window(), p);
}

// A window in either mode with the candidate identified, its own password hash and
// a reference text; the test is started on request.
struct LockdownWindow
{
    ProgramDir dir;
    Window win;
    QPlainTextEdit *referenceView;
    TypingBox *typingBox;
    QAction *printAction;
    QMenu *fileMenu;

    LockdownWindow(bool training, const QStringList &extra)
        : dir(QStringList{QStringLiteral("entrenamiento=%1")
                              .arg(training ? QStringLiteral("true") : QStringLiteral("false"))} +
              extra),
          win(dir)
    {
        referenceView = win.child<QPlainTextEdit>("referenceView");
        typingBox = win.child<TypingBox>("typingBox");
        printAction = win.child<QAction>("print");
        fileMenu = win.child<QMenu>("fileMenu");
        win.child<QLineEdit>("dni")->setText(kDni);
        win.child<QLineEdit>("name")->setText(QStringLiteral("Ana Pérez"));
    }

    void start(const QString &text)
    {
        win.w->editor().showText(text);
        win.child<QPushButton>("startButton")->click();
        QVERIFY(typingBox->isEnabled());
        QVERIFY(referenceView->isReadOnly());
    }

    // A one-letter test typed to its end, once: the results file is written and the
    // results may be printed.
    void finishTest()
    {
        if (win.w->session().phase() == ExamSession::Phase::Ended) {
            return;
        }
        start(QStringLiteral("a"));
        QTest::keyClick(typingBox, Qt::Key_A);
        QVERIFY(!typingBox->isEnabled());
        win.seam.messages.clear();
    }

    // One successful print after a test that ended by completion.
    void print()
    {
        finishTest();
        fixture::writeFile(
            exam_settings::joinPath(dir.resultsDir(), QStringLiteral("EXAMEN-") + kDni + ".txt"),
            "resultado\r\n");
        printAction->setEnabled(true);
        printAction->trigger();
        QCOMPARE(win.w->session().printCount(), 1);
        win.seam.messages.clear();
        win.seam.printed.clear();
    }
};

} // namespace

class TestLockdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passwordOutOfBounds();
    void recoveryAtStart_data();
    void recoveryAtStart();

    void contextMenus_data();
    void contextMenus();
    void normalMenuAfterUnload();
    void keyPressInText_data();
    void keyPressInText();
    void mouseDoesNotSelect_data();
    void mouseDoesNotSelect();
    void clicks_data();
    void clicks();
    void clickStartsTheClock();
    void clickOnAFigureLeavesTheKeysToTheTypingBox();
    void pasted_data();
    void pasted();
    void examFieldsTakeOnlyKeys_data();
    void examFieldsTakeOnlyKeys();
    void deadKey();
    void compositionInText_data();
    void compositionInText();
    void pastingInText_data();
    void pastingInText();

    void passwordBox_data();
    void passwordBox();
    void closingInExam_data();
    void closingInExam();
    void tribunalLine_data();
    void tribunalLine();
    void closingInTraining_data();
    void closingInTraining();
    void quit_data();
    void quit();
    void closingTrainingDuringATest();
    void closeSignals_data();
    void closeSignals();
    void repeatTest_data();
    void repeatTest();
    void testOfAnotherWorkstation_data();
    void testOfAnotherWorkstation();
    void fullDiskKeepsTheTest_data();
    void fullDiskKeepsTheTest();

private:
    QString m_testHash;
};

void TestLockdown::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(sodium_init() >= 0);
    m_testHash = admin_password::hash(kTestPassword);
    QVERIFY(m_testHash.startsWith(QLatin1String("$argon2id$")));
}

// A hash outside the band is reported when the window loads, and no close is
// allowed, not even with the password it was made from after a printout.
void TestLockdown::passwordOutOfBounds()
{
    LockdownWindow v(false, {QStringLiteral("clave_administracion=") + cheapHash()});
    QCOMPARE(v.win.seam.messages.size(), 1);
    const MessageBoxRequest warning = v.win.seam.messages.first();
    QCOMPARE(warning.icon, MessageIcon::Exclamation);
    QVERIFY2(warning.text.startsWith(QStringLiteral(
                 "Los parámetros de coste de la clave de administración (m=8, t=1, p=1)")),
             qPrintable(warning.text));
    QVERIFY(warning.text.contains(
        QStringLiteral("«%1»").arg(QDir::toNativeSeparators(v.dir.file("Tecleaduras.ini")))));
    QVERIFY(warning.text.endsWith(
        QStringLiteral("Mientras no se corrija, el programa no se podrá cerrar en modo examen. "
                       "Genere el valor con tecleaduras-clave.")));

    v.print();
    v.win.seam.passwords.enqueue(kTestPassword);
    QVERIFY(!v.win.w->close());
    QVERIFY(v.win.w->isVisible());
}

// A test cut off by a kill is offered to the administrator at the next start in the
// same folder: recovered from its journal, set aside, or left for later.
void TestLockdown::recoveryAtStart_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<QString>("password"); // empty: the box is cancelled
    QTest::addColumn<bool>("recover");     // the answer to the question
    QTest::addColumn<QString>("outcome");  // "results", "aside", "kept"

    QTest::newRow("recovered") << false << QString(kTestPassword) << true << u"results"_s;
    QTest::newRow("set aside") << false << QString(kTestPassword) << false << u"aside"_s;
    QTest::newRow("wrong password") << false << u"otra"_s << true << u"kept"_s;
    QTest::newRow("cancelled") << false << QString() << true << u"kept"_s;
    QTest::newRow("training mode asks nothing") << true << QString() << true << u"kept"_s;
}

void TestLockdown::recoveryAtStart()
{
    QFETCH(bool, training);
    QFETCH(QString, password);
    QFETCH(bool, recover);
    QFETCH(QString, outcome);

    LockdownWindow v(training, {QStringLiteral("clave_administracion=") + m_testHash});
    v.start(QStringLiteral("abc def"));
    QTest::keyClicks(v.typingBox, QStringLiteral("abx"));
    v.win.w.reset(); // the program is gone in the middle of the test
    const QString results = v.dir.resultsDir() + u"/EXAMEN-"_s + kDni + u".txt"_s;
    const QString journal = v.dir.resultsDir() + u"/EXAMEN-"_s + kDni + u".diario"_s;
    QVERIFY(QFileInfo::exists(journal));
    QVERIFY(!QFileInfo::exists(results));

    RecordingTap tap;
    fixture::Window again(v.dir, false); // the offer comes once events run
    again.w->records().setJournalTap(&tap);
    if (!password.isEmpty()) {
        again.seam.passwords.enqueue(password);
    }
    again.seam.answers.enqueue(recover ? MessageAnswer::Yes : MessageAnswer::No);
    QCoreApplication::processEvents();

    QCOMPARE(again.seam.passwordPrompts.size(), training ? 0 : 1);
    QCOMPARE(QFileInfo::exists(results), outcome == u"results");
    QCOMPARE(QFileInfo::exists(journal), outcome != u"aside");
    const QStringList aside = QDir(v.dir.resultsDir()).entryList({u"*.apartado-*"_s});
    QCOMPARE(aside.size(), outcome == u"aside" ? 1 : 0);
    // The evidence server's sending has at once, whole, the journal as the recovery left
    // it with the results file, or the journal set aside.
    if (outcome == u"results") {
        QCOMPARE(tap.path, journal);
        QCOMPARE(tap.lines, fixture::readFile(journal));
        QCOMPARE(tap.results,
                 (QList<std::pair<QString, QByteArray>>{{results, fixture::readFile(results)}}));
    } else if (outcome == u"aside") {
        const QString movedTo = QDir(v.dir.resultsDir()).filePath(aside.first());
        QCOMPARE(tap.path, movedTo);
        QCOMPARE(tap.lines, fixture::readFile(movedTo));
    } else {
        QVERIFY(tap.path.isEmpty() && tap.results.isEmpty());
    }
    if (training) {
        QVERIFY(again.seam.messages.isEmpty());
        return;
    }
    QVERIFY2(
        again.seam.passwordPrompts.first().second.startsWith(
            u"La prueba de Ana Pérez (D.N.I. %1) no terminó: el programa se cerró durante "
            "la prueba.\nSu diario guarda 3 teclas en 0 s; puede estar incompleto"_s.arg(kDni)),
        qPrintable(again.seam.passwordPrompts.first().second));
    const MessageBoxRequest last = again.seam.messages.last();
    if (outcome == u"results") {
        // Graded over the whole time limit, as the question said before the answer.
        const QString question = again.seam.messages.at(again.seam.messages.size() - 2).text;
        QVERIFY2(question.contains(u"se califica sobre el tiempo máximo de 99 minutos"_s),
                 qPrintable(question));
        QVERIFY2(question.contains(u"Resultado: aciertos 2, errores 1, nota final 0,00."_s),
                 qPrintable(question));
        QVERIFY(fixture::readFile(results).contains("ACIERTOS: 2    ERRORES: 1\r\n"));
        QVERIFY(last.text.startsWith(u"Prueba recuperada."_s));
    } else if (outcome == u"aside") {
        QVERIFY2(last.text.startsWith(u"El diario se ha apartado como «"_s), qPrintable(last.text));
        // The same D.N.I. starts a new test, in a journal of its own.
        again.child<QLineEdit>("dni")->setText(kDni);
        again.child<QLineEdit>("name")->setText(u"Ana Pérez"_s);
        again.w->editor().showText(u"abc"_s);
        again.child<QPushButton>("startButton")->click();
        QVERIFY(again.child<TypingBox>("typingBox")->isEnabled());
        QVERIFY(QFileInfo::exists(journal));
    } else {
        QCOMPARE(last.icon, MessageIcon::Exclamation);
        QVERIFY(last.text.endsWith(u"se volverá a preguntar al iniciar el programa."_s));
        // The test left as it is counts as a result: the same D.N.I. starts again only
        // with the administration password.
        again.child<QLineEdit>("dni")->setText(kDni);
        again.child<QLineEdit>("name")->setText(u"Ana Pérez"_s);
        again.w->editor().showText(u"abc"_s);
        again.child<QPushButton>("startButton")->click();
        QCOMPARE(again.seam.passwordPrompts.size(), 2);
        QVERIFY2(
            again.seam.passwordPrompts.last().second.contains(QDir::toNativeSeparators(journal)),
            qPrintable(again.seam.passwordPrompts.last().second));
        QVERIFY(!again.child<TypingBox>("typingBox")->isEnabled());
        again.seam.passwords.enqueue(kTestPassword);
        again.child<QPushButton>("startButton")->click();
        QVERIFY(again.child<TypingBox>("typingBox")->isEnabled());
    }
}

// None of the six plain text boxes offers its own menu, whether asked for by the
// right button (through the window, as the platform delivers it) or by the
// keyboard (Shift+F10, the menu key); during a test as well as before it.
void TestLockdown::contextMenus_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("duringTest");

    for (const char *boxName :
         {"typingBox", "hits", "errors", "hitsPerMinute", "minutes", "seconds"}) {
        for (const bool duringTest : {false, true}) {
            const char *when = duringTest ? "during a test" : "before a test";
            QTest::addRow("%s, right button, %s", boxName, when) << boxName << false << duringTest;
            QTest::addRow("%s, keyboard, %s", boxName, when) << boxName << true << duringTest;
        }
    }
}

void TestLockdown::contextMenus()
{
    QFETCH(QString, boxName);
    QFETCH(bool, keyboard);
    QFETCH(bool, duringTest);

    LockdownWindow v(true, {});
    if (duringTest) {
        v.start(QStringLiteral("abc"));
    }
    auto *box = v.win.w->findChild<QWidget *>(boxName);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    const QPoint middle = box->rect().center();
    if (keyboard) {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, middle, box->mapToGlobal(middle));
        QApplication::sendEvent(box, &event);
    } else {
        QTest::mouseClick(v.win.w->windowHandle(), Qt::RightButton, {}, inWindow(box, middle));
    }
    QCoreApplication::processEvents();
    const QStringList menus = visibleMenus();
    closeMenus();
    QVERIFY2(!menus.contains(QLatin1String("qt_edit_menu")), qPrintable(menus.join(',')));
    // Only the program's own menu, which a right click on the enabled typing box opens.
    const bool fileMenuShown = boxName == QLatin1String("typingBox") && duringTest && !keyboard;
    QCOMPARE(menus, fileMenuShown ? QStringList{"fileMenu"} : QStringList{});
}

// Once the window is unloaded, the boxes' menu is back: the checks above would see it.
void TestLockdown::normalMenuAfterUnload()
{
    LockdownWindow v(true, {});
    v.win.w->unload();
    for (const char *boxName : {"hits", "errors", "hitsPerMinute", "minutes", "seconds"}) {
        auto *box = v.win.child<QLineEdit>(boxName);
        const QPoint middle = box->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, middle, box->mapToGlobal(middle));
        QApplication::sendEvent(box, &event);
        QCoreApplication::processEvents();
        QVERIFY2(visibleMenus().contains(QLatin1String("qt_edit_menu")), boxName);
        closeMenus();
    }
}

// Any press over the reference text, outside a test too, empties the clipboard and
// collapses a selection to its start; the right button opens "&Archivo" there.
void TestLockdown::keyPressInText_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("training");

    QTest::newRow("left, training") << Qt::LeftButton << true;
    QTest::newRow("right, training") << Qt::RightButton << true;
    QTest::newRow("middle, training") << Qt::MiddleButton << true;
    QTest::newRow("left, exam") << Qt::LeftButton << false;
    QTest::newRow("right, exam") << Qt::RightButton << false;
}

void TestLockdown::keyPressInText()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, training);

    LockdownWindow v(training, {});
    v.win.w->editor().showText(QStringLiteral("uno dos tres\r\ncuatro cinco seis"));
    QTextCursor selection = v.referenceView->textCursor();
    selection.setPosition(15);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    v.referenceView->setTextCursor(selection);
    const int before = v.win.seam.clipboardClears;

    QTest::mousePress(v.referenceView->viewport(), button, {}, QPoint(5, 5));

    QCOMPARE(v.win.seam.clipboardClears, before + 1);
    QVERIFY(!v.referenceView->textCursor().hasSelection());
    if (button != Qt::LeftButton) {
        QCOMPARE(v.referenceView->textCursor().position(), 4); // where the selection began
    }
    QCOMPARE(v.fileMenu->isVisible(), button == Qt::RightButton);
    if (button == Qt::RightButton) {
        QCOMPARE(v.fileMenu->pos(), v.referenceView->viewport()->mapToGlobal(QPoint(5, 5)));
        QCOMPARE(visibleMenus(), QStringList{"fileMenu"});
    }
    closeMenus();
    QTest::mouseRelease(v.referenceView->viewport(), button, {}, QPoint(5, 5));
}

// Dragging and double clicking select nothing in the reference text (so nothing can
// be dragged out of it either); a plain text edit given the same gestures does
// select, which shows the gestures are real.
void TestLockdown::mouseDoesNotSelect_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("drag") << false;
    QTest::newRow("double click") << true;
}

void TestLockdown::mouseDoesNotSelect()
{
    QFETCH(bool, doubleClick);

    const QString text = QStringLiteral("palabra otra palabra y otra más\r\nsegunda línea");
    LockdownWindow v(true, {});
    v.win.w->editor().showText(text);
    QPlainTextEdit control;
    control.setPlainText(text);
    control.resize(v.referenceView->size());
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));

    for (QPlainTextEdit *edit : {static_cast<QPlainTextEdit *>(v.referenceView), &control}) {
        QWidget *vp = edit->viewport();
        const QPoint a = edit->cursorRect(QTextCursor(edit->document())).center() + QPoint(2, 0);
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        const QPoint b = edit->cursorRect(end).center();
        if (doubleClick) {
            QTest::mouseDClick(vp, Qt::LeftButton, {}, a);
        } else {
            QTest::mousePress(vp, Qt::LeftButton, {}, a);
            QTest::mouseMove(vp, (a + b) / 2);
            QTest::mouseMove(vp, b);
            QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
        }
        QCOMPARE(edit->textCursor().hasSelection(), edit == &control);
    }
}

// Clicks and where they leave the focus and the caret. During a test the focus
// ends in the typing box with its caret at the end, through the End key the click
// sends; outside a test a click into the reference text leaves the focus there.
void TestLockdown::clicks_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("duringTest");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("endKeys");

    QTest::newRow("reference text, during a test")
        << "referenceView" << Qt::LeftButton << true << "typingBox" << 1;
    QTest::newRow("reference text, middle, during a test")
        << "referenceView" << Qt::MiddleButton << true << "typingBox" << 1;
    QTest::newRow("reference text, outside a test")
        << "referenceView" << Qt::LeftButton << false << "referenceView" << 0;
    QTest::newRow("middle of the typed text")
        << "typingBox" << Qt::LeftButton << true << "typingBox" << 2;
    QTest::newRow("right button in the typing box")
        << "typingBox" << Qt::RightButton << true << "typingBox" << 1;
}

void TestLockdown::clicks()
{
    QFETCH(QString, where);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, duringTest);
    QFETCH(QString, focus);
    QFETCH(int, endKeys);

    LockdownWindow v(true, {});
    if (duringTest) {
        v.start(QStringLiteral("uno\r\ndos tres cuatro"));
        QTest::keyClicks(v.typingBox, QStringLiteral("uno"));
        QTest::keyClick(v.typingBox, Qt::Key_Return);
        QTest::keyClicks(v.typingBox, QStringLiteral("dos"));
        QCOMPARE(v.win.w->typedText(), QStringLiteral("uno\r\ndos"));
    } else {
        v.win.w->editor().showText(QStringLiteral("uno dos tres"));
    }
    EndCounter end(v.typingBox);
    auto *target = v.win.w->findChild<QAbstractScrollArea *>(where);
    const QPoint p = target->viewport()->rect().center();
    const int before = v.win.seam.clipboardClears;

    QTest::mousePress(target->viewport(), button, {}, p);
    if (button == Qt::RightButton) {
        QVERIFY(v.fileMenu->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(end.keyPresses, 0); // not while the menu is open
        v.fileMenu->hide();
    } else {
        QTest::mouseRelease(target->viewport(), button, {}, p);
    }
    QCoreApplication::processEvents();

    QCOMPARE(end.keyPresses, endKeys);
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
             focus);
    if (duringTest) {
        QCOMPARE(v.win.w->typedText(), QStringLiteral("uno\r\ndos"));
    }
    if (where == QLatin1String("referenceView")) {
        QCOMPARE(v.win.seam.clipboardClears, before + (duringTest ? 2 : 1));
    }
}

// The End key a click sends is the test's first key-down: it starts the clock.
void TestLockdown::clickStartsTheClock()
{
    LockdownWindow v(false, {});
    v.start(QStringLiteral("abc"));
    auto *clock = v.win.w->findChild<QTimer *>(QStringLiteral("tickTimer"));
    QVERIFY(!clock->isActive());
    QTest::mouseClick(v.typingBox->viewport(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(clock->isActive());
    QCOMPARE(v.win.w->typedText(), QString());
}

// A training test shows its figures as it goes. A click on any of them, left or
// right, leaves the focus in the typing box, and the next key typed is a hit.
void TestLockdown::clickOnAFigureLeavesTheKeysToTheTypingBox()
{
    LockdownWindow v(true, {});
    v.start(QStringLiteral("abcdefghijklmnop"));
    QVERIFY(QTest::qWaitForWindowActive(v.win.w.get()));
    QTest::keyClicks(v.typingBox, QStringLiteral("a"));
    auto *figures = v.win.child<QGroupBox>("figures");
    QVERIFY(figures->isVisible());
    const QList<QLineEdit *> boxes = figures->findChildren<QLineEdit *>();
    QCOMPARE(boxes.size(), 5);
    QString typed = QStringLiteral("a");
    for (QLineEdit *box : boxes) {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            QTest::mouseClick(box, button);
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), v.typingBox);
            const auto next = QChar(char16_t(u'a' + typed.size()));
            QTest::keyClicks(QApplication::focusWidget(), QString(next));
            typed += next;
            QCOMPARE(v.win.w->typedText(), typed);
        }
    }
}

// Every way of pasting or dropping text, with the clipboard (and the selection,
// where there is one) holding text that would be correct to type. The typing box
// stays unchanged; a plain text edit given the same event takes the text where the
// platform can paste that way, which shows the event is a real paste.
enum class Via
{
    CtrlV,
    ShiftInsert,
    CtrlShiftInsert,
    MiddleClick,
    Drop,
    ImCommit,
    ImTwo,
    ImLetter,   // a dead key and a letter: typing, not pasting
    MenuButton, // the box's own menu, which offers Pegar
    MenuKey
};
Q_DECLARE_METATYPE(Via)

namespace {

// `box` is a text edit (the events of the mouse and of drops go to its viewport) or
// a line edit.
void paste(Via via, QWidget *box)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(box);
    QWidget *vp = area ? area->viewport() : box;
    const QPoint p = vp->rect().center();
    switch (via) {
    case Via::CtrlV:
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_V, QString(QChar(0x16)),
                            Qt::ControlModifier);
        break;
    case Via::ShiftInsert:
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Insert, QString(), Qt::ShiftModifier);
        break;
    case Via::CtrlShiftInsert:
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Insert, QString(),
                            Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Via::MiddleClick:
        QTest::mouseClick(vp, Qt::MiddleButton, {}, p);
        break;
    case Via::Drop: {
        QMimeData mime;
        mime.setText(kPasted);
        QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        QDropEvent drop(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &drop);
        break;
    }
    case Via::ImCommit:
    case Via::ImTwo:
    case Via::ImLetter: {
        QInputMethodEvent event;
        event.setCommitString(via == Via::ImCommit ? kPasted
                              : via == Via::ImTwo  ? kPasted.left(2)
                                                   : QStringLiteral("á"));
        QApplication::sendEvent(box, &event);
        break;
    }
    case Via::MenuButton:
        QTest::mouseClick(vp->window()->windowHandle(), Qt::RightButton, {},
                          vp->mapTo(vp->window(), p));
        break;
    case Via::MenuKey: {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, p, vp->mapToGlobal(p));
        QApplication::sendEvent(vp, &event);
        break;
    }
    }
    QCoreApplication::processEvents();
}

} // namespace

void TestLockdown::pasted_data()
{
    QTest::addColumn<Via>("via");
    QTest::addColumn<bool>("editPastes");

    const bool selection = QGuiApplication::clipboard()->supportsSelection();
    QTest::newRow("Ctrl+V") << Via::CtrlV << true;
    QTest::newRow("Shift+Insert") << Via::ShiftInsert << true;
    QTest::newRow("Ctrl+Shift+Insert") << Via::CtrlShiftInsert << false;
    QTest::newRow("middle click") << Via::MiddleClick << selection;
    QTest::newRow("drop") << Via::Drop << true;
    QTest::newRow("input method commit") << Via::ImCommit << true;
    QTest::newRow("two-character commit") << Via::ImTwo << true;
}

void TestLockdown::pasted()
{
    QFETCH(Via, via);
    QFETCH(bool, editPastes);

    QClipboard *clipboard = QGuiApplication::clipboard();
    LockdownWindow v(false, {});
    v.start(kPasted + QStringLiteral(" ") + kPasted + QStringLiteral("\r\nfin"));
    clipboard->setText(kPasted, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->setText(kPasted, QClipboard::Selection);
    }

    paste(via, v.typingBox);
    QCOMPARE(v.win.w->typedText(), QString());
    QCOMPARE(v.win.w->session().hits(), 0);

    QPlainTextEdit control;
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    paste(via, &control);
    QCOMPARE(control.toPlainText().startsWith(kPasted.left(2)), editPastes);
    clipboard->clear(QClipboard::Clipboard);
}

// In exam mode the D.N.I. and the name take nothing but keys: no way of pasting or
// dropping brings text in, and neither the right button nor the menu key offers the
// Cut/Copy/Paste menu; a letter made with a dead key still comes in. In training mode
// they take what a plain line edit given the same event takes (nothing, where the
// platform cannot paste that way).
void TestLockdown::examFieldsTakeOnlyKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("training");
    QTest::addColumn<Via>("via");

    const std::pair<const char *, Via> routes[] = {
        {"Ctrl+V", Via::CtrlV},
        {"Shift+Insert", Via::ShiftInsert},
        {"Ctrl+Shift+Insert", Via::CtrlShiftInsert},
        {"middle click", Via::MiddleClick},
        {"drop", Via::Drop},
        {"input method commit", Via::ImCommit},
        {"dead key and letter", Via::ImLetter},
        {"right button", Via::MenuButton},
        {"menu key", Via::MenuKey},
    };
    for (const char *field : {"dni", "name"}) {
        for (const auto &[name, via] : routes) {
            QTest::addRow("%s, exam, %s", field, name) << field << false << via;
        }
    }
    for (const auto &[name, via] : routes) {
        QTest::addRow("dni, training, %s", name) << "dni" << true << via;
    }
}

void TestLockdown::examFieldsTakeOnlyKeys()
{
    QFETCH(QString, field);
    QFETCH(bool, training);
    QFETCH(Via, via);

    QClipboard *clipboard = QGuiApplication::clipboard();
    LockdownWindow v(training, {});
    auto *box = v.win.w->findChild<QLineEdit *>(field);
    QVERIFY(box);
    QVERIFY(box->isVisible() && box->isEnabled());
    box->setFocus();
    const QString before = box->text();
    clipboard->setText(kPasted, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->setText(kPasted, QClipboard::Selection);
    }

    paste(via, box);
    const QStringList menus = visibleMenus();
    closeMenus();

    // The same size, so that a click or a drop at its centre falls between the same
    // characters.
    QLineEdit control(before);
    control.resize(box->size());
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    control.setFocus();
    paste(via, &control);
    const QStringList editMenus = visibleMenus();
    closeMenus();
    clipboard->clear(QClipboard::Clipboard);

    // The ways every platform offers do reach a plain line edit.
    const bool menu = via == Via::MenuButton || via == Via::MenuKey;
    QCOMPARE(editMenus.contains(QLatin1String("qt_edit_menu")), menu);
    if (via == Via::CtrlV || via == Via::Drop || via == Via::ImCommit) {
        QVERIFY(control.text().contains(kPasted));
    }
    if (training || via == Via::ImLetter) {
        QCOMPARE(box->text(), control.text());
        QCOMPARE(menus, editMenus);
    } else {
        QCOMPARE(box->text(), before);
        QCOMPARE(menus, QStringList());
    }
}

// A dead key and a letter arrive as a one-character commit, after a pre-edit that
// shows nothing in the box: the accented letter is typed like any key.
void TestLockdown::deadKey()
{
    LockdownWindow v(false, {});
    v.start(QStringLiteral("ámbito"));
    QInputMethodEvent preedit(QStringLiteral("´"), {});
    QApplication::sendEvent(v.typingBox, &preedit);
    QCOMPARE(v.win.w->typedText(), QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("á"));
    QApplication::sendEvent(v.typingBox, &commit);
    QCOMPARE(v.win.w->typedText(), QStringLiteral("á"));
    QCOMPARE(v.win.w->session().hits(), 2);
}

// A dead key and a letter over the reference view: locked (exam mode, a test under
// way) it takes nothing, so nothing typed there before the start can stand in for the
// exam text; in the training editor the letter is an edit that must be saved.
void TestLockdown::compositionInText_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<bool>("duringTest");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exam mode, before the start") << false << false << false;
    QTest::newRow("exam mode, test under way") << false << true << false;
    QTest::newRow("training, test under way") << true << true << false;
    QTest::newRow("training editor") << true << false << true;
}

void TestLockdown::compositionInText()
{
    QFETCH(bool, training);
    QFETCH(bool, duringTest);
    QFETCH(bool, accepted);

    LockdownWindow v(training, {});
    if (duringTest) {
        v.start(QStringLiteral("abc"));
    }
    const QString before = v.win.w->editor().text();
    v.referenceView->setFocus();
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(v.referenceView, &query);
    QCOMPARE(query.value(Qt::ImEnabled).toBool(), accepted);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("á"));
    QApplication::sendEvent(v.referenceView, &commit);
    QCOMPARE(v.win.w->editor().text(), accepted ? before + QStringLiteral("á") : before);
    QCOMPARE(v.win.w->session().textModified(), accepted);

    if (!training && !duringTest) {
        // The start still finds a blank view and loads the configured exam text.
        fixture::writeFile(v.dir.file(QStringLiteral("TEXTOEXAMEN.TXT")), "Texto del examen");
        v.win.child<QPushButton>("startButton")->click();
        QVERIFY(v.typingBox->isEnabled());
        QCOMPARE(v.win.w->session().expectedText(), QStringLiteral("Texto del examen"));
    }
}

// Outside a test in training mode the reference view is an editor: a paste brings
// the clipboard's plain text and nothing else. Locked (exam mode, a test under way)
// it takes nothing.
void TestLockdown::pastingInText_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<bool>("duringTest");
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QString>("remains"); // "abc" and the pasted text, or "abc" alone
    QTest::addColumn<bool>("pasted");
    QTest::newRow("text") << true << false << "referenceView"
                          << "abcZZPASTE" << true;
    QTest::newRow("rich text: its plain text") << true << false << "html"
                                               << "abcnegrita" << true;
    QTest::newRow("image only") << true << false << "imagen"
                                << "abc" << false;
    QTest::newRow("no data") << true << false << "nada"
                             << "abc" << false;
    QTest::newRow("emptied") << true << false << "vaciado"
                             << "abc" << false;
    QTest::newRow("exam mode") << false << false << "referenceView"
                               << "abc" << false;
    QTest::newRow("training test") << true << true << "referenceView"
                                   << "abc" << false;
    // Lines of 99 characters and a line break, which a file holds as CR LF.
    QTest::newRow("as long as an exam text") << true << false << "justo" << QString() << true;
    QTest::newRow("one character longer") << true << false << "largo"
                                          << "abc" << false;
}

void TestLockdown::pastingInText()
{
    QFETCH(bool, training);
    QFETCH(bool, duringTest);
    QFETCH(QString, contents);
    QFETCH(QString, remains);
    QFETCH(bool, pasted);

    LockdownWindow v(training, {fixture::kOwnPasswordLine});
    v.win.w->editor().showText(QStringLiteral("abc"));
    if (duringTest) {
        v.start(QStringLiteral("abc"));
    }
    auto *mime = new QMimeData;
    if (contents == QLatin1String("referenceView")) {
        mime->setText(kPasted);
    } else if (contents == QLatin1String("html")) {
        mime->setHtml(QStringLiteral("<b>negrita</b>"));
        mime->setText(QStringLiteral("negrita"));
    } else if (contents == QLatin1String("imagen")) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        mime->setImageData(image);
    } else if (contents == QLatin1String("justo") || contents == QLatin1String("largo")) {
        const QString line = QStringLiteral("x").repeated(99) + QStringLiteral("\r\n");
        const qsizetype rest = exam_text::kMaxBytes - 3; // "abc" is in the view already
        QString referenceView = line.repeated(rest / line.size());
        referenceView += QStringLiteral("y").repeated(rest - referenceView.size());
        if (contents == QLatin1String("largo")) {
            referenceView += u'z';
        }
        mime->setText(referenceView);
        if (remains.isNull()) {
            remains = QStringLiteral("abc") + referenceView;
        }
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    if (contents == QLatin1String("vaciado")) {
        clipboard->clear(QClipboard::Clipboard);
    }
    v.referenceView->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, v.referenceView, Qt::Key_V, QString(QChar(0x16)),
                        Qt::ControlModifier);
    // A test pads the view with six line breaks.
    const QString seen = v.win.w->editor().text();
    QCOMPARE(seen.size(), remains.size() + (duringTest ? 12 : 0));
    QVERIFY(seen == remains + QStringLiteral("\r\n").repeated(duringTest ? 6 : 0));
    const bool warning = contents == QLatin1String("largo");
    QCOMPARE(v.win.seam.messages.size(), warning ? 1 : 0);
    if (warning) {
        QCOMPARE(v.win.seam.messages.constFirst().text,
                 QStringLiteral("No se ha pegado: el texto pasaría de 1 MB, lo más que puede tener "
                                "un texto de examen."));
        QCOMPARE(v.win.seam.messages.constFirst().icon, MessageIcon::Exclamation);
    }
    QCOMPARE(seen.size() > 3 + (duringTest ? 12 : 0), pasted);
    clipboard->clear(QClipboard::Clipboard);
}

// The program's password box: its title and prompt, every character shown as "*",
// the text as typed on OK and nothing on Cancel.
void TestLockdown::passwordBox_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestLockdown::passwordBox()
{
    QFETCH(bool, accepts);
    QWidget parent;
    parent.show();
    QtSeam seam;
    seam.setParentWidget(&parent);
    QString title;
    QString promptLabel;
    QString shown;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        promptLabel = dialog->labelText();
        auto *edit = dialog->findChild<QLineEdit *>();
        QVERIFY(edit);
        QTest::keyClicks(edit, QStringLiteral("a b"));
        shown = edit->displayText();
        accepts ? dialog->accept() : dialog->reject();
    });
    const std::optional<QString> answer = seam.askPassword(
        QStringLiteral("tecleaduras"), QStringLiteral("Contraseña de administración"));
    QCOMPARE(title, QStringLiteral("tecleaduras"));
    QCOMPARE(promptLabel, QStringLiteral("Contraseña de administración"));
    QCOMPARE(shown, QStringLiteral("***"));
    QCOMPARE(answer.has_value(), accepts);
    if (accepts) {
        QCOMPARE(*answer, QStringLiteral("a b"));
    }
}

// Exam mode: every close request asks for the password; the window closes only
// with the exact password, before any test or after a print; a refusal shows nothing.
void TestLockdown::closingInExam_data()
{
    QTest::addColumn<QString>("settingLine"); // "hash": the hash of the test password
    QTest::addColumn<bool>("printed");
    QTest::addColumn<bool>("failed"); // a print was tried and failed
    QTest::addColumn<bool>("cancels");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("finished"); // a test ended before the close

    QTest::newRow("no test, right password")
        << "hash" << false << false << false << "prueba" << true << false;
    QTest::newRow("no test, wrong password")
        << "hash" << false << false << false << "otra" << false << false;
    QTest::newRow("no test, cancel") << "hash" << false << false << true << "" << false << false;
    QTest::newRow("no test, malformed hash")
        << "basura" << false << false << false << "basura" << false << false;
    QTest::newRow("not printed, right password")
        << "hash" << false << false << false << "prueba" << false << true;
    QTest::newRow("not printed, cancel") << "hash" << false << false << true << "" << false << true;
    QTest::newRow("printed, right password")
        << "hash" << true << false << false << "prueba" << true << true;
    QTest::newRow("printed, wrong password")
        << "hash" << true << false << false << "otra" << false << true;
    QTest::newRow("printed, empty") << "hash" << true << false << false << "" << false << true;
    QTest::newRow("printed, other case")
        << "hash" << true << false << false << "PRUEBA" << false << true;
    QTest::newRow("printed, added blank")
        << "hash" << true << false << false << "prueba " << false << true;
    QTest::newRow("printed, cancel") << "hash" << true << false << true << "" << false << true;
    QTest::newRow("malformed hash, its own text")
        << "basura" << true << false << false << "basura" << false << true;
    QTest::newRow("empty setting, empty answer")
        << "" << true << false << false << "" << false << true;
    QTest::newRow("print failed, right password")
        << "hash" << false << true << false << "prueba" << true << true;
    QTest::newRow("print failed, wrong password")
        << "hash" << false << true << false << "otra" << false << true;
    QTest::newRow("print failed, cancel") << "hash" << false << true << true << "" << false << true;
}

void TestLockdown::tribunalLine_data()
{
    QTest::addColumn<key_source::Source>("source");
    QTest::addColumn<QString>("password"); // empty: the box is cancelled
    QTest::addColumn<QString>("line");     // empty: none shown

    const QString injected = u"Para el tribunal: en la última prueba hay teclas que ninguna mano "
                             "escribió (3 teclas inyectadas). El diario y el acta lo detallan."_s;
    QTest::newRow("injected, administrator")
        << key_source::Source::Injected << QString(kTestPassword) << injected;
    QTest::newRow("injected, wrong password")
        << key_source::Source::Injected << u"otra"_s << QString();
    QTest::newRow("injected, box cancelled")
        << key_source::Source::Injected << QString() << QString();
    QTest::newRow("keyboard, administrator")
        << key_source::Source::Keyboard << QString(kTestPassword) << QString();
}

// What was found of keys that no hand typed in the last test shows only once the
// administration password has been given at a close request: the candidate at the
// window never sees it, and the next test hides it again.
void TestLockdown::tribunalLine()
{
    QFETCH(key_source::Source, source);
    QFETCH(QString, password);
    QFETCH(QString, line);

    LockdownWindow v(false, {QStringLiteral("clave_administracion=") + m_testHash});
    auto *shown = v.win.child<QLabel>("tribunalLine");
    QVERIFY(shown);
    v.win.seam.keySources = {{38, source}};
    v.start(u"abc"_s);
    for (const QChar c : u"abc"_s) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, 38, 0, 0,
                        QString(c));
        QApplication::sendEvent(v.typingBox, &press);
    }
    QCOMPARE(v.win.w->session().phase(), ExamSession::Phase::Ended);
    QVERIFY(shown->isHidden()); // the candidate's view after the test

    v.win.seam.passwords.enqueue(password.isEmpty() ? std::nullopt
                                                    : std::optional<QString>(password));
    QVERIFY(!v.win.w->close()); // not printed: the window stays
    QCOMPARE(shown->isVisible(), !line.isEmpty());
    QCOMPARE(shown->isVisible() ? shown->text() : QString(), line);
}

void TestLockdown::closingInExam()
{
    QFETCH(QString, settingLine);
    QFETCH(bool, printed);
    QFETCH(bool, failed);
    QFETCH(bool, cancels);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(bool, finished);

    const QString value = settingLine == QLatin1String("hash") ? m_testHash : settingLine;
    LockdownWindow v(false, {QStringLiteral("clave_administracion=") + value});
    v.win.seam.messages.clear(); // what the window said of the setting when it loaded
    if (finished) {
        v.finishTest();
    }
    if (printed) {
        v.print();
    }
    if (failed) {
        // The printer refuses the job.
        v.finishTest();
        v.win.seam.printOutcomes.enqueue(
            Outcome::failure(QStringLiteral("La impresora rechazó el trabajo.")));
        v.printAction->trigger();
        QCOMPARE(v.win.seam.messages.size(), 1);
        QCOMPARE(v.win.w->session().printCount(), 0);
        v.win.seam.messages.clear();
    }
    if (cancels) {
        v.win.seam.passwords.enqueue(std::nullopt);
    } else {
        v.win.seam.passwords.enqueue(answer);
    }

    QCOMPARE(v.win.w->close(), closes);
    QCOMPARE(v.win.w->isVisible(), !closes);
    using Prompt = std::pair<QString, QString>;
    QCOMPARE(v.win.seam.passwordPrompts,
             QList<Prompt>{Prompt("tecleaduras", QStringLiteral("Contraseña de administración"))});
    QVERIFY(v.win.seam.messages.isEmpty());
    QVERIFY(v.win.seam.printed.isEmpty());
}

// Training mode: no password, only the unsaved-text question, with the answers of
// the other commands that drop a text.
void TestLockdown::closingInTraining_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("closes");

    QTest::newRow("no changes") << false << false << false << true;
    QTest::newRow("changes, No") << true << false << false << true;
    QTest::newRow("changes, Yes, save cancelled") << true << true << false << false;
    QTest::newRow("changes, Yes, saved") << true << true << true << true;
}

void TestLockdown::closingInTraining()
{
    QFETCH(bool, modified);
    QFETCH(bool, yes);
    QFETCH(bool, saves);
    QFETCH(bool, closes);

    LockdownWindow v(true, {QStringLiteral("clave_administracion=") + m_testHash});
    v.win.w->editor().showText(QStringLiteral("referenceView"));
    if (modified) {
        QTest::keyClick(v.referenceView, Qt::Key_X);
        QVERIFY(v.win.w->session().textModified());
        v.win.seam.answers.enqueue(yes ? MessageAnswer::Yes : MessageAnswer::No);
    }
    const QString target = v.dir.file(QStringLiteral("guardado.txt"));
    if (saves) {
        v.win.seam.saveFiles.enqueue(target);
    }

    QCOMPARE(v.win.w->close(), closes);
    QCOMPARE(v.win.w->isVisible(), !closes);
    QVERIFY(v.win.seam.passwordPrompts.isEmpty());
    if (!modified) {
        QVERIFY(v.win.seam.messages.isEmpty());
        return;
    }
    QVERIFY(!v.win.seam.messages.isEmpty());
    const MessageBoxRequest &q = v.win.seam.messages.first();
    QCOMPARE(q.text, QStringLiteral("Se ha modificado el texto y aún no se ha guardado.\r\n"
                                    "¿Desea guardarlo?"));
    QCOMPARE(q.caption, QStringLiteral("Guardar"));
    QCOMPARE(q.buttons, MessageButtons::YesNo);
    QCOMPARE(q.icon, MessageIcon::Information);
    QCOMPARE(v.win.seam.saveDialogs.size(), yes ? 1 : 0);
    QCOMPARE(QFile::exists(target), saves);
    QCOMPARE(v.win.w->session().textModified(), !saves);
}

// "&Salir" closes through the same guard in training mode and does nothing in exam
// mode, not even ask for the password.
void TestLockdown::quit_data()
{
    QTest::addColumn<bool>("training");
    QTest::newRow("training") << true;
    QTest::newRow("exam") << false;
}

void TestLockdown::quit()
{
    QFETCH(bool, training);

    LockdownWindow v(training, {QStringLiteral("clave_administracion=") + m_testHash});
    if (!training) {
        v.print();
        v.win.seam.passwords.enqueue(kTestPassword);
    }
    v.win.w->quitCommand();
    QCoreApplication::processEvents();
    QCOMPARE(v.win.w->isVisible(), !training);
    QVERIFY(v.win.seam.passwordPrompts.isEmpty());
    QVERIFY(v.win.seam.messages.isEmpty());
}

// A training test under way with an edited, unsaved text: the close guard offers no
// save dialog; it says why and keeps the window and the text.
void TestLockdown::closingTrainingDuringATest()
{
    LockdownWindow v(true, {});
    v.win.w->editor().showText(QStringLiteral("abc"));
    QTest::keyClick(v.referenceView, Qt::Key_X);
    QVERIFY(v.win.w->session().textModified());
    v.start(v.win.w->editor().text());
    v.win.seam.saveFiles.enqueue(v.dir.file(QStringLiteral("guardado.txt")));

    QVERIFY(!v.win.w->close());
    QVERIFY(v.win.w->isVisible());
    QCOMPARE(v.win.seam.saveDialogs.size(), 0);
    QCOMPARE(v.win.seam.messageTexts(),
             QStringList{QStringLiteral("Hay una prueba en curso y el texto modificado aún no se "
                                        "ha guardado.\r\nDetenga la prueba antes de cerrar.")});
    QVERIFY(v.typingBox->isEnabled());
    QVERIFY(v.win.w->session().textModified());
}

// Each of the three signals reaches the event loop as one close request.
void TestLockdown::closeSignals_data()
{
    QTest::addColumn<int>("closeSignal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestLockdown::closeSignals()
{
    QFETCH(int, closeSignal);
    CloseSignals sentSignals;
    QVERIFY(sentSignals.installed());
    QSignalSpy requested(&sentSignals, &CloseSignals::closeRequested);
    QCOMPARE(::raise(closeSignal), 0);
    QCOMPARE(::raise(closeSignal), 0);
    QTRY_COMPARE(requested.size(), 2);
    QCOMPARE(requested.at(0).at(0).toInt(), closeSignal);
}

// Exam mode: a D.N.I. whose results file exists (in any letter case) starts again
// only with the administration password; a refusal arms nothing and leaves the
// file alone. Training mode keeps replacing the file without asking.
void TestLockdown::repeatTest_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<QString>("file");   // results file already there; "" none
    QTest::addColumn<QString>("answer"); // "-": the box is cancelled
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("starts");

    const QString same = QStringLiteral("EXAMEN-") + kDni + QStringLiteral(".txt");
    QTest::newRow("exam, no file") << false << ""
                                   << "-" << false << true;
    QTest::newRow("exam, file, right password") << false << same << "prueba" << true << true;
    QTest::newRow("exam, file, wrong password") << false << same << "otra" << true << false;
    QTest::newRow("exam, file, cancel") << false << same << "-" << true << false;
    QTest::newRow("exam, file in other case, cancel")
        << false << same.toLower() << "-" << true << false;
    QTest::newRow("exam, other D.N.I.'s file") << false << "EXAMEN-87654321X.txt"
                                               << "-" << false << true;
    QTest::newRow("training, file") << true << same << "-" << false << true;
}

void TestLockdown::repeatTest()
{
    QFETCH(bool, training);
    QFETCH(QString, file);
    QFETCH(QString, answer);
    QFETCH(bool, question);
    QFETCH(bool, starts);

    LockdownWindow v(training, {QStringLiteral("clave_administracion=") + m_testHash});
    const QString path = exam_settings::joinPath(v.dir.resultsDir(), file);
    if (!file.isEmpty()) {
        fixture::writeFile(path, "anterior\r\n");
    }
    if (answer != QLatin1String("-")) {
        v.win.seam.passwords.enqueue(answer);
    }
    v.win.w->editor().showText(QStringLiteral("abc"));
    v.win.child<QPushButton>("startButton")->click();

    QCOMPARE(v.win.seam.passwordPrompts.size(), question ? 1 : 0);
    if (question) {
        QCOMPARE(v.win.seam.passwordPrompts.first().first, QStringLiteral("tecleaduras"));
        QVERIFY(v.win.seam.passwordPrompts.first().second.contains(QDir::toNativeSeparators(path)));
        QVERIFY(v.win.seam.passwordPrompts.first().second.endsWith(
            QStringLiteral("contraseña de administración")));
    }
    QCOMPARE(v.typingBox->isEnabled(), starts);
    QCOMPARE(v.referenceView->isReadOnly(), starts || !training);
    if (starts) {
        QVERIFY(v.win.seam.messages.isEmpty());
        return;
    }
    QCOMPARE(v.win.seam.messages.size(), 1);
    const MessageBoxRequest &boxName = v.win.seam.messages.first();
    QCOMPARE(boxName.text,
             QStringLiteral("No se puede iniciar la prueba: ya existe un resultado del D.N.I. "
                            "%1 en\r\n%2\r\n\r\nSolo el administrador puede autorizar que "
                            "se repita.")
                 .arg(kDni, QDir::toNativeSeparators(path)));
    QCOMPARE(boxName.caption, QStringLiteral("tecleaduras"));
    QCOMPARE(boxName.icon, MessageIcon::Exclamation);
    QVERIFY(v.win.child<QLineEdit>("dni")->isEnabled());
    QVERIFY(v.win.child<QLineEdit>("dni")->hasFocus());
    QCOMPARE(fixture::readFile(path), QByteArray("anterior\r\n"));
}

// The same D.N.I. is being typed at another workstation that shares the folder, on a
// share that passes no locks on: its journal changed a moment ago. Nothing starts
// over it unless the administrator declares that test abandoned.
void TestLockdown::testOfAnotherWorkstation_data()
{
    QTest::addColumn<bool>("declare");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("started");
    QTest::newRow("left alone") << false << QString() << false;
    QTest::newRow("declared with a wrong password") << true << u"otra"_s << false;
    QTest::newRow("declared abandoned") << true << QString(kTestPassword) << true;
}

void TestLockdown::testOfAnotherWorkstation()
{
    QFETCH(bool, declare);
    QFETCH(QString, password);
    QFETCH(bool, started);

    LockdownWindow v(false, {QStringLiteral("clave_administracion=") + m_testHash});
    const QString results = v.dir.resultsDir() + u"/EXAMEN-"_s + kDni + u".txt"_s;
    const QString journal = journal::pathFor(results);
    {
        journal_fixture::Workstation other(
            journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam,
            QString::fromLatin1(exam_settings::kDefaultPlace), {}, journal, journal::Opening::New);
        other.run({{journal_fixture::Step::Type, 0, u"Escri"_s}});
    }
    QList<QByteArray> lines = journal_fixture::linesOf(fixture::readFile(journal));
    lines[0].replace("equipo=" + QSysInfo::machineHostName().toUtf8(), "equipo=aula-7");
    fixture::writeFile(journal, journal_fixture::joined(journal_fixture::resealed(lines)));
    const QByteArray before = fixture::readFile(journal);

    v.win.seam.answers.enqueue(declare ? MessageAnswer::Yes : MessageAnswer::No);
    if (!password.isEmpty()) {
        v.win.seam.passwords.enqueue(password);
    }
    v.win.w->editor().showText(u"abc"_s);
    v.win.child<QPushButton>("startButton")->click();
    const QString said = v.win.seam.messages.first().text;
    QVERIFY2(said.contains(u"tiene una prueba en curso en el equipo aula-7 desde las"_s),
             qPrintable(said));
    QCOMPARE(v.win.seam.passwordPrompts.size(), declare ? 1 : 0);
    QCOMPARE(v.typingBox->isEnabled(), started);
    if (!started) {
        QCOMPARE(fixture::readFile(journal), before);
        return;
    }
    // The abandonment is recorded in that test's journal, kept as the earlier attempt;
    // the new test has a journal of its own.
    const QString kept = v.dir.resultsDir() + u"/EXAMEN-"_s + kDni + u".intento-1.diario"_s;
    const journal::Reading earlier = journal::readFile(kept);
    QVERIFY(earlier.ok());
    QCOMPARE(earlier.entries.back().type, "abandono");
    QCOMPARE(earlier.entries.back().text("equipo_de_la_prueba"), u"aula-7"_s);
    QVERIFY(fixture::readFile(journal).startsWith("diario\t"));
    QVERIFY(journal::lockedForWriting(journal));
}

// The results folder stops taking writes in the middle of a test: the candidate
// types on undisturbed, the end says what was not written, the window keeps the whole
// test, and the administrator writes it again where there is room.
void TestLockdown::fullDiskKeepsTheTest_data()
{
    QTest::addColumn<bool>("anotherFolder");
    QTest::newRow("results folder once there is room") << false;
    QTest::newRow("another folder") << true;
}

void TestLockdown::fullDiskKeepsTheTest()
{
    QFETCH(bool, anotherFolder);

    LockdownWindow v(false, {QStringLiteral("clave_administracion=") + m_testHash});
    v.start(QStringLiteral("abc def"));
    QTest::keyClicks(v.typingBox, QStringLiteral("ab"));
    const QString results = v.dir.resultsDir() + u"/EXAMEN-"_s + kDni + u".txt"_s;
    QAction *writeAgain = v.win.child<QAction>("writeAgain");
    QVERIFY(!writeAgain->isEnabled());
    {
        FileSizeLimit full(200);
        QTest::keyClicks(v.typingBox, QStringLiteral("c def"));
        QVERIFY(!v.typingBox->isEnabled());
        // Nothing was said while the candidate typed; the end says both at once.
        QVERIFY(!v.win.seam.messages.isEmpty());
        const QString said = v.win.seam.messages.first().text;
        QVERIFY2(said.startsWith(u"No se ha podido guardar el resultado del examen"_s),
                 qPrintable(said));
        QVERIFY2(said.contains(u"El diario de la prueba no se ha podido escribir entero"_s),
                 qPrintable(said));
        QVERIFY(said.contains(u"«Guardar de nuevo el resultado…»"_s));
        QVERIFY(!QFileInfo::exists(results));
        QVERIFY(writeAgain->isEnabled());

        // No print from a file that is not there; after that failed print the password
        // closes, but closing now would lose the test: the administrator is asked first.
        v.printAction->trigger();
        QVERIFY(v.win.seam.printed.isEmpty());
        v.win.seam.passwords.enqueue(kTestPassword);
        v.win.seam.answers.enqueue(MessageAnswer::No);
        QVERIFY(!v.win.w->close());
        QVERIFY2(v.win.seam.messages.last().text.contains(u"no está guardado entero"_s),
                 qPrintable(v.win.seam.messages.last().text));

        // A wrong password writes nothing.
        v.win.seam.passwords.enqueue(u"otra"_s);
        writeAgain->trigger();
        QVERIFY(v.win.seam.textPrompts.isEmpty());
    }

    QTemporaryDir other;
    const QString folder = anotherFolder ? other.path() : v.dir.resultsDir();
    v.win.seam.passwords.enqueue(kTestPassword);
    v.win.seam.texts.enqueue(anotherFolder ? folder : QString());
    writeAgain->trigger();
    QVERIFY2(v.win.seam.messages.last().text.startsWith(u"Guardado."_s),
             qPrintable(v.win.seam.messages.last().text));
    QVERIFY(!writeAgain->isEnabled());

    // The results file and its journal agree, wherever they went.
    const QString written = QDir(folder).filePath(u"EXAMEN-"_s + kDni + u".txt"_s);
    const journal::Verification check = journal::verify(written);
    QVERIFY2(check.agrees, qPrintable(check.message));
    QVERIFY(fixture::readFile(written).contains("ACIERTOS: 7    ERRORES: 0\r\n"));

    // Nothing is held only in memory now: the password alone closes the window.
    v.win.seam.passwords.enqueue(kTestPassword);
    QVERIFY(v.win.w->close());
}

QTEST_MAIN(TestLockdown)
#include "tst_lockdown.moc"

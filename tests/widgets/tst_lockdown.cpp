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
#include "widgets/training_editor.h"
#include "window_fixture.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QInputMethodEvent>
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

using fixture::hashBarato;
using fixture::kClavePrueba;
using fixture::ProgramDir;
using fixture::Window;

namespace {

using namespace Qt::StringLiterals;

const QString kDni = QStringLiteral("12345678Z");
const QString kPegado = QStringLiteral("ZZPASTE");

// Names of the menus on screen; the boxes' own menu is "qt_edit_menu".
QStringList menusVisibles()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(w) && w->isVisible()) {
            names.append(w->objectName());
        }
    }
    return names;
}

void cerrarMenus()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(w) && w->isVisible()) {
            w->close();
        }
    }
    QCoreApplication::processEvents();
}

// Counts the End key presses that reach a widget.
class ContadorFin : public QObject
{
public:
    explicit ContadorFin(QWidget *w) { w->installEventFilter(this); }
    int pulsaciones = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_End) {
            ++pulsaciones;
        }
        return false;
    }
};

QPoint enVentana(QWidget *w, QPoint p)
{
    return w->mapTo(w->window(), p);
}

// A window in either mode with the candidate identified, its own password hash and
// a reference text; the test is started on request.
struct Ventana
{
    ProgramDir dir;
    Window win;
    QPlainTextEdit *texto;
    QPlainTextEdit *textoact;
    QAction *mnu_imprimir;
    QMenu *mnu_archivo;

    Ventana(bool entrenamiento, const QStringList &extra)
        : dir(QStringList{
                  QStringLiteral("entrenamiento=%1")
                      .arg(entrenamiento ? QStringLiteral("true") : QStringLiteral("false"))} +
              extra),
          win(dir)
    {
        texto = win.child<QPlainTextEdit>("referenceView");
        textoact = win.child<QPlainTextEdit>("typingBox");
        mnu_imprimir = win.child<QAction>("print");
        mnu_archivo = win.child<QMenu>("fileMenu");
        win.child<QLineEdit>("dni")->setText(kDni);
        win.child<QLineEdit>("name")->setText(QStringLiteral("Ana Pérez"));
    }

    void iniciar(const QString &text)
    {
        win.w->editor().showText(text);
        win.child<QPushButton>("startButton")->click();
        QVERIFY(textoact->isEnabled());
        QVERIFY(texto->isReadOnly());
    }

    // A one-letter test typed to its end, once: the results file is written and the
    // results may be printed.
    void terminarPrueba()
    {
        if (win.w->session().phase() == ExamSession::Phase::Ended) {
            return;
        }
        iniciar(QStringLiteral("a"));
        QTest::keyClick(textoact, Qt::Key_A);
        QVERIFY(!textoact->isEnabled());
        win.seam.messages.clear();
    }

    // One successful print after a test that ended by completion.
    void imprimir()
    {
        terminarPrueba();
        fixture::writeFile(
            exam_settings::joinPath(dir.resultsDir(), QStringLiteral("EXAMEN-") + kDni + ".txt"),
            "resultado\r\n");
        mnu_imprimir->setEnabled(true);
        mnu_imprimir->trigger();
        QCOMPARE(win.w->session().printCount(), 1);
        win.seam.messages.clear();
        win.seam.printed.clear();
    }
};

} // namespace

class TstLockdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void claveFueraDeMargen();
    void recuperacionAlArrancar_data();
    void recuperacionAlArrancar();

    void menusContextuales_data();
    void menusContextuales();
    void menuNormalTrasDescargar();
    void pulsacionEnTexto_data();
    void pulsacionEnTexto();
    void ratonNoSelecciona_data();
    void ratonNoSelecciona();
    void clics_data();
    void clics();
    void clicArrancaElReloj();
    void pegado_data();
    void pegado();
    void examFieldsTakeOnlyKeys_data();
    void examFieldsTakeOnlyKeys();
    void teclaMuerta();
    void composicionEnTexto_data();
    void composicionEnTexto();
    void pegadoEnTexto_data();
    void pegadoEnTexto();

    void cajaDeClave_data();
    void cajaDeClave();
    void cierreExamen_data();
    void cierreExamen();
    void cierreEntrenamiento_data();
    void cierreEntrenamiento();
    void salir_data();
    void salir();
    void cierreEntrenamientoEnPrueba();
    void senalesDeCierre_data();
    void senalesDeCierre();
    void repetirPrueba_data();
    void repetirPrueba();
    void testOfAnotherWorkstation_data();
    void testOfAnotherWorkstation();
    void fullDiskKeepsTheTest_data();
    void fullDiskKeepsTheTest();

private:
    QString m_hashPrueba;
};

void TstLockdown::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(sodium_init() >= 0);
    m_hashPrueba = admin_password::hash(kClavePrueba);
    QVERIFY(m_hashPrueba.startsWith(QLatin1String("$argon2id$")));
}

// A hash outside the band is reported when the window loads, and no close is
// allowed, not even with the password it was made from after a printout.
void TstLockdown::claveFueraDeMargen()
{
    Ventana v(false, {QStringLiteral("clave_administracion=") + hashBarato()});
    QCOMPARE(v.win.seam.messages.size(), 1);
    const MessageBoxRequest aviso = v.win.seam.messages.first();
    QCOMPARE(aviso.icon, MessageIcon::Exclamation);
    QVERIFY2(aviso.text.startsWith(QStringLiteral(
                 "Los parámetros de coste de la clave de administración (m=8, t=1, p=1)")),
             qPrintable(aviso.text));
    QVERIFY(aviso.text.contains(
        QStringLiteral("«%1»").arg(QDir::toNativeSeparators(v.dir.file("Tecleaduras.ini")))));
    QVERIFY(aviso.text.endsWith(
        QStringLiteral("Mientras no se corrija, el programa no se podrá cerrar en modo examen. "
                       "Genere el valor con tecleaduras-clave.")));

    v.imprimir();
    v.win.seam.passwords.enqueue(kClavePrueba);
    QVERIFY(!v.win.w->close());
    QVERIFY(v.win.w->isVisible());
}

// A test cut off by a kill is offered to the administrator at the next start in the
// same folder: recovered from its journal, set aside, or left for later.
void TstLockdown::recuperacionAlArrancar_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<QString>("password"); // empty: the box is cancelled
    QTest::addColumn<bool>("recover");     // the answer to the question
    QTest::addColumn<QString>("outcome");  // "results", "aside", "kept"

    QTest::newRow("recovered") << false << QString(kClavePrueba) << true << u"results"_s;
    QTest::newRow("set aside") << false << QString(kClavePrueba) << false << u"aside"_s;
    QTest::newRow("wrong password") << false << u"otra"_s << true << u"kept"_s;
    QTest::newRow("cancelled") << false << QString() << true << u"kept"_s;
    QTest::newRow("training mode asks nothing") << true << QString() << true << u"kept"_s;
}

void TstLockdown::recuperacionAlArrancar()
{
    QFETCH(bool, training);
    QFETCH(QString, password);
    QFETCH(bool, recover);
    QFETCH(QString, outcome);

    Ventana v(training, {QStringLiteral("clave_administracion=") + m_hashPrueba});
    v.iniciar(QStringLiteral("abc def"));
    QTest::keyClicks(v.textoact, QStringLiteral("abx"));
    v.win.w.reset(); // the program is gone in the middle of the test
    const QString results = v.dir.resultsDir() + u"/EXAMEN-"_s + kDni + u".txt"_s;
    const QString journal = v.dir.resultsDir() + u"/EXAMEN-"_s + kDni + u".diario"_s;
    QVERIFY(QFileInfo::exists(journal));
    QVERIFY(!QFileInfo::exists(results));

    fixture::Window again(v.dir, false); // the offer comes once events run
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
        QVERIFY(again.child<QPlainTextEdit>("typingBox")->isEnabled());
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
        QVERIFY(!again.child<QPlainTextEdit>("typingBox")->isEnabled());
        again.seam.passwords.enqueue(kClavePrueba);
        again.child<QPushButton>("startButton")->click();
        QVERIFY(again.child<QPlainTextEdit>("typingBox")->isEnabled());
    }
}

// None of the six plain text boxes offers its own menu, whether asked for by the
// right button (through the window, as the platform delivers it) or by the
// keyboard (Shift+F10, the menu key); during a test as well as before it.
void TstLockdown::menusContextuales_data()
{
    QTest::addColumn<QString>("caja");
    QTest::addColumn<bool>("teclado");
    QTest::addColumn<bool>("enPrueba");

    for (const char *caja :
         {"typingBox", "hits", "errors", "hitsPerMinute", "minutes", "seconds"}) {
        for (const bool enPrueba : {false, true}) {
            const char *when = enPrueba ? "during a test" : "before a test";
            QTest::addRow("%s, right button, %s", caja, when) << caja << false << enPrueba;
            QTest::addRow("%s, keyboard, %s", caja, when) << caja << true << enPrueba;
        }
    }
}

void TstLockdown::menusContextuales()
{
    QFETCH(QString, caja);
    QFETCH(bool, teclado);
    QFETCH(bool, enPrueba);

    Ventana v(true, {});
    if (enPrueba) {
        v.iniciar(QStringLiteral("abc"));
    }
    auto *box = v.win.w->findChild<QWidget *>(caja);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    const QPoint centro = box->rect().center();
    if (teclado) {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, centro, box->mapToGlobal(centro));
        QApplication::sendEvent(box, &event);
    } else {
        QTest::mouseClick(v.win.w->windowHandle(), Qt::RightButton, {}, enVentana(box, centro));
    }
    QCoreApplication::processEvents();
    const QStringList menus = menusVisibles();
    cerrarMenus();
    QVERIFY2(!menus.contains(QLatin1String("qt_edit_menu")), qPrintable(menus.join(',')));
    // Only the program's own menu, which a right click on the enabled typing box opens.
    const bool archivo = caja == QLatin1String("typingBox") && enPrueba && !teclado;
    QCOMPARE(menus, archivo ? QStringList{"fileMenu"} : QStringList{});
}

// Once the window is unloaded, the boxes' menu is back: the checks above would see it.
void TstLockdown::menuNormalTrasDescargar()
{
    Ventana v(true, {});
    v.win.w->unload();
    for (const char *caja : {"hits", "errors", "hitsPerMinute", "minutes", "seconds"}) {
        auto *box = v.win.child<QLineEdit>(caja);
        const QPoint centro = box->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, centro, box->mapToGlobal(centro));
        QApplication::sendEvent(box, &event);
        QCoreApplication::processEvents();
        QVERIFY2(menusVisibles().contains(QLatin1String("qt_edit_menu")), caja);
        cerrarMenus();
    }
}

// Any press over the reference text, outside a test too, empties the clipboard and
// collapses a selection to its start; the right button opens "&Archivo" there.
void TstLockdown::pulsacionEnTexto_data()
{
    QTest::addColumn<Qt::MouseButton>("boton");
    QTest::addColumn<bool>("entrenamiento");

    QTest::newRow("left, training") << Qt::LeftButton << true;
    QTest::newRow("right, training") << Qt::RightButton << true;
    QTest::newRow("middle, training") << Qt::MiddleButton << true;
    QTest::newRow("left, exam") << Qt::LeftButton << false;
    QTest::newRow("right, exam") << Qt::RightButton << false;
}

void TstLockdown::pulsacionEnTexto()
{
    QFETCH(Qt::MouseButton, boton);
    QFETCH(bool, entrenamiento);

    Ventana v(entrenamiento, {});
    v.win.w->editor().showText(QStringLiteral("uno dos tres\r\ncuatro cinco seis"));
    QTextCursor sel = v.texto->textCursor();
    sel.setPosition(15);
    sel.setPosition(4, QTextCursor::KeepAnchor);
    v.texto->setTextCursor(sel);
    const int antes = v.win.seam.clipboardClears;

    QTest::mousePress(v.texto->viewport(), boton, {}, QPoint(5, 5));

    QCOMPARE(v.win.seam.clipboardClears, antes + 1);
    QVERIFY(!v.texto->textCursor().hasSelection());
    if (boton != Qt::LeftButton) {
        QCOMPARE(v.texto->textCursor().position(), 4); // where the selection began
    }
    QCOMPARE(v.mnu_archivo->isVisible(), boton == Qt::RightButton);
    if (boton == Qt::RightButton) {
        QCOMPARE(v.mnu_archivo->pos(), v.texto->viewport()->mapToGlobal(QPoint(5, 5)));
        QCOMPARE(menusVisibles(), QStringList{"fileMenu"});
    }
    cerrarMenus();
    QTest::mouseRelease(v.texto->viewport(), boton, {}, QPoint(5, 5));
}

// Dragging and double clicking select nothing in the reference text (so nothing can
// be dragged out of it either); a plain text edit given the same gestures does
// select, which shows the gestures are real.
void TstLockdown::ratonNoSelecciona_data()
{
    QTest::addColumn<bool>("dobleClic");
    QTest::newRow("drag") << false;
    QTest::newRow("double click") << true;
}

void TstLockdown::ratonNoSelecciona()
{
    QFETCH(bool, dobleClic);

    const QString text = QStringLiteral("palabra otra palabra y otra más\r\nsegunda línea");
    Ventana v(true, {});
    v.win.w->editor().showText(text);
    QPlainTextEdit control;
    control.setPlainText(text);
    control.resize(v.texto->size());
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));

    for (QPlainTextEdit *edit : {static_cast<QPlainTextEdit *>(v.texto), &control}) {
        QWidget *vp = edit->viewport();
        const QPoint a = edit->cursorRect(QTextCursor(edit->document())).center() + QPoint(2, 0);
        QTextCursor fin(edit->document());
        fin.movePosition(QTextCursor::End);
        const QPoint b = edit->cursorRect(fin).center();
        if (dobleClic) {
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
void TstLockdown::clics_data()
{
    QTest::addColumn<QString>("donde");
    QTest::addColumn<Qt::MouseButton>("boton");
    QTest::addColumn<bool>("enPrueba");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<int>("teclasFin");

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

void TstLockdown::clics()
{
    QFETCH(QString, donde);
    QFETCH(Qt::MouseButton, boton);
    QFETCH(bool, enPrueba);
    QFETCH(QString, foco);
    QFETCH(int, teclasFin);

    Ventana v(true, {});
    if (enPrueba) {
        v.iniciar(QStringLiteral("uno\r\ndos tres cuatro"));
        QTest::keyClicks(v.textoact, QStringLiteral("uno"));
        QTest::keyClick(v.textoact, Qt::Key_Return);
        QTest::keyClicks(v.textoact, QStringLiteral("dos"));
        QCOMPARE(v.win.w->typedText(), QStringLiteral("uno\r\ndos"));
        // A caret moved elsewhere by the program must come back to the end.
        QTextCursor c = v.textoact->textCursor();
        c.setPosition(1);
        v.textoact->setTextCursor(c);
    } else {
        v.win.w->editor().showText(QStringLiteral("uno dos tres"));
    }
    ContadorFin fin(v.textoact);
    auto *target = v.win.w->findChild<QPlainTextEdit *>(donde);
    const QPoint p = target->viewport()->rect().center();
    const int antes = v.win.seam.clipboardClears;

    QTest::mousePress(target->viewport(), boton, {}, p);
    if (boton == Qt::RightButton) {
        QVERIFY(v.mnu_archivo->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(fin.pulsaciones, 0); // not while the menu is open
        v.mnu_archivo->hide();
    } else {
        QTest::mouseRelease(target->viewport(), boton, {}, p);
    }
    QCoreApplication::processEvents();

    QCOMPARE(fin.pulsaciones, teclasFin);
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
             foco);
    if (enPrueba) {
        QVERIFY(v.textoact->textCursor().atEnd());
        QCOMPARE(v.win.w->typedText(), QStringLiteral("uno\r\ndos"));
    }
    if (donde == QLatin1String("referenceView")) {
        QCOMPARE(v.win.seam.clipboardClears, antes + (enPrueba ? 2 : 1));
    }
}

// The End key a click sends is the test's first key-down: it starts the clock.
void TstLockdown::clicArrancaElReloj()
{
    Ventana v(false, {});
    v.iniciar(QStringLiteral("abc"));
    auto *reloj = v.win.w->findChild<QTimer *>(QStringLiteral("tickTimer"));
    QVERIFY(!reloj->isActive());
    QTest::mouseClick(v.textoact->viewport(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(reloj->isActive());
    QCOMPARE(v.win.w->typedText(), QString());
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
void pegar(Via via, QWidget *box)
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
        mime.setText(kPegado);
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
        event.setCommitString(via == Via::ImCommit ? kPegado
                              : via == Via::ImTwo  ? kPegado.left(2)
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

void TstLockdown::pegado_data()
{
    QTest::addColumn<Via>("via");
    QTest::addColumn<bool>("controlPega");

    const bool seleccion = QGuiApplication::clipboard()->supportsSelection();
    QTest::newRow("Ctrl+V") << Via::CtrlV << true;
    QTest::newRow("Shift+Insert") << Via::ShiftInsert << true;
    QTest::newRow("Ctrl+Shift+Insert") << Via::CtrlShiftInsert << false;
    QTest::newRow("middle click") << Via::MiddleClick << seleccion;
    QTest::newRow("drop") << Via::Drop << true;
    QTest::newRow("input method commit") << Via::ImCommit << true;
    QTest::newRow("two-character commit") << Via::ImTwo << true;
}

void TstLockdown::pegado()
{
    QFETCH(Via, via);
    QFETCH(bool, controlPega);

    QClipboard *clipboard = QGuiApplication::clipboard();
    Ventana v(false, {});
    v.iniciar(kPegado + QStringLiteral(" ") + kPegado + QStringLiteral("\r\nfin"));
    clipboard->setText(kPegado, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->setText(kPegado, QClipboard::Selection);
    }

    pegar(via, v.textoact);
    QCOMPARE(v.win.w->typedText(), QString());
    QCOMPARE(v.win.w->session().hits(), 0);

    QPlainTextEdit control;
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    pegar(via, &control);
    QCOMPARE(control.toPlainText().startsWith(kPegado.left(2)), controlPega);
    clipboard->clear(QClipboard::Clipboard);
}

// In exam mode the D.N.I. and the name take nothing but keys: no way of pasting or
// dropping brings text in, and neither the right button nor the menu key offers the
// Cut/Copy/Paste menu; a letter made with a dead key still comes in. In training mode
// they take what a plain line edit given the same event takes (nothing, where the
// platform cannot paste that way).
void TstLockdown::examFieldsTakeOnlyKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("training");
    QTest::addColumn<Via>("via");

    const std::pair<const char *, Via> vias[] = {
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
        for (const auto &[name, via] : vias) {
            QTest::addRow("%s, exam, %s", field, name) << field << false << via;
        }
    }
    for (const auto &[name, via] : vias) {
        QTest::addRow("MaskDNI, training, %s", name) << "dni" << true << via;
    }
}

void TstLockdown::examFieldsTakeOnlyKeys()
{
    QFETCH(QString, field);
    QFETCH(bool, training);
    QFETCH(Via, via);

    QClipboard *clipboard = QGuiApplication::clipboard();
    Ventana v(training, {});
    auto *box = v.win.w->findChild<QLineEdit *>(field);
    QVERIFY(box);
    QVERIFY(box->isVisible() && box->isEnabled());
    box->setFocus();
    const QString before = box->text();
    clipboard->setText(kPegado, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->setText(kPegado, QClipboard::Selection);
    }

    pegar(via, box);
    const QStringList menus = menusVisibles();
    cerrarMenus();

    // The same size, so that a click or a drop at its centre falls between the same
    // characters.
    QLineEdit control(before);
    control.resize(box->size());
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    control.setFocus();
    pegar(via, &control);
    const QStringList controlMenus = menusVisibles();
    cerrarMenus();
    clipboard->clear(QClipboard::Clipboard);

    // The ways every platform offers do reach a plain line edit.
    const bool menu = via == Via::MenuButton || via == Via::MenuKey;
    QCOMPARE(controlMenus.contains(QLatin1String("qt_edit_menu")), menu);
    if (via == Via::CtrlV || via == Via::Drop || via == Via::ImCommit) {
        QVERIFY(control.text().contains(kPegado));
    }
    if (training || via == Via::ImLetter) {
        QCOMPARE(box->text(), control.text());
        QCOMPARE(menus, controlMenus);
    } else {
        QCOMPARE(box->text(), before);
        QCOMPARE(menus, QStringList());
    }
}

// A dead key and a letter arrive as a one-character commit, after a pre-edit that
// shows nothing in the box: the accented letter is typed like any key.
void TstLockdown::teclaMuerta()
{
    Ventana v(false, {});
    v.iniciar(QStringLiteral("ámbito"));
    QInputMethodEvent preedit(QStringLiteral("´"), {});
    QApplication::sendEvent(v.textoact, &preedit);
    QCOMPARE(v.win.w->typedText(), QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("á"));
    QApplication::sendEvent(v.textoact, &commit);
    QCOMPARE(v.win.w->typedText(), QStringLiteral("á"));
    QCOMPARE(v.win.w->session().hits(), 2);
}

// A dead key and a letter over the reference view: locked (exam mode, a test under
// way) it takes nothing, so nothing typed there before the start can stand in for the
// exam text; in the training editor the letter is an edit that must be saved.
void TstLockdown::composicionEnTexto_data()
{
    QTest::addColumn<bool>("entrenamiento");
    QTest::addColumn<bool>("enPrueba");
    QTest::addColumn<bool>("entra");
    QTest::newRow("exam mode, before the start") << false << false << false;
    QTest::newRow("exam mode, test under way") << false << true << false;
    QTest::newRow("training, test under way") << true << true << false;
    QTest::newRow("training editor") << true << false << true;
}

void TstLockdown::composicionEnTexto()
{
    QFETCH(bool, entrenamiento);
    QFETCH(bool, enPrueba);
    QFETCH(bool, entra);

    Ventana v(entrenamiento, {});
    if (enPrueba) {
        v.iniciar(QStringLiteral("abc"));
    }
    const QString antes = v.win.w->editor().text();
    v.texto->setFocus();
    QInputMethodQueryEvent consulta(Qt::ImEnabled);
    QApplication::sendEvent(v.texto, &consulta);
    QCOMPARE(consulta.value(Qt::ImEnabled).toBool(), entra);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("á"));
    QApplication::sendEvent(v.texto, &commit);
    QCOMPARE(v.win.w->editor().text(), entra ? antes + QStringLiteral("á") : antes);
    QCOMPARE(v.win.w->session().textModified(), entra);

    if (!entrenamiento && !enPrueba) {
        // The start still finds a blank view and loads the configured exam text.
        fixture::writeFile(v.dir.file(QStringLiteral("TEXTOEXAMEN.TXT")), "Texto del examen");
        v.win.child<QPushButton>("startButton")->click();
        QVERIFY(v.textoact->isEnabled());
        QCOMPARE(v.win.w->session().expectedText(), QStringLiteral("Texto del examen"));
    }
}

// Outside a test in training mode the reference view is an editor: a paste brings
// the clipboard's plain text and nothing else. Locked (exam mode, a test under way)
// it takes nothing.
void TstLockdown::pegadoEnTexto_data()
{
    QTest::addColumn<bool>("entrenamiento");
    QTest::addColumn<bool>("enPrueba");
    QTest::addColumn<QString>("contenido");
    QTest::addColumn<QString>("queda"); // "abc" and the pasted text, or "abc" alone
    QTest::addColumn<bool>("pegado");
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

void TstLockdown::pegadoEnTexto()
{
    QFETCH(bool, entrenamiento);
    QFETCH(bool, enPrueba);
    QFETCH(QString, contenido);
    QFETCH(QString, queda);
    QFETCH(bool, pegado);

    Ventana v(entrenamiento, {fixture::kOwnPasswordLine});
    v.win.w->editor().showText(QStringLiteral("abc"));
    if (enPrueba) {
        v.iniciar(QStringLiteral("abc"));
    }
    auto *mime = new QMimeData;
    if (contenido == QLatin1String("referenceView")) {
        mime->setText(kPegado);
    } else if (contenido == QLatin1String("html")) {
        mime->setHtml(QStringLiteral("<b>negrita</b>"));
        mime->setText(QStringLiteral("negrita"));
    } else if (contenido == QLatin1String("imagen")) {
        QImage imagen(4, 4, QImage::Format_RGB32);
        imagen.fill(Qt::red);
        mime->setImageData(imagen);
    } else if (contenido == QLatin1String("justo") || contenido == QLatin1String("largo")) {
        const QString linea = QStringLiteral("x").repeated(99) + QStringLiteral("\r\n");
        const qsizetype resto = exam_text::kMaxBytes - 3; // "abc" is in the view already
        QString texto = linea.repeated(resto / linea.size());
        texto += QStringLiteral("y").repeated(resto - texto.size());
        if (contenido == QLatin1String("largo")) {
            texto += u'z';
        }
        mime->setText(texto);
        if (queda.isNull()) {
            queda = QStringLiteral("abc") + texto;
        }
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    if (contenido == QLatin1String("vaciado")) {
        clipboard->clear(QClipboard::Clipboard);
    }
    v.texto->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, v.texto, Qt::Key_V, QString(QChar(0x16)),
                        Qt::ControlModifier);
    // A test pads the view with six line breaks.
    const QString visto = v.win.w->editor().text();
    QCOMPARE(visto.size(), queda.size() + (enPrueba ? 12 : 0));
    QVERIFY(visto == queda + QStringLiteral("\r\n").repeated(enPrueba ? 6 : 0));
    const bool aviso = contenido == QLatin1String("largo");
    QCOMPARE(v.win.seam.messages.size(), aviso ? 1 : 0);
    if (aviso) {
        QCOMPARE(v.win.seam.messages.constFirst().text,
                 QStringLiteral("No se ha pegado: el texto pasaría de 1 MB, lo más que puede tener "
                                "un texto de examen."));
        QCOMPARE(v.win.seam.messages.constFirst().icon, MessageIcon::Exclamation);
    }
    QCOMPARE(visto.size() > 3 + (enPrueba ? 12 : 0), pegado);
    clipboard->clear(QClipboard::Clipboard);
}

// The program's password box: its title and prompt, every character shown as "*",
// the text as typed on OK and nothing on Cancel.
void TstLockdown::cajaDeClave_data()
{
    QTest::addColumn<bool>("aceptar");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TstLockdown::cajaDeClave()
{
    QFETCH(bool, aceptar);
    QWidget padre;
    padre.show();
    QtSeam seam;
    seam.setParentWidget(&padre);
    QString titulo;
    QString etiqueta;
    QString mostrado;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        titulo = dialog->windowTitle();
        etiqueta = dialog->labelText();
        auto *edit = dialog->findChild<QLineEdit *>();
        QVERIFY(edit);
        QTest::keyClicks(edit, QStringLiteral("a b"));
        mostrado = edit->displayText();
        aceptar ? dialog->accept() : dialog->reject();
    });
    const std::optional<QString> respuesta = seam.askPassword(
        QStringLiteral("tecleaduras"), QStringLiteral("Contraseña de administración"));
    QCOMPARE(titulo, QStringLiteral("tecleaduras"));
    QCOMPARE(etiqueta, QStringLiteral("Contraseña de administración"));
    QCOMPARE(mostrado, QStringLiteral("***"));
    QCOMPARE(respuesta.has_value(), aceptar);
    if (aceptar) {
        QCOMPARE(*respuesta, QStringLiteral("a b"));
    }
}

// Exam mode: every close request asks for the password; the window closes only
// with the exact password, before any test or after a print; a refusal shows nothing.
void TstLockdown::cierreExamen_data()
{
    QTest::addColumn<QString>("ajuste"); // "hash": the hash of the test password
    QTest::addColumn<bool>("impreso");
    QTest::addColumn<bool>("fallida"); // a print was tried and failed
    QTest::addColumn<bool>("cancelar");
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("cierra");
    QTest::addColumn<bool>("terminada"); // a test ended before the close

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

void TstLockdown::cierreExamen()
{
    QFETCH(QString, ajuste);
    QFETCH(bool, impreso);
    QFETCH(bool, fallida);
    QFETCH(bool, cancelar);
    QFETCH(QString, respuesta);
    QFETCH(bool, cierra);
    QFETCH(bool, terminada);

    const QString valor = ajuste == QLatin1String("hash") ? m_hashPrueba : ajuste;
    Ventana v(false, {QStringLiteral("clave_administracion=") + valor});
    v.win.seam.messages.clear(); // what the window said of the setting when it loaded
    if (terminada) {
        v.terminarPrueba();
    }
    if (impreso) {
        v.imprimir();
    }
    if (fallida) {
        // The printer refuses the job.
        v.terminarPrueba();
        v.win.seam.printOutcomes.enqueue(
            Outcome::failure(QStringLiteral("La impresora rechazó el trabajo.")));
        v.mnu_imprimir->trigger();
        QCOMPARE(v.win.seam.messages.size(), 1);
        QCOMPARE(v.win.w->session().printCount(), 0);
        v.win.seam.messages.clear();
    }
    if (cancelar) {
        v.win.seam.passwords.enqueue(std::nullopt);
    } else {
        v.win.seam.passwords.enqueue(respuesta);
    }

    QCOMPARE(v.win.w->close(), cierra);
    QCOMPARE(v.win.w->isVisible(), !cierra);
    using Prompt = std::pair<QString, QString>;
    QCOMPARE(v.win.seam.passwordPrompts,
             QList<Prompt>{Prompt("tecleaduras", QStringLiteral("Contraseña de administración"))});
    QVERIFY(v.win.seam.messages.isEmpty());
    QVERIFY(v.win.seam.printed.isEmpty());
}

// Training mode: no password, only the unsaved-text question, with the answers of
// the other commands that drop a text.
void TstLockdown::cierreEntrenamiento_data()
{
    QTest::addColumn<bool>("modificado");
    QTest::addColumn<bool>("si");
    QTest::addColumn<bool>("guarda");
    QTest::addColumn<bool>("cierra");

    QTest::newRow("no changes") << false << false << false << true;
    QTest::newRow("changes, No") << true << false << false << true;
    QTest::newRow("changes, Yes, save cancelled") << true << true << false << false;
    QTest::newRow("changes, Yes, saved") << true << true << true << true;
}

void TstLockdown::cierreEntrenamiento()
{
    QFETCH(bool, modificado);
    QFETCH(bool, si);
    QFETCH(bool, guarda);
    QFETCH(bool, cierra);

    Ventana v(true, {QStringLiteral("clave_administracion=") + m_hashPrueba});
    v.win.w->editor().showText(QStringLiteral("referenceView"));
    if (modificado) {
        QTest::keyClick(v.texto, Qt::Key_X);
        QVERIFY(v.win.w->session().textModified());
        v.win.seam.answers.enqueue(si ? MessageAnswer::Yes : MessageAnswer::No);
    }
    const QString destino = v.dir.file(QStringLiteral("guardado.txt"));
    if (guarda) {
        v.win.seam.saveFiles.enqueue(destino);
    }

    QCOMPARE(v.win.w->close(), cierra);
    QCOMPARE(v.win.w->isVisible(), !cierra);
    QVERIFY(v.win.seam.passwordPrompts.isEmpty());
    if (!modificado) {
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
    QCOMPARE(v.win.seam.saveDialogs.size(), si ? 1 : 0);
    QCOMPARE(QFile::exists(destino), guarda);
    QCOMPARE(v.win.w->session().textModified(), !guarda);
}

// "&Salir" closes through the same guard in training mode and does nothing in exam
// mode, not even ask for the password.
void TstLockdown::salir_data()
{
    QTest::addColumn<bool>("entrenamiento");
    QTest::newRow("training") << true;
    QTest::newRow("exam") << false;
}

void TstLockdown::salir()
{
    QFETCH(bool, entrenamiento);

    Ventana v(entrenamiento, {QStringLiteral("clave_administracion=") + m_hashPrueba});
    if (!entrenamiento) {
        v.imprimir();
        v.win.seam.passwords.enqueue(kClavePrueba);
    }
    v.win.w->quitCommand();
    QCoreApplication::processEvents();
    QCOMPARE(v.win.w->isVisible(), !entrenamiento);
    QVERIFY(v.win.seam.passwordPrompts.isEmpty());
    QVERIFY(v.win.seam.messages.isEmpty());
}

// A training test under way with an edited, unsaved text: the close guard offers no
// save dialog; it says why and keeps the window and the text.
void TstLockdown::cierreEntrenamientoEnPrueba()
{
    Ventana v(true, {});
    v.win.w->editor().showText(QStringLiteral("abc"));
    QTest::keyClick(v.texto, Qt::Key_X);
    QVERIFY(v.win.w->session().textModified());
    v.iniciar(v.win.w->editor().text());
    v.win.seam.saveFiles.enqueue(v.dir.file(QStringLiteral("guardado.txt")));

    QVERIFY(!v.win.w->close());
    QVERIFY(v.win.w->isVisible());
    QCOMPARE(v.win.seam.saveDialogs.size(), 0);
    QCOMPARE(v.win.seam.messageTexts(),
             QStringList{QStringLiteral("Hay una prueba en curso y el texto modificado aún no se "
                                        "ha guardado.\r\nDetenga la prueba antes de cerrar.")});
    QVERIFY(v.textoact->isEnabled());
    QVERIFY(v.win.w->session().textModified());
}

// Each of the three signals reaches the event loop as one close request.
void TstLockdown::senalesDeCierre_data()
{
    QTest::addColumn<int>("senal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TstLockdown::senalesDeCierre()
{
    QFETCH(int, senal);
    CloseSignals senales;
    QVERIFY(senales.installed());
    QSignalSpy pedidos(&senales, &CloseSignals::closeRequested);
    QCOMPARE(::raise(senal), 0);
    QCOMPARE(::raise(senal), 0);
    QTRY_COMPARE(pedidos.size(), 2);
    QCOMPARE(pedidos.at(0).at(0).toInt(), senal);
}

// Exam mode: a D.N.I. whose results file exists (in any letter case) starts again
// only with the administration password; a refusal arms nothing and leaves the
// file alone. Training mode keeps replacing the file without asking.
void TstLockdown::repetirPrueba_data()
{
    QTest::addColumn<bool>("entrenamiento");
    QTest::addColumn<QString>("fichero");   // results file already there; "" none
    QTest::addColumn<QString>("respuesta"); // "-": the box is cancelled
    QTest::addColumn<bool>("pregunta");
    QTest::addColumn<bool>("inicia");

    const QString mismo = QStringLiteral("EXAMEN-") + kDni + QStringLiteral(".txt");
    QTest::newRow("exam, no file") << false << ""
                                   << "-" << false << true;
    QTest::newRow("exam, file, right password") << false << mismo << "prueba" << true << true;
    QTest::newRow("exam, file, wrong password") << false << mismo << "otra" << true << false;
    QTest::newRow("exam, file, cancel") << false << mismo << "-" << true << false;
    QTest::newRow("exam, file in other case, cancel")
        << false << mismo.toLower() << "-" << true << false;
    QTest::newRow("exam, other D.N.I.'s file") << false << "EXAMEN-87654321X.txt"
                                               << "-" << false << true;
    QTest::newRow("training, file") << true << mismo << "-" << false << true;
}

void TstLockdown::repetirPrueba()
{
    QFETCH(bool, entrenamiento);
    QFETCH(QString, fichero);
    QFETCH(QString, respuesta);
    QFETCH(bool, pregunta);
    QFETCH(bool, inicia);

    Ventana v(entrenamiento, {QStringLiteral("clave_administracion=") + m_hashPrueba});
    const QString ruta = exam_settings::joinPath(v.dir.resultsDir(), fichero);
    if (!fichero.isEmpty()) {
        fixture::writeFile(ruta, "anterior\r\n");
    }
    if (respuesta != QLatin1String("-")) {
        v.win.seam.passwords.enqueue(respuesta);
    }
    v.win.w->editor().showText(QStringLiteral("abc"));
    v.win.child<QPushButton>("startButton")->click();

    QCOMPARE(v.win.seam.passwordPrompts.size(), pregunta ? 1 : 0);
    if (pregunta) {
        QCOMPARE(v.win.seam.passwordPrompts.first().first, QStringLiteral("tecleaduras"));
        QVERIFY(v.win.seam.passwordPrompts.first().second.contains(QDir::toNativeSeparators(ruta)));
        QVERIFY(v.win.seam.passwordPrompts.first().second.endsWith(
            QStringLiteral("contraseña de administración")));
    }
    QCOMPARE(v.textoact->isEnabled(), inicia);
    QCOMPARE(v.texto->isReadOnly(), inicia || !entrenamiento);
    if (inicia) {
        QVERIFY(v.win.seam.messages.isEmpty());
        return;
    }
    QCOMPARE(v.win.seam.messages.size(), 1);
    const MessageBoxRequest &caja = v.win.seam.messages.first();
    QCOMPARE(caja.text,
             QStringLiteral("No se puede iniciar la prueba: ya existe un resultado del D.N.I. "
                            "%1 en\r\n%2\r\n\r\nSolo el administrador puede autorizar que "
                            "se repita.")
                 .arg(kDni, QDir::toNativeSeparators(ruta)));
    QCOMPARE(caja.caption, QStringLiteral("tecleaduras"));
    QCOMPARE(caja.icon, MessageIcon::Exclamation);
    QVERIFY(v.win.child<QLineEdit>("dni")->isEnabled());
    QVERIFY(v.win.child<QLineEdit>("dni")->hasFocus());
    QCOMPARE(fixture::readFile(ruta), QByteArray("anterior\r\n"));
}

// The same D.N.I. is being typed at another workstation that shares the folder, on a
// share that passes no locks on: its journal changed a moment ago. Nothing starts
// over it unless the administrator declares that test abandoned.
void TstLockdown::testOfAnotherWorkstation_data()
{
    QTest::addColumn<bool>("declare");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("started");
    QTest::newRow("left alone") << false << QString() << false;
    QTest::newRow("declared with a wrong password") << true << u"otra"_s << false;
    QTest::newRow("declared abandoned") << true << QString(kClavePrueba) << true;
}

void TstLockdown::testOfAnotherWorkstation()
{
    QFETCH(bool, declare);
    QFETCH(QString, password);
    QFETCH(bool, started);

    Ventana v(false, {QStringLiteral("clave_administracion=") + m_hashPrueba});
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
    QCOMPARE(v.textoact->isEnabled(), started);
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
void TstLockdown::fullDiskKeepsTheTest_data()
{
    QTest::addColumn<bool>("anotherFolder");
    QTest::newRow("results folder once there is room") << false;
    QTest::newRow("another folder") << true;
}

void TstLockdown::fullDiskKeepsTheTest()
{
    QFETCH(bool, anotherFolder);

    Ventana v(false, {QStringLiteral("clave_administracion=") + m_hashPrueba});
    v.iniciar(QStringLiteral("abc def"));
    QTest::keyClicks(v.textoact, QStringLiteral("ab"));
    const QString results = v.dir.resultsDir() + u"/EXAMEN-"_s + kDni + u".txt"_s;
    QAction *writeAgain = v.win.child<QAction>("writeAgain");
    QVERIFY(!writeAgain->isEnabled());
    {
        FileSizeLimit full(200);
        QTest::keyClicks(v.textoact, QStringLiteral("c def"));
        QVERIFY(!v.textoact->isEnabled());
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
        v.mnu_imprimir->trigger();
        QVERIFY(v.win.seam.printed.isEmpty());
        v.win.seam.passwords.enqueue(kClavePrueba);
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
    v.win.seam.passwords.enqueue(kClavePrueba);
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
    v.win.seam.passwords.enqueue(kClavePrueba);
    QVERIFY(v.win.w->close());
}

QTEST_MAIN(TstLockdown)
#include "tst_lockdown.moc"

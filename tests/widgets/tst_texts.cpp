// SPDX-License-Identifier: GPL-3.0-or-later
// Exam texts in the window: the commands that load, open, reset and save them, with
// every question and failure message.
#include "core/ansi_codec.h"
#include "core/exam_settings.h"
#include "core/exam_text.h"
#include "widgets/reference_view.h"
#include "widgets/training_editor.h"
#include "widgets/typing_box.h"
#include "window_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
using fixture::LimiteDeTamano;
#endif
using fixture::ProgramDir;
using fixture::Window;

namespace {

// Windows-1252 bytes of a text with the letters the exam texts use, the euro sign,
// CR LF breaks, a blank line and spaces at both ends.
const QByteArray kBytes1252 = QByteArray("  \xbf"
                                         "A\xf1o nuevo?\r\n\r\n\xa1"
                                         "Ca\xf1"
                                         "a y "
                                         "\xe1rbol: 5 \x80!\r\n   ");
const QString kTexto1252 = QStringLiteral("  ¿Año nuevo?\r\n\r\n¡Caña y árbol: 5 €!\r\n   ");

QString caja(const MessageBoxRequest &m)
{
    static const char *const buttons[] = {"Ok", "YesNo"};
    static const char *const icons[] = {"None", "Information", "Exclamation", "Critical",
                                        "Question"};
    static const char *const answers[] = {"Ok", "Yes", "No"};
    return QStringLiteral("[%1] %2 (%3, %4, default %5)")
        .arg(m.caption, m.text, QLatin1String(buttons[int(m.buttons)]),
             QLatin1String(icons[int(m.icon)]), QLatin1String(answers[int(m.defaultButton)]));
}

QString cajaError(const QString &text)
{
    return caja({text, QStringLiteral("Error"), MessageButtons::Ok, MessageIcon::Exclamation,
                 MessageAnswer::Ok});
}

const QString kPregunta = caja({QStringLiteral("Se ha modificado el texto y aún no se ha "
                                               "guardado.\r\n¿Desea guardarlo?"),
                                QStringLiteral("Guardar"), MessageButtons::YesNo,
                                MessageIcon::Information, MessageAnswer::Yes});
const QString kSobreescribir = caja(
    {QStringLiteral("El archivo ya existe.\r\n¿Desea sobreescribirlo?"), QStringLiteral("Guardar"),
     MessageButtons::YesNo, MessageIcon::Exclamation, MessageAnswer::No});
const QString kRechazo =
    caja({QStringLiteral("No se puede grabar en el fichero de examen.\r\nElija otro nombre."),
          QStringLiteral("tecleaduras"), MessageButtons::Ok, MessageIcon::None, MessageAnswer::Ok});
const QString kErrorGuardar =
    caja({QStringLiteral("Se produjo un error al guarda."), QStringLiteral("tecleaduras"),
          MessageButtons::Ok, MessageIcon::Critical, MessageAnswer::Ok});

QStringList cajas(const FakeSeam &seam)
{
    QStringList out;
    for (const MessageBoxRequest &m : seam.messages) {
        out.append(caja(m));
    }
    return out;
}

// Where the file dialogs start: the documents folder, or the home folder when there
// is none (the dialog would otherwise offer the missing folder's name as file name).
QString documentos()
{
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(carpeta).isDir() ? carpeta : QDir::homePath();
}

// A file of `size` bytes that takes no room on disk.
void ficheroDisperso(const QString &path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
}

// A training window with file A opened and one letter typed into the reference
// view, so the text is unsaved.
struct Editando
{
    ProgramDir dir{{QStringLiteral("entrenamiento=true")}};
    Window win{dir};
    QString a = dir.file(QStringLiteral("a.txt"));
    QByteArray bytesA = "texto A\r\nsegunda l\xednea";
    ReferenceView *texto = win.child<ReferenceView>("referenceView");

    Editando()
    {
        fixture::writeFile(a, bytesA);
        win.seam.openFiles.enqueue(a);
        win.w->editor().openTextFile();
        texto->moveCursor(QTextCursor::Start);
        QTest::keyClick(texto, Qt::Key_X, Qt::NoModifier);
        win.seam.messages.clear();
        win.seam.openDialogs.clear();
    }
    QString editado() const { return QStringLiteral("x") + ansi_codec::decode(bytesA); }
};

} // namespace

class TstTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void cargarYGuardarIgual_data();
    void cargarYGuardarIgual();
    void fallosDeCarga_data();
    void fallosDeCarga();
    void abrirCancelado();
    void teclear_data();
    void teclear();
    void everyEditAsksBeforeClosing_data();
    void everyEditAsksBeforeClosing();
    void comandosDeTexto_data();
    void comandosDeTexto();
    void preguntaAntesDeDescartar_data();
    void preguntaAntesDeDescartar();
    void reinicio_data();
    void reinicio();
    void rechazoFicheroExamen_data();
    void rechazoFicheroExamen();
    void sobreescritura_data();
    void sobreescritura();
    void guardadoFallido_data();
    void guardadoFallido();
    void deshacerYRehacer();
    void cortarNoPierdeTexto();
};

// The configured file loaded into the view, saved elsewhere and opened again: the
// same bytes on disk and the same text in the view.
void TstTexts::cargarYGuardarIgual_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("windows-1252 with CR LF") << kBytes1252 << kTexto1252 << kBytes1252;
    QTest::newRow("ends in a line break")
        << QByteArray("uno\r\ndos\r\n") << QStringLiteral("uno\r\ndos\r\n")
        << QByteArray("uno\r\ndos\r\n");
    QTest::newRow("LF saved as CR LF")
        << QByteArray("uno\n\ndos") << QStringLiteral("uno\r\n\r\ndos")
        << QByteArray("uno\r\n\r\ndos");
    QTest::newRow("no-break space kept") << QByteArray("a\xa0"
                                                       "b")
                                         << QStringLiteral("a\u00a0b")
                                         << QByteArray("a\xa0"
                                                       "b");
}

void TstTexts::cargarYGuardarIgual()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    fixture::writeFile(dir.file(QStringLiteral("TEXTOEXAMEN.TXT")), bytes);
    Window win(dir);
    const QString examen =
        exam_settings::joinPath(win.w->settings().examTextDir, QStringLiteral("TEXTOEXAMEN.TXT"));

    win.w->editor().loadExamText();
    QCOMPARE(win.w->editor().text(), shown);
    QCOMPARE(win.w->editor().textFile(), examen);

    const QString copia = dir.file(QStringLiteral("copia.txt"));
    win.seam.saveFiles.enqueue(copia);
    win.w->editor().saveCommand();
    QCOMPARE(fixture::readFile(copia), saved);
    QCOMPARE(win.w->editor().textFile(), copia);

    win.seam.openFiles.enqueue(copia);
    win.w->editor().openTextFile();
    QCOMPARE(win.w->editor().text(), shown);
    QCOMPARE(cajas(win.seam), QStringList());
    QCOMPARE(fixture::readFile(examen), bytes);
}

// Each failure shows one box and leaves the view's text, its file name and the
// unsaved flag as they were.
void TstTexts::fallosDeCarga_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    const QString grande = QStringLiteral("El archivo es demasiado grande.");
    QTest::newRow("configured file missing")
        << true << "missing"
        << QStringLiteral("No existe el archivo con el texto a mecanografiar.");
    QTest::newRow("opened file missing")
        << false << "missing" << QStringLiteral("El archivo no existe.");
    QTest::newRow("configured file too big") << true << "too big" << grande;
    QTest::newRow("opened file too big") << false << "too big" << grande;
    const QString carpeta = QStringLiteral("Es una carpeta, no un archivo.");
    QTest::newRow("configured name is a folder") << true << "folder" << carpeta;
    QTest::newRow("opened name is a folder") << false << "folder" << carpeta;
    const QString nul = QStringLiteral("El texto tiene en la línea 2, columna 4, un carácter que "
                                       "no se puede teclear (U+0000).");
    QTest::newRow("configured text with a NUL") << true << "nul" << nul;
    QTest::newRow("opened text with a NUL") << false << "nul" << nul;
#ifdef Q_OS_UNIX
    const QString tuberia = QStringLiteral("No es un archivo normal, sino un dispositivo, una "
                                           "tubería o un socket.");
    QTest::newRow("configured name is a pipe") << true << "fifo" << tuberia;
    QTest::newRow("opened name is a pipe") << false << "fifo" << tuberia;
#endif
}

void TstTexts::fallosDeCarga()
{
    QFETCH(bool, configured);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Editando e;
    const QString destino = e.dir.file(QStringLiteral("TEXTOEXAMEN.TXT"));
    if (kind == QLatin1String("too big")) {
        ficheroDisperso(destino, exam_text::kMaxBytes + 1);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(e.dir.path()).mkdir(QStringLiteral("TEXTOEXAMEN.TXT")));
    } else if (kind == QLatin1String("nul")) {
        fixture::writeFile(destino, QByteArray("primera\r\nsin\0fin", 16));
#ifdef Q_OS_UNIX
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(destino).constData(), 0600), 0);
#endif
    }

    if (configured) {
        e.win.w->editor().loadExamText();
    } else {
        e.win.seam.openFiles.enqueue(destino);
        e.win.w->editor().openTextFile();
    }
    QCOMPARE(cajas(e.win.seam), QStringList{cajaError(message)});
    QCOMPARE(e.win.w->editor().text(), e.editado());
    QCOMPARE(e.win.w->editor().textFile(), e.a);
    QVERIFY(e.win.w->session().textModified());
}

// The open dialog's settings; cancelling it changes nothing, and it offers the name
// of the last file chosen in either dialog.
void TstTexts::abrirCancelado()
{
    Editando e;
    const QString b = e.dir.file(QStringLiteral("b.txt"));
    e.win.seam.saveFiles.enqueue(b);
    e.win.w->editor().saveCommand();
    QCOMPARE(e.win.w->editor().textFile(), b);
    e.texto->moveCursor(QTextCursor::Start);
    QTest::keyClick(e.texto, Qt::Key_Y, Qt::NoModifier);

    e.win.w->editor().openTextFile();
    QCOMPARE(e.win.seam.openDialogs.size(), 1);
    const FileDialogRequest &d = e.win.seam.openDialogs.constFirst();
    QCOMPARE(d.title, QStringLiteral("Cargar archivo de texto"));
    QCOMPARE(d.filter, QStringLiteral("Archivos de texto (*.txt)"));
    QCOMPARE(d.defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(d.directory, documentos());
    QVERIFY2(QFileInfo(d.directory).isDir(), qPrintable(d.directory));
    QCOMPARE(d.fileName, b);
    QCOMPARE(cajas(e.win.seam), QStringList());
    QCOMPARE(e.win.w->editor().text(), QStringLiteral("y") + e.editado());
    QCOMPARE(e.win.w->editor().textFile(), b);
    QVERIFY(e.win.w->session().textModified());
}

// Only a key that types something marks the text, and only in training mode.
void TstTexts::teclear_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("modified");

    QTest::newRow("training, letter") << true << int(Qt::Key_A) << true;
    QTest::newRow("training, Enter") << true << int(Qt::Key_Return) << true;
    QTest::newRow("training, arrow") << true << int(Qt::Key_Left) << false;
    QTest::newRow("exam, letter") << false << int(Qt::Key_A) << false;
}

void TstTexts::teclear()
{
    QFETCH(bool, training);
    QFETCH(int, key);
    QFETCH(bool, modified);
    ProgramDir dir(
        {QStringLiteral("entrenamiento=%1").arg(QLatin1String(training ? "true" : "false"))});
    Window win(dir);
    QTest::keyClick(win.child<ReferenceView>("referenceView"), Qt::Key(key), Qt::NoModifier);
    QCOMPARE(win.w->session().textModified(), modified);
}

// Whatever changed the text of the editor, closing the window asks to save it, and
// a text that is as it was opened or saved closes without a question. A paste by a
// key other than Ctrl+V carries no character, so only the document itself can tell.
// The clipboard holds a text; a way of pasting the platform does not offer leaves the
// text as it was. (The view takes no drops.)
void TstTexts::everyEditAsksBeforeClosing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("changes");

    const auto bound = [](QKeyCombination keys) {
        return QKeySequence::keyBindings(QKeySequence::Paste).contains(QKeySequence(keys));
    };
    QTest::newRow("Ctrl+V") << "Ctrl+V" << true;
    QTest::newRow("Shift+Insert") << "Shift+Insert" << bound(Qt::SHIFT | Qt::Key_Insert);
    QTest::newRow("Ctrl+Shift+Insert")
        << "Ctrl+Shift+Insert" << bound(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert);
    QTest::newRow("middle click") << "middle click"
                                  << QGuiApplication::clipboard()->supportsSelection();
    QTest::newRow("typed letter") << "letter" << true;
    QTest::newRow("undo after a save") << "undo saved" << true;
    QTest::newRow("letter typed and undone") << "letter undone" << false;
    QTest::newRow("arrow") << "arrow" << false;
}

void TstTexts::everyEditAsksBeforeClosing()
{
    QFETCH(QString, edit);
    QFETCH(bool, changes);
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    auto *texto = win.child<ReferenceView>("referenceView");
    const QString a = dir.file(QStringLiteral("a.txt"));
    fixture::writeFile(a, "texto A");
    win.seam.openFiles.enqueue(a);
    win.w->editor().openTextFile();
    texto->setFocus();
    texto->moveCursor(QTextCursor::End);
    const QString pegado = QStringLiteral("PEGADO");
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(pegado, QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->setText(pegado, QClipboard::Selection);
    }
    QString saved = QStringLiteral("texto A");

    if (edit == QLatin1String("Ctrl+V")) {
        QTest::sendKeyEvent(QTest::Click, texto, Qt::Key_V, QString(QChar(0x16)),
                            Qt::ControlModifier);
    } else if (edit == QLatin1String("Shift+Insert")) {
        QTest::sendKeyEvent(QTest::Click, texto, Qt::Key_Insert, QString(), Qt::ShiftModifier);
    } else if (edit == QLatin1String("Ctrl+Shift+Insert")) {
        QTest::sendKeyEvent(QTest::Click, texto, Qt::Key_Insert, QString(),
                            Qt::ControlModifier | Qt::ShiftModifier);
    } else if (edit == QLatin1String("middle click")) {
        QTest::mouseClick(texto->viewport(), Qt::MiddleButton, {},
                          texto->viewport()->rect().center());
    } else if (edit == QLatin1String("letter")) {
        QTest::keyClick(texto, Qt::Key_Y);
    } else if (edit == QLatin1String("undo saved") || edit == QLatin1String("letter undone")) {
        QTest::keyClick(texto, Qt::Key_Y);
        if (edit == QLatin1String("undo saved")) {
            win.seam.saveFiles.enqueue(a);
            win.w->editor().saveCommand();
            saved += u'y';
        }
        QTest::keyClick(texto, Qt::Key_Z, Qt::ControlModifier);
    } else {
        QTest::keyClick(texto, Qt::Key_Left);
    }
    QCoreApplication::processEvents();
    clipboard->clear(QClipboard::Clipboard);
    QCOMPARE(win.w->editor().text() != saved, changes);
    QCOMPARE(win.w->session().textModified(), changes);

    win.seam.messages.clear();
    win.seam.answers.enqueue(MessageAnswer::No);
    QVERIFY(win.w->close());
    QCOMPARE(cajas(win.seam), changes ? QStringList{kPregunta} : QStringList());
}

// No path to a file dialog for the candidate: in exam mode the four text commands
// are not in the menu at all, and in training mode they are off while a test is
// armed or running. Their handlers refuse too, as do their shortcuts; once a
// training test is over they work again.
void TstTexts::comandosDeTexto_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<int>("fase"); // 0 ready, 1 armed, 2 running, 3 stopped
    QTest::addColumn<bool>("disponibles");

    QTest::newRow("exam, ready") << false << 0 << false;
    QTest::newRow("exam, armed") << false << 1 << false;
    QTest::newRow("exam, running") << false << 2 << false;
    QTest::newRow("training, armed") << true << 1 << false;
    QTest::newRow("training, running") << true << 2 << false;
    QTest::newRow("training, stopped") << true << 3 << true;
}

void TstTexts::comandosDeTexto()
{
    QFETCH(bool, training);
    QFETCH(int, fase);
    QFETCH(bool, disponibles);

    ProgramDir dir(
        {QStringLiteral("entrenamiento=%1").arg(QLatin1String(training ? "true" : "false"))});
    fixture::writeFile(dir.file(QStringLiteral("TEXTOEXAMEN.TXT")), "abc");
    Window win(dir);
    win.child<QLineEdit>("dni")->setText(QStringLiteral("12345678Z"));
    win.child<QLineEdit>("name")->setText(QStringLiteral("Ana"));
    if (fase >= 1) {
        win.child<QPushButton>("startButton")->click();
    }
    if (fase >= 2) {
        QTest::keyClicks(win.child<TypingBox>("typingBox"), QStringLiteral("a"));
    }
    if (fase >= 3) {
        win.child<QPushButton>("stopButton")->click();
    }
    win.seam.messages.clear();
    const QString antes = win.w->editor().text();
    const QString otro = dir.file(QStringLiteral("otro.txt"));
    fixture::writeFile(otro, "xyz");
    const QString copia = dir.file(QStringLiteral("copia.txt"));

    for (const char *nombre : {"newText", "openText", "saveText", "closeText"}) {
        auto *comando = win.child<QAction>(nombre);
        QCOMPARE(comando->isVisible(), training);
        QCOMPARE(comando->isEnabled(), disponibles);
    }
    if (disponibles) {
        win.seam.saveFiles.enqueue(copia);
        win.w->editor().saveCommand();
        QCOMPARE(win.seam.saveDialogs.size(), 1);
        QCOMPARE(fixture::readFile(copia), QByteArray("abc"));
        return;
    }

    win.seam.openFiles.enqueue(otro);
    win.seam.saveFiles.enqueue(copia);
    for (const Qt::Key tecla : {Qt::Key_N, Qt::Key_O, Qt::Key_G}) {
        QTest::keyClick(win.w.get(), tecla, Qt::ControlModifier);
    }
    win.w->editor().newCommand();
    win.w->editor().openCommand();
    win.w->editor().saveCommand();
    win.w->editor().closeTextCommand();

    QCOMPARE(win.seam.openDialogs.size(), 0);
    QCOMPARE(win.seam.saveDialogs.size(), 0);
    QCOMPARE(cajas(win.seam), QStringList());
    QCOMPARE(win.w->editor().text(), antes);
    QVERIFY(!QFile::exists(copia));
}

// The unsaved-text question before "&Nuevo", "&Cerrar" and "&Abrir": No drops the
// edits, Yes saves first and the command goes on only if the text got saved.
void TstTexts::preguntaAntesDeDescartar_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs"); // "" cancels the save dialog
    QTest::addColumn<bool>("goesOn");

    const int yes = int(MessageAnswer::Yes);
    const int no = int(MessageAnswer::No);
    QTest::newRow("nuevo, no") << "newText" << no << "" << true;
    QTest::newRow("nuevo, yes, saved") << "newText" << yes << "c.txt" << true;
    QTest::newRow("nuevo, yes, save cancelled") << "newText" << yes << "" << false;
    QTest::newRow("cerrar, yes, save cancelled") << "closeText" << yes << "" << false;
    QTest::newRow("abrir, no") << "openText" << no << "" << true;
    QTest::newRow("abrir, yes, saved") << "openText" << yes << "c.txt" << true;
    QTest::newRow("abrir, yes, save cancelled") << "openText" << yes << "" << false;
    QTest::newRow("abrir, yes, save failed") << "openText" << yes << "no/c.txt" << false;
}

void TstTexts::preguntaAntesDeDescartar()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, goesOn);
    Editando e;
    const QString b = e.dir.file(QStringLiteral("b.txt"));
    fixture::writeFile(b, "texto B");
    const QString c = saveAs.isEmpty() ? QString() : e.dir.file(saveAs);
    e.win.seam.answers.enqueue(MessageAnswer(answer));
    e.win.seam.saveFiles.enqueue(c);
    e.win.seam.openFiles.enqueue(b);

    e.win.child<QAction>(command.toLatin1().constData())->trigger();

    QVERIFY(!e.win.seam.messages.isEmpty());
    QCOMPARE(caja(e.win.seam.messages.constFirst()), kPregunta);
    QCOMPARE(e.win.seam.saveDialogs.size(), answer == int(MessageAnswer::Yes) ? 1 : 0);
    const bool saved = !c.isEmpty() && QFileInfo::exists(c);
    if (saved) {
        QCOMPARE(ansi_codec::decode(fixture::readFile(c)), e.editado());
    }
    if (!goesOn) {
        QCOMPARE(e.win.seam.openDialogs.size(), 0);
        QCOMPARE(e.win.w->editor().text(), e.editado());
        QVERIFY(e.win.w->session().textModified());
        return;
    }
    QVERIFY(!e.win.w->session().textModified());
    if (command == QLatin1String("openText")) {
        QCOMPARE(e.win.seam.openDialogs.size(), 1);
        QCOMPARE(e.win.w->editor().text(), QStringLiteral("texto B"));
        QCOMPARE(e.win.w->editor().textFile(), b);
    } else {
        QCOMPARE(e.win.w->editor().text(), QString());
        QCOMPARE(e.win.w->editor().textFile(), saved ? c : e.a);
    }
    QCOMPARE(cajas(e.win.seam), QStringList{kPregunta});
}

// After "&Nuevo", "&Cerrar" or "&Abrir" the window is ready for a new text: the view
// editable with the caret at the start, the typing box empty, the start button and
// the parameters enabled even with no candidate, the status label in the error red.
void TstTexts::reinicio_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nuevo") << "newText" << QString();
    QTest::newRow("cerrar") << "closeText" << QString();
    QTest::newRow("abrir") << "openText" << QStringLiteral("texto B\r\n");
}

void TstTexts::reinicio()
{
    QFETCH(QString, command);
    QFETCH(QString, shown);
    Editando e;
    const QString b = e.dir.file(QStringLiteral("b.txt"));
    fixture::writeFile(b, "texto B\n");
    auto *textoact = e.win.child<TypingBox>("typingBox");
    auto *cmdIniciar = e.win.child<QPushButton>("startButton");
    auto *mnuAbrir = e.win.child<QAction>("openText");
    auto *lblError = e.win.child<QLabel>("status");
    const QList<QLineEdit *> campos = {
        e.win.child<QLineEdit>("timeLimit"), e.win.child<QLineEdit>("minimumToScore"),
        e.win.child<QLineEdit>("minimumToPass"), e.win.child<QLineEdit>("maximum"),
        e.win.child<QLineEdit>("accuracyToPass")};
    // The window as a test leaves it.
    textoact->setPlainText(QStringLiteral("escrito"));
    e.texto->setReadOnly(true);
    e.texto->moveCursor(QTextCursor::End);
    cmdIniciar->setEnabled(false);
    mnuAbrir->setEnabled(false);
    for (QLineEdit *campo : campos) {
        campo->setEnabled(false);
    }
    e.win.seam.answers.enqueue(MessageAnswer::No);
    e.win.seam.openFiles.enqueue(b);
    if (command == QLatin1String("openText")) {
        e.win.w->editor().openCommand(); // its menu item is disabled here
    } else {
        e.win.child<QAction>(command.toLatin1().constData())->trigger();
    }

    QCOMPARE(cajas(e.win.seam), QStringList{kPregunta});
    QCOMPARE(e.win.w->editor().text(), shown);
    QVERIFY(!e.win.w->session().textModified());
    QCOMPARE(e.win.w->initialText(), QString());
    QCOMPARE(e.win.w->editor().textFile(), shown.isEmpty() ? e.a : b);
    QVERIFY(!e.texto->isReadOnly());
    QCOMPARE(e.texto->textCursor().position(), 0);
    QVERIFY(!e.texto->textCursor().hasSelection());
    QCOMPARE(e.win.w->typedText(), QString());
    QVERIFY(e.win.child<QLineEdit>("dni")->text().isEmpty());
    QVERIFY(cmdIniciar->isEnabled());
    QVERIFY(mnuAbrir->isEnabled());
    for (QLineEdit *campo : campos) {
        QVERIFY2(campo->isEnabled(), qPrintable(campo->objectName()));
    }
    QCOMPARE(lblError->palette().color(QPalette::WindowText), QColor(231, 3, 0));
}

// The configured exam file is never written, whatever the letter case of the name
// chosen; the dialog comes back pre-filled with the file the text came from.
void TstTexts::rechazoFicheroExamen_data()
{
    QTest::addColumn<QString>("variant");

    QTest::newRow("same name") << "same";
    QTest::newRow("file name in lower case") << "lower";
    QTest::newRow("whole path in upper case") << "upper";
}

void TstTexts::rechazoFicheroExamen()
{
    QFETCH(QString, variant);
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    fixture::writeFile(dir.file(QStringLiteral("TEXTOEXAMEN.TXT")), kBytes1252);
    Window win(dir);
    const QString examen =
        exam_settings::joinPath(win.w->settings().examTextDir, QStringLiteral("TEXTOEXAMEN.TXT"));
    win.w->editor().loadExamText();
    QTest::keyClick(win.child<ReferenceView>("referenceView"), Qt::Key_X, Qt::NoModifier);

    QString elegido = examen;
    if (variant == QLatin1String("lower")) {
        elegido = dir.file(QStringLiteral("textoexamen.txt"));
    } else if (variant == QLatin1String("upper")) {
        elegido = examen.toUpper();
    }
    const QString otro = dir.file(QStringLiteral("otro.txt"));
    win.seam.saveFiles << elegido << otro;
    win.w->editor().saveCommand();

    QCOMPARE(cajas(win.seam), QStringList{kRechazo});
    QCOMPARE(win.seam.saveDialogs.size(), 2);
    for (const FileDialogRequest &d : std::as_const(win.seam.saveDialogs)) {
        QCOMPARE(d.title, QStringLiteral("Guardar archivo de texto"));
        QCOMPARE(d.filter, QStringLiteral("Archivos de texto (*.txt)"));
        QCOMPARE(d.defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(d.directory, documentos());
        QCOMPARE(d.fileName, examen);
    }
    QCOMPARE(fixture::readFile(examen), kBytes1252);
    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("textoexamen.txt"))));
    QCOMPARE(fixture::readFile(otro), "x" + kBytes1252);
    QCOMPARE(win.w->editor().textFile(), otro);
    QVERIFY(!win.w->session().textModified());
}

// Another existing file is overwritten only after Yes; No brings the dialog back.
// The file the text came from is overwritten without a question.
void TstTexts::sobreescritura_data()
{
    QTest::addColumn<QStringList>("chosen"); // "a", "b" or "" (cancel)
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("savedTo");

    QTest::newRow("other file, yes") << QStringList{"b"} << 1 << "b";
    QTest::newRow("other file, no, then cancel") << QStringList{"b", ""} << 1 << "";
    QTest::newRow("other file, no, then current") << QStringList{"b", "a"} << 1 << "a";
    QTest::newRow("current file asks nothing") << QStringList{"a"} << 0 << "a";
}

void TstTexts::sobreescritura()
{
    QFETCH(QStringList, chosen);
    QFETCH(int, questions);
    QFETCH(QString, savedTo);
    Editando e;
    const QString b = e.dir.file(QStringLiteral("b.txt"));
    fixture::writeFile(b, "texto B");
    for (const QString &c : chosen) {
        e.win.seam.saveFiles.enqueue(c.isEmpty() ? QString() : c == QLatin1String("a") ? e.a : b);
    }
    // Yes for a single question; No when the dialog is to come back.
    e.win.seam.answers.enqueue(chosen.size() == 1 ? MessageAnswer::Yes : MessageAnswer::No);

    e.win.w->editor().saveCommand();

    QCOMPARE(cajas(e.win.seam), QStringList(questions, kSobreescribir));
    QCOMPARE(e.win.seam.saveDialogs.size(), chosen.size());
    for (const FileDialogRequest &d : std::as_const(e.win.seam.saveDialogs)) {
        QCOMPARE(d.fileName, e.a);
    }
    const QByteArray editado = ansi_codec::encode(e.editado());
    QCOMPARE(fixture::readFile(e.a), savedTo == QLatin1String("a") ? editado : e.bytesA);
    QCOMPARE(fixture::readFile(b), savedTo == QLatin1String("b") ? editado : "texto B");
    QCOMPARE(e.win.w->session().textModified(), savedTo.isEmpty());
    QCOMPARE(e.win.w->editor().textFile(), savedTo == QLatin1String("b") ? b : e.a);
}

// A save that fails shows the one message, does not show the dialog again, leaves
// the files on disk as they were and keeps the text unsaved.
void TstTexts::guardadoFallido_data()
{
    QTest::addColumn<QString>("name"); // "a" is the file the text came from

    QTest::newRow("folder missing") << "no/c.txt";
    QTest::newRow("folder is a file") << "a.txt/c.txt";
#ifdef Q_OS_UNIX
    QTest::newRow("write fails over the current file") << "a";
#endif
}

void TstTexts::guardadoFallido()
{
    QFETCH(QString, name);
    Editando e;
    const bool current = name == QLatin1String("a");
    e.win.seam.saveFiles.enqueue(current ? e.a : e.dir.file(name));
    {
#ifdef Q_OS_UNIX
        std::optional<LimiteDeTamano> limite;
        if (current) {
            limite.emplace(4);
        }
#endif
        e.win.w->editor().saveCommand();
    }

    QCOMPARE(cajas(e.win.seam), QStringList{kErrorGuardar});
    QCOMPARE(e.win.seam.saveDialogs.size(), 1);
    QCOMPARE(fixture::readFile(e.a), e.bytesA);
    QVERIFY(!QFileInfo::exists(e.dir.file(name)));
    QStringList ficheros = QDir(e.dir.path()).entryList(QDir::Files | QDir::Hidden);
    ficheros.sort();
    QCOMPARE(ficheros, QStringList({QStringLiteral("Tecleaduras.ini"), QStringLiteral("a.txt")}));
    QVERIFY(e.win.w->session().textModified());
    QCOMPARE(e.win.w->editor().textFile(), e.a);
}

namespace {

void pulsarCombinacion(QWidget *w, QKeySequence::StandardKey accion, int cual = 0)
{
    const QKeyCombination tecla = QKeySequence::keyBindings(accion).at(cual)[0];
    QTest::keyClick(w, tecla.key(), tecla.keyboardModifiers());
}

} // namespace

// The training editor undoes and redoes the edits; a test empties the history, so
// neither its padding nor an edit from before it can be undone during or after it.
void TstTexts::deshacerYRehacer()
{
    Editando e;
    const QString original = ansi_codec::decode(e.bytesA);
    pulsarCombinacion(e.texto, QKeySequence::Undo);
    QCOMPARE(e.win.w->editor().text(), original);
    pulsarCombinacion(e.texto, QKeySequence::Redo);
    QCOMPARE(e.win.w->editor().text(), e.editado());

    e.win.child<QPushButton>("startButton")->click();
    const QString conRelleno = e.win.w->editor().text();
    QVERIFY(conRelleno.startsWith(e.editado()) && conRelleno != e.editado());
    pulsarCombinacion(e.texto, QKeySequence::Undo);
    QCOMPARE(e.win.w->editor().text(), conRelleno);

    e.win.child<QPushButton>("stopButton")->click();
    QCOMPARE(e.win.w->editor().text(), e.editado());
    pulsarCombinacion(e.texto, QKeySequence::Undo);
    QCOMPARE(e.win.w->editor().text(), e.editado());
    QVERIFY(!e.texto->document()->isUndoAvailable());
}

// Cut has nowhere to put the text (the clipboard is kept empty): every cut key
// leaves the selection where it is.
void TstTexts::cortarNoPierdeTexto()
{
    Editando e;
    const QList<QKeySequence> teclas = QKeySequence::keyBindings(QKeySequence::Cut);
    QVERIFY(!teclas.isEmpty());
    for (int i = 0; i < teclas.size(); ++i) {
        e.texto->selectAll();
        pulsarCombinacion(e.texto, QKeySequence::Cut, i);
        QVERIFY2(e.win.w->editor().text() == e.editado(), qPrintable(teclas.at(i).toString()));
    }
}

QTEST_MAIN(TstTexts)
#include "tst_texts.moc"

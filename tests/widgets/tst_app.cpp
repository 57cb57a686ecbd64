// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the main window as it stands after loading in exam and in training mode,
// the warnings it shows for unusable settings, and Qt's dialogs in Spanish.
#include "core/ansi_codec.h"
#include "core/exam_settings.h"
#include "core/ini_file.h"
#include "core/numeric.h"
#include "core/version.h"
#include "platform/qt_seam.h"
#include "widgets/translations.h"
#include "widgets/typing_box.h"
#include "window_fixture.h"

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValidator>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#include <clocale>

using fixture::ProgramDir;
using fixture::Window;

// Each slot builds its own program folder and window. The only state the slots share is the
// default locale set in initTestCase, which dialogsInSpanish changes and then restores.
class TestApp : public QObject
{
    Q_OBJECT

private slots:
    // The expected warnings are made with QLocale(), so the default must match the Spanish that
    // the window's own texts use.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void warningAtStart_data();
    void warningAtStart();

    void windowPerMode_data();
    void windowPerMode();
    void controlsAndMenu();
    void timeInField_data();
    void timeInField();
    void thresholdsInField_data();
    void thresholdsInField();
    void versionAndFont();
    void focusOnActivation();
    void lockedUntilUnload();
    void settingsOutsideTheProgram();
    void dialogsInSpanish();
};

// The window tells the user once, with the reader's words, while it loads; in exam
// mode with the administration password every copy of the program shares, it tells
// the administrator to set one with tecleaduras-clave.
void TestApp::warningAtStart_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no file at all
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("passwordWarning");

    // The CRLF makes the password line a complete line when it is appended after the others.
    const QByteArray ownPassword = fixture::kOwnPasswordLine.toLatin1() + "\r\n";
    // With no file, the reader has nothing to complain of and the defaults apply; those defaults
    // mean exam mode with the built-in password, hence the password warning.
    QTest::newRow("absent file") << QByteArray() << false << true;
    // Without a [Settings] header the reader warns, and the time field falls back to its default,
    // as the last check of the slot expects.
    QTest::newRow("no [Settings] section") << QByteArray("tiempo=5\r\n") << true << true;
    // A mark before the header, and no line break after the last line, are both accepted: there is
    // no warning and tiempo=5 is read.
    QTest::newRow("section after a mark")
        << QByteArray("\xef\xbb\xbf[Settings]\r\ntiempo=5") << false << true;
    // The board's own hash is what silences the password warning in exam mode.
    QTest::newRow("exam with its own password")
        << QByteArray("[Settings]\r\ntiempo=5\r\n") + ownPassword << false << false;
    // Training mode gets no password warning even with the built-in password.
    QTest::newRow("training with the built-in password")
        << QByteArray("[Settings]\r\ntiempo=5\r\nentrenamiento=true\r\n") << false << false;
}

void TestApp::warningAtStart()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, warning);
    QFETCH(bool, passwordWarning);

    ProgramDir dir;
    const QString file = dir.file(QStringLiteral("Tecleaduras.ini"));
    // ProgramDir always writes a settings file, so it is removed here. The absent-file row needs
    // no file, and the other rows get only the bytes of their own row.
    QVERIFY(QFile::remove(file));
    if (!ini.isEmpty()) {
        fixture::writeFile(file, ini);
    }
    // The expected text comes from the reader itself, so the test checks that the window passes
    // the reader's words on unchanged, not what those words are.
    const QString expected = exam_settings::readFile(file, QLocale()).outcome.error();
    // This ties each row's `warning` flag to what the reader actually reports, so a wrong row
    // fails here rather than in the message comparison.
    QCOMPARE(expected.isEmpty(), !warning);

    // The window is not shown. Its messages are recorded by the fake seam, and the order checked
    // below is the reader's warning first, then the password one.
    Window win(dir, false);
    QStringList boxes;
    if (warning) {
        boxes.append(expected);
    }
    if (passwordWarning) {
        boxes.append(QStringLiteral("Este puesto está en modo examen con la contraseña de "
                                    "administración que trae el programa, la misma en todas sus "
                                    "copias.\r\nAntes del examen, ponga una propia: ejecute "
                                    "tecleaduras-clave y copie la línea clave_administracion=… "
                                    "que escribe en la sección [Settings] de «%1».")
                         .arg(QDir::toNativeSeparators(file)));
    }
    // Comparing the count exactly is what proves each warning is shown once and no other box
    // appears.
    QCOMPARE(win.seam.messages.size(), boxes.size());
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        QCOMPARE(win.seam.messages[i].text, boxes[i]);
        QCOMPARE(win.seam.messages[i].caption, QStringLiteral("tecleaduras"));
        QCOMPARE(win.seam.messages[i].icon, MessageIcon::Exclamation);
    }
    // The time shows as "05" whenever a [Settings] section was read, and as "99" otherwise: for
    // the absent file and for the file without a header.
    QCOMPARE(win.child<QLineEdit>("timeLimit")->text(),
             ini.contains("[Settings]") ? QStringLiteral("05") : QStringLiteral("99"));
}

void TestApp::windowPerMode_data()
{
    QTest::addColumn<bool>("training");
    QTest::newRow("exam") << false;
    QTest::newRow("training") << true;
}

// In exam mode the candidate can neither start, stop, open texts nor quit from the window, and the
// settings fields are locked. Training mode opens these up.
void TestApp::windowPerMode()
{
    QFETCH(bool, training);
    ProgramDir dir(
        {training ? QStringLiteral("entrenamiento=true") : QStringLiteral("entrenamiento=false")});
    Window win(dir);
    QCOMPARE(win.child<QPushButton>("startButton")->isEnabled(), training);
    QCOMPARE(win.child<QPushButton>("stopButton")->isVisible(), training);
    // Stop starts disabled in both modes, because no test is running yet.
    QCOMPARE(win.child<QPushButton>("stopButton")->isEnabled(), false);
    QCOMPARE(win.child<QAction>("openText")->isVisible(), training);
    QCOMPARE(win.child<QAction>("openText")->isEnabled(), training);
    // The practice texts and the practice from one's mistakes: training only.
    QCOMPARE(win.child<QMenu>("practiceMenu")->menuAction()->isVisible(), training);
    // The practice menu is emptied in exam mode as well as hidden, so its shortcuts cannot reach
    // its entries.
    QCOMPARE(win.child<QMenu>("practiceMenu")->actions().isEmpty(), !training);
    QCOMPARE(win.child<QAction>("quit")->isVisible(), training);
    QCOMPARE(win.child<QAction>("quit")->isEnabled(), training);
    QCOMPARE(win.child<QAction>("print")->isEnabled(), false);
    QCOMPARE(win.child<QGroupBox>("figures")->isVisible(), training);
    QCOMPARE(win.child<QPlainTextEdit>("referenceView")->isReadOnly(), !training);
    QVERIFY(win.child<QPlainTextEdit>("referenceView")->toPlainText().isEmpty());
    for (const char *name :
         {"timeLimit", "minimumToScore", "minimumToPass", "maximum", "accuracyToPass"}) {
        QCOMPARE(win.child<QLineEdit>(name)->isEnabled(), training);
    }
    QVERIFY(!win.child<TypingBox>("typingBox")->isEnabled());
    // The tick timer stays idle until a test starts. It is a one-second PreciseTimer so that ticks
    // are not coarsened.
    QVERIFY(!win.child<QTimer>("tickTimer")->isActive());
    QCOMPARE(win.child<QTimer>("tickTimer")->interval(), 1000);
    QCOMPARE(win.child<QTimer>("tickTimer")->timerType(), Qt::PreciseTimer);
    QCOMPARE(win.w->session().printCount(), 0);
    QCOMPARE(win.w->session().textModified(), false);
    // Loading clears the clipboard once, in both modes.
    QCOMPARE(win.seam.clipboardClears, 1);
    // With no other settings file named, the window uses the one beside the program.
    QCOMPARE(win.w->settingsPath(), dir.file(QStringLiteral("Tecleaduras.ini")));
}

void TestApp::controlsAndMenu()
{
    ProgramDir dir;
    Window win(dir, false);
    QCOMPARE(win.w->windowTitle(),
             QStringLiteral("Examen de mecanografía de Auxiliar Administrativo"));
    const QList<std::pair<const char *, QString>> labels{
        {"textHeading", "TEXTO"},
        {"dniLabel", "D.N.I.:"},
        {"nameLabel", "Nombre y Apellidos:"},
        {"minutesLabel", "Minutos:"},
        {"accuracyLabel", QStringLiteral("Porcentaje mínimo de exactitud:")},
        {"minimumToScoreLabel", QStringLiteral("Mínimo para puntuar:")},
        {"minimumToPassLabel", "Aprobado:"},
        {"maximumLabel", QStringLiteral("Nota Máxima:")},
        {"hitsCaption", " Aciertos "},
        {"errorsCaption", " Errores "},
        {"hitsPerMinuteCaption", " Aciertos/Min. "},
        {"timeCaption", " Tiempo "},
        {"minutesUnit", "min."},
        {"secondsUnit", "seg."},
        {"exactRateCaption", " Teclead. exactas/Min. "},
        {"speedGradeCaption", " Nota Velocidad"},
        {"accuracyCaption", " % Exactitud"},
        {"accuracyGradeCaption", " Nota Exactitud"},
        {"finalGradeCaption", " Nota Total"},
        {"status", ""},
        {"exactRate", ""},
        {"speedGrade", ""},
        {"accuracy", ""},
        {"accuracyGrade", ""},
        {"finalGrade", ""},
    };
    // QVERIFY2 returns before the null label would be dereferenced, and it names the missing
    // label.
    for (const auto &[name, text] : labels) {
        QLabel *label = win.child<QLabel>(name);
        QVERIFY2(label, name);
        QCOMPARE(label->text(), text);
    }
    QVERIFY(win.child<QLabel>("keyboardPicture"));
    QCOMPARE(win.child<QPushButton>("startButton")->text(), QStringLiteral("&Iniciar"));
    QCOMPARE(win.child<QPushButton>("stopButton")->text(), QStringLiteral("&Detener"));
    QCOMPARE(win.child<QGroupBox>("timeFrame")->title(), QStringLiteral("Tiempo"));
    QCOMPARE(win.child<QGroupBox>("accuracyFrame")->title(), QStringLiteral("Exactitud"));
    QCOMPARE(win.child<QGroupBox>("rangesFrame")->title(),
             QStringLiteral("Intervalos de tecleaduras exactas para el cálculo de la nota"));
    QCOMPARE(win.child<QGroupBox>("figures")->title(), QString());
    for (const char *name :
         {"dni", "name", "hits", "errors", "hitsPerMinute", "minutes", "seconds"}) {
        QVERIFY2(win.child<QLineEdit>(name), name);
    }

    QMenu *menu = win.child<QMenu>("fileMenu");
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&Archivo"));
    QStringList order;
    QStringList captions;
    QStringList shortcuts;
    // Separators are listed as "-" and matched by object name. PortableText keeps the shortcut
    // strings the same on every platform; the Spanish "Guardar" takes Ctrl+G.
    for (QAction *a : menu->actions()) {
        order << a->objectName();
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        shortcuts << a->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(order,
             QStringList({"newText", "openText", "saveText", "closeText", "separatorBeforePrint",
                          "print", "writeAgain", "statistics", "separatorBeforeQuit", "quit"}));
    QCOMPARE(captions,
             QStringList({"&Nuevo", "&Abrir", "&Guardar", "&Cerrar", "-", "&Imprimir",
                          "Guardar de &nuevo el resultado…", "&Estadísticas…", "-", "&Salir"}));
    QCOMPARE(shortcuts,
             QStringList({"Ctrl+N", "Ctrl+O", "Ctrl+G", "", "", "Ctrl+I", "", "Ctrl+T", "", ""}));

    // The number fields take digits only, as many as their mask has positions.
    QLineEdit *time = win.child<QLineEdit>("timeLimit");
    QLineEdit *minimum = win.child<QLineEdit>("minimumToScore");
    QCOMPARE(time->maxLength(), 2);
    QCOMPARE(minimum->maxLength(), 3);
    // `pos` is the cursor position that validate() reads and may move. It is shared by both calls
    // because neither result depends on it here.
    int pos = 0;
    QString letters = QStringLiteral("a1");
    // A single letter makes the whole text Invalid, not merely Intermediate.
    QCOMPARE(time->validator()->validate(letters, pos), QValidator::Invalid);
    QString digits = QStringLiteral("123");
    // Three digits fill the three-position field exactly and are Acceptable.
    QCOMPARE(minimum->validator()->validate(digits, pos), QValidator::Acceptable);
}

void TestApp::timeInField_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("5 as 05") << "tiempo=5" << "05";
    QTest::newRow("45 as 45") << "tiempo=45" << "45";
    // An empty line adds nothing to the file, so the time's default of 100 applies. It is too wide
    // for the two-position field and is shown as 99.
    QTest::newRow("default 100 as 99") << "" << "99";
    // Both a negative value and a non-numeric one show as 00 rather than leaving the field empty,
    // unlike the threshold fields.
    QTest::newRow("negative as 00") << "tiempo=-3" << "00";
    QTest::newRow("not a number as 00") << "tiempo=x" << "00";
    // clang-format on
}

void TestApp::timeInField()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    // An empty `line` must give no extra line at all, not an empty line in the file.
    ProgramDir dir(line.isEmpty() ? QStringList() : QStringList{line});
    Window win(dir, false);
    QCOMPARE(win.child<QLineEdit>("timeLimit")->text(), shown);
}

// The three thresholds and the accuracy show the settings' text when it fits the
// field; otherwise the field's largest value, 0, or nothing.
void TestApp::thresholdsInField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("plain") << "120" << "120";
    QTest::newRow("leading zero kept") << "050" << "050";
    QTest::newRow("two zeros kept") << "007" << "007";
    QTest::newRow("short") << "07" << "07";
    // "0050" has four characters, one too many for the field, so the number 50 is shown without
    // its zeros. "050" fits and keeps its zeros.
    QTest::newRow("too long with zeros") << "0050" << "50";
    // 1000 needs four digits, so the field shows its largest value, 999.
    QTest::newRow("too big") << "1000" << "999";
    QTest::newRow("negative") << "-5" << "0";
    QTest::newRow("not a number") << "abc" << "";
    // clang-format on
}

void TestApp::thresholdsInField()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    // The same value goes into all four keys, so each row checks all four fields at once.
    ProgramDir dir({QStringLiteral("tecleaduras_minimo=") + value,
                    QStringLiteral("tecleaduras_aprobado=") + value,
                    QStringLiteral("tecleaduras_maximo=") + value,
                    QStringLiteral("porcentaje_exactitud_aprobado=") + value});
    Window win(dir, false);
    for (const char *name : {"minimumToScore", "minimumToPass", "maximum", "accuracyToPass"}) {
        QCOMPARE(win.child<QLineEdit>(name)->text(), shown);
    }
}

void TestApp::versionAndFont()
{
    // One file mixes a value that fits, one too big and one not a number, to show that each field
    // is read on its own.
    ProgramDir dir({QStringLiteral("tecleaduras_minimo=120"),
                    QStringLiteral("tecleaduras_aprobado=260"),
                    QStringLiteral("tecleaduras_maximo=1000"),
                    QStringLiteral("porcentaje_exactitud_aprobado=abc")});
    Window win(dir, false);
    const QString credit = win.child<QLabel>("credit")->text();
    const QString shown = QStringLiteral("(versión %1)").arg(version::kNumber);
    // Exactly one space goes before "(versión N)": the first check needs one, the second rules out
    // two.
    QVERIFY2(credit.endsWith(u' ' + shown), qPrintable(credit));
    QVERIFY(!credit.endsWith(QStringLiteral("  ") + shown));
    QCOMPARE(win.child<QLineEdit>("minimumToScore")->text(), QStringLiteral("120"));
    QCOMPARE(win.child<QLineEdit>("minimumToPass")->text(), QStringLiteral("260"));
    QCOMPARE(win.child<QLineEdit>("maximum")->text(), QStringLiteral("999"));
    QCOMPARE(win.child<QLineEdit>("accuracyToPass")->text(), QString());

    for (const char *name : {"referenceView", "typingBox"}) {
        const QFont f = win.child<QWidget>(name)->font();
        QCOMPARE(f.family(), QStringLiteral("Courier New"));
        // 14.25 points is compared exactly, so the font must be set with that fractional size.
        QCOMPARE(f.pointSizeF(), 14.25);
        QCOMPARE(f.bold(), false);
    }
}

void TestApp::focusOnActivation()
{
    ProgramDir dir;
    Window win(dir);
    // The dni field gets focus when the window becomes active. QTRY_COMPARE waits, because focus
    // arrives through events after activation.
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    QLineEdit *dni = win.child<QLineEdit>("dni");
    QTRY_COMPARE(QApplication::focusWidget(), dni);

    QLineEdit *name = win.child<QLineEdit>("name");
    name->setFocus();
    // activate() must skip a dni field that is disabled, or one that is hidden, and leave focus on
    // the field that has it.
    dni->setEnabled(false);
    win.w->activate();
    QCOMPARE(QApplication::focusWidget(), name);
    dni->setEnabled(true);
    dni->hide();
    win.w->activate();
    QCOMPARE(QApplication::focusWidget(), name);
}

void TestApp::lockedUntilUnload()
{
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    QLineEdit *box = win.child<QLineEdit>("hits");
    // The hits field has no context menu while the window is loaded; unload() gives the default
    // menu back.
    QCOMPARE(box->contextMenuPolicy(), Qt::NoContextMenu);
    win.w->unload();
    QCOMPARE(box->contextMenuPolicy(), Qt::DefaultContextMenu);
}

// Even where the environment names no language (LC_ALL=C, as a service or a remote
// shell has it) the standard buttons, the file dialog, numbers and dates and the
// system's error texts (which the results and save messages carry) are Spanish.
void TestApp::dialogsInSpanish()
{
    // LC_ALL is saved and set to C before the default QLocale is taken, so that the restore step
    // also returns the locale the other slots use.
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    const QLocale localeBefore;
    // The scope guard runs on every exit, including early returns from failed checks. setlocale
    // with "" makes the C library read the environment again.
    const auto restore = qScopeGuard([&before, &localeBefore] {
        qputenv("LC_ALL", before);
        std::setlocale(LC_ALL, "");
        QLocale::setDefault(localeBefore);
    });
    // With the C locale as default, any Spanish seen below can only come from
    // translations::install.
    QLocale::setDefault(QLocale::c());
    const auto translation = translations::install();
    QVERIFY(translation);
    // A comma for the decimal point shows that a Spanish locale is in force again after install,
    // although C was set just before.
    QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1234,50"));

    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("Aceptar"));
    // The type column of the file dialog's list.
    QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath())),
             QStringLiteral("Carpeta"));
    QFileDialog dialog;
    // Without DontUseNativeDialog, Qt's own labels might not exist to be looked up by object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QLabel *findIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(findIn);
    // The check is that no English words remain, not the exact Spanish text, which depends on the
    // translation files.
    QVERIFY2(!findIn->text().contains(QStringLiteral("Look")), qPrintable(findIn->text()));
    const QLabel *kind = dialog.findChild<QLabel *>(QStringLiteral("fileTypeLabel"));
    QVERIFY(kind);
    QVERIFY2(!kind->text().contains(QStringLiteral("type")), qPrintable(kind->text()));

    // The program's question box: Qt's standard buttons, in Spanish, No by default.
    QtSeam seam;
    QStringList buttonList;
    QString defaults;
    // showMessage blocks in the box's own event loop. A zero-delay timer therefore runs inside
    // that loop, while the box is the active modal widget, reads its buttons and clicks the
    // default.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons()) {
            buttonList << b->text();
        }
        defaults = box->defaultButton()->text();
        box->defaultButton()->click();
    });
    const MessageAnswer answer =
        seam.showMessage({QStringLiteral("¿Desea guardarlo?"), QStringLiteral("Guardar"),
                          MessageButtons::YesNo, MessageIcon::Question, MessageAnswer::No});
    QCOMPARE(answer, MessageAnswer::No);
    // The buttons are sorted because their order depends on the platform's button layout.
    buttonList.sort();
    QCOMPARE(buttonList, (QStringList{QStringLiteral("&No"), QStringLiteral("&Sí")}));
    QCOMPARE(defaults, QStringLiteral("&No"));

    // Every write to /dev/full fails for lack of space, which gives a system error text to check
    // for Spanish.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.exists()) {
        QSKIP("No /dev/full on this system");
    }
    // Unbuffered makes write() fail at once with -1, instead of later when a buffer is flushed.
    QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(full.write("x"), qint64(-1));
    QVERIFY2(full.errorString().contains(QStringLiteral("No queda espacio en el dispositivo")),
             qPrintable(full.errorString()));
}

void TestApp::settingsOutsideTheProgram()
{
    // An installed program reads settings from another folder (given by the start-up
    // rule): that file wins over the one beside the program, the exam text is looked
    // for beside it, and the credit line's tooltip names it.
    ProgramDir program({QStringLiteral("entrenamiento=false")});
    ProgramDir roomName({QStringLiteral("entrenamiento=true")});
    const QString ini = roomName.file(QStringLiteral("Tecleaduras.ini"));
    // One fake seam serves both windows. The block ends the first window before the second is
    // built.
    FakeSeam seam;
    {
        MainWindow w(seam, WindowSettings::read(seam, program.path(), ini));
        QCOMPARE(w.settingsPath(), ini);
        QVERIFY(w.settings().training);
        // The exam text is looked for in the folder of the settings file in use, given with native
        // separators.
        QCOMPARE(w.settings().examTextDir, QDir::toNativeSeparators(roomName.path()));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("credit"))->toolTip(),
                 QStringLiteral("Ajustes en uso: ") + QDir::toNativeSeparators(ini));
    }
    // The named file sits in a folder that does not exist. It is not replaced by the file beside
    // the program: the tooltip names the missing path and says the defaults are used.
    const QString absent = roomName.file(QStringLiteral("no/Tecleaduras.ini"));
    MainWindow w(seam, WindowSettings::read(seam, program.path(), absent));
    QVERIFY(!w.settings().training);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("credit"))->toolTip(),
             QStringLiteral("No hay fichero de ajustes (%1): se usan los valores por defecto.")
                 .arg(QDir::toNativeSeparators(absent)));
}

// QTEST_MAIN supplies main(), which builds the application object that the window tests need and
// runs the private slots.
QTEST_MAIN(TestApp)
#include "tst_app.moc"

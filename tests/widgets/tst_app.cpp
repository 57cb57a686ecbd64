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

class TstApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void avisoAlArrancar_data();
    void avisoAlArrancar();

    void ventanaPorModo_data();
    void ventanaPorModo();
    void controlesYMenu();
    void tiempoEnCampo_data();
    void tiempoEnCampo();
    void umbralesEnCampo_data();
    void umbralesEnCampo();
    void versionYFuente();
    void focoAlActivar();
    void bloqueoHastaDescargar();
    void ajustesFueraDelPrograma();
    void dialogosEnEspanol();
};

// The window tells the user once, with the reader's words, while it loads; in exam
// mode with the administration password every copy of the program shares, it tells
// the administrator to set one with tecleaduras-clave.
void TstApp::avisoAlArrancar_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no file at all
    QTest::addColumn<bool>("aviso");
    QTest::addColumn<bool>("avisoClave");

    const QByteArray ownPassword = fixture::kOwnPasswordLine.toLatin1() + "\r\n";
    QTest::newRow("absent file") << QByteArray() << false << true;
    QTest::newRow("no [Settings] section") << QByteArray("tiempo=5\r\n") << true << true;
    QTest::newRow("section after a mark")
        << QByteArray("\xef\xbb\xbf[Settings]\r\ntiempo=5") << false << true;
    QTest::newRow("exam with its own password")
        << QByteArray("[Settings]\r\ntiempo=5\r\n") + ownPassword << false << false;
    QTest::newRow("training with the built-in password")
        << QByteArray("[Settings]\r\ntiempo=5\r\nentrenamiento=true\r\n") << false << false;
}

void TstApp::avisoAlArrancar()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, aviso);
    QFETCH(bool, avisoClave);

    ProgramDir dir;
    const QString fichero = dir.file(QStringLiteral("Tecleaduras.ini"));
    QVERIFY(QFile::remove(fichero));
    if (!ini.isEmpty()) {
        fixture::writeFile(fichero, ini);
    }
    const QString esperado = exam_settings::readFile(fichero, QLocale()).outcome.error();
    QCOMPARE(esperado.isEmpty(), !aviso);

    Window win(dir, false);
    QStringList cajas;
    if (aviso) {
        cajas.append(esperado);
    }
    if (avisoClave) {
        cajas.append(QStringLiteral("Este puesto está en modo examen con la contraseña de "
                                    "administración que trae el programa, la misma en todas sus "
                                    "copias.\r\nAntes del examen, ponga una propia: ejecute "
                                    "tecleaduras-clave y copie la línea clave_administracion=… "
                                    "que escribe en la sección [Settings] de «%1».")
                         .arg(QDir::toNativeSeparators(fichero)));
    }
    QCOMPARE(win.seam.messages.size(), cajas.size());
    for (qsizetype i = 0; i < cajas.size(); ++i) {
        QCOMPARE(win.seam.messages[i].text, cajas[i]);
        QCOMPARE(win.seam.messages[i].caption, QStringLiteral("tecleaduras"));
        QCOMPARE(win.seam.messages[i].icon, MessageIcon::Exclamation);
    }
    QCOMPARE(win.child<QLineEdit>("maskTiempo")->text(),
             ini.contains("[Settings]") ? QStringLiteral("05") : QStringLiteral("99"));
}

void TstApp::ventanaPorModo_data()
{
    QTest::addColumn<bool>("training");
    QTest::newRow("exam") << false;
    QTest::newRow("training") << true;
}

void TstApp::ventanaPorModo()
{
    QFETCH(bool, training);
    ProgramDir dir(
        {training ? QStringLiteral("entrenamiento=true") : QStringLiteral("entrenamiento=false")});
    Window win(dir);
    QCOMPARE(win.child<QPushButton>("cmdIniciar")->isEnabled(), training);
    QCOMPARE(win.child<QPushButton>("cmdDetener")->isVisible(), training);
    QCOMPARE(win.child<QPushButton>("cmdDetener")->isEnabled(), false);
    QCOMPARE(win.child<QAction>("mnu_abrir")->isVisible(), training);
    QCOMPARE(win.child<QAction>("mnu_abrir")->isEnabled(), training);
    QCOMPARE(win.child<QAction>("mnu_salir")->isVisible(), training);
    QCOMPARE(win.child<QAction>("mnu_salir")->isEnabled(), training);
    QCOMPARE(win.child<QAction>("mnu_imprimir")->isEnabled(), false);
    QCOMPARE(win.child<QGroupBox>("FrameResultados")->isVisible(), training);
    QCOMPARE(win.child<QPlainTextEdit>("texto")->isReadOnly(), !training);
    QVERIFY(win.child<QPlainTextEdit>("texto")->toPlainText().isEmpty());
    for (const char *name :
         {"maskTiempo", "MaskPuntMin", "MaskPuntApr", "MaskPuntMax", "txtExactitud"}) {
        QCOMPARE(win.child<QLineEdit>(name)->isEnabled(), training);
    }
    QVERIFY(!win.child<QPlainTextEdit>("textoact")->isEnabled());
    QVERIFY(!win.child<QTimer>("Timer1")->isActive());
    QCOMPARE(win.child<QTimer>("Timer1")->interval(), 1000);
    QCOMPARE(win.child<QTimer>("Timer1")->timerType(), Qt::PreciseTimer);
    QCOMPARE(win.w->session().printCount(), 0);
    QCOMPARE(win.w->session().textModified(), false);
    QCOMPARE(win.seam.clipboardClears, 1);
    QCOMPARE(win.w->settingsPath(), dir.file(QStringLiteral("Tecleaduras.ini")));
}

void TstApp::controlesYMenu()
{
    ProgramDir dir;
    Window win(dir, false);
    QCOMPARE(win.w->windowTitle(),
             QStringLiteral("Examen de mecanografía de Auxiliar Administrativo"));
    const QList<std::pair<const char *, QString>> labels{
        {"Label10", "TEXTO"},
        {"Label16", "D.N.I.:"},
        {"Label17", "Nombre y Apellidos:"},
        {"label1", "Minutos:"},
        {"Label15", QStringLiteral("Porcentaje mínimo de exactitud:")},
        {"Label14", QStringLiteral("Mínimo para puntuar:")},
        {"Label12", "Aprobado:"},
        {"Label13", QStringLiteral("Nota Máxima:")},
        {"Label2", " Aciertos "},
        {"Label3", " Errores "},
        {"Label4", " Aciertos/Min. "},
        {"Label5", " Tiempo "},
        {"Label7", "min."},
        {"Label8", "seg."},
        {"Label9", " Teclead. exactas/Min. "},
        {"Label11", " Nota Velocidad"},
        {"Label20", " % Exactitud"},
        {"Label18", " Nota Exactitud"},
        {"Label21", " Nota Total"},
        {"lblError", ""},
        {"lblPuntuacion", ""},
        {"lblNota", ""},
        {"lblPorcExact", ""},
        {"lblNotaExactitud", ""},
        {"lblNotaFinal", ""},
    };
    for (const auto &[name, text] : labels) {
        QLabel *label = win.child<QLabel>(name);
        QVERIFY2(label, name);
        QCOMPARE(label->text(), text);
    }
    QVERIFY(win.child<QLabel>("Image1"));
    QCOMPARE(win.child<QPushButton>("cmdIniciar")->text(), QStringLiteral("&Iniciar"));
    QCOMPARE(win.child<QPushButton>("cmdDetener")->text(), QStringLiteral("&Detener"));
    QCOMPARE(win.child<QGroupBox>("Frame3")->title(), QStringLiteral("Tiempo"));
    QCOMPARE(win.child<QGroupBox>("Frame2")->title(), QStringLiteral("Exactitud"));
    QCOMPARE(win.child<QGroupBox>("Frame1")->title(),
             QStringLiteral("Intervalos de tecleaduras exactas para el cálculo de la nota"));
    QCOMPARE(win.child<QGroupBox>("FrameResultados")->title(), QString());
    for (const char *name : {"MaskDNI", "MaskNombre", "txtAciertos", "txtErrores",
                             "txtTecleadurasmin", "txtTiempoTotalmin", "txtTiempoTotalSeg"}) {
        QVERIFY2(win.child<QLineEdit>(name), name);
    }

    QMenu *menu = win.child<QMenu>("mnu_archivo");
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&Archivo"));
    QStringList order;
    QStringList captions;
    QStringList shortcuts;
    for (QAction *a : menu->actions()) {
        order << a->objectName();
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        shortcuts << a->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(order, QStringList({"mnu_nuevo", "mnu_abrir", "mnu_guardar", "mnu_cerrar", "mnu_sep1",
                                 "mnu_imprimir", "mnu_guardar_de_nuevo", "mnu_estadisticas",
                                 "mnu_sep2", "mnu_salir"}));
    QCOMPARE(captions,
             QStringList({"&Nuevo", "&Abrir", "&Guardar", "&Cerrar", "-", "&Imprimir",
                          "Guardar de &nuevo el resultado…", "&Estadísticas…", "-", "&Salir"}));
    QCOMPARE(shortcuts,
             QStringList({"Ctrl+N", "Ctrl+O", "Ctrl+G", "", "", "Ctrl+I", "", "Ctrl+T", "", ""}));

    // The number fields take digits only, as many as their mask has positions.
    QLineEdit *tiempo = win.child<QLineEdit>("maskTiempo");
    QLineEdit *minimo = win.child<QLineEdit>("MaskPuntMin");
    QCOMPARE(tiempo->maxLength(), 2);
    QCOMPARE(minimo->maxLength(), 3);
    int pos = 0;
    QString letters = QStringLiteral("a1");
    QCOMPARE(tiempo->validator()->validate(letters, pos), QValidator::Invalid);
    QString digits = QStringLiteral("123");
    QCOMPARE(minimo->validator()->validate(digits, pos), QValidator::Acceptable);
}

void TstApp::tiempoEnCampo_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("5 as 05") << "tiempo=5" << "05";
    QTest::newRow("45 as 45") << "tiempo=45" << "45";
    QTest::newRow("default 100 as 99") << "" << "99";
    QTest::newRow("negative as 00") << "tiempo=-3" << "00";
    QTest::newRow("not a number as 00") << "tiempo=x" << "00";
    // clang-format on
}

void TstApp::tiempoEnCampo()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    ProgramDir dir(line.isEmpty() ? QStringList() : QStringList{line});
    Window win(dir, false);
    QCOMPARE(win.child<QLineEdit>("maskTiempo")->text(), shown);
}

// The three thresholds and the accuracy show the settings' text when it fits the
// field; otherwise the field's largest value, 0, or nothing.
void TstApp::umbralesEnCampo_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("plain") << "120" << "120";
    QTest::newRow("leading zero kept") << "050" << "050";
    QTest::newRow("two zeros kept") << "007" << "007";
    QTest::newRow("short") << "07" << "07";
    QTest::newRow("too long with zeros") << "0050" << "50";
    QTest::newRow("too big") << "1000" << "999";
    QTest::newRow("negative") << "-5" << "0";
    QTest::newRow("not a number") << "abc" << "";
    // clang-format on
}

void TstApp::umbralesEnCampo()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    ProgramDir dir({QStringLiteral("tecleaduras_minimo=") + value,
                    QStringLiteral("tecleaduras_aprobado=") + value,
                    QStringLiteral("tecleaduras_maximo=") + value,
                    QStringLiteral("porcentaje_exactitud_aprobado=") + value});
    Window win(dir, false);
    for (const char *name : {"MaskPuntMin", "MaskPuntApr", "MaskPuntMax", "txtExactitud"}) {
        QCOMPARE(win.child<QLineEdit>(name)->text(), shown);
    }
}

void TstApp::versionYFuente()
{
    ProgramDir dir({QStringLiteral("tecleaduras_minimo=120"),
                    QStringLiteral("tecleaduras_aprobado=260"),
                    QStringLiteral("tecleaduras_maximo=1000"),
                    QStringLiteral("porcentaje_exactitud_aprobado=abc")});
    Window win(dir, false);
    const QString credit = win.child<QLabel>("Label6")->text();
    const QString shown = QStringLiteral("(versión %1)").arg(version::kNumber);
    QVERIFY2(credit.endsWith(u' ' + shown), qPrintable(credit));
    QVERIFY(!credit.endsWith(QStringLiteral("  ") + shown));
    QCOMPARE(win.child<QLineEdit>("MaskPuntMin")->text(), QStringLiteral("120"));
    QCOMPARE(win.child<QLineEdit>("MaskPuntApr")->text(), QStringLiteral("260"));
    QCOMPARE(win.child<QLineEdit>("MaskPuntMax")->text(), QStringLiteral("999"));
    QCOMPARE(win.child<QLineEdit>("txtExactitud")->text(), QString());

    for (const char *name : {"texto", "textoact"}) {
        const QFont f = win.child<QPlainTextEdit>(name)->font();
        QCOMPARE(f.family(), QStringLiteral("Courier New"));
        QCOMPARE(f.pointSizeF(), 14.25);
        QCOMPARE(f.bold(), false);
    }
}

void TstApp::focoAlActivar()
{
    ProgramDir dir;
    Window win(dir);
    QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
    QLineEdit *dni = win.child<QLineEdit>("MaskDNI");
    QTRY_COMPARE(QApplication::focusWidget(), dni);

    QLineEdit *name = win.child<QLineEdit>("MaskNombre");
    name->setFocus();
    dni->setEnabled(false);
    win.w->activate();
    QCOMPARE(QApplication::focusWidget(), name);
    dni->setEnabled(true);
    dni->hide();
    win.w->activate();
    QCOMPARE(QApplication::focusWidget(), name);
}

void TstApp::bloqueoHastaDescargar()
{
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    QLineEdit *box = win.child<QLineEdit>("txtAciertos");
    QCOMPARE(box->contextMenuPolicy(), Qt::NoContextMenu);
    win.w->unload();
    QCOMPARE(box->contextMenuPolicy(), Qt::DefaultContextMenu);
}

// Even where the environment names no language (LC_ALL=C, as a service or a remote
// shell has it) the standard buttons, the file dialog, numbers and dates and the
// system's error texts (which the results and save messages carry) are Spanish.
void TstApp::dialogosEnEspanol()
{
    const QByteArray antes = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    const QLocale localeAntes;
    const auto restaurar = qScopeGuard([&antes, &localeAntes] {
        qputenv("LC_ALL", antes);
        std::setlocale(LC_ALL, "");
        QLocale::setDefault(localeAntes);
    });
    QLocale::setDefault(QLocale::c());
    const auto traduccion = translations::install();
    QVERIFY(traduccion);
    QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1234,50"));

    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("Aceptar"));
    // The type column of the file dialog's list.
    QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath())),
             QStringLiteral("Carpeta"));
    QFileDialog dialogo;
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    const QLabel *buscarEn = dialogo.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(buscarEn);
    QVERIFY2(!buscarEn->text().contains(QStringLiteral("Look")), qPrintable(buscarEn->text()));
    const QLabel *tipo = dialogo.findChild<QLabel *>(QStringLiteral("fileTypeLabel"));
    QVERIFY(tipo);
    QVERIFY2(!tipo->text().contains(QStringLiteral("type")), qPrintable(tipo->text()));

    // The program's question box: Qt's standard buttons, in Spanish, No by default.
    QtSeam seam;
    QStringList botones;
    QString porDefecto;
    QTimer::singleShot(0, this, [&] {
        auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(caja);
        for (QAbstractButton *b : caja->buttons()) {
            botones << b->text();
        }
        porDefecto = caja->defaultButton()->text();
        caja->defaultButton()->click();
    });
    const MessageAnswer respuesta =
        seam.showMessage({QStringLiteral("¿Desea guardarlo?"), QStringLiteral("Guardar"),
                          MessageButtons::YesNo, MessageIcon::Question, MessageAnswer::No});
    QCOMPARE(respuesta, MessageAnswer::No);
    botones.sort();
    QCOMPARE(botones, (QStringList{QStringLiteral("&No"), QStringLiteral("&Sí")}));
    QCOMPARE(porDefecto, QStringLiteral("&No"));

    QFile lleno(QStringLiteral("/dev/full"));
    if (!lleno.exists()) {
        QSKIP("No /dev/full on this system");
    }
    QVERIFY(lleno.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(lleno.write("x"), qint64(-1));
    QVERIFY2(lleno.errorString().contains(QStringLiteral("No queda espacio en el dispositivo")),
             qPrintable(lleno.errorString()));
}

void TstApp::ajustesFueraDelPrograma()
{
    // An installed program reads settings from another folder (given by the start-up
    // rule): that file wins over the one beside the program, the exam text is looked
    // for beside it, and the credit line's tooltip names it.
    ProgramDir programa({QStringLiteral("entrenamiento=false")});
    ProgramDir aula({QStringLiteral("entrenamiento=true")});
    const QString ini = aula.file(QStringLiteral("Tecleaduras.ini"));
    FakeSeam seam;
    {
        MainWindow w(seam, programa.path(), nullptr, ini);
        QCOMPARE(w.settingsPath(), ini);
        QVERIFY(w.settings().training);
        QCOMPARE(w.settings().examTextDir, QDir::toNativeSeparators(aula.path()));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label6"))->toolTip(),
                 QStringLiteral("Ajustes en uso: ") + QDir::toNativeSeparators(ini));
    }
    const QString ausente = aula.file(QStringLiteral("no/Tecleaduras.ini"));
    MainWindow w(seam, programa.path(), nullptr, ausente);
    QVERIFY(!w.settings().training);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Label6"))->toolTip(),
             QStringLiteral("No hay fichero de ajustes (%1): se usan los valores por defecto.")
                 .arg(QDir::toNativeSeparators(ausente)));
}

QTEST_MAIN(TstApp)
#include "tst_app.moc"

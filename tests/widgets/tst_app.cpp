// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the settings file with its reading rules and conversions, and the main
// window as it stands after loading in exam and in training mode.
#include "core/ansi_codec.h"
#include "core/exam_settings.h"
#include "core/ini_file.h"
#include "core/numeric.h"
#include "platform/qt_seam.h"
#include "widgets/translations.h"
#include "window_fixture.h"

#include <QAction>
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

    void valorIni_data();
    void valorIni();
    void ficheroAusente();
    void ficheroQueNoSirve_data();
    void ficheroQueNoSirve();
    void avisoAlArrancar_data();
    void avisoAlArrancar();
    void ajustesConvertidos_data();
    void ajustesConvertidos();
    void numeroInicial_data();
    void numeroInicial();
    void redondeoPar_data();
    void redondeoPar();
    void tiempoEntero_data();
    void tiempoEntero();
    void tamanoFuente_data();
    void tamanoFuente();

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
    void dialogosEnEspanol();
};

// One INI text, one key: what the reader hands back. Files come from Windows-1252
// and UTF-8 editors alike: a file is UTF-8 only when all of it is.
void TstApp::valorIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray h = "[Settings]\r\n";
    // One row a case, kept as written rather than one column a line.
    // clang-format off
    QTest::newRow("plain") << h + "tiempo=45\r\n" << "tiempo" << "45";
    QTest::newRow("case of names") << QByteArray("[SETTINGS]\r\nTIEMPO=45\r\n") << "tiempo"
                                   << "45";
    QTest::newRow("blanks around") << h + "  entrenamiento   =   true  \r\n" << "entrenamiento"
                                   << "true";
    QTest::newRow("double quotes") << h + "texto_examen=\"EXAMEN 1.TXT\"\r\n" << "texto_examen"
                                   << "EXAMEN 1.TXT";
    QTest::newRow("single quotes") << h + "texto_examen='A B'\r\n" << "texto_examen" << "A B";
    QTest::newRow("unmatched quotes kept") << h + "texto_examen=\"A B'\r\n" << "texto_examen"
                                           << "\"A B'";
    QTest::newRow("blanks inside quotes kept") << h + "nombreexamen=\"  X  \"\r\n"
                                               << "nombreexamen" << "  X  ";
    QTest::newRow("present and empty") << h + "nombreexamen=\r\n" << "nombreexamen" << "";
    QTest::newRow("absent gives default") << h + "otra=1\r\n" << "nombreexamen" << "DEF";
    QTest::newRow("other section ignored") << QByteArray("[Otra]\r\ntiempo=7\r\n") << "tiempo"
                                           << "DEF";
    QTest::newRow("key after other section") << h + "a=1\r\n[Otra]\r\ntiempo=7\r\n" << "tiempo"
                                             << "DEF";
    QTest::newRow("first of two lines wins") << h + "tiempo=1\r\ntiempo=2\r\n" << "tiempo" << "1";
    QTest::newRow("LF line breaks") << QByteArray("[Settings]\ntiempo=9\n") << "tiempo" << "9";
    QTest::newRow("value after first equals") << h + "fichero_resultados=a=b\r\n"
                                              << "fichero_resultados" << "a=b";
    QTest::newRow("windows-1252 accents")
        << h + "nombreexamen=MECANOGRAF\xcd" "A DE ESPA\xd1" "A\r\n" << "nombreexamen"
        << QStringLiteral("MECANOGRAFÍA DE ESPAÑA");
    QTest::newRow("CR line breaks")
        << QByteArray("[Settings]\rtiempo=9\rnombreexamen=X\r") << "nombreexamen"
        << "X";
    QTest::newRow("mixed line breaks")
        << QByteArray("[Settings]\r\na=1\rb=2\ntiempo=9\r\n") << "tiempo"
        << "9";
    QTest::newRow("CR ends the section")
        << QByteArray("[Otra]\rx=1\r[Settings]\rtiempo=9") << "tiempo"
        << "9";
    QTest::newRow("UTF-8 byte-order mark") << "\xef\xbb\xbf" + h + "tiempo=45\r\n"
                                           << "tiempo"
                                           << "45";
    QTest::newRow("UTF-8 accents") << h + "nombreexamen=MECANOGRAF\xc3\x8d"
                                          "A DE ESPA\xc3\x91"
                                          "A\r\n"
                                   << "nombreexamen" << QStringLiteral("MECANOGRAFÍA DE ESPAÑA");
    QTest::newRow("UTF-8 accents after a mark")
        << "\xef\xbb\xbf" + h + "nombreexamen=Oposici\xc3\xb3n \xe2\x82\xac\n"
        << "nombreexamen" << QStringLiteral("Oposición €");
    QTest::newRow("mark then windows-1252") << "\xef\xbb\xbf" + h + "nombreexamen=Oposici\xf3n\r\n"
                                            << "nombreexamen" << QStringLiteral("Oposición");
    QTest::newRow("windows-1252 pair that looks like UTF-8 elsewhere")
        << h + "a=\xc3\xa1\r\nnombreexamen=\xcdNDICE\r\n"
        << "nombreexamen" << QStringLiteral("ÍNDICE");
    QTest::newRow("300 characters cut to 254")
        << h + "nombreexamen=" + QByteArray(300, 'x') + "\r\n" << "nombreexamen"
        << QString(254, u'x');
    // clang-format on
}

void TstApp::valorIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    fixture::writeFile(path, ini);
    QCOMPARE(FicheroINI::LeeValorINI(path, QStringLiteral("Settings"), key, QStringLiteral("DEF")),
             expected);
}

void TstApp::ficheroAusente()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    const ExamSettings s = ajustes::leerAjustes(ini, QLocale());
    QCOMPARE(s.entrenamiento, false);
    QCOMPARE(s.tiempo, 100);
    QCOMPARE(s.tecleaduras_minimo, QStringLiteral("100"));
    QCOMPARE(s.tecleaduras_aprobado, QStringLiteral("250"));
    QCOMPARE(s.tecleaduras_maximo, QStringLiteral("400"));
    QCOMPARE(s.porcentaje_exactitud_aprobado, QStringLiteral("92"));
    QCOMPARE(s.puntuacion_minimo, 4.99);
    QCOMPARE(s.puntuacion_aprobado, 5.0);
    QCOMPARE(s.puntuacion_maximo, 10.0);
    QCOMPARE(s.fuente_tipo, QStringLiteral("Courier New"));
    QCOMPARE(s.fuente_tam, QStringLiteral("14,25"));
    QCOMPARE(s.fuente_negrita, false);
    QCOMPARE(s.directorio_resultados, ajustes::directorioResultadosPorDefecto());
    QCOMPARE(s.fichero_resultados, QStringLiteral("EXAMEN-"));
    QCOMPARE(s.texto_examen, QStringLiteral("TEXTOEXAMEN.TXT"));
    QCOMPARE(s.directorio_texto_examen, QDir::toNativeSeparators(dir.path()));
    QCOMPARE(s.nombreexamen, QStringLiteral("EXAMEN DE MECANOGRAFÍA"));
#ifndef Q_OS_WIN
    QCOMPARE(s.directorio_resultados, QDir::homePath() + QStringLiteral("/resultados prueba"));
#endif
}

// A settings line and the field it gives after conversion.
// A file that is there but gives nothing is told apart from an absent one: the
// settings are the defaults either way, and only the absent file is silent. Folders,
// pipes and devices are never opened for reading, so none of them can hang.
void TstApp::ficheroQueNoSirve_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("aviso"); // %1: the file; empty: no warning
    QTest::addColumn<int>("tiempo");

    const QString noLeido = QStringLiteral("No se pudo leer el fichero de configuración «%1»: ");
    const QString porDefecto = QStringLiteral("\r\nSe usan los valores por defecto.");
    const QString sinSeccion =
        QStringLiteral("El fichero de configuración «%1» no tiene la sección [Settings].") +
        porDefecto;
    const QString especial =
        noLeido +
        QStringLiteral("No es un archivo normal, sino un dispositivo, una tubería o un "
                       "socket.") +
        porDefecto;
    QTest::newRow("absent") << "absent" << QString() << 100;
    QTest::newRow("readable") << "readable" << QString() << 5;
    QTest::newRow("byte-order mark") << "bom" << QString() << 5;
    QTest::newRow("exactly 64 KiB") << "limit" << QString() << 5;
    QTest::newRow("no [Settings] section") << "other section" << sinSeccion << 100;
    QTest::newRow("empty file") << "empty" << sinSeccion << 100;
    QTest::newRow("one byte over 64 KiB")
        << "over" << noLeido + QStringLiteral("Es demasiado grande (más de 64 KiB).") + porDefecto
        << 100;
    QTest::newRow("a folder") << "folder"
                              << noLeido + QStringLiteral("Es una carpeta, no un archivo.") +
                                     porDefecto
                              << 100;
#ifdef Q_OS_UNIX
    QTest::newRow("a pipe with no writer") << "fifo" << especial << 100;
    QTest::newRow("an endless device") << "/dev/zero" << especial << 100;
    QTest::newRow("a link to a pipe") << "link" << especial << 100;
#endif
}

void TstApp::ficheroQueNoSirve()
{
    QFETCH(QString, kind);
    QFETCH(QString, aviso);
    QFETCH(int, tiempo);

    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    const QByteArray valido = "[Settings]\r\ntiempo=5\r\n";
    if (kind == QLatin1String("readable")) {
        fixture::writeFile(ini, valido);
    } else if (kind == QLatin1String("bom")) {
        fixture::writeFile(ini, "\xef\xbb\xbf" + valido);
    } else if (kind == QLatin1String("limit")) {
        fixture::writeFile(ini,
                           valido + QByteArray(FicheroINI::kTamanoMaximo - valido.size(), ' '));
    } else if (kind == QLatin1String("over")) {
        fixture::writeFile(ini,
                           valido + QByteArray(FicheroINI::kTamanoMaximo - valido.size() + 1, ' '));
    } else if (kind == QLatin1String("other section")) {
        fixture::writeFile(ini, "[Ajustes]\r\ntiempo=5\r\n");
    } else if (kind == QLatin1String("empty")) {
        fixture::writeFile(ini, QByteArray());
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Tecleaduras.ini")));
#ifdef Q_OS_UNIX
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    } else if (kind == QLatin1String("link")) {
        const QString fifo = dir.filePath(QStringLiteral("tuberia"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, ini));
    } else if (kind == QLatin1String("/dev/zero")) {
        ini = kind;
#endif
    }

    QString visto = QStringLiteral("sin tocar");
    const ExamSettings s = ajustes::leerAjustes(ini, QLocale(), &visto);
    QCOMPARE(visto, aviso.isEmpty() ? QString() : aviso.arg(QDir::toNativeSeparators(ini)));
    QCOMPARE(int(s.tiempo), tiempo);
    QCOMPARE(s.nombreexamen, QStringLiteral("EXAMEN DE MECANOGRAFÍA"));
    QCOMPARE(FicheroINI::LeeValorINI(ini, QStringLiteral("Settings"), QStringLiteral("tiempo"),
                                     QStringLiteral("DEF")),
             tiempo == 5 ? QStringLiteral("5") : QStringLiteral("DEF"));
}

// The window tells the user once, with the reader's words, while it loads.
void TstApp::avisoAlArrancar_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no file at all
    QTest::addColumn<bool>("aviso");

    QTest::newRow("absent file") << QByteArray() << false;
    QTest::newRow("no [Settings] section") << QByteArray("tiempo=5\r\n") << true;
    QTest::newRow("section after a mark")
        << QByteArray("\xef\xbb\xbf[Settings]\r\ntiempo=5") << false;
}

void TstApp::avisoAlArrancar()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, aviso);

    ProgramDir dir;
    const QString fichero = dir.file(QStringLiteral("Tecleaduras.ini"));
    QVERIFY(QFile::remove(fichero));
    if (!ini.isEmpty()) {
        fixture::writeFile(fichero, ini);
    }
    QString esperado;
    ajustes::leerAjustes(fichero, QLocale(), &esperado);
    QCOMPARE(esperado.isEmpty(), !aviso);

    Window win(dir, false);
    QList<MessageBoxRequest> cajas;
    if (aviso) {
        cajas.append({esperado, QStringLiteral("tecleaduras"), MessageButtons::Ok,
                      MessageIcon::Exclamation, MessageAnswer::Ok});
    }
    QCOMPARE(win.seam.messages.size(), cajas.size());
    for (qsizetype i = 0; i < cajas.size(); ++i) {
        QCOMPARE(win.seam.messages[i].text, cajas[i].text);
        QCOMPARE(win.seam.messages[i].caption, cajas[i].caption);
        QCOMPARE(win.seam.messages[i].icon, cajas[i].icon);
    }
    QCOMPARE(win.child<QLineEdit>("maskTiempo")->text(),
             ini.contains("[Settings]") ? QStringLiteral("05") : QStringLiteral("99"));
}

void TstApp::ajustesConvertidos_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // clang-format off
    QTest::newRow("true is training") << QByteArray("entrenamiento=true") << "entrenamiento"
                                      << QVariant(true);
    QTest::newRow("True is exam") << QByteArray("entrenamiento=True") << "entrenamiento"
                                  << QVariant(false);
    QTest::newRow("TRUE is exam") << QByteArray("entrenamiento=TRUE") << "entrenamiento"
                                  << QVariant(false);
    QTest::newRow("1 is exam") << QByteArray("entrenamiento=1") << "entrenamiento"
                               << QVariant(false);
    QTest::newRow("quoted true") << QByteArray("entrenamiento=\"true\"") << "entrenamiento"
                                 << QVariant(true);
    QTest::newRow("bold true") << QByteArray("fuente_negrita=true") << "fuente_negrita"
                               << QVariant(true);
    QTest::newRow("4,99 gives 4") << QByteArray("puntuacion_minimo=4,99") << "puntuacion_minimo"
                                  << QVariant(4.0);
    QTest::newRow("abc gives 0") << QByteArray("puntuacion_maximo=abc") << "puntuacion_maximo"
                                 << QVariant(0.0);
    QTest::newRow("empty directory is program's")
        << QByteArray("directorio_texto_examen=") << "directorio_texto_examen"
        << QVariant(QStringLiteral("<dir>"));
    QTest::newRow("empty title stays empty") << QByteArray("nombreexamen=") << "nombreexamen"
                                             << QVariant(QString());
    QTest::newRow("tiempo under es locale") << QByteArray("tiempo=2,5") << "tiempo"
                                            << QVariant(2);
    QTest::newRow("tiempo not a number") << QByteArray("tiempo=diez") << "tiempo"
                                         << QVariant(0);
    QTest::newRow("tiempo too big") << QByteArray("tiempo=99999") << "tiempo"
                                    << QVariant(32767);
    // clang-format on
}

void TstApp::ajustesConvertidos()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Tecleaduras.ini"));
    fixture::writeFile(ini, "[Settings]\r\n" + line + "\r\n");
    const ExamSettings s = ajustes::leerAjustes(ini, QLocale());
    const QVariant actual =
        field == QLatin1String("entrenamiento")             ? QVariant(s.entrenamiento)
        : field == QLatin1String("fuente_negrita")          ? QVariant(s.fuente_negrita)
        : field == QLatin1String("puntuacion_minimo")       ? QVariant(s.puntuacion_minimo)
        : field == QLatin1String("puntuacion_maximo")       ? QVariant(s.puntuacion_maximo)
        : field == QLatin1String("directorio_texto_examen") ? QVariant(s.directorio_texto_examen)
        : field == QLatin1String("nombreexamen")            ? QVariant(s.nombreexamen)
                                                            : QVariant(int(s.tiempo));
    QVariant want = expected;
    if (want == QVariant(QStringLiteral("<dir>"))) {
        want = QDir::toNativeSeparators(dir.path());
    }
    QCOMPARE(actual, want);
}

void TstApp::numeroInicial_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("decimal") << "4.99" << 4.99;
    QTest::newRow("comma stops") << "4,99" << 4.0;
    QTest::newRow("blanks anywhere") << " 1 2 . 5 " << 12.5;
    QTest::newRow("tab and line feed") << "\t1\n0" << 10.0;
    QTest::newRow("sign") << "-3.5x" << -3.5;
    QTest::newRow("exponent E") << "1.5E2" << 150.0;
    QTest::newRow("exponent D") << "2D-1" << 0.2;
    QTest::newRow("exponent without digits") << "7E" << 7.0;
    QTest::newRow("second period stops") << "1.2.3" << 1.2;
    QTest::newRow("hex") << "&H1F" << 31.0;
    QTest::newRow("hex 16-bit negative") << "&HFFFF" << -1.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TstApp::numeroInicial()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(numeric::parseLeadingNumber(text), expected);
}

void TstApp::redondeoPar_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("249.5") << 249.5 << 250.0;
    QTest::newRow("250.5") << 250.5 << 250.0;
    QTest::newRow("248.5") << 248.5 << 248.0;
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("2.4999") << 2.4999 << 2.0;
    QTest::newRow("2.5001") << 2.5001 << 3.0;
}

void TstApp::redondeoPar()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(numeric::roundHalfEven(value), expected);
}

void TstApp::tiempoEntero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("45") << "45" << 45 << true;
    QTest::newRow("blanks") << " 45 " << 45 << true;
    QTest::newRow("half to even down") << "2,5" << 2 << true;
    QTest::newRow("half to even up") << "3,5" << 4 << true;
    QTest::newRow("not a number") << "x" << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("too big saturates") << "40000" << 32767 << false;
    QTest::newRow("too small saturates") << "-40000" << -32768 << false;
}

void TstApp::tiempoEntero()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, ok);
    const numeric::WholeNumber n = numeric::toWholeNumber(text, QLocale());
    QCOMPARE(int(n.value), value);
    QCOMPARE(n.ok, ok);
}

void TstApp::tamanoFuente_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma under es") << "14,25" << 14.25;
    QTest::newRow("period as fallback") << "12.5" << 12.5;
    QTest::newRow("whole") << "16" << 16.0;
    QTest::newRow("not a number") << "grande" << 14.25;
    QTest::newRow("zero") << "0" << 14.25;
}

void TstApp::tamanoFuente()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(ajustes::tamanoFuente(text, QLocale()), expected);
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
    QCOMPARE(win.w->state().bytImpresiones, 0);
    QCOMPARE(win.w->state().bTextoModificado, false);
    QCOMPARE(win.seam.clipboardClears, 1);
    QCOMPARE(win.w->rutaAjustes(), dir.file(QStringLiteral("Tecleaduras.ini")));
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
                                 "mnu_imprimir", "mnu_sep2", "mnu_salir"}));
    QCOMPARE(captions, QStringList({"&Nuevo", "&Abrir", "&Guardar", "&Cerrar", "-", "&Imprimir",
                                    "-", "&Salir"}));
    QCOMPARE(shortcuts, QStringList({"Ctrl+N", "Ctrl+O", "Ctrl+G", "", "", "Ctrl+I", "", ""}));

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
    QVERIFY2(credit.endsWith(QStringLiteral(" (versión 1.0.28)")), qPrintable(credit));
    QVERIFY(!credit.endsWith(QStringLiteral("  (versión 1.0.28)")));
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
    win.w->Form_Activate();
    QCOMPARE(QApplication::focusWidget(), name);
    dni->setEnabled(true);
    dni->hide();
    win.w->Form_Activate();
    QCOMPARE(QApplication::focusWidget(), name);
}

void TstApp::bloqueoHastaDescargar()
{
    ProgramDir dir({QStringLiteral("entrenamiento=true")});
    Window win(dir);
    QLineEdit *box = win.child<QLineEdit>("txtAciertos");
    QCOMPARE(box->contextMenuPolicy(), Qt::NoContextMenu);
    win.w->Form_Unload();
    QCOMPARE(box->contextMenuPolicy(), Qt::DefaultContextMenu);
}

// Under a Spanish environment the standard buttons, the file dialog and the system's
// error texts (which the results and save messages carry) are Spanish.
void TstApp::dialogosEnEspanol()
{
    const QByteArray antes = qgetenv("LC_ALL");
    qputenv("LC_ALL", "es_ES.UTF-8");
    const auto restaurar = qScopeGuard([&antes] {
        qputenv("LC_ALL", antes);
        std::setlocale(LC_ALL, "");
    });
    const auto traduccion = translations::install(QLocale(QLocale::Spanish, QLocale::Spain));
    QVERIFY(traduccion);

    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("Aceptar"));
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

QTEST_MAIN(TstApp)
#include "tst_app.moc"

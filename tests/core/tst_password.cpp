// SPDX-License-Identifier: GPL-3.0-or-later
// The administration password: the stored hash against typed answers, the hash in
// the settings file, the costs a hash may ask for, and the hashing tool as a script
// runs it.
#include "core/exam_settings.h"
#include "core/password/admin_password.h"
#include "test_files.h"
#include "test_password.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QTest>

#include <sodium.h>

#include <array>

using fixture::hashBarato;
using fixture::kClavePrueba;
using fixture::ProgramDir;

class TstPassword : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void clave_data();
    void clave();
    void claveEnAjustes();
    void costeDeClave_data();
    void costeDeClave();
    void herramienta_data();
    void herramienta();
    void herramientaEntradaDudosa_data();
    void herramientaEntradaDudosa();

private:
    QString m_hashPrueba;
};

void TstPassword::initTestCase()
{
    QVERIFY(sodium_init() >= 0);
    m_hashPrueba = admin_password::hash(kClavePrueba);
    QVERIFY(m_hashPrueba.startsWith(QLatin1String("$argon2id$")));
}

// The stored hash against typed answers: only the exact text matches, and a
// setting that is no valid hash matches nothing, not even itself.
void TstPassword::clave_data()
{
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("respuesta");
    QTest::addColumn<bool>("valida");

    const QString h = admin_password::hash(kClavePrueba);
    QTest::newRow("exact") << h << kClavePrueba << true;
    QTest::newRow("other word") << h << "otra" << false;
    QTest::newRow("empty") << h << "" << false;
    QTest::newRow("other case") << h << "Prueba" << false;
    QTest::newRow("trailing blank") << h << "prueba " << false;
    QTest::newRow("leading blank") << h << " prueba" << false;
    QTest::newRow("line end") << h << "prueba\r\n" << false;
    QTest::newRow("hash is not the password") << h << h << false;
    QTest::newRow("clear text as setting") << kClavePrueba << kClavePrueba << false;
    QTest::newRow("empty setting, empty answer") << ""
                                                 << "" << false;
    QTest::newRow("cut hash") << h.chopped(8) << kClavePrueba << false;
    QTest::newRow("unknown scheme")
        << QString(h).replace("argon2id", "argon2x") << kClavePrueba << false;
    QTest::newRow("overlong setting") << h + QString(200, u'A') << kClavePrueba << false;
    QTest::newRow("non-ASCII setting") << h + u'ñ' << kClavePrueba << false;
    const QString acentos = QStringLiteral("contraseña €");
    QTest::newRow("accents round trip") << admin_password::hash(acentos) << acentos << true;
    QTest::newRow("cheap hash of the right password") << hashBarato() << kClavePrueba << false;
}

void TstPassword::clave()
{
    QFETCH(QString, hash);
    QFETCH(QString, respuesta);
    QFETCH(bool, valida);
    QCOMPARE(admin_password::verify(hash, respuesta), valida);
}

// The key is read with its '=' and '$' intact; without it the built-in hash is a
// well-formed Argon2id string with the interactive limits.
void TstPassword::claveEnAjustes()
{
    ProgramDir sin({QStringLiteral("tiempo=5")});
    const QString porDefecto =
        exam_settings::readFile(sin.file("Tecleaduras.ini"), QLocale()).settings.adminPasswordHash;
    QVERIFY(porDefecto.startsWith(QLatin1String("$argon2id$")));
    QCOMPARE(crypto_pwhash_str_needs_rehash(porDefecto.toLatin1().constData(),
                                            crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    QCOMPARE(admin_password::hashProblem(porDefecto), std::nullopt);
    QVERIFY(!admin_password::verify(porDefecto, kClavePrueba));
    QVERIFY(!admin_password::verify(porDefecto, QString()));

    ProgramDir con({QStringLiteral("clave_administracion=") + m_hashPrueba});
    const QString leida =
        exam_settings::readFile(con.file("Tecleaduras.ini"), QLocale()).settings.adminPasswordHash;
    QCOMPARE(leida, m_hashPrueba);
    QVERIFY(admin_password::verify(leida, kClavePrueba));
}

// The costs in the string are read before libsodium sees them: only the band from
// the interactive to the moderate limits, with one lane, is accepted. Rows replace
// the head of a real hash; none of them runs Argon2 with the costs it names.
void TstPassword::costeDeClave_data()
{
    QTest::addColumn<QString>("cabecera");
    QTest::addColumn<QString>("problema"); // empty, "forma" or "coste"

    const auto fila = [](const char *nombre, const char *parametros, const char *problema) {
        QTest::newRow(nombre) << QStringLiteral("$argon2id$v=19$") + QLatin1String(parametros) +
                                     u'$'
                              << QString::fromLatin1(problema);
    };
    fila("interactive", "m=65536,t=2,p=1", "");
    fila("moderate", "m=262144,t=3,p=1", "");
    fila("interactive time, moderate memory", "m=262144,t=2,p=1", "");
    fila("4 GiB", "m=4194304,t=2,p=1", "coste");
    fila("8 KiB and one pass", "m=8,t=1,p=1", "coste");
    fila("memory one below", "m=65535,t=2,p=1", "coste");
    fila("memory one above", "m=262145,t=3,p=1", "coste");
    fila("one pass", "m=65536,t=1,p=1", "coste");
    fila("four passes", "m=65536,t=4,p=1", "coste");
    fila("endless passes", "m=65536,t=4294967295,p=1", "coste");
    fila("two lanes", "m=65536,t=2,p=2", "coste");
    fila("no lanes", "m=65536,t=2,p=0", "coste");
    fila("overflowing memory", "m=18446744073709551617,t=2,p=1", "forma");
    fila("signed", "m=+65536,t=2,p=1", "forma");
    fila("blank", "m=65536, t=2,p=1", "forma");
    fila("no lanes given", "m=65536,t=2", "forma");
    fila("reordered", "t=2,m=65536,p=1", "forma");
    fila("empty number", "m=,t=2,p=1", "forma");
    QTest::newRow("older version")
        << QStringLiteral("$argon2id$v=16$m=65536,t=2,p=1$") << QStringLiteral("forma");
    QTest::newRow("argon2i") << QStringLiteral("$argon2i$v=19$m=65536,t=2,p=1$")
                             << QStringLiteral("forma");
}

void TstPassword::costeDeClave()
{
    QFETCH(QString, cabecera);
    QFETCH(QString, problema);

    // Salt and digest of a real hash, after its fourth '$'.
    const QString cola = m_hashPrueba.section(u'$', 4);
    const QString hash = cabecera + cola;
    const std::optional<QString> visto = admin_password::hashProblem(hash);
    if (problema.isEmpty()) {
        QCOMPARE(visto, std::nullopt);
    } else if (problema == QLatin1String("forma")) {
        QCOMPARE(visto.value_or(QString()),
                 QStringLiteral("La clave de administración no es un resumen Argon2id válido "
                                "($argon2id$v=19$m=...,t=...,p=...$sal$resumen)."));
    } else {
        const QString parametros =
            cabecera.section(u'$', 3, 3).replace(QStringLiteral(","), QStringLiteral(", "));
        QCOMPARE(visto.value_or(QString()),
                 QStringLiteral("Los parámetros de coste de la clave de administración (%1) "
                                "están fuera de los admitidos: m de 65536 a 262144, t de 2 a 3 "
                                "y p=1.")
                     .arg(parametros));
    }
    QElapsedTimer reloj;
    reloj.start();
    QCOMPARE(admin_password::verify(hash, kClavePrueba),
             problema.isEmpty() && cabecera.contains(u"m=65536,t=2,p=1"));
    QVERIFY(problema.isEmpty() || reloj.elapsed() < 1000);
}

// The tool as a script uses it: the password on standard input, the settings line
// on standard output, nothing else.
void TstPassword::herramienta_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<bool>("lineaAjustes");

    QTest::newRow("LF") << QStringList() << QByteArray("prueba\n") << 0 << true;
    QTest::newRow("CR LF") << QStringList() << QByteArray("prueba\r\n") << 0 << true;
    QTest::newRow("no line end") << QStringList() << QByteArray("prueba") << 0 << true;
    QTest::newRow("only the first line")
        << QStringList() << QByteArray("prueba\notra\n") << 0 << true;
    QTest::newRow("empty password") << QStringList() << QByteArray("\n") << 1 << false;
    QTest::newRow("no input") << QStringList() << QByteArray() << 1 << false;
    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << false;
    QTest::newRow("unknown option") << QStringList{"-x"} << QByteArray("prueba\n") << 2 << false;
    QTest::newRow("byte-order mark")
        << QStringList() << QByteArray("\xef\xbb\xbfprueba\r\n") << 0 << true;
}

void TstPassword::herramienta()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, entrada);
    QFETCH(int, codigo);
    QFETCH(bool, lineaAjustes);

    QProcess tool;
    tool.start(QStringLiteral(CLAVE_TOOL), args);
    QVERIFY(tool.waitForStarted());
    tool.write(entrada);
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), codigo);
    const QByteArray out = tool.readAllStandardOutput();
    QVERIFY(!out.contains("prueba"));
    if (!lineaAjustes) {
        QVERIFY(!out.contains("$argon2"));
        return;
    }
    QVERIFY(out.startsWith("clave_administracion=$argon2id$"));
    QVERIFY(out.endsWith('\n'));
    QCOMPARE(out.count('\n'), 1);
    const QString hash = QString::fromLatin1(out.mid(21).trimmed());
    QVERIFY(admin_password::verify(hash, kClavePrueba));
    QVERIFY(!admin_password::verify(hash, QStringLiteral("prueba\r")));
}

// Input the program could never match, or that no one types: refused with a
// message on standard error and no settings line; the longest accepted still works.
void TstPassword::herramientaEntradaDudosa_data()
{
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<QString>("aviso"); // empty: accepted

    const QString noUtf8 =
        QStringLiteral("La contraseña no está en UTF-8. Escríbala en un terminal "
                       "o en un fichero con la codificación UTF-8.");
    const QString larga = QStringLiteral("La contraseña no puede tener más de 1024 bytes.");
    QTest::newRow("Latin-1") << QByteArray("contrase\xf1"
                                           "a\n")
                             << noUtf8;
    QTest::newRow("cut UTF-8 sequence") << QByteArray("prueba\xc3") << noUtf8;
    QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80") << noUtf8;
    QTest::newRow("1024 bytes") << QByteArray(1024, 'a') + "\r\n" << QString();
    QTest::newRow("1025 bytes") << QByteArray(1025, 'a') + "\n" << larga;
    QTest::newRow("16 MiB without a line end") << QByteArray(16 * 1024 * 1024, 'a') << larga;
}

void TstPassword::herramientaEntradaDudosa()
{
    QFETCH(QByteArray, entrada);
    QFETCH(QString, aviso);

    QProcess tool;
    tool.start(QStringLiteral(CLAVE_TOOL));
    QVERIFY(tool.waitForStarted());
    tool.write(entrada);
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QByteArray out = tool.readAllStandardOutput();
    if (aviso.isEmpty()) {
        QCOMPARE(tool.exitCode(), 0);
        const QString hash = QString::fromLatin1(out.mid(21).trimmed());
        QVERIFY(admin_password::verify(hash, QString(1024, u'a')));
        return;
    }
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(out, QByteArray());
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), aviso + u'\n');
}

QTEST_GUILESS_MAIN(TstPassword)
#include "tst_password.moc"

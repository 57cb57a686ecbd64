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

using fixture::cheapHash;
using fixture::kTestPassword;
using fixture::ProgramDir;

// Each private slot is a Qt Test function; a slot ending in _data fills the table that the slot of
// the same name without the suffix then reads row by row through QFETCH.
class TestPassword : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void password_data();
    void password();
    void passwordInSettings();
    void passwordCost_data();
    void passwordCost();
    void passwordTool_data();
    void passwordTool();
    void passwordToolDoubtfulInput_data();
    void passwordToolDoubtfulInput();

private:
    // The Argon2id string for the test password, made once in initTestCase. passwordInSettings
    // writes it as a settings value, and passwordCost keeps its salt and digest under other
    // headers.
    QString m_testHash;
};

void TestPassword::initTestCase()
{
    // libsodium must be initialized before any hashing; sodium_init returns -1 on failure and 0 or
    // 1 once ready, so any non-negative value passes.
    QVERIFY(sodium_init() >= 0);
    m_testHash = admin_password::hash(kTestPassword);
    // The prefix must name Argon2id, the only scheme hashProblem accepts; the "argon2i" row in
    // passwordCost is refused as a wrong form.
    QVERIFY(m_testHash.startsWith(QLatin1String("$argon2id$")));
}

// The stored hash against typed answers: only the exact text matches, and a
// setting that is no valid hash matches nothing, not even itself.
void TestPassword::password_data()
{
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("valid");

    // One hash serves every row built on it, so the costly hashing runs once for the table rather
    // than once per row.
    const QString h = admin_password::hash(kTestPassword);
    QTest::newRow("exact") << h << kTestPassword << true;
    QTest::newRow("other word") << h << "otra" << false;
    QTest::newRow("empty") << h << "" << false;
    QTest::newRow("other case") << h << "Prueba" << false;
    QTest::newRow("trailing blank") << h << "prueba " << false;
    QTest::newRow("leading blank") << h << " prueba" << false;
    QTest::newRow("line end") << h << "prueba\r\n" << false;
    // Typing the stored string itself must not unlock: the answer is hashed and compared, never
    // matched as text against the setting.
    QTest::newRow("hash is not the password") << h << h << false;
    // A setting that holds plain text is no hash, so even the same text as the answer is refused.
    QTest::newRow("clear text as setting") << kTestPassword << kTestPassword << false;
    QTest::newRow("empty setting, empty answer") << ""
                                                 << "" << false;
    // chopped(8) drops the last eight characters of the digest, leaving a string of the right
    // shape whose digest is too short.
    QTest::newRow("cut hash") << h.chopped(8) << kTestPassword << false;
    QTest::newRow("unknown scheme")
        << QString(h).replace("argon2id", "argon2x") << kTestPassword << false;
    // Characters after a complete hash make the whole setting invalid; they are not ignored.
    QTest::newRow("overlong setting") << h + QString(200, u'A') << kTestPassword << false;
    QTest::newRow("non-ASCII setting") << h + u'ñ' << kTestPassword << false;
    const QString accents = QStringLiteral("contraseña €");
    // The answer must reach the hash as the same bytes both times, so a password with "ñ" and "€"
    // still verifies after the round trip.
    QTest::newRow("accents round trip") << admin_password::hash(accents) << accents << true;
    // The right password under a hash whose costs fall outside the accepted band is still refused,
    // because the costs are checked before any digest is compared.
    QTest::newRow("cheap hash of the right password") << cheapHash() << kTestPassword << false;
}

void TestPassword::password()
{
    QFETCH(QString, hash);
    QFETCH(QString, answer);
    QFETCH(bool, valid);
    // verify answers with a plain bool for every row, so malformed settings must come back as
    // false and not stop the test.
    QCOMPARE(admin_password::verify(hash, answer), valid);
}

// The key is read with its '=' and '$' intact; without it the built-in hash is a
// well-formed Argon2id string with the interactive limits.
void TestPassword::passwordInSettings()
{
    // A program folder whose settings file sets only the time leaves the administration key at its
    // built-in default.
    ProgramDir withoutPassword({QStringLiteral("tiempo=5")});
    const QString defaults =
        exam_settings::readFile(withoutPassword.file("Tecleaduras.ini"), QLocale())
            .settings.adminPasswordHash;
    QVERIFY(defaults.startsWith(QLatin1String("$argon2id$")));
    // crypto_pwhash_str_needs_rehash returns 0 only when the string's costs equal the limits
    // given, here libsodium's interactive pair.
    QCOMPARE(crypto_pwhash_str_needs_rehash(defaults.toLatin1().constData(),
                                            crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    // hashProblem gives nullopt for an acceptable hash and a message otherwise, so the built-in
    // default must pass its own checks.
    QCOMPARE(admin_password::hashProblem(defaults), std::nullopt);
    // The built-in default opens with neither the test password nor an empty answer.
    QVERIFY(!admin_password::verify(defaults, kTestPassword));
    QVERIFY(!admin_password::verify(defaults, QString()));

    // The hash contains '=' and '$', so writing it after "clave_administracion=" checks that the
    // reader keeps everything after the first '='.
    ProgramDir withPassword({QStringLiteral("clave_administracion=") + m_testHash});
    const QString readBack =
        exam_settings::readFile(withPassword.file("Tecleaduras.ini"), QLocale())
            .settings.adminPasswordHash;
    QCOMPARE(readBack, m_testHash);
    QVERIFY(admin_password::verify(readBack, kTestPassword));
}

// The costs in the string are read before libsodium sees them: only the band from
// the interactive to the moderate limits, with one lane, is accepted. Rows replace
// the head of a real hash; none of them runs Argon2 with the costs it names.
void TestPassword::passwordCost_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("problem"); // empty, "forma" or "coste"

    // Each row gets the version-19 Argon2id prefix, the given cost list and a closing '$', so rows
    // differ only in their costs.
    const auto row = [](const char *name, const char *parameters, const char *problem) {
        QTest::newRow(name) << QStringLiteral("$argon2id$v=19$") + QLatin1String(parameters) + u'$'
                            << QString::fromLatin1(problem);
    };
    row("interactive", "m=65536,t=2,p=1", "");
    row("moderate", "m=262144,t=3,p=1", "");
    row("interactive time, moderate memory", "m=262144,t=2,p=1", "");
    // Argon2's m counts KiB, so 4194304 is 4 GiB, far above the upper bound of 262144.
    row("4 GiB", "m=4194304,t=2,p=1", "coste");
    row("8 KiB and one pass", "m=8,t=1,p=1", "coste");
    // The bounds are inclusive: 65536 and 262144 pass, and one below or one above is refused.
    row("memory one below", "m=65535,t=2,p=1", "coste");
    row("memory one above", "m=262145,t=3,p=1", "coste");
    row("one pass", "m=65536,t=1,p=1", "coste");
    row("four passes", "m=65536,t=4,p=1", "coste");
    row("endless passes", "m=65536,t=4294967295,p=1", "coste");
    row("two lanes", "m=65536,t=2,p=2", "coste");
    row("no lanes", "m=65536,t=2,p=0", "coste");
    // A number beyond the 64-bit range is a wrong form, not a cost out of range, so it is refused
    // without being clamped.
    row("overflowing memory", "m=18446744073709551617,t=2,p=1", "forma");
    // A sign, an inner blank, a missing lane count, another order or an empty number are all wrong
    // forms: only digits in the fixed order m, t, p are read.
    row("signed", "m=+65536,t=2,p=1", "forma");
    row("blank", "m=65536, t=2,p=1", "forma");
    row("no lanes given", "m=65536,t=2", "forma");
    row("reordered", "t=2,m=65536,p=1", "forma");
    row("empty number", "m=,t=2,p=1", "forma");
    // Both the older version 16 and the argon2i scheme are wrong forms, even with accepted costs.
    QTest::newRow("older version")
        << QStringLiteral("$argon2id$v=16$m=65536,t=2,p=1$") << QStringLiteral("forma");
    QTest::newRow("argon2i") << QStringLiteral("$argon2i$v=19$m=65536,t=2,p=1$")
                             << QStringLiteral("forma");
}

void TestPassword::passwordCost()
{
    QFETCH(QString, header);
    QFETCH(QString, problem);

    // Salt and digest of a real hash, after its fourth '$'.
    const QString queue = m_testHash.section(u'$', 4);
    // The header ends in '$', so the join gives a complete string with the row's costs and the
    // real salt and digest.
    const QString hash = header + queue;
    const std::optional<QString> seen = admin_password::hashProblem(hash);
    if (problem.isEmpty()) {
        QCOMPARE(seen, std::nullopt);
    } else if (problem == QLatin1String("forma")) {
        QCOMPARE(seen.value_or(QString()),
                 QStringLiteral("La clave de administración no es un resumen Argon2id válido "
                                "($argon2id$v=19$m=...,t=...,p=...$sal$resumen)."));
    } else {
        // Section 3 of the header is the cost list; the message shows it with a blank after each
        // comma, so "m=65536,t=1,p=1" becomes "m=65536, t=1, p=1".
        const QString parameters =
            header.section(u'$', 3, 3).replace(QStringLiteral(","), QStringLiteral(", "));
        QCOMPARE(seen.value_or(QString()),
                 QStringLiteral("Los parámetros de coste de la clave de administración (%1) "
                                "están fuera de los admitidos: m de 65536 a 262144, t de 2 a 3 "
                                "y p=1.")
                     .arg(parameters));
    }
    QElapsedTimer clock;
    clock.start();
    // Only a header with the costs the real hash was made with can reproduce its digest; accepted
    // headers with other costs yield a different digest and fail.
    QCOMPARE(admin_password::verify(hash, kTestPassword),
             problem.isEmpty() && header.contains(u"m=65536,t=2,p=1"));
    // A refused header must be answered within a second, so verify returns before Argon2 would run
    // with costs such as 4 GiB or endless passes.
    QVERIFY(problem.isEmpty() || clock.elapsed() < 1000);
}

// The tool as a script uses it: the password on standard input, the settings line
// on standard output, nothing else.
void TestPassword::passwordTool_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("settingsLine");

    // Whether input ends in LF, in CR LF or in no line end, the same password is hashed, and only
    // the first line is read.
    QTest::newRow("LF") << QStringList() << QByteArray("prueba\n") << 0 << true;
    QTest::newRow("CR LF") << QStringList() << QByteArray("prueba\r\n") << 0 << true;
    QTest::newRow("no line end") << QStringList() << QByteArray("prueba") << 0 << true;
    QTest::newRow("only the first line")
        << QStringList() << QByteArray("prueba\notra\n") << 0 << true;
    // A bare line end and no input at all both exit with 1 and print no settings line.
    QTest::newRow("empty password") << QStringList() << QByteArray("\n") << 1 << false;
    QTest::newRow("no input") << QStringList() << QByteArray() << 1 << false;
    // --help exits with 0 but prints no hash; an unknown option exits with 2, before any password
    // is read.
    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << false;
    QTest::newRow("unknown option") << QStringList{"-x"} << QByteArray("prueba\n") << 2 << false;
    // A UTF-8 byte-order mark before the password is dropped, so the hash still verifies against
    // the plain test password.
    QTest::newRow("byte-order mark")
        << QStringList() << QByteArray("\xef\xbb\xbfprueba\r\n") << 0 << true;
}

void TestPassword::passwordTool()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(bool, settingsLine);

    QProcess tool;
    tool.start(QStringLiteral(CLAVE_TOOL), args);
    QVERIFY(tool.waitForStarted());
    tool.write(input);
    // Closing the write channel ends the tool's standard input, so rows without a line end or with
    // no input still let it finish reading.
    tool.closeWriteChannel();
    // 30 seconds covers one Argon2id hash; a hung tool fails the row instead of blocking the run.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), code);
    const QByteArray out = tool.readAllStandardOutput();
    // Whatever the row, the typed password must never come back on standard output.
    QVERIFY(!out.contains("prueba"));
    if (!settingsLine) {
        QVERIFY(!out.contains("$argon2"));
        return;
    }
    QVERIFY(out.startsWith("clave_administracion=$argon2id$"));
    QVERIFY(out.endsWith('\n'));
    // Exactly one line: the settings line and nothing else, so a script can append it to the
    // settings file.
    QCOMPARE(out.count('\n'), 1);
    // "clave_administracion=" is 21 characters long, so mid(21) leaves the hash, and trimmed()
    // drops the final line end.
    const QString hash = QString::fromLatin1(out.mid(21).trimmed());
    QVERIFY(admin_password::verify(hash, kTestPassword));
    // With CR LF input the carriage return is not part of the password, so "prueba\r" must not
    // verify.
    QVERIFY(!admin_password::verify(hash, QStringLiteral("prueba\r")));
}

// Input the program could never match, or that no one types: refused with a
// message on standard error and no settings line; the longest accepted still works.
void TestPassword::passwordToolDoubtfulInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("warning"); // empty: accepted

    const QString noUtf8 =
        QStringLiteral("La contraseña no está en UTF-8. Escríbala en un terminal "
                       "o en un fichero con la codificación UTF-8.");
    const QString tooLong = QStringLiteral("La contraseña no puede tener más de 1024 bytes.");
    // A byte that does not start a valid UTF-8 sequence at that point is refused rather than read
    // in another encoding.
    QTest::newRow("Latin-1") << QByteArray("contrase\xf1"
                                           "a\n")
                             << noUtf8;
    // A lead byte with no continuation bytes before the input ends is an incomplete sequence.
    QTest::newRow("cut UTF-8 sequence") << QByteArray("prueba\xc3") << noUtf8;
    // ED A0 80 encodes a UTF-16 surrogate, which UTF-8 does not allow.
    QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80") << noUtf8;
    // Exactly 1024 bytes followed by CR LF is accepted: the line end does not count toward the
    // limit.
    QTest::newRow("1024 bytes") << QByteArray(1024, 'a') + "\r\n" << QString();
    QTest::newRow("1025 bytes") << QByteArray(1025, 'a') + "\n" << tooLong;
    // Without a line end, 16 MiB is one line; it is refused for its length and must still finish
    // within the 30-second wait.
    QTest::newRow("16 MiB without a line end") << QByteArray(16 * 1024 * 1024, 'a') << tooLong;
}

void TestPassword::passwordToolDoubtfulInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, warning);

    QProcess tool;
    tool.start(QStringLiteral(CLAVE_TOOL));
    QVERIFY(tool.waitForStarted());
    tool.write(input);
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QByteArray out = tool.readAllStandardOutput();
    if (warning.isEmpty()) {
        QCOMPARE(tool.exitCode(), 0);
        const QString hash = QString::fromLatin1(out.mid(21).trimmed());
        // The accepted 1024-byte row must give a hash that verifies against those same 1024
        // letters.
        QVERIFY(admin_password::verify(hash, QString(1024, u'a')));
        return;
    }
    QCOMPARE(tool.exitCode(), 1);
    // A refused input writes nothing at all to standard output, so a script that redirects it gets
    // no partial settings line.
    QCOMPARE(out, QByteArray());
    // Standard error holds exactly the message and one line end.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), warning + u'\n');
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"

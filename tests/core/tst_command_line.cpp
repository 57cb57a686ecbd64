// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: what each command line asks for, Qt's own options left
// to Qt, and the real programs' texts and exit statuses: the four programs answer
// help and version alike, all without a display, and a wrong option or a missing
// settings file is refused in Spanish with status 2 before any window, whatever the
// locale.
#include "core/command_line.h"
#include "core/version.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using Action = command_line::Request::Action;

namespace {
// The hint that ends every refusal message, on a line of its own after the reason.
const QString kTryHelp = u"\nPruebe «tecleaduras --help».\n"_s;

// What --version prints: the program's name and the project's version.
QString versionLine(const QString &program)
{
    // With a version of 1.2.3, versionLine("tecleaduras") is "tecleaduras 1.2.3\n", newline
    // included.
    return program + u' ' + QString(version::kNumber) + u'\n';
}
} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void qtOptions_data();
    void qtOptions();
    void helpLayout();
    void versionFromTheProject();
    void program_data();
    void program();
};

// Each row gives the arguments after the program name, the action expected, the text expected, and
// the settings file and review journal the request must carry. An empty string means none was
// given.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("text"); // exact; for help, a part of it
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("reviewJournal");

    QTest::newRow("nothing") << QStringList{} << Action::Run << QString() << QString() << QString();
    // A path with a space arrives as one argument and is kept whole.
    QTest::newRow("--ajustes FICHERO")
        << QStringList{u"--ajustes"_s, u"/srv/aula 3/Tecleaduras.ini"_s} << Action::Run << QString()
        << u"/srv/aula 3/Tecleaduras.ini"_s << QString();
    QTest::newRow("--ajustes=FICHERO")
        << QStringList{u"--ajustes=a.ini"_s} << Action::Run << QString() << u"a.ini"_s << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << Action::Print
                               << versionLine(u"tecleaduras"_s) << QString() << QString();
    QTest::newRow("-v") << QStringList{u"-v"_s} << Action::Print << versionLine(u"tecleaduras"_s)
                        << QString() << QString();
    QTest::newRow("--help") << QStringList{u"--help"_s} << Action::Print << u"--ajustes FICHERO"_s
                            << QString() << QString();
    // -h after an unknown option still gives help, not a refusal, so help is chosen before options
    // are refused.
    QTest::newRow("-h wins over an unknown option")
        << QStringList{u"--examen"_s, u"-h"_s} << Action::Print << u"Uso: tecleaduras"_s
        << QString() << QString();
    // --version is honoured even after --revisar has taken its journal, and the journal is then
    // not reported.
    QTest::newRow("--version after --revisar")
        << QStringList{u"--revisar"_s, u"x.diario"_s, u"--version"_s} << Action::Print
        << versionLine(u"tecleaduras"_s) << QString() << QString();
    QTest::newRow("-h wins over --ajustes")
        << QStringList{u"--ajustes"_s, u"x.ini"_s, u"-h"_s} << Action::Print
        << u"Muestra esta ayuda y termina."_s << QString() << QString();
    QTest::newRow("unknown long option")
        << QStringList{u"--examen"_s} << Action::Refuse
        << u"Opción desconocida: «--examen»."_s + kTryHelp << QString() << QString();
    QTest::newRow("unknown short option")
        << QStringList{u"-x"_s} << Action::Refuse << u"Opción desconocida: «-x»."_s + kTryHelp
        << QString() << QString();
    // A value option as the last argument, or with an empty "=" value, is refused with the same
    // message.
    QTest::newRow("--ajustes without a file")
        << QStringList{u"--ajustes"_s} << Action::Refuse
        << u"Falta el FICHERO de la opción --ajustes."_s + kTryHelp << QString() << QString();
    QTest::newRow("--ajustes with an empty file")
        << QStringList{u"--ajustes="_s} << Action::Refuse
        << u"Falta el FICHERO de la opción --ajustes."_s + kTryHelp << QString() << QString();
    // A repeated option is refused, and the message gives the count: two --ajustes give "2 veces".
    QTest::newRow("--ajustes twice")
        << QStringList{u"--ajustes"_s, u"a.ini"_s, u"--ajustes"_s, u"b.ini"_s} << Action::Refuse
        << u"La opción --ajustes se ha dado 2 veces; se admite una."_s + kTryHelp << QString()
        << QString();
    // Any argument that is not an option is refused by name.
    QTest::newRow("a stray argument")
        << QStringList{u"Tecleaduras.ini"_s} << Action::Refuse
        << u"El programa no admite argumentos: sobra «Tecleaduras.ini»."_s + kTryHelp << QString()
        << QString();
    QTest::newRow("--revisar DIARIO")
        << QStringList{u"--revisar"_s, u"/srv/aula 3/EXAMEN-1.diario"_s} << Action::Run << QString()
        << QString() << u"/srv/aula 3/EXAMEN-1.diario"_s;
    QTest::newRow("--revisar without a journal")
        << QStringList{u"--ajustes"_s, u"a.ini"_s, u"--revisar"_s} << Action::Refuse
        << u"Falta el DIARIO de la opción --revisar."_s + kTryHelp << QString() << QString();
    QTest::newRow("--revisar with an empty journal")
        << QStringList{u"--revisar="_s} << Action::Refuse
        << u"Falta el DIARIO de la opción --revisar."_s + kTryHelp << QString() << QString();
    QTest::newRow("--revisar twice")
        << QStringList{u"--revisar=a.diario"_s, u"--revisar"_s, u"b.diario"_s} << Action::Refuse
        << u"La opción --revisar se ha dado 2 veces; se admite una."_s + kTryHelp << QString()
        << QString();
    QTest::newRow("--help names --revisar") << QStringList{u"--help"_s} << Action::Print
                                            << u"--revisar DIARIO"_s << QString() << QString();
}

// Runs command_line::parse on each row and checks the action, the text, the settings file and the
// review journal.
void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, text);
    QFETCH(QString, settingsFile);
    QFETCH(QString, reviewJournal);
    // The program name is prepended as the first argument, as the real command line has it.
    const auto request = command_line::parse(QStringList{u"tecleaduras"_s} + arguments);
    QCOMPARE(request.action, action);
    // The help text is long, so rows whose tag contains "help" or starts with "-h" only require
    // their expected text to appear in it; every other row compares the text exactly.
    if (QByteArray(QTest::currentDataTag()).contains("help") ||
        QByteArray(QTest::currentDataTag()).startsWith("-h")) {
        QVERIFY2(request.text.contains(text), qPrintable(request.text));
    } else {
        QCOMPARE(request.text, text);
    }
    QCOMPARE(request.settingsFile, settingsFile);
    QCOMPARE(request.reviewJournal, reviewJournal);
}

// What QGuiApplication and QApplication take for themselves is not the program's: it
// is left out before the program reads its own options.
void TestCommandLine::qtOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");

    // -platform takes the following argument as its value, so both are dropped and the program's
    // own options stay in order.
    QTest::newRow("a value after the option")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--ajustes"_s, u"a.ini"_s}
        << QStringList{u"--ajustes"_s, u"a.ini"_s};
    QTest::newRow("two dashes") << QStringList{u"--style"_s, u"Fusion"_s, u"--version"_s}
                                << QStringList{u"--version"_s};
    // A Qt option with its value joined by "=" is dropped as one argument.
    QTest::newRow("joined value") << QStringList{u"-stylesheet=a.qss"_s, u"--examen"_s}
                                  << QStringList{u"--examen"_s};
    QTest::newRow("flags") << QStringList{u"-reverse"_s, u"-nograb"_s, u"-v"_s}
                           << QStringList{u"-v"_s};
    // A Qt option and its value can make up the whole command line, leaving only the program name.
    QTest::newRow("X11 display") << QStringList{u"-display"_s, u":3"_s} << QStringList{};
    // A value option with nothing after it is kept, so the program's own parser refuses it instead
    // of it vanishing.
    QTest::newRow("a value option last is left to be refused")
        << QStringList{u"--ajustes"_s, u"a.ini"_s, u"-platform"_s}
        << QStringList{u"--ajustes"_s, u"a.ini"_s, u"-platform"_s};
    // Neither argument is removed here, so --revisar still reaches the program's parser.
    QTest::newRow("the program's own options stay")
        << QStringList{u"--revisar"_s, u"-style"_s} << QStringList{u"--revisar"_s, u"-style"_s};
}

void TestCommandLine::qtOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);
    // The program name is prepended on both sides, so it must survive the filtering as the first
    // element.
    QCOMPARE(command_line::withoutQtOptions(QStringList{u"tecleaduras"_s} + arguments),
             QStringList{u"tecleaduras"_s} + kept);
}

// One layout for every program: the usage lines, the description wrapped, the
// commands and options in two columns with the text wrapped under its column, and
// -h and -v last.
void TestCommandLine::helpLayout()
{
    // The long option is wider than the first column, so its description starts on the next line,
    // indented to column 28. Each "palabra " is 8 characters: six of them end at column 75, and a
    // seventh would reach 83, so the twelve wrap six to a line.
    const QString text = command_line::helpText(
        {.usage = {u"prog ORDEN"_s, u"prog --x"_s},
         .description = u"Primera frase.\n\nSegunda."_s,
         .commands = {{u"orden"_s, u"Hace algo."_s}},
         .options = {{u"--una-opcion-de-nombre-muy-largo VALOR"_s, u"Corta."_s},
                     {u"--x"_s, QString(u"palabra "_s).repeated(12).trimmed()}},
         .epilogue = u"Estado de salida: 0."_s});
    QCOMPARE(text, u"Uso: prog ORDEN\n"
                   "     prog --x\n"
                   "\n"
                   "Primera frase.\n"
                   "\n"
                   "Segunda.\n"
                   "\n"
                   "Órdenes:\n"
                   "  orden                     Hace algo.\n"
                   "\n"
                   "Opciones:\n"
                   "  --una-opcion-de-nombre-muy-largo VALOR\n"
                   "                            Corta.\n"
                   "  --x                       palabra palabra palabra palabra palabra palabra\n"
                   "                            palabra palabra palabra palabra palabra palabra\n"
                   "  -h, --help                Muestra esta ayuda y termina.\n"
                   "  -v, --version             Muestra la versión y termina.\n"
                   "\n"
                   "Estado de salida: 0.\n"_s);
    // Every line, whether wrapped or not, must fit in 79 columns.
    for (const QString &line : text.split(u'\n')) {
        QVERIFY2(line.size() <= 79, qPrintable(line));
    }
}

// Fails if the build left the placeholder in version::kNumber instead of three dot-separated
// numbers such as 1.2.3.
void TestCommandLine::versionFromTheProject()
{
    // The build wrote the project's version in, not its placeholder.
    QVERIFY2(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s).match(version::kNumber).hasMatch(),
             qPrintable(QString(version::kNumber)));
}

// Each of the four programs runs under two locales with five argument sets, which makes 40 rows.
// Two more rows for the main program check the missing settings file and a Qt option before
// --version.
void TestCommandLine::program_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a part of standard output
    QTest::addColumn<QString>("err"); // standard error, whole

    // The program paths are given by the build as macro definitions.
    const QString programs[] = {QStringLiteral(TECLEADURAS_PROGRAM), QStringLiteral(CLAVE_TOOL),
                                QStringLiteral(DIARIO_TOOL), QStringLiteral(ACTA_TOOL)};
    for (const QString &path : programs) {
        const QString name = QFileInfo(path).fileName();
        // Runs under a Spanish UTF-8 locale and under C, and expects the same Spanish texts from
        // both.
        for (const QByteArray lang : {"es_ES.UTF-8", "C"}) {
            const QByteArray tag = name.toUtf8() + " under " + lang;
            QTest::addRow("%s --version", tag.constData())
                << path << QStringList{u"--version"_s} << lang << 0 << versionLine(name)
                << QString();
            QTest::addRow("%s -v", tag.constData())
                << path << QStringList{u"-v"_s} << lang << 0 << versionLine(name) << QString();
            QTest::addRow("%s --help", tag.constData())
                << path << QStringList{u"--help"_s} << lang << 0 << u"Uso: "_s + name << QString();
            // The expected text spans the help line and the start of the next one, so it also
            // checks that -v comes right after -h at the end of the options.
            QTest::addRow("%s -h", tag.constData())
                << path << QStringList{u"-h"_s} << lang << 0
                << u"Muestra esta ayuda y termina.\n  -v, --version"_s << QString();
            // A refusal prints nothing the row looks for on standard output, exits with status 2
            // and names the program in the hint.
            QTest::addRow("%s --bogus", tag.constData())
                << path << QStringList{u"--bogus"_s} << lang << 2 << QString()
                << u"Opción desconocida: «--bogus».\nPruebe «%1 --help».\n"_s.arg(name);
        }
    }
    // The settings file is checked before any window opens, so this fails with status 2 even
    // though no display is available.
    QTest::newRow("missing settings file")
        << programs[0] << QStringList{u"--ajustes"_s, u"/nonexistent/Tecleaduras.ini"_s}
        << QByteArray("C") << 2 << QString()
        << u"No existe el fichero de ajustes «/nonexistent/Tecleaduras.ini» indicado con "
           u"--ajustes.\n"_s;
    // -platform and its value are dropped before the program reads its own options, so --version
    // still answers with status 0.
    QTest::newRow("a Qt option before the version")
        << programs[0] << QStringList{u"-platform"_s, u"xcb"_s, u"--version"_s} << QByteArray("C")
        << 0 << versionLine(u"tecleaduras"_s) << QString();
}

// Starts the real program with the row's arguments under the row's locale and checks its exit
// status, part of its standard output and all of its standard error.
void TestCommandLine::program()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, lang);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // No display at all, as over ssh or in a service: nothing here may need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes the display variables and every locale override that outranks LANG, so LANG alone
    // picks the locale and no platform plugin is forced.
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LANGUAGE", "LC_MESSAGES", "QT_QPA_PLATFORM"}) {
        env.remove(QLatin1String(name));
    }
    env.insert(u"LANG"_s, QString::fromLatin1(lang));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // Waits up to 60 seconds; a program that is still running by then fails the row.
    QVERIFY(process.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    // A crash gives CrashExit and fails here before the exit code is looked at.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // On a wrong status, standard error is shown in the failure message.
    QVERIFY2(process.exitCode() == exitCode, qPrintable(stdErr));
    QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    // Standard error is compared whole, so any extra warning, such as one about a missing display,
    // fails the row.
    QCOMPARE(stdErr, err);
}

// The test itself runs without a GUI application object, so it needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"

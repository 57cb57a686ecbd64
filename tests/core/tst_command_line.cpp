// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: what each command line asks for, and the real
// program's texts and exit statuses (help and version without a display, a wrong
// option or a missing settings file refused with status 2 before any window).
#include "core/command_line.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;
using Action = command_line::Request::Action;

namespace {
const QString kTryHelp = u"\nPruebe «tecleaduras --help».\n"_s;
}

class TstCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void program_data();
    void program();
};

void TstCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("text"); // exact; for help, a part of it
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("reviewJournal");

    QTest::newRow("nothing") << QStringList{} << Action::Run << QString() << QString() << QString();
    QTest::newRow("--ajustes FICHERO")
        << QStringList{u"--ajustes"_s, u"/srv/aula 3/Tecleaduras.ini"_s} << Action::Run << QString()
        << u"/srv/aula 3/Tecleaduras.ini"_s << QString();
    QTest::newRow("--ajustes=FICHERO")
        << QStringList{u"--ajustes=a.ini"_s} << Action::Run << QString() << u"a.ini"_s << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << Action::Print
                               << u"tecleaduras 1.0.28\n"_s << QString() << QString();
    QTest::newRow("-v") << QStringList{u"-v"_s} << Action::Print << u"tecleaduras 1.0.28\n"_s
                        << QString() << QString();
    QTest::newRow("--help") << QStringList{u"--help"_s} << Action::Print << u"--ajustes <FICHERO>"_s
                            << QString() << QString();
    QTest::newRow("-h wins over --ajustes")
        << QStringList{u"--ajustes"_s, u"x.ini"_s, u"-h"_s} << Action::Print
        << u"Muestra esta ayuda y termina."_s << QString() << QString();
    QTest::newRow("unknown long option")
        << QStringList{u"--examen"_s} << Action::Refuse
        << u"Opción desconocida: «--examen»."_s + kTryHelp << QString() << QString();
    QTest::newRow("unknown short option")
        << QStringList{u"-x"_s} << Action::Refuse << u"Opción desconocida: «-x»."_s + kTryHelp
        << QString() << QString();
    QTest::newRow("--ajustes without a file")
        << QStringList{u"--ajustes"_s} << Action::Refuse
        << u"Falta el FICHERO de la opción --ajustes."_s + kTryHelp << QString() << QString();
    QTest::newRow("--ajustes with an empty file")
        << QStringList{u"--ajustes="_s} << Action::Refuse
        << u"Falta el FICHERO de la opción --ajustes."_s + kTryHelp << QString() << QString();
    QTest::newRow("--ajustes twice")
        << QStringList{u"--ajustes"_s, u"a.ini"_s, u"--ajustes"_s, u"b.ini"_s} << Action::Refuse
        << u"La opción --ajustes se ha dado 2 veces; se admite una."_s + kTryHelp << QString()
        << QString();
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
                                            << u"--revisar <DIARIO>"_s << QString() << QString();
}

void TstCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, text);
    QFETCH(QString, settingsFile);
    QFETCH(QString, reviewJournal);
    const auto request = command_line::parse(QStringList{u"tecleaduras"_s} + arguments);
    QCOMPARE(request.action, action);
    if (QByteArray(QTest::currentDataTag()).contains("help") ||
        QByteArray(QTest::currentDataTag()).startsWith("-h")) {
        QVERIFY2(request.text.contains(text), qPrintable(request.text));
    } else {
        QCOMPARE(request.text, text);
    }
    QCOMPARE(request.settingsFile, settingsFile);
    QCOMPARE(request.reviewJournal, reviewJournal);
}

void TstCommandLine::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a part of standard output
    QTest::addColumn<QString>("err"); // a part of standard error

    QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << u"tecleaduras 1.0.28\n"_s
                               << QString();
    // Qt's own headings come from its Spanish catalogue, the options' texts from us.
    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << u"Opciones:\n  -h, --help, -?"_s
                            << QString();
    QTest::newRow("unknown option") << QStringList{u"--entrenamiento"_s} << 2 << QString()
                                    << u"Opción desconocida: «--entrenamiento»."_s;
    QTest::newRow("missing settings file")
        << QStringList{u"--ajustes"_s, u"/nonexistent/Tecleaduras.ini"_s} << 2 << QString()
        << u"No existe el fichero de ajustes «/nonexistent/Tecleaduras.ini» indicado con "
           u"--ajustes.\n"_s;
}

void TstCommandLine::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // Spanish, and no display at all: help and version must not need one, and a
    // refusal comes before any window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LANGUAGE"}) {
        env.remove(QLatin1String(name));
    }
    env.insert(u"LANG"_s, u"es_ES.UTF-8"_s);
    const bool needsWindowSystem = exitCode != 0;
    if (needsWindowSystem) {
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    } else {
        env.remove(u"QT_QPA_PLATFORM"_s);
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TECLEADURAS_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(stdErr));
    QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
}

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"

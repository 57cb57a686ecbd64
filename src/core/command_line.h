// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines of the program and its tools. The program's own: --ajustes
// FICHERO, --revisar DIARIO, --help and --version, with Spanish texts and the usual
// exit statuses (0 after help or version, 2 for a wrong command line). What the four
// programs of the set answer alike: --help and --version in one layout, a refusal
// that says how to get help. Parsing only decides, before any window or display:
// main() prints and ends, or starts the window.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace command_line {

inline constexpr int kExitUsage = 2;

struct Request
{
    enum class Action
    {
        Run,    // start the window with `settingsFile` (empty: look for it), or the
                // review of `reviewJournal` when it is given
        Print,  // write `text` to standard output and end with status 0
        Refuse, // write `text` to standard error and end with status kExitUsage
    };
    Action action = Action::Run;
    QString text;
    QString settingsFile;
    QString reviewJournal; // --revisar: a test's journal to play back, read-only
};

// `arguments` as the program received them, the program first and Qt's own options
// already taken out (see withoutQtOptions()).
Request parse(const QStringList &arguments);

// The command line as the process received it, the program first.
QStringList fromArgv(int argc, const char *const *argv);

// `arguments` without the options QGuiApplication and QApplication take for
// themselves (-platform NAME, -style NAME, -reverse...), so that the command line can
// be read before the graphical application exists, as it will see it.
QStringList withoutQtOptions(const QStringList &arguments);

// What every program of the set answers before anything else, wherever it stands on
// the line: -h, --help or -? asks for the help, -v or --version for the version.
enum class Standard
{
    None,
    Help,
    Version,
};
// `arguments` without the program's name; help wins over the version.
Standard standardRequest(const QStringList &arguments);

// The project's version, "1.2.3".
QString versionNumber();
// "<program> 1.2.3\n".
QString versionText(const QString &program);

// An option or a command in a help text: its names as typed ("--ajustes FICHERO")
// and what it does.
struct OptionHelp
{
    QString names;
    QString text;
};
// What a program of the set says for --help.
struct Help
{
    QStringList usage = {};          // the lines after "Uso:"
    QString description = {};        // paragraphs apart by an empty line
    QList<OptionHelp> commands = {}; // under "Órdenes:"
    QList<OptionHelp> options = {};  // under "Opciones:", before -h, --help and -v, --version
    QString epilogue = {};           // the exit statuses
};
// The help in one layout for the four programs, each paragraph wrapped to 79 columns.
QString helpText(const Help &help);

// A refused command line: why, then how to get help from `program`.
QString refusal(const QString &program, const QString &why);

} // namespace command_line

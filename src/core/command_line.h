// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: --ajustes FICHERO, --revisar DIARIO, --help and --version, with
// Spanish texts and the usual exit statuses (0 after help or version, 2 for a wrong command line).
// Parsing only decides; main() prints and ends, or starts the window.
#pragma once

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

// `arguments` as QCoreApplication::arguments() gives them, the program first and
// Qt's own options already taken out. Help texts are translated by the Qt
// catalogue installed at the time of the call.
Request parse(const QStringList &arguments);

// True when the raw command line asks for help or the version: those need no
// window and no display.
bool onlyPrints(int argc, const char *const *argv);

} // namespace command_line

// SPDX-License-Identifier: GPL-3.0-or-later
// Which Tecleaduras.ini the program reads. A portable copy keeps its file beside
// the program; an installed program finds it in the user's configuration folder or
// in /etc, where administrators put the settings of a whole exam room; a file named
// on the command line wins over all of them. The rule looks at the places it is
// given, never at the process environment, so that it can be tried on any folders.
#pragma once

#include "core/outcome.h"

#include <QString>

namespace settings_location {

enum class Origin
{
    CommandLine,   // --ajustes FICHERO
    ProgramFolder, // beside the program, as a portable copy has it
    UserConfig,    // $XDG_CONFIG_HOME/tecleaduras (~/.config/tecleaduras)
    System,        // /etc/tecleaduras
    None,          // no file anywhere: the defaults, with the path beside the program
};

// The folders the rule looks in.
struct Places
{
    QString programDir;
    QString xdgConfigHome; // as the environment gives it; empty or relative means unset
    QString home;
    QString systemDir = QStringLiteral("/etc/tecleaduras");
};

// The places of this process: the given program folder, $XDG_CONFIG_HOME and the
// home folder.
Places fromEnvironment(const QString &programDir);

struct Location
{
    Outcome outcome;
    QString file; // absolute; the file to read, or the path beside the program
    Origin origin = Origin::None;
};

// First found wins: `commandLineFile` when given (it must be an existing file,
// else the outcome says why, in Spanish), then Tecleaduras.ini beside the
// program, in the user's configuration folder and in the system folder.
Location locate(const QString &commandLineFile, const Places &places);

// The line that tells the user which settings are in force.
QString describe(const QString &file, bool exists);

} // namespace settings_location

// SPDX-License-Identifier: GPL-3.0-or-later
// The practice texts installed with the program: Spanish administrative texts
// (notices, letters, resolutions) from short and plain to long with figures,
// abbreviations and every accented letter. Each is a Windows-1252 text file whose
// first line is its title; the training menu lists them in the order of their names.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace practice_library {

struct Entry
{
    QString path;
    QString title; // the text's first line
};

// Where the texts may be: beside the program (../share/tecleaduras/practica, for an
// install under any prefix or the build tree) and the system's data folders.
QStringList defaultFolders(const QString &programDir);
// The texts of the first of `folders` that holds any, read through the bounded
// reader; a file that cannot be read as an exam text is left out.
QList<Entry> list(const QStringList &folders);

} // namespace practice_library

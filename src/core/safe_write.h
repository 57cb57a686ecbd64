// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file that matters (a results file, a saved exam text, a record): the file
// on disk is either the old one or the whole new one, never a part of it. Only a
// regular file is written over: a link would carry the file somewhere else (into a
// folder that must only be read, over another candidate's file), and a device or a
// pipe would be replaced by a file (as root, /dev/null itself).
#pragma once

#include "core/outcome.h"

#include <QByteArray>
#include <QString>

// Whether `path` may be written: it does not exist or is a regular file. A failure
// says why not (a link, a folder, a device, a pipe or a socket) as a reason alone, in
// Spanish, to follow "No se pudo escribir «…»: "; without a final full stop.
Outcome checkWritable(const QString &path);

// Writes `bytes` to `path` through a temporary file that replaces it once complete.
// A failure carries the reason alone, as checkWritable() does.
Outcome writeWhole(const QString &path, const QByteArray &bytes);

// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file that matters (a results file, a saved exam text): the file on disk
// is either the old one or the whole new one, never a part of it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes `bytes` to `path` through a temporary file that replaces it once complete.
// Returns the file system's reason when it could not be written.
std::optional<QString> writeWhole(const QString &path, const QByteArray &bytes);

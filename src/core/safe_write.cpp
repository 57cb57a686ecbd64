// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-or-nothing file writing with QSaveFile.
#include "core/safe_write.h"

#include <QSaveFile>

#include <cerrno>

namespace {

// QSaveFile says "Unknown error" for a write that stopped short (a full disk, a size
// limit): the system's own words are then the ones to show.
QString reasonOf(const QSaveFile &file, int cause)
{
    const QString said = file.errorString();
    return said.isEmpty() || said == QLatin1String("Unknown error") ? qt_error_string(cause) : said;
}

} // namespace

std::optional<QString> writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // Qt 6.4's commit() does not notice a flush that wrote only part of the buffer
    // (a full disk, a size limit) and would put the cut file in place: flush first.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = reasonOf(file, errno);
        file.cancelWriting();
        return why;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

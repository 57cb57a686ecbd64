// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-or-nothing file writing with QSaveFile.
#include "core/safe_write.h"

#include <QSaveFile>

std::optional<QString> writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // Qt 6.4's commit() does not notice a flush that wrote only part of the buffer
    // (a full disk, a size limit) and would put the cut file in place: flush first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

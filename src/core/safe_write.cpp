// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-or-nothing file writing with QSaveFile, over regular files only.
#include "core/safe_write.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

#include <cerrno>

Outcome checkWritable(const QString &path)
{
#ifdef Q_OS_UNIX
    // lstat, not QFileInfo: a link is refused whatever it leads to, or if it leads nowhere.
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return Outcome::success(); // not there yet, or the write will say why
    }
    if (S_ISLNK(st.st_mode)) {
        return Outcome::failure(
            QStringLiteral("es un enlace simbólico, y no se escribe a través de un enlace"));
    }
    if (S_ISDIR(st.st_mode)) {
        return Outcome::failure(QStringLiteral("es una carpeta, no un archivo"));
    }
    if (!S_ISREG(st.st_mode)) {
        return Outcome::failure(
            QStringLiteral("no es un archivo normal, sino un dispositivo, una tubería o un "
                           "socket"));
    }
#else
    const QFileInfo info(path);
    if (info.isSymLink() || info.isShortcut() || info.isJunction()) {
        return Outcome::failure(
            QStringLiteral("es un enlace, y no se escribe a través de un enlace"));
    }
    if (info.exists() && !info.isFile()) {
        return Outcome::failure(QStringLiteral("no es un archivo normal"));
    }
#endif
    return Outcome::success();
}

namespace {

// QSaveFile says "Unknown error" for a write that stopped short (a full disk, a size
// limit): the system's own words are then the ones to show.
QString reasonOf(const QSaveFile &file, int cause)
{
    const QString said = file.errorString();
    return said.isEmpty() || said == QLatin1String("Unknown error") ? qt_error_string(cause) : said;
}

} // namespace

Outcome writeWhole(const QString &path, const QByteArray &bytes)
{
    if (Outcome writable = checkWritable(path); !writable) {
        return writable;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Outcome::failure(file.errorString());
    }
    // QSaveFile follows a link when it opens: one put in place since the check above is
    // still there now, unless it was swapped back in between.
    if (Outcome writable = checkWritable(path); !writable) {
        file.cancelWriting();
        return writable;
    }
    // Qt 6.4's commit() does not notice a flush that wrote only part of the buffer
    // (a full disk, a size limit) and would put the cut file in place: flush first.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = reasonOf(file, errno);
        file.cancelWriting();
        return Outcome::failure(why);
    }
    if (!file.commit()) {
        return Outcome::failure(file.errorString());
    }
    return Outcome::success();
}

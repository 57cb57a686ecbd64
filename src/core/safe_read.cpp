// SPDX-License-Identifier: GPL-3.0-or-later
// Bounded reading of regular files. The type is checked before anything is opened
// and again on the opened descriptor, so a file swapped for a pipe in between is
// still refused; the opening itself does not wait for a pipe's writer.
#include "core/safe_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

WholeRead failure(WholeRead::Error error, const QString &why = {})
{
    WholeRead result;
    result.error = error;
    result.errorString = why;
    return result;
}

WholeRead notAFile(bool folder)
{
    return failure(WholeRead::Error::notAFile,
                   folder ? QStringLiteral("Es una carpeta, no un archivo.")
                          : QStringLiteral("No es un archivo normal, sino un dispositivo, "
                                           "una tubería o un socket."));
}

} // namespace

namespace {

WholeRead readRegular(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return failure(WholeRead::Error::missing);
    }
    if (!info.isFile()) {
        return notAFile(info.isDir());
    }
    if (info.size() > maxBytes) {
        return failure(WholeRead::Error::tooBig);
    }

    QFile file;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int cause = errno;
        return failure(cause == ENOENT ? WholeRead::Error::missing : WholeRead::Error::unreadable,
                       qt_error_string(cause));
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        return notAFile(folder);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(WholeRead::Error::unreadable, file.errorString());
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // It may have gone between the check and the opening.
        return failure(QFileInfo::exists(path) ? WholeRead::Error::unreadable
                                               : WholeRead::Error::missing,
                       file.errorString());
    }
#endif
    // The size may have grown since it was checked: never take more than the limit.
    WholeRead result;
    result.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        return failure(WholeRead::Error::unreadable, file.errorString());
    }
    if (result.bytes.size() > maxBytes) {
        return failure(WholeRead::Error::tooBig);
    }
    return result;
}

} // namespace

WholeRead readWhole(const QString &path, qint64 maxBytes)
{
    WholeRead result = readRegular(path, maxBytes);
    result.maxBytes = maxBytes;
    return result;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
        return QStringLiteral("%1 MiB").arg(bytes / (kKiB * kKiB));
    }
    if (bytes >= kKiB && bytes % kKiB == 0) {
        return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString WholeRead::reason(const QString &path) const
{
    // A link planted in a shared folder says where it leads: that is what to look at.
    const QFileInfo info(path);
    const QString link = info.isSymLink() ? QStringLiteral("es un enlace a «%1», que ")
                                                .arg(QDir::toNativeSeparators(info.symLinkTarget()))
                                          : QString();
    switch (error) {
    case Error::none:
        break;
    case Error::missing:
        return link + QStringLiteral("no existe");
    case Error::notAFile:
        return link + (info.isDir() ? QStringLiteral("es una carpeta, no un archivo")
                                    : QStringLiteral("no es un archivo normal, sino un "
                                                     "dispositivo, una tubería o un socket"));
    case Error::tooBig:
        return link + QStringLiteral("es demasiado grande: pasa de %1").arg(sizeText(maxBytes));
    case Error::unreadable:
        return errorString;
    }
    return {};
}

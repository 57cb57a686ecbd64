// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file that someone named in a setting or a dialog: only a regular file
// is opened, and never more than a given size is read, so a folder, a pipe that
// nobody writes to or a device that never ends cannot hang or fill the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct WholeRead
{
    enum class Error
    {
        none,
        missing,
        notAFile, // a folder, a pipe, a device or a socket
        tooBig,
        unreadable
    };
    QByteArray bytes;
    Error error = Error::none;
    QString errorString; // in Spanish for notAFile, the system's words for unreadable
    qint64 maxBytes = 0; // the limit it was read with
    bool ok() const { return error == Error::none; }

    // Why the file at `path` was not read, in Spanish, to follow "No se pudo leer «…»: ";
    // without a final full stop.
    QString reason(const QString &path) const;
};

// The whole of the regular file at `path`, if it holds at most `maxBytes` bytes.
WholeRead readWhole(const QString &path, qint64 maxBytes);

// "64 KiB", "32 MiB": a size limit as the messages give it.
QString sizeText(qint64 bytes);

// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the core and window tests: files written and read back, a
// program folder with its own settings file, and what a hostile candidate leaves in a
// shared results folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fixture {

// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// The administration password line of an exam board that has set its own (the test
// password, "prueba", hashed once with tecleaduras-clave): a window in exam mode with
// it does not warn that the built-in password is in force.
inline const QString kOwnPasswordLine =
    QStringLiteral("clave_administracion=$argon2id$v=19$m=65536,t=2,p=1$i400c6i+DQl/NB4TVWoFcQ$"
                   "cMVY4k8EQWKPQQlY0zKFpD1RRh2GDSu/+uHlIpgfbGQ");

// A program folder: Tecleaduras.ini built from `iniLines` (key=value lines below
// [Settings]); results go to <dir>/resultados unless the lines name a folder.
struct ProgramDir
{
    QTemporaryDir dir;
    explicit ProgramDir(const QStringList &iniLines = {});
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }
    QString resultsDir() const { return dir.filePath(QStringLiteral("resultados")); }
};

// Adds the columns "kind" and "reason" and one row per thing a candidate can leave
// under a file's name in a shared folder: a link to /dev/zero, a pipe, a link to a
// pipe, a folder, a file over the size limit, a link that leads nowhere. "reason" is
// a part of the message that names it.
void hostileFileRows();
// Leaves a thing of `kind` (a row of hostileFileRows) at `path`; a file over the limit
// is `limit` + 1 bytes long (sparse, so it costs nothing). Fails the test on error.
void plantHostileFile(const QString &kind, const QString &path, qint64 limit);

} // namespace fixture

// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the installed practice texts and their titles.
#include "core/practice/practice_library.h"

#include "core/exam_text.h"

#include <QDir>
#include <QStandardPaths>

namespace practice_library {

QStringList defaultFolders(const QString &programDir)
{
    // The folder beside the program comes first in the list, so its texts are preferred over any
    // that the system's data folders hold as well.
    QStringList folders{
        QDir(programDir).absoluteFilePath(QStringLiteral("../share/tecleaduras/practica"))};
    folders += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                         QStringLiteral("tecleaduras/practica"),
                                         QStandardPaths::LocateDirectory);
    return folders;
}

QList<Entry> list(const QStringList &folders)
{
    // Folders are tried in order, and the first one that yields at least one entry ends the
    // search; a missing folder lists nothing and is passed over.
    for (const QString &folder : folders) {
        const QDir dir(folder);
        QList<Entry> entries;
        for (const QString &name :
             dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(name);
            const exam_text::Text text = exam_text::load(path, QString());
            // The title is the text before the first carriage return, trimmed; a file with a blank
            // first line is left out.
            const QString title = text.text.section(u'\r', 0, 0).trimmed();
            if (text.outcome && !title.isEmpty()) {
                entries.append({path, title});
            }
        }
        if (!entries.isEmpty()) {
            return entries;
        }
    }
    return {};
}

} // namespace practice_library

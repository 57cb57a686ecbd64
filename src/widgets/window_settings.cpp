// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the settings the main window runs with, and saying what is wrong with them
// before any candidate sits down.
#include "widgets/window_settings.h"

#include "core/password/admin_password.h"
#include "core/practice/practice_library.h"
#include "widgets/administrator.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

WindowSettings WindowSettings::read(Seam &seam, const QString &programDir,
                                    const QString &settingsFile)
{
    WindowSettings read;
    read.path = settingsFile.isEmpty()
                    ? QDir(programDir).filePath(QLatin1String(exam_settings::kFileName))
                    : settingsFile;
    const QString &settingsPath = read.path;
    ExamSettings &m_settings = read.settings;
    const exam_settings::Reading reading = exam_settings::readFile(settingsPath, QLocale());
    m_settings = reading.settings;
    if (!reading.outcome) {
        administrator::tell(seam, reading.outcome.error(), MessageIcon::Exclamation);
    }
    // A new account may have no data folder yet. XDG asks a program that writes there
    // to make it, so a results folder inside it (the shipped settings name one) can be
    // made at the first test like any other: the writers make its last level.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString resultsParent = QFileInfo(m_settings.resultsDir).absolutePath();
    if (!dataHome.isEmpty() &&
        (resultsParent == dataHome || resultsParent.startsWith(dataHome + u'/'))) {
        QDir().mkpath(resultsParent);
    }
    // Said now, not at the first close: by then the exam is over and nobody can
    // close the window (every close is refused while the hash is unusable).
    if (const auto problem = admin_password::hashProblem(m_settings.adminPasswordHash)) {
        administrator::tell(
            seam,
            QStringLiteral("%1\r\nFichero de configuración: «%2».\r\n"
                           "Mientras no se corrija, el programa no se podrá cerrar en modo "
                           "examen. Genere el valor con tecleaduras-clave.")
                .arg(*problem, QDir::toNativeSeparators(settingsPath)),
            MessageIcon::Exclamation);
    } else if (!m_settings.training && m_settings.builtInAdminPassword) {
        // Every copy of the program shares that password: said at every start until the
        // exam board sets its own, and before any candidate sits down.
        administrator::tell(
            seam,
            QStringLiteral("Este puesto está en modo examen con la contraseña de "
                           "administración que trae el programa, la misma en todas sus "
                           "copias.\r\nAntes del examen, ponga una propia: ejecute "
                           "tecleaduras-clave y copie la línea clave_administracion=… que "
                           "escribe en la sección [Settings] de «%1».")
                .arg(QDir::toNativeSeparators(settingsPath)),
            MessageIcon::Exclamation);
    }
    read.practiceFolders = practice_library::defaultFolders(programDir);
    return read;
}

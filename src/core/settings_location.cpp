// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which the settings file is looked for, and how it is named to the
// user.
#include "core/settings_location.h"

#include "core/exam_settings.h"

#include <QDir>
#include <QFileInfo>

namespace settings_location {

namespace {

QString inFolder(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(QLatin1String(exam_settings::kFileName)));
}

// The user's configuration folder as the XDG rules give it: $XDG_CONFIG_HOME when it
// is an absolute path, else ~/.config.
QString userConfigDir(const Places &places)
{
    if (!places.xdgConfigHome.isEmpty() && QDir::isAbsolutePath(places.xdgConfigHome)) {
        return places.xdgConfigHome;
    }
    return QDir(places.home).filePath(QStringLiteral(".config"));
}

} // namespace

Places fromEnvironment(const QString &programDir)
{
    Places places;
    places.programDir = programDir;
    places.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    places.home = QDir::homePath();
    return places;
}

Location locate(const QString &commandLineFile, const Places &places)
{
    if (!commandLineFile.isEmpty()) {
        const QFileInfo info(commandLineFile);
        const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
        if (!info.exists()) {
            return {
                Outcome::failure(
                    QStringLiteral("No existe el fichero de ajustes «%1» indicado con --ajustes.")
                        .arg(shown)),
                {},
                Origin::CommandLine};
        }
        if (info.isDir()) {
            return {Outcome::failure(
                        QStringLiteral("«%1», indicado con --ajustes, es una carpeta y no un "
                                       "fichero de ajustes.")
                            .arg(shown)),
                    {},
                    Origin::CommandLine};
        }
        return {Outcome::success(), QDir::cleanPath(info.absoluteFilePath()), Origin::CommandLine};
    }

    const QString besideProgram = inFolder(places.programDir);
    const std::pair<QString, Origin> candidates[] = {
        {besideProgram, Origin::ProgramFolder},
        {inFolder(QDir(userConfigDir(places)).filePath(QStringLiteral("tecleaduras"))),
         Origin::UserConfig},
        {inFolder(places.systemDir), Origin::System},
    };
    // A file that is there but cannot be read still wins: the reader then tells the
    // user what is wrong with it, instead of another room's settings being used.
    for (const auto &[file, origin] : candidates) {
        if (QFileInfo::exists(file)) {
            return {Outcome::success(), file, origin};
        }
    }
    return {Outcome::success(), besideProgram, Origin::None};
}

QString describe(const QString &file, bool exists)
{
    const QString shown = QDir::toNativeSeparators(file);
    if (exists) {
        return QStringLiteral("Ajustes en uso: %1").arg(shown);
    }
    return QStringLiteral("No hay fichero de ajustes (%1): se usan los valores por defecto.")
        .arg(shown);
}

} // namespace settings_location

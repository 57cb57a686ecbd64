// SPDX-License-Identifier: GPL-3.0-or-later
// Everything an exam needs that the candidate does not type, read once from
// Tecleaduras.ini when the main window loads and never written back.
#pragma once

#include "core/outcome.h"

#include <QLocale>
#include <QString>

#include <cstdint>

struct ExamSettings
{
    double gradePass = 5;
    double gradeMaximum = 10;
    double gradeMinimum = 4.99;
    std::int16_t time = 100;
    QString examTextDir;
    QString examTextFile;
    QString resultsPrefix;
    QString resultsDir;
    QString minimumToScore;
    QString minimumToPass;
    QString maximum;
    bool training = false;
    QString examTitle;
    QString accuracyToPass;
    QString fontFamily;
    QString fontSizeText;
    bool fontBold = false;
    QString adminPasswordHash; // Argon2id hash of the administrator password
    // The hash is the one built into the program, which every copy shares.
    bool builtInAdminPassword = false;
    QString place; // written before the date at the end of the results file
    // The evidence server, as a libpq connection string; empty: the results folder alone.
    QString server;
};

// The font of the reference text and the typing box.
struct ExamFont
{
    QString family = QStringLiteral("Courier New");
    double pointSize = 14.25;
    bool bold = false;
};

namespace exam_settings {

inline constexpr const char *kFileName = "Tecleaduras.ini";
inline constexpr const char *kSection = "Settings";

// The results folder when the file names none: "C:\resultados prueba" on Windows,
// "resultados prueba" in the user's home folder elsewhere.
QString defaultResultsDir();

// The place before the date in the results file when the file names none.
inline constexpr const char *kDefaultPlace = "Torvena";

// A folder as the settings give it, made absolute: "~" or "~/..." is in the user's
// home folder, "$XDG_DATA_HOME" or "$XDG_DATA_HOME/..." in the user's data folder
// (~/.local/share when the variable is unset), and any other relative path is in
// `settingsFolder`, the folder of the settings file. '\' is a separator too.
QString resolveFolder(const QString &folder, const QString &settingsFolder);

struct Reading
{
    ExamSettings settings;
    // A failure when a file is there but the defaults had to be used: it cannot be
    // read or has no [Settings] section. Its sentence tells the user so, naming the file.
    Outcome outcome;
};

// Reads every key of the file in order, with its default and its conversion. The
// conversions use the given locale where they depend on the regional settings; the
// folders are made absolute with resolveFolder(). An absent file gives the defaults
// silently.
Reading readFile(const QString &settingsPath, const QLocale &locale);

// The size of the two text areas in points: `sizeText` (the fuente_tam key) under
// the locale, else with a period as decimal separator, else the default 14.25.
double fontSize(const QString &sizeText, const QLocale &locale);

// The font the settings give, its size read as fontSize() reads it.
ExamFont font(const ExamSettings &settings, const QLocale &locale);
// The font as one text, "Courier New|14.25|normal" (or "|negrita"), and back; a text
// that is not one gives the default font.
QString fontText(const ExamFont &font);
ExamFont fontFromText(const QString &text);

// Joins a folder from the settings (which may use '\' or '/') and a file name.
QString joinPath(const QString &folder, const QString &fileName);

} // namespace exam_settings

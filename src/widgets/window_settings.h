// SPDX-License-Identifier: GPL-3.0-or-later
// The settings the main window runs with and the file they came from.
#pragma once

#include "core/exam_settings.h"
#include "platform/seam.h"

struct WindowSettings
{
    ExamSettings settings;
    QString path;
    // Where the practice texts of the training menu are looked for, in order.
    QStringList practiceFolders;

    // From `settingsFile` when given, else from the Tecleaduras.ini in `programDir`.
    // Reading them says, through the seam, what is wrong with them.
    static WindowSettings read(Seam &seam, const QString &programDir,
                               const QString &settingsFile = QString());
};

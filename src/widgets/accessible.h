// SPDX-License-Identifier: GPL-3.0-or-later
// The name and description that screen readers and magnifiers read for a control
// (AT-SPI on Linux), in Spanish.
#pragma once

#include <QString>
#include <QWidget>

namespace accessible {

inline void describe(QWidget *w, const QString &name, const QString &description)
{
    w->setAccessibleName(name);
    w->setAccessibleDescription(description);
}

} // namespace accessible

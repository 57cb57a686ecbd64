// SPDX-License-Identifier: GPL-3.0-or-later
// The user's language for what Qt and the C library say on the program's behalf:
// standard dialogs and buttons (the file dialog, "Aceptar", "Cancelar") and the
// system's error texts inside the program's messages ("No queda espacio en el
// dispositivo").
#pragma once

#include <QLocale>
#include <QTranslator>

#include <memory>

namespace translations {

// Sets the C library's locale from the environment, where system error texts come
// from, and installs Qt's own catalogue ("qtbase") for `locale` in the running
// application. The translation stays in use while the returned object lives; it is
// null when Qt has no catalogue for that language (English, or the package with
// Qt's translations missing), and then Qt speaks English.
std::unique_ptr<QTranslator> install(const QLocale &locale);

} // namespace translations

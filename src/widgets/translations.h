// SPDX-License-Identifier: GPL-3.0-or-later
// The program speaks Spanish whatever the locale it is started in: Qt's own texts
// (standard dialogs and buttons: the file dialog, "Aceptar", "Cancelar") come from
// Qt's Spanish catalogue, and where the environment names no language at all (LANG=C,
// a service, a remote shell) numbers, dates and the system's error texts inside the
// program's messages ("No queda espacio en el dispositivo") are Spanish too.
#pragma once

#include <QLocale>
#include <QTranslator>

#include <memory>

namespace translations {

// Sets the C library's locale from the environment (Spanish messages when it names no
// language), makes Spanish (Spain) the default QLocale in that case, and installs Qt's
// Spanish catalogue ("qtbase") in the running application. The translation stays in
// use while the returned object lives; it is null when the catalogue is missing (the
// package with Qt's translations is not installed), and then Qt speaks English.
std::unique_ptr<QTranslator> install();

} // namespace translations

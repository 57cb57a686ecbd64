// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program: one main window, which reads Tecleaduras.ini from the
// program's own folder; the program ends when the window has been unloaded.
#include "app/frm_principal.h"
#include "app/translations.h"
#include "platform/qt_seam.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tecleaduras"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.28"));
    QApplication::setDesktopFileName(QStringLiteral("tecleaduras"));
    QApplication::setQuitOnLastWindowClosed(true);
    const auto qtTranslations = translations::install(QLocale::system());

    QtSeam seam;
    frm_principal window(seam, QApplication::applicationDirPath());
    seam.setParentWidget(&window);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &manager) { window.commitDataRequest(manager); });
    window.show();
    return app.exec();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program: one main window, which reads Tecleaduras.ini from the
// program's own folder; the program ends when the window has been unloaded.
#include "platform/close_signals.h"
#include "platform/qt_seam.h"
#include "widgets/main_window.h"
#include "widgets/translations.h"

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

    // Before the window: a signal that comes while it is being built waits in the
    // pipe and is decided by the close guard once the window is up.
    CloseSignals senales;
    QtSeam seam;
    MainWindow window(seam, QApplication::applicationDirPath());
    seam.setParentWidget(&window);
    // A signal is one more close request: the close guard decides, so in exam mode
    // it only brings up the password box.
    QObject::connect(&senales, &CloseSignals::closeRequested, &window,
                     [&window] { window.close(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &manager) { window.commitDataRequest(manager); });
    window.show();
    return app.exec();
}

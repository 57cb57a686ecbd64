// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program: reads the command line, finds the settings file (--ajustes,
// beside the program, the user's or the system's configuration folder) and opens
// one main window; the program ends when the window has been unloaded. With
// --revisar it opens the review of a test's journal instead, which needs no settings.
#include "core/command_line.h"
#include "core/settings_location.h"
#include "platform/close_signals.h"
#include "platform/qt_seam.h"
#include "widgets/main_window.h"
#include "widgets/replay_window.h"
#include "widgets/translations.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The command line is read before the graphical application: help, the version
    // and a refusal need no display, and are answered in Spanish wherever the program
    // runs (over ssh, in a service).
    const command_line::Request request =
        command_line::parse(command_line::withoutQtOptions(command_line::fromArgv(argc, argv)));
    if (request.action == command_line::Request::Action::Print) {
        std::fputs(qPrintable(request.text), stdout);
        return 0;
    }
    if (request.action == command_line::Request::Action::Refuse) {
        std::fputs(qPrintable(request.text), stderr);
        return command_line::kExitUsage;
    }
    if (!request.settingsFile.isEmpty()) {
        // A file named on the command line needs no other place to be looked at.
        const settings_location::Location named =
            settings_location::locate(request.settingsFile, {});
        if (!named.outcome) {
            std::fprintf(stderr, "%s\n", qPrintable(named.outcome.error()));
            return command_line::kExitUsage;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tecleaduras"));
    QApplication::setApplicationVersion(command_line::versionNumber());
    QApplication::setDesktopFileName(QStringLiteral("tecleaduras"));
    QApplication::setQuitOnLastWindowClosed(true);
    const auto qtTranslations = translations::install();

    if (!request.reviewJournal.isEmpty()) {
        QtSeam seam;
        const auto review = ReplayWindow::open(seam, request.reviewJournal);
        if (!review) {
            return 1;
        }
        seam.setParentWidget(review.get());
        review->show();
        return app.exec();
    }
    const settings_location::Location settings = settings_location::locate(
        request.settingsFile,
        settings_location::fromEnvironment(QApplication::applicationDirPath()));

    // Before the window: a signal that comes while it is being built waits in the
    // pipe and is decided by the close guard once the window is up.
    CloseSignals closeSignals;
    QtSeam seam;
    MainWindow window(
        seam, WindowSettings::read(seam, QApplication::applicationDirPath(), settings.file));
    seam.setParentWidget(&window);
    // A signal is one more close request: the close guard decides, so in exam mode
    // it only brings up the password box.
    QObject::connect(&closeSignals, &CloseSignals::closeRequested, &window,
                     [&window] { window.close(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &manager) { window.commitDataRequest(manager); });
    window.show();
    return app.exec();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the window tests build it.
#include "window_fixture.h"

#include "widgets/test_records.h"

#include <QTest>

namespace fixture {

Window::Window(const ProgramDir &dir, bool show, const QStringList &practiceFolders)
{
    WindowSettings settings = WindowSettings::read(seam, dir.path());
    if (!practiceFolders.isEmpty()) {
        settings.practiceFolders = practiceFolders;
    }
    w = std::make_unique<MainWindow>(seam, std::move(settings));
    w->setClock([this] { return ms; });
    // Training tests are kept beside the program, not in the user's data folder.
    w->records().setHistoryPath(dir.path() + QStringLiteral("/historial.sqlite"));
    if (show) {
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowExposed(w.get())) {
            qWarning("window not exposed");
        }
    }
}

void Window::seconds(int n)
{
    for (int i = 0; i < n; ++i) {
        ms += 1000;
        w->tick();
    }
}

} // namespace fixture

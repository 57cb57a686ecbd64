// SPDX-License-Identifier: GPL-3.0-or-later
// The main window built on the fake seam, in a program folder of its own, with a
// test clock that moves only when the test moves it.
#pragma once

#include "fake_seam.h"
#include "test_files.h"
#include "widgets/main_window.h"

#include <memory>

namespace fixture {

struct Window
{
    FakeSeam seam;
    // The test clock in milliseconds: it moves only when the test moves it.
    qint64 ms = 0;
    std::unique_ptr<MainWindow> w;
    // The practice texts from `practiceFolders` when given, else where the program looks.
    explicit Window(const ProgramDir &dir, bool show = true,
                    const QStringList &practiceFolders = {});
    // `n` seconds go by, each ending with the window's tick.
    void seconds(int n = 1);
    template <typename T> T *child(const char *name) const
    {
        return w->findChild<T *>(QLatin1String(name));
    }
};

} // namespace fixture

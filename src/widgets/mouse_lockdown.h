// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse may not help the candidate: it selects nothing in the reference text, it
// cannot move the typing position, and every press over the reference text empties
// the clipboard. A click into the typing box is answered as the End key, which
// starts the clock of an armed test; a right click opens the window's menu.
#pragma once

#include "platform/seam.h"

#include <QPoint>
#include <Qt>

#include <functional>

class ExamView;
class QMenu;

class MouseLockdown
{
public:
    MouseLockdown(Seam &seam, ExamView &view, QMenu *menu);

    // Whether a test is armed or running.
    std::function<bool()> testInProgress;

private:
    void referenceMouseDown(Qt::MouseButton button, QPoint globalPos);
    void referenceMouseUp();
    void typingMouseDown(Qt::MouseButton button, QPoint globalPos);
    void sendEndKey();

    Seam &m_seam;
    ExamView &m_view;
    QMenu *m_menu;
};

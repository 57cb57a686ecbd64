// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse over the two text areas during a test.
#include "widgets/mouse_lockdown.h"

#include "widgets/exam_view.h"
#include "widgets/reference_view.h"
#include "widgets/typing_box.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

MouseLockdown::MouseLockdown(Seam &seam, ExamView &view, QMenu *menu)
    : m_seam(seam), m_view(view), m_menu(menu)
{
    view.typingBox()->onMouseDown = [this](Qt::MouseButton b, QPoint p) { typingMouseDown(b, p); };
    view.typingBox()->onMouseUp = [this](Qt::MouseButton) { sendEndKey(); };
    view.referenceView()->onMouseDown = [this](Qt::MouseButton b, QPoint p) {
        referenceMouseDown(b, p);
    };
    view.referenceView()->onMouseUp = [this](Qt::MouseButton) { referenceMouseUp(); };
}

// The mouse selects nothing in the reference text, cannot move the typing position,
// and every press over the reference text empties the clipboard.
void MouseLockdown::referenceMouseDown(Qt::MouseButton button, QPoint globalPos)
{
    // The view itself ignores moves with a button held, so a press never turns
    // into a selection or a drag (see ReferenceView::mouseMoveEvent).
    m_seam.clearClipboard();
    ReferenceView *view = m_view.referenceView();
    QTextCursor cursor = view->textCursor();
    if (cursor.hasSelection()) {
        cursor.setPosition(cursor.selectionStart());
        view->setTextCursor(cursor);
    }
    if (button == Qt::RightButton) {
        m_menu->popup(globalPos);
    }
}

void MouseLockdown::referenceMouseUp()
{
    if (!(testInProgress && testInProgress())) {
        return;
    }
    m_view.typingBox()->setFocus(Qt::MouseFocusReason);
    sendEndKey();
    m_seam.clearClipboard();
}

void MouseLockdown::typingMouseDown(Qt::MouseButton button, QPoint globalPos)
{
    if (button == Qt::RightButton) {
        m_view.typingBox()->setFocus(Qt::MouseFocusReason);
        // The End key follows the menu, as it would after a menu that blocks. The
        // menu may become visible only once the event loop has run, so the key is
        // tied to its closing rather than to whether it shows at once.
        QObject::connect(
            m_menu, &QMenu::aboutToHide, &m_view, [this] { sendEndKey(); },
            Qt::SingleShotConnection);
        m_menu->popup(globalPos);
        return;
    }
    sendEndKey();
}

// Queued, not sent: it arrives after the mouse event has been handled, as a key the
// candidate pressed. The typing box hands it to the session (which starts the clock
// of an armed test) and keeps its caret at the end.
void MouseLockdown::sendEndKey()
{
    QCoreApplication::postEvent(m_view.typingBox(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Clipboard block: an event filter on each box (and its viewport, where mouse and
// drop events arrive) that swallows the context-menu request and, for a box blocked
// for everything, every clipboard key, middle button, drop and long commit.
#include "widgets/clipboard_block.h"

#include <QAbstractScrollArea>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

ClipboardBlock::ClipboardBlock(QObject *parent) : QObject(parent) {}

namespace {

QList<QWidget *> parts(QWidget *box)
{
    QList<QWidget *> list{box};
    if (auto *area = qobject_cast<QAbstractScrollArea *>(box)) {
        list.append(area->viewport());
    }
    return list;
}

// Qt's key bindings differ by platform (Ctrl+Shift+Insert pastes the X11 selection
// only where X11's bindings are in force), so the keys of every platform are named
// here besides the ones in force.
bool isClipboardKey(const QKeyEvent &key)
{
    // A character key without Ctrl or Meta is a clipboard key in no platform's
    // bindings; most keys are such, and matching them walks the bindings three times.
    if (key.key() >= Qt::Key_Space && key.key() <= Qt::Key_ydiaeresis &&
        !(key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        return false;
    }
    if (key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Copy) ||
        key.matches(QKeySequence::Cut)) {
        return true;
    }
    const Qt::KeyboardModifiers held = key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl with Alt is AltGr on Windows, which types characters.
    const bool ctrlAlone =
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_Paste:
    case Qt::Key_Copy:
    case Qt::Key_Cut:
        return true;
    case Qt::Key_Insert:
        return held != Qt::NoModifier; // Shift, Ctrl or both: paste or copy
    case Qt::Key_Delete:
        return held == Qt::ShiftModifier; // cut
    case Qt::Key_V:
    case Qt::Key_C:
    case Qt::Key_X:
        return ctrlAlone;
    default:
        return false;
    }
}

// What a box blocked for everything keeps from its box, besides the menu.
bool isClipboardHelp(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return isClipboardKey(*static_cast<const QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent *>(event)->button() == Qt::MiddleButton;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::InputMethod:
        return static_cast<const QInputMethodEvent *>(event)->commitString().size() > 1;
    default:
        return false;
    }
}

} // namespace

void ClipboardBlock::block(QWidget *box, Scope scope)
{
    if (!box || find(box)) {
        return;
    }
    m_saved.append({box, scope, box->contextMenuPolicy(), box->acceptDrops()});
    box->setContextMenuPolicy(Qt::NoContextMenu);
    if (scope == Scope::Everything) {
        box->setAcceptDrops(false);
    }
    for (QWidget *w : parts(box)) {
        w->installEventFilter(this);
    }
}

void ClipboardBlock::unblockAll()
{
    for (const Saved &saved : std::as_const(m_saved)) {
        if (QWidget *box = saved.box) {
            box->setContextMenuPolicy(saved.policy);
            box->setAcceptDrops(saved.acceptDrops);
            for (QWidget *w : parts(box)) {
                w->removeEventFilter(this);
            }
        }
    }
    m_saved.clear();
}

const ClipboardBlock::Saved *ClipboardBlock::find(const QObject *boxOrPart) const
{
    for (const Saved &saved : m_saved) {
        if (saved.box && (saved.box == boxOrPart || saved.box == boxOrPart->parent())) {
            return &saved;
        }
    }
    return nullptr;
}

bool ClipboardBlock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        return true;
    }
    if (isClipboardHelp(event)) {
        const Saved *saved = find(watched);
        if (saved && saved->scope == Scope::Everything) {
            // A refused drag is left unaccepted: the box is no place to drop on.
            const QEvent::Type type = event->type();
            event->setAccepted(type != QEvent::DragEnter && type != QEvent::DragMove &&
                               type != QEvent::Drop);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

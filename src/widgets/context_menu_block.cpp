// SPDX-License-Identifier: GPL-3.0-or-later
// Context-menu block: an event filter on each box (and its viewport, where mouse
// requests arrive) that swallows the context-menu request, plus the no-menu policy.
#include "widgets/context_menu_block.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

ContextMenuBlock::ContextMenuBlock(QObject *parent) : QObject(parent) {}

namespace {

// A scroll area receives mouse events on its viewport, not on itself, so both get the filter; any
// other widget gets it only on itself.
QList<QWidget *> parts(QWidget *box)
{
    QList<QWidget *> list{box};
    if (auto *area = qobject_cast<QAbstractScrollArea *>(box)) {
        list.append(area->viewport());
    }
    return list;
}

} // namespace

void ContextMenuBlock::block(QWidget *box)
{
    // A null box is ignored, and so is a second block of the same box, so the saved policy stays
    // the one it had before the first block.
    if (!box || isBlocked(box)) {
        return;
    }
    m_saved.append({box, box->contextMenuPolicy()});
    box->setContextMenuPolicy(Qt::NoContextMenu);
    for (QWidget *w : parts(box)) {
        w->installEventFilter(this);
    }
}

void ContextMenuBlock::unblock(QWidget *box)
{
    // Unblocking a box that was never blocked does nothing; otherwise its original policy and
    // filters are restored and its entry is removed.
    for (qsizetype i = 0; i < m_saved.size(); ++i) {
        if (m_saved.at(i).box == box) {
            box->setContextMenuPolicy(m_saved.at(i).policy);
            for (QWidget *w : parts(box)) {
                w->removeEventFilter(this);
            }
            m_saved.removeAt(i);
            return;
        }
    }
}

bool ContextMenuBlock::isBlocked(const QWidget *box) const
{
    for (const SavedPolicy &a : m_saved) {
        if (a.box == box) {
            return true;
        }
    }
    return false;
}

bool ContextMenuBlock::eventFilter(QObject *watched, QEvent *event)
{
    // The request is swallowed on whichever part received it; every other event passes through
    // unchanged.
    if (event->type() == QEvent::ContextMenu) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

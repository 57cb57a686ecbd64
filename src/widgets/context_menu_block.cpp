// SPDX-License-Identifier: GPL-3.0-or-later
// Context-menu block: an event filter on each box (and its viewport, where mouse
// requests arrive) that swallows the context-menu request, plus the no-menu policy.
#include "widgets/context_menu_block.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

ContextMenuBlock::ContextMenuBlock(QObject *parent) : QObject(parent) {}

namespace {

QList<QWidget *> partes(QWidget *caja)
{
    QList<QWidget *> list{caja};
    if (auto *area = qobject_cast<QAbstractScrollArea *>(caja)) {
        list.append(area->viewport());
    }
    return list;
}

} // namespace

void ContextMenuBlock::block(QWidget *caja)
{
    if (!caja || bloqueada(caja)) {
        return;
    }
    m_anteriores.append({caja, caja->contextMenuPolicy()});
    caja->setContextMenuPolicy(Qt::NoContextMenu);
    for (QWidget *w : partes(caja)) {
        w->installEventFilter(this);
    }
}

void ContextMenuBlock::desbloqueaMenuContextual(QWidget *caja)
{
    for (qsizetype i = 0; i < m_anteriores.size(); ++i) {
        if (m_anteriores.at(i).caja == caja) {
            caja->setContextMenuPolicy(m_anteriores.at(i).politica);
            for (QWidget *w : partes(caja)) {
                w->removeEventFilter(this);
            }
            m_anteriores.removeAt(i);
            return;
        }
    }
}

bool ContextMenuBlock::bloqueada(const QWidget *caja) const
{
    for (const Anterior &a : m_anteriores) {
        if (a.caja == caja) {
            return true;
        }
    }
    return false;
}

bool ContextMenuBlock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

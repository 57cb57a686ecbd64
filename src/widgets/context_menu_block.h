// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the plain text boxes from showing their Cut/Copy/Paste menu, whether asked
// for by right click, Shift+F10 or the menu key. Installed on each box when the
// window loads and removed when it unloads, after which the boxes behave as before.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class ContextMenuBlock : public QObject
{
    Q_OBJECT

public:
    explicit ContextMenuBlock(QObject *parent = nullptr);

    void block(QWidget *box);
    void unblock(QWidget *box);
    bool isBlocked(const QWidget *box) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SavedPolicy
    {
        QPointer<QWidget> box;
        Qt::ContextMenuPolicy policy;
    };
    QList<SavedPolicy> m_saved;
};

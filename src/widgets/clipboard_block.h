// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps boxes from helping with the clipboard. A box blocked for its menu loses its
// Cut/Copy/Paste menu, whether asked for by right click, Shift+F10 or the menu key.
// A box blocked for everything loses, besides, every way text reaches or leaves it
// other than typing: the cut, copy and paste keys of every platform (Ctrl+V,
// Shift+Insert, Ctrl+Shift+Insert...), the middle button that pastes the X11
// selection, a drop, and an input-method commit longer than one character (a dead key
// and a letter still commit one). Installed on each box when the window loads and
// removed when it unloads, after which the boxes behave as before.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class ClipboardBlock : public QObject
{
    Q_OBJECT

public:
    enum class Scope
    {
        Menu,
        Everything
    };

    explicit ClipboardBlock(QObject *parent = nullptr);

    void block(QWidget *box, Scope scope = Scope::Menu);
    void unblockAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Saved
    {
        QPointer<QWidget> box;
        Scope scope;
        Qt::ContextMenuPolicy policy;
        bool acceptDrops;
    };
    const Saved *find(const QObject *boxOrPart) const;
    QList<Saved> m_saved;
};

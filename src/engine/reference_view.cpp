// SPDX-License-Identifier: GPL-3.0-or-later
// Reference text view: typed mark as an extra selection, lockdown hooks.
#include "engine/reference_view.h"

#include "texts/ansi_codec.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>

// No undo and no drops, on the widget or its viewport. Lines wrap at the widget's width, breaking
// inside a word only when it does not fit.
ReferenceView::ReferenceView(QWidget *parent) : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// The typed mark is one extra selection from the document start to `end`, in blue and underlined.
// The same `end` again does nothing, and an `end` of 0 or less clears the mark.
void ReferenceView::marcarHasta(int end)
{
    if (end == m_marca) {
        return;
    }
    m_marca = end;
    QList<QTextEdit::ExtraSelection> selections;
    if (end > 0) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(end, QTextCursor::KeepAnchor);
        mark.format.setForeground(QColor(0, 0, 255));
        mark.format.setFontUnderline(true);
        selections.append(mark);
    }
    setExtraSelections(selections);
}

// QPalette::Base is the background of the text area. Setting the same colour again leaves the
// palette untouched.
void ReferenceView::ponerFondo(const QColor &color)
{
    if (color == m_fondo) {
        return;
    }
    m_fondo = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

// Only keys that carry text reach onKeyPress, as the Windows-1252 code of their first character;
// the base class still gets every key afterwards.
void ReferenceView::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (onKeyPress && !text.isEmpty()) {
        int code = ansi::codeOf(text.at(0));
        onKeyPress(code);
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The handler gets the button and the screen position before the base class sees the press.
void ReferenceView::mousePressEvent(QMouseEvent *event)
{
    if (onMouseDown) {
        onMouseDown(event->button(), event->globalPosition().toPoint());
    }
    QPlainTextEdit::mousePressEvent(event);
}

void ReferenceView::mouseReleaseEvent(QMouseEvent *event)
{
    if (onMouseUp) {
        onMouseUp(event->button());
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

void ReferenceView::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
}

void ReferenceView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

QMimeData *ReferenceView::createMimeDataFromSelection() const
{
    // Nothing leaves the reference text: no copy, no drag.
    return new QMimeData;
}

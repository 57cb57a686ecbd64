// SPDX-License-Identifier: GPL-3.0-or-later
// Append-only typing box. Every event that could change its text is taken over
// here and handed to the window's handlers or dropped.
#include "engine/typing_box.h"

#include "texts/ansi_codec.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

TypingBox::TypingBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

int TypingBox::keyCodeOf(const QKeyEvent &event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Super_L:
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Super_R:
        return 92;
    case Qt::Key_Menu:
        return 93;
    default:
        break;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return 112 + (key - Qt::Key_F1);
    }
    // Punctuation and everything else: a code none of the filters looks at.
    return 255;
}

int TypingBox::shiftMaskOf(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::ShiftModifier) {
        mask |= 1;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= 2;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= 4;
    }
    return mask;
}

int TypingBox::characterCodeOf(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        return 13;
    }
    // Delete types no character on the exam systems, whatever the platform's text says.
    if (event.key() == Qt::Key_Delete) {
        return kSinCaracter;
    }
    const QString text = event.text();
    if (text.isEmpty()) {
        return kSinCaracter;
    }
    if (text.size() == 1) {
        const int code = ansi::codeOf(text.at(0));
        return code < 0 ? kSinCodigo : code;
    }
    return kSinCodigo;
}

void TypingBox::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    int keyCode = keyCodeOf(*event);
    if (onKeyDown) {
        onKeyDown(keyCode, shiftMaskOf(event->modifiers()));
    }
    const int code = characterCodeOf(*event);
    if (code != kSinCaracter) {
        evaluar(code);
    }
    // Whatever the key was, the caret stays at the end of the text.
    caretAlFinal();
}

void TypingBox::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

void TypingBox::inputMethodEvent(QInputMethodEvent *event)
{
    // A dead key followed by a letter arrives as a commit of the composed letter:
    // it is a key press like any other. Anything longer would insert text that was
    // not typed key by key, and pre-edit text is never shown in the box.
    event->accept();
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        return;
    }
    int keyCode = 0;
    if (onKeyDown) {
        onKeyDown(keyCode, 0);
    }
    if (commit.size() == 1) {
        const int code = ansi::codeOf(commit.at(0));
        evaluar(code < 0 ? kSinCodigo : code);
    }
    caretAlFinal();
}

void TypingBox::evaluar(int keyAscii)
{
    int code = keyAscii;
    if (onKeyPress) {
        onKeyPress(code);
    }
    if (code != 0 && code != kSinCodigo) {
        appendAccepted(code);
    }
}

void TypingBox::appendAccepted(int keyAscii)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (keyAscii == 13) {
        cursor.insertBlock();
    } else {
        cursor.insertText(QString(ansi::charOf(keyAscii)));
    }
    caretAlFinal();
}

void TypingBox::caretAlFinal()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || !cursor.atEnd()) {
        cursor.movePosition(QTextCursor::End);
        setTextCursor(cursor);
    }
    ensureCursorVisible();
}

bool TypingBox::canInsertFromMimeData(const QMimeData *) const
{
    return false;
}

void TypingBox::insertFromMimeData(const QMimeData *) {}

QMimeData *TypingBox::createMimeDataFromSelection() const
{
    return new QMimeData;
}

void TypingBox::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (onMouseDown) {
        onMouseDown(event->button(), event->globalPosition().toPoint());
    }
}

void TypingBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Not handed to the base class: a middle-button release would paste the selection.
    event->accept();
    if (onMouseUp) {
        onMouseUp(event->button());
    }
}

void TypingBox::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void TypingBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void TypingBox::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

void TypingBox::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void TypingBox::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void TypingBox::dropEvent(QDropEvent *event)
{
    event->ignore();
}

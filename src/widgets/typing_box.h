// SPDX-License-Identifier: GPL-3.0-or-later
// The candidate's typing box. It is append-only: nothing enters it but a character
// that the window's key-press handler accepted, added at its end. Qt's own
// editing, caret moves, paste, drops and input-method edits never reach it.
// A long paragraph is kept in the document as several blocks cut where the box
// wraps its lines anyway, so that a key lays out a few lines, not the whole
// paragraph; the display lines are the same as with one block.
#pragma once

#include "core/keystroke.h"

#include <QPlainTextEdit>

#include <functional>

class QTextBlock;
class QTextCursor;

class TypingBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    // Character code handed to the key-press handler for a character that has no
    // Windows-1252 code: it never equals a character of the text.
    static constexpr int kNoCode = keystroke::kNoCode;

    explicit TypingBox(QWidget *parent = nullptr);

    // The window's handlers. A key-down handler that sets the key code to 0 keeps
    // the box from acting on the key; a key-press handler that sets the code to 0
    // keeps the character out.
    std::function<void(int &keyCode, int shift)> onKeyDown;
    std::function<void(int &keyAscii)> onKeyPress;
    // Ctrl, Alt and Super (Qt's Meta) as held for the key the key-press handler is
    // judging; Ctrl and Alt both for AltGr, none for a composed character.
    bool ctrlHeld() const { return m_ctrlHeld; }
    bool altHeld() const { return m_altHeld; }
    bool metaHeld() const { return m_metaHeld; }
    std::function<void(Qt::MouseButton, QPoint globalPos)> onMouseDown;
    std::function<void(Qt::MouseButton)> onMouseUp;

    // Appends an accepted character (13 is a line break) and keeps the caret at the end.
    void appendAccepted(int keyAscii);
    // Puts the caret at the end of the text and keeps it in view.
    void moveCaretToEnd();
    // The typed text with its paragraphs separated by QChar::ParagraphSeparator,
    // as QTextDocument::toRawText() gives it, the cuts of long paragraphs joined.
    QString typedRawText() const;

    // The key codes and the modifier mask of the key events the handlers expect.
    static int keyCodeOf(const QKeyEvent &event);
    static int shiftMaskOf(Qt::KeyboardModifiers modifiers);
    // The Windows-1252 code of the character a key event types, 13 for Enter,
    // kNoCode for a character outside Windows-1252, or nothing (-2) when the
    // key types no character.
    static constexpr int kNoCharacter = keystroke::kNoCharacter;
    static int characterCodeOf(const QKeyEvent &event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setHeld(Qt::KeyboardModifiers modifiers);
    void judge(int keyAscii);
    void appendAtEnd(QTextCursor &cursor, const QString &texto);
    void cacheLastOnly(QTextBlock fromLine);
    void cutIfLong();
    void cutBlock(const QTextBlock &textBlock, const QList<int> &cutLines);
    // The first display line in view: where its paragraph starts and its line
    // number within the paragraph.
    struct TopLine
    {
        int paragraphBlock = -1;
        int lineInParagraph = 0;
    };
    TopLine topLine() const;
    void redoCuts(const TopLine &shownTop);

    // Width of the viewport (the width the box wraps at) the cuts were made for; -1
    // while there are none.
    int m_cutWidth = -1;
    // Set when a cut did not give the lines of the whole paragraph back; the text
    // then stays uncut until the box is emptied.
    bool m_uncut = false;
    bool m_ctrlHeld = false;
    bool m_altHeld = false;
    bool m_metaHeld = false;
};

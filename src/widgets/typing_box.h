// SPDX-License-Identifier: GPL-3.0-or-later
// The candidate's typing box. It is append-only: nothing enters it but what the exam
// view appends, the characters the session accepted, at its end. Every key goes
// one way, to the judge, and the box acts on the verdict it gets back. Qt's own
// editing, caret moves, paste, drops and input-method edits never reach it.
// A long paragraph is kept in the document as several blocks cut where the box
// wraps its lines anyway, so that a key lays out a few lines, not the whole
// paragraph; the display lines are the same as with one block.
// The caret stays lit while keys come and blinks only when the typing pauses: a
// blink repaints the box.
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
    explicit TypingBox(QWidget *parent = nullptr);

    // Every key typed into the box goes to `judge` (none: the box takes no key, as in
    // a review); the box acts on its verdict and then reports it.
    void setJudge(keystroke::Judge *judge) { m_judge = judge; }
    std::function<void(Qt::MouseButton, QPoint globalPos)> onMouseDown;
    std::function<void(Qt::MouseButton)> onMouseUp;

    // Appends accepted text at the end (CR LF is a line break) and keeps the caret there.
    void appendTyped(QStringView typed);
    // Puts the caret at the end of the text and keeps it in view.
    void moveCaretToEnd();
    // The typed text with its paragraphs separated by QChar::ParagraphSeparator,
    // as QTextDocument::toRawText() gives it, the cuts of long paragraphs joined.
    QString typedRawText() const;

signals:
    // A key was judged and the box has acted on the verdict.
    void judged(keystroke::Verdict verdict);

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
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hand(const keystroke::Press &press);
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
    keystroke::Judge *m_judge = nullptr;
    qreal m_reach = -1; // the font's glyph reach, -1 until measured
    // Qt's text control, whose blink timer is watched; null if it was not found.
    QObject *m_control = nullptr;
    // Whether the control shows the caret now (lit when the box takes the focus or
    // its cursor is set, turned at each blink let through), and whether a key came
    // since the last blink.
    bool m_caretLit = false;
    bool m_keyCame = false;
    void keepCaretLit();
};

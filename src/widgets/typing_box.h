// SPDX-License-Identifier: GPL-3.0-or-later
// The candidate's typing box. It is append-only: nothing enters it but what the exam
// view appends, the characters the session accepted, at its end. Every key goes
// one way, to the judge, and the box acts on the verdict it gets back. There is no
// editing here at all: no caret to move, no selection, no paste, drop or
// input-method edit.
//
// The box keeps its own model of the text: the paragraphs, and their display lines
// as a plain text box of the same width and font wraps them (word boundary, or
// anywhere for a word longer than the line). The lines of a paragraph above its last
// one are final: appending can no longer move their breaks, so they are kept as
// ranges of the paragraph and only the last line is laid out again for a key, and
// only the new character's cell is repainted. A new width or font lays every
// paragraph out again.
#pragma once

#include "core/keystroke.h"
#include "platform/seam.h"
#include "widgets/text_lines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QStringList>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <unordered_map>

class TypingBox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TypingBox(QWidget *parent = nullptr);
    ~TypingBox() override;

    // Every key typed into the box goes to `judge` (none: the box takes no key, as in
    // a review); the box acts on its verdict and then reports it.
    void setJudge(keystroke::Judge *judge) { m_judge = judge; }
    // Tells where each key came from (none: every key's source is unknown).
    void setKeySources(Seam *seam) { m_keySources = seam; }
    std::function<void(Qt::MouseButton, QPoint globalPos)> onMouseDown;
    std::function<void(Qt::MouseButton)> onMouseUp;

    // Appends accepted text at the end (CR LF is a line break) and keeps the end in view.
    void appendTyped(QStringView typed);
    // Empties the box.
    void clear();
    // Brings the end of the text into view.
    void moveCaretToEnd();
    // The typed text with its paragraphs separated by QChar::ParagraphSeparator.
    QString typedRawText() const;
    // The typed text with its paragraphs separated by '\n', as a plain text box gives it.
    QString toPlainText() const;
    // The margin between the frame and the text, as a plain text box has it.
    static constexpr qreal kTextMargin = 4;
    bool isEmpty() const { return m_paragraphs.size() == 1 && m_paragraphs.front().isEmpty(); }

    // The display lines: how many, and the text of line `lineNo` (counted from 1)
    // without its line break, "" for a line that does not exist.
    int lineCount() const;
    QString lineText(int lineNo) const;
    // The first display line in view (from 0).
    int topLine() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // A key was judged and the box has acted on the verdict.
    void judged(keystroke::Verdict verdict);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A final display line: characters [start, start + length) of a paragraph.
    struct Line
    {
        int paragraph = 0;
        int start = 0;
        int length = 0;
    };

    void hand(const keystroke::Press &press);
    void appendToParagraph(QStringView text);
    void startParagraph();
    // Lays out the live lines of the last paragraph, from m_liveStart on.
    void layOutLive();
    // Makes the live lines but the last one final, when it still wraps the same alone.
    void freezeLiveLines();
    // Lays every paragraph out again at the present width and font, keeping the line
    // shown at the top.
    void layOutAll();
    void measureFont();
    void drawCells(QPainter &painter, qreal top, const QRect &exposed) const;
    void updateScrollRange();
    qreal availableWidth() const;
    int visibleLineCount() const;
    // The top of display line `index` in the viewport.
    qreal lineTop(int index) const;
    QRectF caretRect() const;
    void repaintLiveFrom(int lineInLive);
    void showCaret(bool lit);
    void restartBlink();
    bool caretShown() const;
    // The layout of a final line for painting, made when first painted.
    const QTextLayout &finalLineLayout(int index) const;
    void drawLine(QPainter &painter, const QTextLine &line, const QPointF &origin,
                  const QRect &exposed) const;

    keystroke::Judge *m_judge = nullptr;
    Seam *m_keySources = nullptr;
    QStringList m_paragraphs{QString()};
    QList<Line> m_final;
    int m_liveStart = 0; // where the live lines start in the last paragraph
    // Set when freezing would have changed a break: the last paragraph is then laid
    // out whole until the box is emptied.
    bool m_frozenOff = false;
    QTextLayout m_live;
    // The font the lines are laid out in: the box's, unshaped when that changes nothing.
    QFont m_layoutFont;
    qreal m_lineHeight = 0;
    qreal m_layoutWidth = -1; // the width the lines were made for
    qreal m_reach = 0;        // the font's glyph reach, with a pixel more
    // The font's cells, when every typable character takes one of the same width.
    text_lines::Cells m_cells;
    // Characters at the end of the live line appended in their cells and not laid out
    // in m_live yet; the live line is then one line with room for them.
    int m_unlaid = 0;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_finalLayouts;
    // The caret is lit while keys come and blinks only when the typing pauses.
    QBasicTimer m_blink;
    bool m_caretLit = false;
};

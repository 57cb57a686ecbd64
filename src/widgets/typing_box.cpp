// SPDX-License-Identifier: GPL-3.0-or-later
// Append-only typing box. Every event that could change its text is taken over
// here and handed to the window's handlers or dropped.
#include "widgets/typing_box.h"

#include "widgets/text_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QtMath>

TypingBox::TypingBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Qt's text control paints the caret and blinks it with a timer of its own.
    for (QObject *child : children()) {
        if (child->inherits("QWidgetTextControl")) {
            m_control = child;
            m_control->installEventFilter(this);
            break;
        }
    }
}

// What Qt's own painting would draw, done for the glyphs that meet the area only:
// a key repaints the cell of its character, and Qt would draw the whole line
// clipped to it. The box has no selection, no colours of its own and no
// placeholder; the caret is drawn where and when Qt's text control shows it.
void TypingBox::paintEvent(QPaintEvent *event)
{
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    QPainter painter(viewport());
    painter.setPen(context.palette.text().color());
    const QRect exposed = event->rect();
    if (m_reach < 0) {
        m_reach = text_lines::glyphReach(QFontMetricsF(font()));
    }
    const qreal reach = m_reach + 1;
    QPointF offset = contentOffset();
    for (QTextBlock textBlock = firstVisibleBlock();
         textBlock.isValid() && offset.y() <= exposed.bottom(); textBlock = textBlock.next()) {
        const QRectF bounds = blockBoundingRect(textBlock).translated(offset);
        const QTextLayout *layout = textBlock.layout();
        if (textBlock.isVisible() && bounds.bottom() >= exposed.top() && layout) {
            const QPointF origin = offset + layout->position();
            text_lines::forEachExposedLine(
                *layout, origin, exposed, reach, [&](const QTextLine &line, int from, int to) {
                    if (to > from) {
                        for (const QGlyphRun &run : line.glyphRuns(from, to - from)) {
                            painter.drawGlyphRun(origin, run);
                        }
                    }
                });
            const int caret = context.cursorPosition - textBlock.position();
            if (context.cursorPosition >= 0 && caret >= 0 && caret < textBlock.length()) {
                layout->drawCursor(&painter, offset, caret, cursorWidth());
            }
        }
        offset.ry() += bounds.height();
    }
}

void TypingBox::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    // Taking the focus lights the caret and starts its blink again.
    m_caretLit = true;
}

// The blinks of the control's caret: each one turns the caret and repaints it. While
// keys come, a blink that would hide the caret is held back.
bool TypingBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control && event->type() == QEvent::Timer) {
        if (m_keyCame && m_caretLit) {
            m_keyCame = false;
            return true;
        }
        m_keyCame = false;
        m_caretLit = !m_caretLit;
        return false;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

// A key came: the caret is lit, and stays so until the typing pauses.
void TypingBox::keepCaretLit()
{
    m_keyCame = true;
    if (!m_caretLit && hasFocus()) {
        // Setting the cursor lights the caret of a box that has the focus.
        setTextCursor(textCursor());
        m_caretLit = true;
    }
}

void TypingBox::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    m_caretLit = false;
}

void TypingBox::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    hand({event->key(), event->modifiers(), event->text(), false});
}

void TypingBox::hand(const keystroke::Press &press)
{
    if (!m_judge) {
        return;
    }
    keepCaretLit();
    const keystroke::Verdict verdict = m_judge->judge(press);
    if (verdict == keystroke::Verdict::Passed &&
        (press.key == Qt::Key_PageUp || press.key == Qt::Key_PageDown)) {
        // The filter lets these through: they page through the typed text, and the
        // next character brings the end back into view.
        verticalScrollBar()->triggerAction(press.key == Qt::Key_PageUp
                                               ? QAbstractSlider::SliderPageStepSub
                                               : QAbstractSlider::SliderPageStepAdd);
    } else {
        // Whatever the key was, the caret stays at the end of the text.
        moveCaretToEnd();
    }
    emit judged(verdict);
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
    if (!commit.isEmpty()) {
        hand({0, {}, commit, true});
    }
}

namespace {

// User state of a block that continues the paragraph of the block before it; a
// block that starts a paragraph keeps QTextBlock's default.
constexpr int kContinuation = 1;
constexpr int kParagraph = -1;

// The last block of a paragraph is cut once it holds kMaxLines display lines. The
// last kLiveLines lines stay in the block that grows: only the last line or two
// can still wrap differently as characters are appended, the lines above them
// are final.
constexpr int kMaxLines = 4;
constexpr int kLiveLines = 2;
constexpr int kLinesPerPiece = kMaxLines - kLiveLines;

// Lays the block out, if it is not, and returns its layout.
QTextLayout *laidOut(const QTextBlock &textBlock)
{
    textBlock.document()->documentLayout()->blockBoundingRect(textBlock);
    return textBlock.layout();
}

// Where each display line of a laid-out block starts; a block holds at most
// kMaxLines lines and a few more while it waits to be cut.
using LineStarts = QVarLengthArray<int, 2 * kMaxLines>;
LineStarts lineStartsOf(const QTextBlock &textBlock)
{
    const QTextLayout *layout = laidOut(textBlock);
    LineStarts lineStartList;
    for (int i = 0; i < layout->lineCount(); ++i) {
        lineStartList.append(layout->lineAt(i).textStart());
    }
    return lineStartList;
}

} // namespace

void TypingBox::appendTyped(QStringView typed)
{
    QTextDocument *doc = document();
    if (doc->isEmpty()) {
        m_uncut = false;
    }
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    while (!typed.isEmpty()) {
        const qsizetype lineBreak = typed.indexOf(u"\r\n");
        const QStringView line = lineBreak < 0 ? typed : typed.first(lineBreak);
        if (!line.isEmpty()) {
            appendAtEnd(cursor, line.toString());
            cutIfLong();
            cursor.movePosition(QTextCursor::End);
        }
        if (lineBreak < 0) {
            break;
        }
        const int blockState = cursor.block().userState();
        cursor.insertBlock();
        cursor.block().previous().setUserState(blockState);
        cursor.block().setUserState(kParagraph);
        cacheLastOnly(cursor.block().previous());
        typed = typed.sliced(lineBreak + 2);
    }
    moveCaretToEnd();
}

// A block's layout drops its shaped glyphs after every layout and paint unless it
// keeps them: the last block, laid out for each key, would be shaped again for the
// paint and again for the caret. Only the last block keeps them, from `fromLine` on
// the blocks before it let them go.
void TypingBox::cacheLastOnly(QTextBlock fromLine)
{
    const QTextBlock finalBlock = document()->lastBlock();
    for (; fromLine.isValid(); fromLine = fromLine.next()) {
        fromLine.layout()->setCacheEnabled(fromLine == finalBlock);
    }
}

// The document's layout asks for the whole block to be repainted when a character
// goes into it: up to kMaxLines lines, for every key. Its requests are
// held back here; when every line of the block still starts where it started, the
// character only lengthened the last line and its cell alone is repainted.
// Otherwise (a word wrapped to a new line, a break moved) the whole box is, as
// the layout would have asked.
void TypingBox::appendAtEnd(QTextCursor &cursor, const QString &insert)
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QTextBlock textBlock = cursor.block();
    textBlock.layout()->setCacheEnabled(true);
    const LineStarts startsBefore = lineStartsOf(textBlock);
    const QSizeF sizeBefore = layout->documentSize();
    {
        const QSignalBlocker quiet(layout);
        cursor.insertText(insert);
    }
    // The size, held back with the rest, sets the scroll bars.
    if (layout->documentSize() != sizeBefore) {
        emit layout->documentSizeChanged(layout->documentSize());
    }
    if (startsBefore.isEmpty() || lineStartsOf(textBlock) != startsBefore) {
        viewport()->update();
        return;
    }
    // The new character's cell, widened by the most any glyph of the font reaches
    // outside its own cell; the caret is repainted on its own.
    const QTextLine line = textBlock.layout()->lineAt(startsBefore.size() - 1);
    const QPointF origin = blockBoundingGeometry(textBlock).translated(contentOffset()).topLeft() +
                           textBlock.layout()->position();
    if (m_reach < 0) {
        m_reach = text_lines::glyphReach(QFontMetricsF(font()));
    }
    const qreal reach = m_reach;
    const int length = textBlock.length() - 1;
    const qreal left = origin.x() + line.cursorToX(length - int(insert.size())) - reach;
    const qreal right = origin.x() + line.cursorToX(length) + reach;
    const QRectF cell(QPointF(left, origin.y() + line.y()),
                      QPointF(right, origin.y() + line.y() + line.height()));
    viewport()->update(cell.toAlignedRect().adjusted(0, -1, 0, 1));
}

QString TypingBox::typedRawText() const
{
    const QTextDocument *doc = document();
    QString m_referenceView;
    m_referenceView.reserve(doc->characterCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin() && b.userState() != kContinuation) {
            m_referenceView += QChar::ParagraphSeparator;
        }
        m_referenceView += b.text();
    }
    return m_referenceView;
}

void TypingBox::cutIfLong()
{
    if (m_uncut) {
        return;
    }
    const QTextBlock finalBlock = document()->lastBlock();
    const int lineTotal = laidOut(finalBlock)->lineCount();
    if (lineTotal >= kMaxLines) {
        cutBlock(finalBlock, {lineTotal - kLiveLines});
    }
}

// Cuts `textBlock` before each of the given display lines (ascending), then checks that
// every piece on its own wraps exactly as the lines did in one block. If one does
// not (a width too small for one character, say), the cuts are undone and the box
// makes no more of them until it is emptied.
void TypingBox::cutBlock(const QTextBlock &textBlock, const QList<int> &cutLines)
{
    QTextLayout *layout = textBlock.layout();
    const int total = layout->lineCount();
    QList<int> lineStartList; // where every line of the block starts
    for (int i = 0; i < total; ++i) {
        lineStartList.append(layout->lineAt(i).textStart());
    }
    const int base = textBlock.position();
    const int blockState = textBlock.userState();
    QList<int> cutPoints;
    for (const int lineIndex : cutLines) {
        if (lineIndex > 0 && lineIndex < total) {
            cutPoints.append(lineIndex);
        }
    }
    if (cutPoints.isEmpty()) {
        return;
    }
    QTextDocument *doc = document();
    // From the last cut back, so that the positions of the earlier ones hold.
    for (auto it = cutPoints.crbegin(); it != cutPoints.crend(); ++it) {
        QTextCursor c(doc);
        c.setPosition(base + lineStartList.at(*it));
        c.insertBlock();
        c.block().setUserState(kContinuation);
    }
    QTextBlock piece = doc->findBlock(base);
    piece.setUserState(blockState);
    bool same = true;
    for (int k = 0; k <= cutPoints.size() && same; ++k, piece = piece.next()) {
        const int fromLine = k == 0 ? 0 : cutPoints.at(k - 1);
        const int toLine = k == cutPoints.size() ? total : cutPoints.at(k);
        const QTextLayout *l = laidOut(piece);
        same = l->lineCount() == toLine - fromLine;
        for (int i = 0; same && i < toLine - fromLine; ++i) {
            same = l->lineAt(i).textStart() ==
                   lineStartList.at(fromLine + i) - lineStartList.at(fromLine);
        }
    }
    if (!same) {
        for (int k = int(cutPoints.size()) - 1; k >= 0; --k) {
            QTextCursor c(doc);
            c.setPosition(base + lineStartList.at(cutPoints.at(k)) + k);
            c.deleteChar();
        }
        doc->findBlock(base).setUserState(blockState);
        m_uncut = true;
        cacheLastOnly(doc->findBlock(base));
        return;
    }
    m_cutWidth = viewport()->width();
    cacheLastOnly(doc->findBlock(base));
}

TypingBox::TopLine TypingBox::topLine() const
{
    QTextBlock b = firstVisibleBlock();
    if (!b.isValid()) {
        return {};
    }
    const int lineIndex = verticalScrollBar()->value();
    while (b.userState() == kContinuation && b.previous().isValid()) {
        b = b.previous();
    }
    return {b.position(), lineIndex - b.firstLineNumber()};
}

// Joins the pieces of every paragraph and cuts them again at the wraps of the
// current width and font. The view then shows from the same line of the same
// paragraph as before, which is what it does with the paragraph in one block.
void TypingBox::redoCuts(const TopLine &shownTop)
{
    QTextDocument *doc = document();
    QList<int> separators;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.userState() == kContinuation) {
            separators.append(b.position() - 1);
        }
    }
    m_cutWidth = -1;
    if (separators.isEmpty()) {
        return;
    }
    QTextCursor topParagraph(doc); // follows the paragraph through the edits below
    topParagraph.setPosition(std::clamp(shownTop.paragraphBlock, 0, doc->characterCount() - 1));
    for (auto it = separators.crbegin(); it != separators.crend(); ++it) {
        QTextCursor c(doc);
        c.setPosition(*it);
        c.deleteChar();
    }
    QList<QTextBlock> longOnes;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        b.setUserState(kParagraph);
        if (laidOut(b)->lineCount() >= kMaxLines) {
            longOnes.append(b);
        }
    }
    // From the last block back: cutting a block leaves the blocks before it as they are.
    for (auto it = longOnes.crbegin(); it != longOnes.crend() && !m_uncut; ++it) {
        const int total = it->layout()->lineCount();
        QList<int> lineTotal;
        for (int l = kLinesPerPiece; l <= total - kLiveLines; l += kLinesPerPiece) {
            lineTotal.append(l);
        }
        cutBlock(*it, lineTotal);
    }
    cacheLastOnly(doc->begin());
    if (shownTop.paragraphBlock >= 0) {
        const QTextBlock paragraphBlock = doc->findBlock(topParagraph.position());
        verticalScrollBar()->setValue(paragraphBlock.firstLineNumber() + shownTop.lineInParagraph);
    }
}

void TypingBox::resizeEvent(QResizeEvent *event)
{
    if (m_cutWidth < 0) {
        QPlainTextEdit::resizeEvent(event);
        return;
    }
    const TopLine shownTop = topLine();
    QPlainTextEdit::resizeEvent(event);
    if (viewport()->width() != m_cutWidth) {
        redoCuts(shownTop);
    }
}

void TypingBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_reach = -1;
    }
    if (event->type() != QEvent::FontChange || m_cutWidth < 0) {
        QPlainTextEdit::changeEvent(event);
        return;
    }
    const TopLine shownTop = topLine();
    QPlainTextEdit::changeEvent(event);
    redoCuts(shownTop);
}

void TypingBox::moveCaretToEnd()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || !cursor.atEnd()) {
        cursor.movePosition(QTextCursor::End);
        setTextCursor(cursor);
        m_caretLit = hasFocus();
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

// SPDX-License-Identifier: GPL-3.0-or-later
// Reference text view: typed mark as an extra selection, lockdown hooks.
#include "widgets/reference_view.h"

#include "core/ansi_codec.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextLayout>

ReferenceView::ReferenceView(QWidget *parent) : QPlainTextEdit(parent)
{
    // Undo and redo serve the training-mode editor. Every text the program puts in
    // (loading, a test's padding, the text restored at its end) goes through
    // setPlainText, which empties the history: a test can never be undone into, nor
    // an edit from before it redone after it.
    setUndoRedoEnabled(true);
    // The text is black on white whatever the desktop theme, as the exam's paper.
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    m_background = Qt::white;
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void ReferenceView::markUpTo(int end, int startOfLine)
{
    if (end == m_markEnd) {
        return;
    }
    m_markEnd = end;
    QList<QTextEdit::ExtraSelection> selections;
    const auto span = [this, &selections](int from, int to) {
        if (to <= from) {
            return;
        }
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(from);
        mark.cursor.setPosition(to, QTextCursor::KeepAnchor);
        mark.format.setForeground(QColor(0, 0, 255));
        mark.format.setFontUnderline(true);
        selections.append(mark);
    };
    const int split = std::clamp(startOfLine, 0, std::max(end, 0));
    span(0, split);
    span(split, end);
    // Placing the mark measures where its end is on the line, which needs the
    // paragraph's shaped glyphs. Without the cache a paint drops them and every key
    // shapes the whole paragraph again. Only the block of the mark's end keeps
    // them: a text of short lines would otherwise keep the glyphs of every line typed.
    const QTextBlock textBlock = end > 0 ? document()->findBlock(end) : QTextBlock();
    if (textBlock.blockNumber() != m_cachedBlock) {
        const QTextBlock previousBlock = document()->findBlockByNumber(m_cachedBlock);
        if (previousBlock.isValid()) {
            previousBlock.layout()->setCacheEnabled(false);
        }
        m_cachedBlock = textBlock.blockNumber();
    }
    if (textBlock.isValid()) {
        textBlock.layout()->setCacheEnabled(true);
    }
    setExtraSelections(selections);
}

void ReferenceView::setBackground(const QColor &color)
{
    if (color == m_background) {
        return;
    }
    m_background = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

bool ReferenceView::event(QEvent *event)
{
    // Cut would take the text out to a clipboard that is kept empty: it would simply
    // be lost. Ctrl+X and Shift+Delete do nothing here.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cut)) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void ReferenceView::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (onKeyPress && !text.isEmpty()) {
        int code = ansi_codec::codeOf(text.at(0));
        onKeyPress(code);
    }
    QPlainTextEdit::keyPressEvent(event);
}

// A letter made with a dead key arrives as an input-method commit, not as a key.
// Qt's own handling inserts it even into a read-only view: in exam mode a candidate
// could type into the blank view before the start, which then takes that text as the
// exam. Locked, the view takes no commit and tells the input method it wants none; in
// the training editor a commit is an edit like a typed key.
void ReferenceView::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        event->accept();
        return;
    }
    const QString commit = event->commitString();
    if (onKeyPress && !commit.isEmpty()) {
        int code = ansi_codec::codeOf(commit.at(0));
        onKeyPress(code);
    }
    QPlainTextEdit::inputMethodEvent(event);
}

QVariant ReferenceView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled && isReadOnly()) {
        return false;
    }
    return QPlainTextEdit::inputMethodQuery(query);
}

// The handler runs after the view has placed the caret, so that whatever the press
// selected (a Shift+click) is undone by it.
void ReferenceView::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
    if (onMouseDown) {
        onMouseDown(event->button(), event->globalPosition().toPoint());
    }
}

void ReferenceView::mouseReleaseEvent(QMouseEvent *event)
{
    if (onMouseUp) {
        onMouseUp(event->button());
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

// Moving with a button held would select text or drag it out: the press has no
// hold on the mouse here, only plain moves (for the pointer's shape) get through.
void ReferenceView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QPlainTextEdit::mouseMoveEvent(event);
}

// A double click selects no word: its second press is a press like the first.
void ReferenceView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(),
                      event->modifiers(), event->pointingDevice());
    mousePressEvent(&press);
    event->setAccepted(press.isAccepted());
}

// The view offers no Cut/Copy/Paste menu; a right click shows the program's own
// menu through the press handler.
void ReferenceView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

QMimeData *ReferenceView::createMimeDataFromSelection() const
{
    // Nothing leaves the reference text: no copy, no drag.
    return new QMimeData;
}

// A paste brings plain text only. Qt's own insertion also reads rich text and
// images, and with the X clipboard left without an owner (a press over the view
// empties it) that reading crashes; here the clipboard's data is asked for its
// text alone, and an empty or missing text pastes nothing.
bool ReferenceView::canInsertFromMimeData(const QMimeData *source) const
{
    return !isReadOnly() && source && source->hasText();
}

void ReferenceView::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source)) {
        return;
    }
    const QString text = source->text();
    if (text.isEmpty()) {
        return;
    }
    // The length the text would have in a file, every line break as CR LF; what a
    // selection replaced is left in, so the figure errs on the long side.
    const qsizetype newLength = document()->characterCount() - 1 + document()->blockCount() - 1 +
                                text.size() + text.count(u'\n') - text.count(QLatin1String("\r\n"));
    if (!onPaste || onPaste(newLength)) {
        insertPlainText(text);
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Reference text view: the typed mark painted over the text, lockdown hooks.
#include "widgets/reference_view.h"

#include "widgets/text_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cstring>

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
    // Whatever Qt repaints on its own (a new text, a layout, an edit) is drawn again;
    // a scroll moves the images instead.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &area, int dy) {
        if (dy == 0) {
            for (Drawn &drawn : m_drawn) {
                drawn.outOfDate += area;
            }
        } else {
            shiftTextLayer(dy);
        }
    });
    // Every pixel of the viewport is painted here (from an image of the view, or
    // the background filled before Qt's own painting): Qt's fill would be wasted.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_lineFont = text_lines::layoutFont(font());
    m_cells = text_lines::cellsOf(m_lineFont);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { dropTextLayer(); });
    // A block laid out again (a new width wraps it differently) moves lines and blocks.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            [this] { forgetLayout(); });
}

namespace {

} // namespace

ReferenceView::~ReferenceView() = default;

const ReferenceView::LineAlone &ReferenceView::lineAlone(const QTextBlock &block,
                                                         const QTextLine &line) const
{
    LineAlone &alone = m_linesAlone[qint64(block.blockNumber()) << 32 | quint32(line.lineNumber())];
    if (!alone.layout) {
        const QString text = block.text().mid(line.textStart(), line.textLength());
        alone.layout = text_lines::singleLine(text, m_lineFont, line.leadingIncluded());
        alone.cellGlyphs = m_cells.glyphsOf(text);
    }
    return alone;
}

QTextLine ReferenceView::lineOf(const QTextBlock &block, int posInBlock) const
{
    const QTextLayout *layout = block.layout();
    const int count = layout->lineCount();
    // The line of the position looked up before, or the one after it: a key moves the
    // mark by one. Qt's own look-up walks the block's lines from its first.
    if (block.blockNumber() == m_lineHint.block) {
        for (int i = m_lineHint.line; i >= 0 && i < count && i <= m_lineHint.line + 1; ++i) {
            const QTextLine line = layout->lineAt(i);
            if (line.textStart() <= posInBlock &&
                (posInBlock < line.textStart() + line.textLength() ||
                 (i == count - 1 && posInBlock == line.textStart() + line.textLength()))) {
                m_lineHint.line = i;
                return line;
            }
        }
    }
    const QTextLine line = layout->lineForTextPosition(posInBlock);
    if (line.isValid()) {
        m_lineHint = {block.blockNumber(), line.lineNumber()};
    }
    return line;
}

int ReferenceView::lineIndexOf(int pos) const
{
    text_lines::ensureLayout(const_cast<ReferenceView *>(this));
    const QTextBlock textBlock = document()->findBlock(pos);
    if (!textBlock.isValid() || textBlock.layout()->lineCount() == 0) {
        return 0;
    }
    const QTextLine line = lineOf(textBlock, pos - textBlock.position());
    return textBlock.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
}

ReferenceView::Place ReferenceView::placeOf(int pos) const
{
    const QTextBlock textBlock = document()->findBlock(pos);
    const QTextLayout *layout = textBlock.isValid() ? textBlock.layout() : nullptr;
    if (!layout || layout->lineCount() == 0) {
        return {};
    }
    const QTextLine line = lineOf(textBlock, pos - textBlock.position());
    if (!line.isValid()) {
        return {};
    }
    const QPointF origin = QPointF(0, blockTop(textBlock)) + offset() + layout->position();
    const int posInLine = pos - textBlock.position() - line.textStart();
    const LineAlone &alone = lineAlone(textBlock, line);
    const qreal x = alone.cellGlyphs.isEmpty() ? alone.layout->lineAt(0).cursorToX(posInLine)
                                               : posInLine * m_cells.width;
    return {line.rect().translated(origin), origin.x() + line.x() + x};
}

void ReferenceView::showLine(int lineIndex)
{
    const QTextBlock textBlock = document()->findBlockByLineNumber(lineIndex);
    const QTextLayout *layout = textBlock.isValid() ? textBlock.layout() : nullptr;
    const QTextLine line =
        layout ? layout->lineAt(lineIndex - textBlock.firstLineNumber()) : QTextLine();
    if (!line.isValid() || line.height() <= 0) {
        return;
    }
    const qreal top = blockTop(textBlock) + offset().y() + layout->position().y() + line.y();
    const qreal bottom = top + line.height();
    // The view scrolls by whole lines, as little as brings the line into view.
    QScrollBar *bar = verticalScrollBar();
    if (top < 0) {
        bar->setValue(bar->value() - int(std::ceil(-top / line.height())));
    } else if (bottom > viewport()->height()) {
        bar->setValue(bar->value() +
                      int(std::ceil((bottom - viewport()->height()) / line.height())));
    }
}

void ReferenceView::markUpTo(int end)
{
    if (end == m_markEnd) {
        return;
    }
    // What changes on screen lies between the two ends: on one line, the glyphs of
    // the characters marked or unmarked and the underline below them; across lines,
    // the band of those lines.
    // The old end's place was measured by the key before, unless the view scrolled
    // or was laid out again since.
    const QPointF offset = this->offset();
    const Place old = m_markPlaceFor == m_markEnd && m_markPlaceOffset == offset
                          ? m_markPlace
                          : placeOf(m_markEnd);
    const Place now = placeOf(end);
    const Place &from = end < m_markEnd ? now : old;
    const Place &to = end < m_markEnd ? old : now;
    m_markEnd = end;
    m_markPlace = now;
    m_markPlaceFor = end;
    m_markPlaceOffset = offset;
    if (from.line.isEmpty() || to.line.isEmpty()) {
        textChanged(viewport()->rect());
        return;
    }
    QRectF changed;
    if (from.line.top() == to.line.top()) {
        changed = QRectF(QPointF(from.x - reach(), from.line.top()),
                         QPointF(to.x + reach(), to.line.bottom()));
    } else {
        changed =
            QRectF(QPointF(0, from.line.top()), QPointF(viewport()->width(), to.line.bottom()));
    }
    textChanged(changed.toAlignedRect().adjusted(0, 0, 0, 1));
}

void ReferenceView::textChanged(const QRect &area)
{
    for (Drawn &drawn : m_drawn) {
        drawn.outOfDate += area;
    }
    viewport()->update(area);
}

qreal ReferenceView::reach()
{
    if (m_reach < 0) {
        m_reach = text_lines::glyphReach(QFontMetricsF(font())) + 1;
    }
    return m_reach;
}

QPointF ReferenceView::offset() const
{
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (!m_offsetKnown || m_offsetScrolled != scrolled) {
        m_offset = contentOffset();
        m_offsetScrolled = scrolled;
        m_offsetKnown = true;
    }
    return m_offset;
}

qreal ReferenceView::blockHeight(const QTextBlock &block) const
{
    const auto [known, added] = m_blockHeights.try_emplace(block.blockNumber(), 0);
    if (added) {
        known->second = blockBoundingRect(block).height();
    }
    return known->second;
}

qreal ReferenceView::blockTop(const QTextBlock &block) const
{
    qreal top = 0;
    QTextBlock at = firstVisibleBlock();
    while (at.isValid() && at.blockNumber() < block.blockNumber()) {
        top += blockHeight(at);
        at = at.next();
    }
    while (at.isValid() && at.blockNumber() > block.blockNumber()) {
        at = at.previous();
        top -= blockHeight(at);
    }
    return top;
}

void ReferenceView::forgetLayout()
{
    m_markPlaceFor = -1;
    m_lineHint = {};
    m_linesAlone.clear();
    m_blockHeights.clear();
    m_offsetKnown = false;
}

void ReferenceView::dropTextLayer()
{
    forgetLayout();
    for (Drawn &drawn : m_drawn) {
        drawn.image = QImage();
        drawn.outOfDate = QRegion();
        drawn.shift = 0;
    }
}

// The view scrolled by `dy` pixels: the images move with it (when next shown), and the
// strip that comes into view is drawn.
void ReferenceView::shiftTextLayer(int dy)
{
    m_markPlaceFor = -1;
    const QRect area = viewport()->rect();
    const QRect strip =
        dy < 0 ? QRect(0, area.height() + dy, area.width(), -dy) : QRect(0, 0, area.width(), dy);
    for (Drawn &drawn : m_drawn) {
        if (drawn.image.isNull()) {
            continue;
        }
        drawn.shift += dy;
        drawn.outOfDate.translate(0, dy);
        drawn.outOfDate = drawn.outOfDate.intersected(area) + strip;
    }
}

// Moves the pixels of an image by the scrolls it has not followed yet.
void ReferenceView::applyShift(Drawn &drawn)
{
    const int dy = std::exchange(drawn.shift, 0);
    QImage &image = drawn.image;
    if (dy == 0 || image.isNull()) {
        return;
    }
    const qreal ratio = image.devicePixelRatio();
    const int rows = qRound(std::abs(dy) * ratio);
    if (rows != std::abs(dy) * ratio || rows >= image.height()) {
        drawn.outOfDate = viewport()->rect();
        return;
    }
    const qsizetype stride = image.bytesPerLine();
    uchar *bits = image.bits();
    const qsizetype kept = stride * (image.height() - rows);
    if (dy < 0) { // the text moves up
        std::memmove(bits, bits + stride * rows, size_t(kept));
    } else {
        std::memmove(bits + stride * rows, bits, size_t(kept));
    }
}

void ReferenceView::resizeEvent(QResizeEvent *event)
{
    dropTextLayer();
    QPlainTextEdit::resizeEvent(event);
}

void ReferenceView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        dropTextLayer();
        m_reach = -1;
        m_lineFont = text_lines::layoutFont(font());
        m_cells = text_lines::cellsOf(m_lineFont);
    }
    QPlainTextEdit::changeEvent(event);
}

// The image of the current background: the one it was last drawn on, or the one of
// the older background drawn again, brought up to date where the view changed.
const QImage &ReferenceView::drawnView()
{
    if (m_drawn[0].background != m_background) {
        std::swap(m_drawn[0], m_drawn[1]);
        if (m_drawn[0].background != m_background) {
            m_drawn[0].background = m_background;
            m_drawn[0].image = QImage();
        }
    }
    Drawn &drawn = m_drawn[0];
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize size = (QSizeF(viewport()->size()) * ratio).toSize();
    if (drawn.image.size() != size || drawn.image.devicePixelRatio() != ratio) {
        drawn.image = QImage(size, QImage::Format_RGB32);
        drawn.image.setDevicePixelRatio(ratio);
        drawn.outOfDate = viewport()->rect();
        drawn.shift = 0;
    }
    applyShift(drawn);
    if (!drawn.outOfDate.isEmpty()) {
        QPainter painter(&drawn.image);
        // Rectangle by rectangle, each clipped to itself: a glyph near two of them is
        // drawn once in each, never twice over the same pixels.
        for (const QRect &area : drawn.outOfDate) {
            painter.setClipRect(area);
            painter.fillRect(area, m_background);
            paintLines(painter, area, false);
        }
        drawn.outOfDate = QRegion();
    }
    return drawn.image;
}

void ReferenceView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    if (isReadOnly() && !textCursor().hasSelection()) {
        const QImage &image = drawnView();
        const qreal ratio = image.devicePixelRatio();
        for (const QRect &area : event->region()) {
            painter.drawImage(area, image,
                              QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
        }
        return;
    }
    // The editor, or a selection made somehow in a read-only view: Qt's own painting
    // (selection, caret) on the background, with the mark over it.
    dropTextLayer();
    for (const QRect &area : event->region()) {
        painter.fillRect(area, viewport()->palette().brush(QPalette::Base));
    }
    painter.end();
    QPlainTextEdit::paintEvent(event);
    if (m_markEnd > 0) {
        painter.begin(viewport());
        paintLines(painter, event->rect(), true);
    }
}

namespace {

// How a stretch of characters is drawn: its colour, the band of its underline (none
// when empty), and the background to clear behind it first (none when NoBrush).
struct Ink
{
    QColor color;
    QRectF underline;
    QBrush background;
};

// Draws the glyphs of the characters [from, to) of a line. The glyphs' places come
// from the line's layout, so a range drawn alone lands on the same pixels as in the
// whole line, and so does its stretch of underline.
void drawCharacters(QPainter &painter, const QTextLine &line, const QPointF &origin, int from,
                    int to, const Ink &ink)
{
    if (to <= from) {
        return;
    }
    painter.setPen(ink.color);
    const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
    for (const QGlyphRun &run : runs) {
        const QRectF extent = run.boundingRect().translated(origin);
        if (ink.background.style() != Qt::NoBrush) {
            painter.fillRect(extent, ink.background);
        }
        painter.drawGlyphRun(origin, run);
        if (!ink.underline.isEmpty()) {
            painter.fillRect(QRectF(QPointF(extent.left(), ink.underline.top()),
                                    QPointF(extent.right(), ink.underline.bottom())),
                             ink.color);
        }
    }
}

} // namespace

// The lines that meet the area to repaint: the typed part in blue and underlined,
// the rest in the text's colour; of a line that meets the area only in part, only
// the characters whose glyphs can reach into it. With `markOnly` the typed part
// alone is drawn, on its own background, over what Qt has painted.
void ReferenceView::paintLines(QPainter &painter, const QRect &exposed, bool markOnly)
{
    const QColor textColor = palette().color(QPalette::Text);
    const QFontMetricsF metrics(font());
    const qreal glyphReach = reach();
    const qreal thickness = std::max<qreal>(1, metrics.lineWidth());
    const qreal underlineOffset = std::ceil(metrics.underlinePos());
    const QBrush markBackground =
        markOnly ? viewport()->palette().brush(QPalette::Base) : QBrush(Qt::NoBrush);
    QPointF offset = this->offset();
    for (QTextBlock textBlock = firstVisibleBlock();
         textBlock.isValid() && offset.y() <= exposed.bottom() &&
         !(markOnly && textBlock.position() >= m_markEnd);
         textBlock = textBlock.next()) {
        const qreal height = blockHeight(textBlock);
        const QTextLayout *layout = textBlock.layout();
        if (textBlock.isVisible() && offset.y() + height >= exposed.top() && layout) {
            const QPointF origin = offset + layout->position();
            const int markInBlock = m_markEnd - textBlock.position();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const QRectF lineRect = line.rect().translated(origin);
                if (lineRect.top() > exposed.bottom()) {
                    break;
                }
                if (lineRect.bottom() < exposed.top()) {
                    continue;
                }
                const LineAlone &lineAlone = this->lineAlone(textBlock, line);
                const QTextLine alone = lineAlone.layout->lineAt(0);
                const QPointF at = lineRect.topLeft();
                const qreal underlineTop = at.y() + alone.ascent() + underlineOffset;
                const QList<quint32> &glyphs = lineAlone.cellGlyphs;
                if (!markOnly && !glyphs.isEmpty()) {
                    // Placed by their cells: the same pixels, without the glyph runs.
                    const auto [from, to] =
                        m_cells.exposed(at.x(), int(glyphs.size()), exposed, glyphReach);
                    const int split = std::clamp(markInBlock - line.textStart(), from, to);
                    painter.setPen(m_markColor);
                    m_cells.draw(painter, at, alone.ascent(), glyphs.constData() + from, from,
                                 split);
                    if (split > from) {
                        const qreal cell = m_cells.width;
                        painter.fillRect(
                            QRectF(QPointF(at.x() + from * cell, underlineTop),
                                   QPointF(at.x() + split * cell, underlineTop + thickness)),
                            m_markColor);
                    }
                    painter.setPen(textColor);
                    m_cells.draw(painter, at, alone.ascent(), glyphs.constData() + split, split,
                                 to);
                    continue;
                }
                const auto [from, to] = text_lines::exposedRange(alone, at, exposed, glyphReach);
                const int split =
                    std::clamp(markInBlock - line.textStart(), from, std::max(from, to));
                drawCharacters(
                    painter, alone, at, from, split,
                    {m_markColor, QRectF(0, underlineTop, 1, thickness), markBackground});
                if (!markOnly) {
                    drawCharacters(painter, alone, at, split, to, {textColor, {}, Qt::NoBrush});
                }
            }
        }
        offset.ry() += height;
    }
    keepLinesAlone();
}

// Lines of a long text scrolled through are let go: what is kept is a few screens'
// worth around the lines in view.
void ReferenceView::keepLinesAlone() const
{
    if (m_linesAlone.size() <= 256) {
        return;
    }
    const auto keyOf = [](const QTextBlock &block, int line) {
        return qint64(block.blockNumber()) << 32 | quint32(line);
    };
    qint64 first = -1;
    qint64 last = 0;
    QPointF offset = this->offset();
    const int height = viewport()->height();
    for (QTextBlock textBlock = firstVisibleBlock(); textBlock.isValid() && offset.y() <= height;
         textBlock = textBlock.next()) {
        const QTextLayout *layout = textBlock.layout();
        const QPointF origin = offset + layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF lineRect = layout->lineAt(i).rect().translated(origin);
            if (lineRect.bottom() >= 0 && lineRect.top() <= height) {
                last = keyOf(textBlock, i);
                if (first < 0) {
                    first = last;
                }
            }
        }
        offset.ry() += blockHeight(textBlock);
    }
    std::erase_if(m_linesAlone, [&](const auto &entry) {
        return entry.first < first - 64 || entry.first > last + 64;
    });
}

void ReferenceView::setColors(const QColor &text, const QColor &background, const QColor &mark)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Base, background);
    setPalette(colours);
    m_markColor = mark;
    setBackground(background);
    dropTextLayer();
    viewport()->update();
}

void ReferenceView::setBackground(const QColor &color)
{
    if (color == m_background) {
        return;
    }
    m_background = color;
    // The viewport alone: a palette set on the whole view would also repaint its
    // frame and scroll bars, which look the same in any background.
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, color);
    viewport()->setPalette(p);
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

// SPDX-License-Identifier: GPL-3.0-or-later
// Append-only typing box with its own line model. Every event that could change its
// text is taken over here and handed to the window's handlers or dropped.
#include "widgets/typing_box.h"

#include "core/ansi_codec.h"
#include "widgets/text_lines.h"
#include "widgets/typing_box_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVarLengthArray>
#include <QtMath>

namespace {

constexpr qreal kMargin = TypingBox::kTextMargin;
// The lines of the last paragraph that appending can still wrap differently: the
// line being typed. A break before it was made when a word or a character no longer
// fit, and whatever follows that word can only go on the line being typed.
constexpr int kLiveLines = 1;
using LineStarts = QVarLengthArray<int, 8>;
LineStarts lineStartsOf(const QTextLayout &layout)
{
    LineStarts starts;
    for (int i = 0; i < layout.lineCount(); ++i) {
        starts.append(layout.lineAt(i).textStart());
    }
    return starts;
}

} // namespace

TypingBox::TypingBox(QWidget *parent) : QAbstractScrollArea(parent)
{
    typing_box_accessible::install();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // Every pixel of the area to repaint is painted in paintEvent.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_live.setTextOption(text_lines::wrappingOption(QTextOption::WrapAtWordBoundaryOrAnywhere));
    m_live.setCacheEnabled(true);
    verticalScrollBar()->setSingleStep(1);
    measureFont();
    layOutAll();
}

TypingBox::~TypingBox() = default;

qreal TypingBox::availableWidth() const
{
    const int width = viewport()->width();
    return (width > 0 ? qreal(width) : qreal(INT_MAX)) - 2 * kMargin;
}

int TypingBox::visibleLineCount() const
{
    if (m_lineHeight <= 0) {
        return 1;
    }
    // As a plain text box counts the lines it shows whole, above its bottom margin.
    return std::max(1, int((viewport()->height() - 2 * kMargin - 1) / m_lineHeight));
}

int TypingBox::topLine() const
{
    return verticalScrollBar()->value();
}

qreal TypingBox::lineTop(int index) const
{
    return kMargin + (index - topLine()) * m_lineHeight;
}

int TypingBox::lineCount() const
{
    return int(m_final.size()) + m_live.lineCount();
}

QString TypingBox::lineText(int lineNo) const
{
    const int index = lineNo - 1;
    if (index < 0 || index >= lineCount()) {
        return {};
    }
    if (index < m_final.size()) {
        const Line &line = m_final.at(index);
        return m_paragraphs.at(line.paragraph).mid(line.start, line.length);
    }
    const QTextLine line = m_live.lineAt(index - int(m_final.size()));
    return m_paragraphs.back().mid(m_liveStart + line.textStart(), line.textLength() + m_unlaid);
}

QString TypingBox::typedRawText() const
{
    return m_paragraphs.join(QChar::ParagraphSeparator);
}

QString TypingBox::toPlainText() const
{
    return m_paragraphs.join(u'\n');
}

void TypingBox::layOutLive()
{
    m_unlaid = 0;
    m_live.setFont(m_layoutFont);
    m_live.setText(m_paragraphs.back().mid(m_liveStart));
    m_live.beginLayout();
    const qreal width = availableWidth();
    for (int i = 0;; ++i) {
        QTextLine line = m_live.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, i * m_lineHeight));
    }
    m_live.endLayout();
}

void TypingBox::freezeLiveLines()
{
    const int total = m_live.lineCount();
    if (m_frozenOff || total <= kLiveLines) {
        return;
    }
    const int frozen = total - kLiveLines;
    const LineStarts starts = lineStartsOf(m_live);
    QVarLengthArray<int, 8> lengths;
    for (int i = 0; i < frozen; ++i) {
        lengths.append(m_live.lineAt(i).textLength());
    }
    const int oldStart = m_liveStart;
    const int cut = starts.at(frozen);
    m_liveStart += cut;
    layOutLive();
    // The live lines laid out alone must wrap as they did with the lines above them.
    bool same = m_live.lineCount() == kLiveLines;
    for (int i = 0; same && i < kLiveLines; ++i) {
        same = m_live.lineAt(i).textStart() == starts.at(frozen + i) - cut;
    }
    if (!same) {
        m_liveStart = oldStart;
        m_frozenOff = true;
        layOutLive();
        return;
    }
    const int paragraph = int(m_paragraphs.size()) - 1;
    for (int i = 0; i < frozen; ++i) {
        m_final.append({paragraph, oldStart + starts.at(i), lengths.at(i)});
    }
}

// What the lines take from the font, measured once for each font the box is given.
void TypingBox::measureFont()
{
    QTextLayout probe(QStringLiteral("x"), font());
    probe.beginLayout();
    QTextLine probeLine = probe.createLine();
    probeLine.setLeadingIncluded(true);
    probe.endLayout();
    m_lineHeight = probeLine.height() + (probeLine.leading() < 0 ? qCeil(probeLine.leading()) : 0);
    m_layoutFont = text_lines::layoutFont(font());
    m_reach = text_lines::glyphReach(QFontMetricsF(font())) + 1;
    m_cells = text_lines::cellsOf(m_layoutFont);
}

void TypingBox::layOutAll()
{
    // The line at the top stays at the top: its paragraph and where it starts in it.
    const int shownTop = topLine();
    const bool atEnd = shownTop >= verticalScrollBar()->maximum();
    int topParagraph = 0;
    int topStart = 0;
    if (shownTop < m_final.size()) {
        topParagraph = m_final.at(shownTop).paragraph;
        topStart = m_final.at(shownTop).start;
    } else if (shownTop < lineCount()) {
        topParagraph = int(m_paragraphs.size()) - 1;
        topStart = m_liveStart + m_live.lineAt(shownTop - int(m_final.size())).textStart();
    }

    m_layoutWidth = viewport()->width();
    m_finalLayouts.clear();
    m_final.clear();

    QTextLayout whole;
    whole.setTextOption(text_lines::wrappingOption(QTextOption::WrapAtWordBoundaryOrAnywhere));
    whole.setFont(m_layoutFont);
    const qreal width = availableWidth();
    for (int p = 0; p + 1 < m_paragraphs.size(); ++p) {
        whole.setText(m_paragraphs.at(p));
        whole.beginLayout();
        for (;;) {
            QTextLine line = whole.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            m_final.append({p, line.textStart(), line.textLength()});
        }
        whole.endLayout();
    }
    m_liveStart = 0;
    m_frozenOff = false;
    layOutLive();
    freezeLiveLines();

    updateScrollRange();
    int newTop = verticalScrollBar()->maximum();
    if (!atEnd) {
        newTop = 0;
        const int lastParagraph = int(m_paragraphs.size()) - 1;
        for (int i = 0; i < lineCount(); ++i) {
            const bool isFinal = i < m_final.size();
            const int paragraph = isFinal ? m_final.at(i).paragraph : lastParagraph;
            const int start =
                isFinal ? m_final.at(i).start
                        : m_liveStart + m_live.lineAt(i - int(m_final.size())).textStart();
            if (paragraph > topParagraph || (paragraph == topParagraph && start > topStart)) {
                break;
            }
            newTop = i;
        }
    }
    verticalScrollBar()->setValue(newTop);
    viewport()->update();
}

void TypingBox::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int visible = visibleLineCount();
    bar->setPageStep(visible);
    // Showing or hiding the bar resizes the viewport, which lays the lines out again.
    bar->setRange(0, std::max(0, lineCount() - visible));
}

void TypingBox::appendTyped(QStringView typed)
{
    // A screen reader hears each character the box takes, a line break too.
    const int told = QAccessible::isActive() ? int(toPlainText().size()) : -1;
    const QStringView all = typed;
    const int linesBefore = lineCount();
    while (!typed.isEmpty()) {
        const qsizetype lineBreak = typed.indexOf(u"\r\n");
        const QStringView line = lineBreak < 0 ? typed : typed.first(lineBreak);
        if (!line.isEmpty()) {
            appendToParagraph(line);
        }
        if (lineBreak < 0) {
            break;
        }
        startParagraph();
        typed = typed.sliced(lineBreak + 2);
    }
    if (lineCount() != linesBefore) {
        updateScrollRange();
    }
    moveCaretToEnd();
    if (told >= 0) {
        typing_box_accessible::tellInserted(
            this, told, all.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

void TypingBox::appendToParagraph(QStringView text)
{
    const int liveLength = int(m_paragraphs.back().size()) - m_liveStart;
    const qreal width = m_cells.width;
    if (width > 0 && m_live.lineCount() == 1 && text.size() == 1 &&
        m_cells.glyphOf.contains(text.front().unicode()) &&
        (liveLength + 1) * width <= availableWidth() - 1) {
        // The line has room for one more cell: no break can come, nothing moves.
        m_paragraphs.back() += text;
        ++m_unlaid;
        const qreal top = lineTop(int(m_final.size()));
        const QRectF cell(
            QPointF(kMargin + liveLength * width - m_reach, top),
            QPointF(kMargin + (liveLength + 1) * width + m_reach, top + m_lineHeight));
        viewport()->update(cell.toAlignedRect().adjusted(0, -1, 0, 1));
        return;
    }
    if (m_unlaid > 0) {
        layOutLive();
    }
    const LineStarts startsBefore = lineStartsOf(m_live);
    const int lastBefore = m_live.lineCount() - 1;
    const qreal xBefore = m_live.lineAt(lastBefore).cursorToX(m_live.text().size());
    m_paragraphs.back() += text;
    layOutLive();
    if (lineStartsOf(m_live) != startsBefore) {
        // A word wrapped to a new line or a break moved: the live lines are drawn again.
        const int firstLive = int(m_final.size());
        freezeLiveLines();
        repaintLiveFrom(firstLive);
        return;
    }
    // The new characters' cells, widened by the most any glyph of the font reaches
    // outside its own cell; the caret at the old end and at the new one lies inside.
    const QTextLine line = m_live.lineAt(lastBefore);
    const qreal xAfter = line.cursorToX(m_live.text().size());
    const qreal top = lineTop(int(m_final.size()) + lastBefore);
    const QRectF cell(QPointF(kMargin + xBefore - m_reach, top),
                      QPointF(kMargin + xAfter + m_reach, top + m_lineHeight));
    viewport()->update(cell.toAlignedRect().adjusted(0, -1, 0, 1));
}

void TypingBox::startParagraph()
{
    if (m_unlaid > 0) {
        layOutLive();
    }
    const int paragraph = int(m_paragraphs.size()) - 1;
    const int firstLive = int(m_final.size());
    for (int i = 0; i < m_live.lineCount(); ++i) {
        const QTextLine line = m_live.lineAt(i);
        m_final.append({paragraph, m_liveStart + line.textStart(), line.textLength()});
    }
    m_paragraphs.append(QString());
    m_liveStart = 0;
    m_frozenOff = false;
    layOutLive();
    repaintLiveFrom(firstLive);
}

// Repaints from display line `index` to the bottom of the viewport.
void TypingBox::repaintLiveFrom(int index)
{
    const int top = int(std::max<qreal>(0, lineTop(index) - 1));
    viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
}

void TypingBox::clear()
{
    m_paragraphs = QStringList{QString()};
    layOutAll();
}

void TypingBox::moveCaretToEnd()
{
    // As a text box keeps its caret in view: the last line becomes the bottom line
    // when below the view, the top line when above it.
    const int last = lineCount() - 1;
    const int top = topLine();
    const int visible = visibleLineCount();
    if (last < top) {
        verticalScrollBar()->setValue(last);
    } else if (last >= top + visible) {
        verticalScrollBar()->setValue(last - visible + 1);
    }
}

void TypingBox::scrollContentsBy(int, int)
{
    viewport()->update();
}

const QTextLayout &TypingBox::finalLineLayout(int index) const
{
    std::unique_ptr<QTextLayout> &layout = m_finalLayouts[index];
    if (!layout) {
        const Line &line = m_final.at(index);
        layout = text_lines::singleLine(
            m_paragraphs.at(line.paragraph).mid(line.start, line.length), m_layoutFont, true);
    }
    return *layout;
}

void TypingBox::drawLine(QPainter &painter, const QTextLine &line, const QPointF &origin,
                         const QRect &exposed) const
{
    const auto [from, to] = text_lines::exposedRange(line, origin, exposed, m_reach);
    if (to > from) {
        for (const QGlyphRun &run : line.glyphRuns(from, to - from)) {
            painter.drawGlyphRun(origin, run);
        }
    }
}

// What a plain text box would draw, done for the glyphs that meet the area only: a
// key repaints the cell of its character.
void TypingBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    const int top = topLine();
    const int total = lineCount();
    const int first = std::max(top, top + int((exposed.top() - kMargin) / m_lineHeight));
    const int last =
        std::min(total - 1, top + int(std::ceil((exposed.bottom() + 1 - kMargin) / m_lineHeight)));
    const int finalCount = int(m_final.size());
    for (int i = first; i <= last; ++i) {
        const qreal y = lineTop(i);
        if (i < finalCount) {
            const QTextLayout &layout = finalLineLayout(i);
            drawLine(painter, layout.lineAt(0), QPointF(kMargin, y), exposed);
        } else if (m_unlaid > 0) {
            drawCells(painter, y, exposed);
        } else {
            const QTextLine line = m_live.lineAt(i - finalCount);
            drawLine(painter, line, QPointF(kMargin, y - line.y()), exposed);
        }
    }
    // The layouts of final lines far out of view are let go.
    const int visible = visibleLineCount();
    if (int(m_finalLayouts.size()) > 4 * visible) {
        std::erase_if(m_finalLayouts, [&](const auto &entry) {
            return entry.first < top - visible || entry.first > top + 2 * visible;
        });
    }
    if (caretShown()) {
        const QRectF caret = caretRect();
        if (caret.intersects(exposed)) {
            painter.fillRect(caret, palette().color(QPalette::Text));
        }
    }
}

// The live line when it holds characters not laid out yet (one line, every character
// in its cell): the glyphs of the characters that can reach into the area.
void TypingBox::drawCells(QPainter &painter, qreal top, const QRect &exposed) const
{
    const QStringView live = QStringView(m_paragraphs.back()).sliced(m_liveStart);
    const auto [from, to] = m_cells.exposed(kMargin, int(live.size()), exposed, m_reach);
    if (to <= from) {
        return;
    }
    QVarLengthArray<quint32, 16> glyphs;
    for (int i = from; i < to; ++i) {
        glyphs.append(m_cells.glyphOf.value(live.at(i).unicode()));
    }
    const QTextLine line = m_live.lineAt(0);
    m_cells.draw(painter, QPointF(kMargin, top), line.ascent(), glyphs.constData(), from, to);
}

QRectF TypingBox::caretRect() const
{
    const int lastLive = m_live.lineCount() - 1;
    const qreal x = m_unlaid > 0
                        ? kMargin + (m_paragraphs.back().size() - m_liveStart) * m_cells.width
                        : kMargin + m_live.lineAt(lastLive).cursorToX(m_live.text().size());
    return {x, lineTop(int(m_final.size()) + lastLive), 1, m_lineHeight};
}

bool TypingBox::caretShown() const
{
    return m_caretLit && m_judge && isEnabled() && hasFocus();
}

void TypingBox::showCaret(bool lit)
{
    m_caretLit = lit;
    viewport()->update(caretRect().toAlignedRect().adjusted(-1, 0, 1, 0));
}

void TypingBox::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Taking the focus lights the caret and starts its blink again.
    restartBlink();
    showCaret(true);
}

// The blink's half period counts again from now. A key restarts it, so while keys come
// the timer never fires: the caret stays lit and the program is not woken for it.
void TypingBox::restartBlink()
{
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0) {
        m_blink.start(flash / 2, this);
    }
}

void TypingBox::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    showCaret(false);
}

// The caret's blink, once the typing pauses.
void TypingBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    showCaret(!m_caretLit);
}

bool TypingBox::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && m_judge) {
        // As a text box: a key that types, and the keys of editing, reach the box
        // before any shortcut of the window; Ctrl and Alt shortcuts of the window
        // still work.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
        if ((plain && (key->key() < Qt::Key_Escape || key->key() == Qt::Key_Return ||
                       key->key() == Qt::Key_Enter || key->key() == Qt::Key_Delete ||
                       key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                       key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left ||
                       key->key() == Qt::Key_Right || key->key() == Qt::Key_Up ||
                       key->key() == Qt::Key_Down || key->key() == Qt::Key_Tab)) ||
            key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TypingBox::focusNextPrevChild(bool next)
{
    // Tab is a key of the test while the box takes keys.
    return m_judge ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

void TypingBox::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        layOutAll();
    } else if (event->type() == QEvent::EnabledChange) {
        viewport()->update();
    }
}

void TypingBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (viewport()->width() != m_layoutWidth) {
        layOutAll();
    } else {
        updateScrollRange();
    }
}

void TypingBox::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    hand({event->key(), event->modifiers(), event->text(), false,
          m_keySources ? m_keySources->keySource(event->nativeScanCode(), event->timestamp())
                       : key_source::Source::Unknown});
}

void TypingBox::hand(const keystroke::Press &press)
{
    if (!m_judge) {
        return;
    }
    // A key came: the caret is lit, and stays so until the typing pauses.
    if (hasFocus()) {
        restartBlink();
        if (!m_caretLit) {
            showCaret(true);
        }
    }
    const keystroke::Verdict verdict = m_judge->judge(press);
    if (verdict == keystroke::Verdict::Passed &&
        (press.key == Qt::Key_PageUp || press.key == Qt::Key_PageDown)) {
        // The filter lets these through: they page through the typed text, and the
        // next character brings the end back into view.
        verticalScrollBar()->triggerAction(press.key == Qt::Key_PageUp
                                               ? QAbstractSlider::SliderPageStepSub
                                               : QAbstractSlider::SliderPageStepAdd);
    } else {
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
    // it is a key press like any other. Pre-edit text is never shown in the box.
    event->accept();
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        hand({0,
              {},
              commit,
              true,
              m_keySources ? m_keySources->keySource(0, 0) : key_source::Source::Unknown});
    }
}

QVariant TypingBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled() && m_judge != nullptr;
    case Qt::ImCursorRectangle:
        return caretRect().toAlignedRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhMultiLine);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
        return QString();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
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

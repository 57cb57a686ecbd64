// SPDX-License-Identifier: GPL-3.0-or-later
// The reference text view. It shows the exam text, doubles as the small editor of
// training mode and, during a test, shows the typed part in blue with an underline.
// The mark and the background are painted with the text, never written into the
// document, so marking a character does not lay the paragraph out again. While the
// view is read-only (during a test, in exam mode, in the review) it paints its
// lines itself, glyph by glyph in the colour of the mark or of the text and only
// the glyphs that meet the area to repaint, so a key repaints the few pixels
// between the mark's old end and its new one. It takes the glyphs of each display
// line from that line laid out alone (kept while the line is in view), so finding
// the glyphs of a cell walks one line, not a paragraph that may be the whole text;
// in a font whose characters all take one cell, a line's glyphs are kept with it
// and placed by their cells, as the typing box places its own. The view is kept
// drawn, glyphs and background, on an opaque image for each of the last two backgrounds shown, so a
// change of background (a wrong key turns the view red, the next key white again)
// copies the other image instead of filling the view and drawing every glyph again;
// the image brings up to date only the few cells that changed since it was shown.
#pragma once

#include "widgets/text_lines.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QRegion>
#include <QTextLine>

#include <functional>
#include <memory>
#include <unordered_map>

class QTextBlock;
class QTextLayout;

class ReferenceView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ReferenceView(QWidget *parent = nullptr);
    ~ReferenceView() override;

    // The window's handlers for the events the lockdown and the editor watch.
    std::function<void(Qt::MouseButton, QPoint globalPos)> onMouseDown;
    std::function<void(Qt::MouseButton)> onMouseUp;
    // Asked before a paste with the length the text would then have in a file (line
    // breaks as CR LF); false keeps the paste out. Without it every text goes in.
    std::function<bool(qsizetype newLength)> onPaste;

    // Marks the document range [0, end) as typed; end 0 removes the mark. Only the
    // part of the view between the old and the new end is repainted.
    void markUpTo(int end);
    int markEnd() const { return m_markEnd; }
    // The display line (from 0) that holds document position `pos`.
    int lineIndexOf(int pos) const;
    // Scrolls the view as little as brings display line `lineIndex` (from 0) wholly
    // into view; the text cursor stays where it is.
    void showLine(int lineIndex);
    void setBackground(const QColor &color);
    // The text, the background and the typed part's colours (the typed part is
    // underlined in any of them).
    void setColors(const QColor &text, const QColor &background, const QColor &mark);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Where the display line of document position `pos` lies in the viewport, and the
    // x of `pos` on it; an empty line rectangle when the position is not laid out.
    struct Place
    {
        QRectF line;
        qreal x = 0;
    };
    Place placeOf(int pos) const;
    // The line of `block` that holds `posInBlock`, as QTextLayout::lineForTextPosition
    // finds it.
    QTextLine lineOf(const QTextBlock &block, int posInBlock) const;
    void paintLines(QPainter &painter, const QRect &exposed, bool markOnly);
    // Display line `line` of `block` laid out alone, its glyphs at (0, 0), and its
    // glyphs in cells when the font has cells and each of its characters one.
    struct LineAlone
    {
        std::unique_ptr<QTextLayout> layout;
        QList<quint32> cellGlyphs;
    };
    const LineAlone &lineAlone(const QTextBlock &block, const QTextLine &line) const;
    // What QPlainTextEdit's contentOffset() and blockBoundingRect() give, kept until
    // the view scrolls or is laid out again: Qt works both out from every line of a
    // block, and a block may be the whole text.
    QPointF offset() const;
    qreal blockHeight(const QTextBlock &block) const;
    // The top of `block` in the viewport, less offset().
    qreal blockTop(const QTextBlock &block) const;
    // Lets go of the lines laid out alone far from the lines in view.
    void keepLinesAlone() const;
    // Repaints `area` of the viewport and marks it to be drawn again on every image.
    void textChanged(const QRect &area);
    void dropTextLayer();
    // Forgets what was taken from the document's layout (lines, heights, offset).
    void forgetLayout();
    void shiftTextLayer(int dy);
    qreal reach();
    // The image of the current background, brought up to date.
    const QImage &drawnView();

    int m_markEnd = 0;
    // The place of m_markEnd as last measured and the content offset it was measured
    // at; m_markPlaceFor is -1 when it must be measured again.
    Place m_markPlace;
    int m_markPlaceFor = -1;
    QPointF m_markPlaceOffset;
    qreal m_reach = -1; // the font's glyph reach with a pixel more, -1 until measured
    // The lines laid out alone, by block number and line number in the block, the
    // font they are laid out in and its cells.
    mutable std::unordered_map<qint64, LineAlone> m_linesAlone;
    QFont m_lineFont;
    text_lines::Cells m_cells;
    mutable std::unordered_map<int, qreal> m_blockHeights;
    struct LineHint
    {
        int block = -1;
        int line = 0;
    };
    mutable LineHint m_lineHint;
    mutable QPointF m_offset;
    mutable QPoint m_offsetScrolled;
    mutable bool m_offsetKnown = false;
    QColor m_background;
    QColor m_markColor{0, 0, 255};
    // The viewport drawn on one background (device pixels, opaque), and the part of
    // it that is out of date; a null image is out of date as a whole.
    struct Drawn
    {
        QColor background;
        QImage image;
        QRegion outOfDate;
        int shift = 0; // scrolled by this many pixels since its pixels last moved
    };
    // The current background's first, then the one shown before it.
    Drawn m_drawn[2];
    void applyShift(Drawn &drawn);
};

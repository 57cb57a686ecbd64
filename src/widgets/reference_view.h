// SPDX-License-Identifier: GPL-3.0-or-later
// The reference text view. It shows the exam text, doubles as the small editor of
// training mode and, during a test, shows the typed part in blue with an underline.
// The mark and the background are painted with the text, never written into the
// document, so marking a character does not lay the paragraph out again. While the
// view is read-only (during a test, in exam mode, in the review) it paints its
// lines itself, glyph by glyph in the colour of the mark or of the text and only
// the glyphs that meet the area to repaint, so a key repaints the few pixels
// between the mark's old end and its new one. The view is kept drawn, glyphs and
// background, on an opaque image for each of the last two backgrounds shown, so a
// change of background (a wrong key turns the view red, the next key white again)
// copies the other image instead of filling the view and drawing every glyph again;
// the image brings up to date only the few cells that changed since it was shown.
#pragma once

#include <QImage>
#include <QPlainTextEdit>
#include <QRegion>

#include <functional>

class ReferenceView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ReferenceView(QWidget *parent = nullptr);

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
    void setBackground(const QColor &color);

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
    void paintLines(QPainter &painter, const QRect &exposed, bool markOnly);
    // Repaints `area` of the viewport and marks it to be drawn again on every image.
    void textChanged(const QRect &area);
    void dropTextLayer();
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
    // Number of the block whose layout keeps its shaped glyphs, -1 for none.
    int m_cachedBlock = -1;
    QColor m_background;
    // The viewport drawn on one background (device pixels, opaque), and the part of
    // it that is out of date; a null image is out of date as a whole.
    struct Drawn
    {
        QColor background;
        QImage image;
        QRegion outOfDate;
    };
    // The current background's first, then the one shown before it.
    Drawn m_drawn[2];
};

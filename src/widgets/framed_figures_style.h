// SPDX-License-Identifier: GPL-3.0-or-later
// The figures panel's style: the application's own, with the frames of its boxes, and
// the panel itself, drawn once and kept. A training test sets its counters every
// second; each box then paints its whole frame again (antialiased rounded rectangles),
// which costs several times what its figure does, and the panel is painted again
// behind every box that changed (its frame, and the layout of its title). Here a
// frame or the panel is drawn the first time one of that size, state, palette and
// title needs it, and copied from then on.
#pragma once

#include <QPixmap>
#include <QProxyStyle>

#include <map>
#include <tuple>

class FramedFiguresStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Draws what it keeps with `base` (taken over), or with the application's style.
    explicit FramedFiguresStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

private:
    static void drawKept(QPainter *painter, const QRect &target, const QPixmap &kept);

    // Element, width, height, state, palette, device pixel ratio (in 1/100), line
    // width, mid-line width, features, frame shape.
    using Key = std::tuple<int, int, int, int, qint64, int, int, int, int, int>;
    mutable std::map<Key, QPixmap> m_frames;
    // The panel: width, height, state, sub-controls, palette, device pixel ratio (in
    // 1/100), title, its alignment and colour, the font, features, line widths, and
    // the colour behind it.
    using PanelKey = std::tuple<int, int, int, int, qint64, int, QString, int, QRgb, QString, int,
                                int, int, QRgb>;
    mutable std::map<PanelKey, QPixmap> m_panels;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// The figures panel's style: the application's own, with the frames of its boxes drawn
// once and kept. A training test sets its counters every second; each box then paints
// its whole frame again (antialiased rounded rectangles), which costs several times
// what its figure does. Here a frame is drawn the first time a box of that size, state
// and palette needs it, and copied from then on.
#pragma once

#include <QPixmap>
#include <QProxyStyle>

#include <map>
#include <tuple>

class FramedFiguresStyle : public QProxyStyle
{
    Q_OBJECT

public:
    FramedFiguresStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    static void drawKept(QPainter *painter, const QRect &target, const QPixmap &kept);

    // Element, width, height, state, palette, device pixel ratio (in 1/100), line
    // width, mid-line width, features, frame shape.
    using Key = std::tuple<int, int, int, int, qint64, int, int, int, int, int>;
    mutable std::map<Key, QPixmap> m_frames;
};

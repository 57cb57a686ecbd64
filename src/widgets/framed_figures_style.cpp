// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/framed_figures_style.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include <cmath>

namespace {

// Enough for every box of the panel in each of its states; past it the kept frames
// are dropped (a window resized again and again would otherwise keep them all).
constexpr std::size_t kMostFrames = 64;

// Whether what `painter` draws for `option` can be drawn once and copied: a painter
// moved at most (one scaled or turned would not copy the same pixels) on a device.
bool keepable(const QPainter *painter, const QStyleOption *option)
{
    return painter->device() && !option->rect.isEmpty() &&
           painter->worldTransform().type() <= QTransform::TxTranslate;
}

// The colour that lies behind `widget` when it paints: that of the nearest of its
// parents that fills its background, when that is one opaque colour; none otherwise.
// The parents between paint nothing of their own, as those of the panel (a window's
// central widget) do not.
QColor backdropOf(const QWidget *widget)
{
    for (const QWidget *at = widget ? widget->parentWidget() : nullptr; at;
         at = at->parentWidget()) {
        if (at->isWindow() || at->autoFillBackground()) {
            const QBrush &brush = at->palette().brush(at->backgroundRole());
            return brush.style() == Qt::SolidPattern && brush.isOpaque() ? brush.color() : QColor();
        }
    }
    return {};
}

// A pixmap of `size` at `ratio`, on `backdrop` (transparent when it is none), with
// `draw` painting on it from (0, 0).
template <typename Draw>
QPixmap drawnOnce(QSize size, qreal ratio, Draw draw, const QColor &backdrop = QColor())
{
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(backdrop.isValid() ? backdrop : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    draw(painter);
    return pixmap;
}

// The kept pixmap under `key`, drawn by `draw` when there is none; past kMostFrames
// the kept ones are dropped.
template <typename Map, typename Draw>
const QPixmap &kept(Map &map, const typename Map::key_type &key, Draw draw)
{
    auto found = map.find(key);
    if (found == map.end()) {
        if (map.size() >= kMostFrames) {
            map.clear();
        }
        found = map.emplace(key, draw()).first;
    }
    return found->second;
}

} // namespace

FramedFiguresStyle::FramedFiguresStyle(QStyle *base) : QProxyStyle(base) {}

void FramedFiguresStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                       QPainter *painter, const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    const bool keeps =
        element == PE_PanelLineEdit || element == PE_FrameGroupBox || element == PE_Frame;
    // A painter already moved, scaled or clipped in ways a copy would not follow is
    // left to the style itself.
    if (!keeps || !frame || !keepable(painter, option)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const Key key{int(element),          option->rect.width(),       option->rect.height(),
                  int(option->state),    option->palette.cacheKey(), int(std::lround(ratio * 100)),
                  frame->lineWidth,      frame->midLineWidth,        int(frame->features),
                  int(frame->frameShape)};
    drawKept(painter, option->rect, kept(m_frames, key, [&] {
                 return drawnOnce(option->rect.size(), ratio, [&](QPainter &onPixmap) {
                     QStyleOptionFrame at(*frame);
                     at.rect = QRect(QPoint(0, 0), option->rect.size());
                     QProxyStyle::drawPrimitive(element, &at, &onPixmap, widget);
                 });
             }));
}

void FramedFiguresStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex *option, QPainter *painter,
                                            const QWidget *widget) const
{
    const auto *panel = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !panel || !keepable(painter, option)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    // Kept on what lies behind it, the panel is copied where it is painted again: a
    // tick's few boxes are then a plain copy, not a blend of the whole panel's pixels.
    const QColor backdrop = backdropOf(widget);
    const PanelKey key{option->rect.width(),
                       option->rect.height(),
                       int(option->state),
                       int(option->subControls) | int(option->activeSubControls) << 16,
                       option->palette.cacheKey(),
                       int(std::lround(ratio * 100)),
                       panel->text,
                       int(panel->textAlignment),
                       panel->textColor.rgba(),
                       painter->font().key(),
                       int(panel->features),
                       panel->lineWidth,
                       panel->midLineWidth,
                       backdrop.isValid() ? backdrop.rgba() : 0};
    drawKept(painter, option->rect, kept(m_panels, key, [&] {
                 return drawnOnce(
                     option->rect.size(), ratio,
                     [&](QPainter &onPixmap) {
                         // As the panel's own painter begins: its font, pen and brush.
                         onPixmap.setFont(painter->font());
                         onPixmap.setPen(painter->pen());
                         onPixmap.setBrush(painter->brush());
                         onPixmap.setLayoutDirection(painter->layoutDirection());
                         QStyleOptionGroupBox at(*panel);
                         at.rect = QRect(QPoint(0, 0), option->rect.size());
                         QProxyStyle::drawComplexControl(control, &at, &onPixmap, widget);
                     },
                     backdrop);
             }));
}

// Copies a kept frame where the painter draws. Under a clip of several rectangles (the
// boxes a training test's tick changed, behind which the panel is painted again), Qt
// blends an image span by span, on its thread pool once they are many, and waits for
// it: two threads woken every second for a few boxes. Drawn rectangle by rectangle,
// each under a clip of its own, the copy is a plain blit on the painting thread.
void FramedFiguresStyle::drawKept(QPainter *painter, const QRect &target, const QPixmap &kept)
{
    const QPaintEngine *engine = painter->paintEngine();
    const QRegion system = engine ? engine->systemClip() : QRegion();
    if (system.rectCount() <= 1) {
        painter->drawPixmap(target.topLeft(), kept);
        return;
    }
    const QRegion exposed = painter->deviceTransform().inverted().map(system) & target;
    for (const QRect &area : exposed) {
        painter->save();
        painter->setClipRect(area, Qt::IntersectClip);
        painter->drawPixmap(target.topLeft(), kept);
        painter->restore();
    }
}

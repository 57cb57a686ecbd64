// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/framed_figures_style.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>

#include <cmath>

namespace {

// Enough for every box of the panel in each of its states; past it the kept frames
// are dropped (a window resized again and again would otherwise keep them all).
constexpr std::size_t kMostFrames = 64;

} // namespace

FramedFiguresStyle::FramedFiguresStyle() = default;

void FramedFiguresStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                       QPainter *painter, const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    const bool kept =
        element == PE_PanelLineEdit || element == PE_FrameGroupBox || element == PE_Frame;
    const QPaintDevice *device = painter->device();
    // A painter already moved, scaled or clipped in ways a copy would not follow is
    // left to the style itself.
    if (!kept || !frame || !device || option->rect.isEmpty() ||
        painter->worldTransform().type() > QTransform::TxTranslate) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = device->devicePixelRatio();
    const Key key{int(element),          option->rect.width(),       option->rect.height(),
                  int(option->state),    option->palette.cacheKey(), int(std::lround(ratio * 100)),
                  frame->lineWidth,      frame->midLineWidth,        int(frame->features),
                  int(frame->frameShape)};
    auto found = m_frames.find(key);
    if (found == m_frames.end()) {
        if (m_frames.size() >= kMostFrames) {
            m_frames.clear();
        }
        QPixmap pixmap(option->rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QStyleOptionFrame at(*frame);
        at.rect = QRect(QPoint(0, 0), option->rect.size());
        QPainter onPixmap(&pixmap);
        QProxyStyle::drawPrimitive(element, &at, &onPixmap, widget);
        onPixmap.end();
        found = m_frames.emplace(key, pixmap).first;
    }
    drawKept(painter, option->rect, found->second);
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

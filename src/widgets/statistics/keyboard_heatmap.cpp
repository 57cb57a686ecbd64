// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the keyboard heatmap.
#include "widgets/statistics/keyboard_heatmap.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace {

// The board is laid out in key widths: 15 across and 5 rows down. Each cap's place is given in
// these units, and unit() turns them into pixels.
constexpr double kColumns = 15;
constexpr double kRows = 5;
constexpr double kLegendRows = 0.9; // room under the keys, in key widths
// Grey marks keys never aimed at. It differs from kClean's white, so a key without presses never
// looks like one typed without errors.
const QColor kNoData(225, 225, 225);
const QColor kClean(255, 255, 255);
const QColor kMiddle(255, 213, 79);
const QColor kWorst(211, 47, 47);

// Mixes each channel linearly: t = 0 gives a, t = 1 gives b, and t = 0.5 the midpoint. The result
// is always opaque, whatever the inputs' alpha.
QColor blend(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor scaleColour(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t < 0.5 ? blend(kClean, kMiddle, t * 2) : blend(kMiddle, kWorst, (t - 0.5) * 2);
}

// `rate` is a fraction: 0.125 becomes 12.5 with one decimal, written with the current locale's
// decimal sign, then a space and "%".
QString percent(double rate)
{
    return QLocale().toString(rate * 100, 'f', 1) + QStringLiteral(" %");
}

} // namespace

KeyboardHeatmap::KeyboardHeatmap(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void KeyboardHeatmap::setCounts(const QHash<QString, statistics::KeyCounts> &counts)
{
    // Only stores the counts. Colours are worked out at paint time, so update() is enough to
    // refresh them.
    m_counts = counts;
    update();
}

QColor KeyboardHeatmap::keyColour(const QString &id) const
{
    const auto it = m_counts.constFind(id);
    // A key absent from the hash and a key present with no presses are both drawn grey.
    if (it == m_counts.cend() || it->aimed == 0) {
        return kNoData;
    }
    // Dividing by kScaleTop (0.25) spreads 0 to 25 % over the whole ramp. For example, a 10 % rate
    // gives t = 0.4, and 30 % is clamped to full red.
    return scaleColour(it->errorRate() / kScaleTop);
}

QString KeyboardHeatmap::strongestKey() const
{
    QString strongest;
    // best starts at 0 and the test is strict, so a key qualifies only with a rate above zero.
    // With none, the name stays empty. A key listed twice in the layout repeats the same rate and
    // cannot displace itself.
    double best = 0;
    // In the layout's order, so a tie always names the same key.
    for (const statistics::KeyCap &cap : statistics::keyboard::layout()) {
        const double rate = m_counts.value(cap.id).errorRate();
        if (rate > best) {
            best = rate;
            strongest = cap.id;
        }
    }
    return strongest;
}

QString KeyboardHeatmap::toolTipFor(const QString &id) const
{
    // QHash::value returns a default-constructed KeyCounts for an id it does not hold, and the
    // aimed check below decides the wording.
    const statistics::KeyCounts k = m_counts.value(id);
    if (k.aimed == 0) {
        return QStringLiteral("%1: sin pulsaciones en esta prueba").arg(id);
    }
    return QStringLiteral("%1: %2 pulsaciones, %3 erróneas (%4)")
        .arg(id)
        .arg(k.aimed)
        .arg(k.wrong)
        .arg(percent(k.errorRate()));
}

double KeyboardHeatmap::unit() const
{
    // One key width in pixels: the smaller of what the width allows over 15 columns and what the
    // height allows over 5.9 rows, so keys and legend both fit. For example, 750 × 300 gives
    // min(50, 50.8) = 50.
    return std::min(width() / kColumns, height() / (kRows + kLegendRows));
}

QRectF KeyboardHeatmap::keyRect(const statistics::KeyCap &cap) const
{
    const double u = unit();
    const QRectF &p = cap.place;
    // Shrinking by 1.5 px on each side leaves a 3 px gap between neighbouring keys.
    return QRectF(p.x() * u, p.y() * u, p.width() * u, p.height() * u)
        .adjusted(1.5, 1.5, -1.5, -1.5);
}

QRectF KeyboardHeatmap::legendRect() const
{
    const double u = unit();
    // The bar starts 4 keys in and is 7 keys wide. It sits 0.2 key below the last row and is 0.3
    // key tall, so it stays inside the kLegendRows band.
    return QRectF(u * 4, u * (kRows + 0.2), u * 7, u * 0.3);
}

QString KeyboardHeatmap::keyAt(QPointF point) const
{
    // The first cap whose grown rectangle holds the point wins. The point is in widget pixels,
    // matching keyRect.
    for (const statistics::KeyCap &cap : statistics::keyboard::layout()) {
        // Grown a little so the gap inside an Enter drawn in two parts belongs to it.
        if (keyRect(cap).adjusted(-1.5, -1.5, 1.5, 1.5).contains(point)) {
            return cap.id;
        }
    }
    return {};
}

QSize KeyboardHeatmap::sizeHint() const
{
    // 48 px per key as preferred and 28 px as minimum: 720 × 283 and 420 × 165.
    return QSize(int(kColumns * 48), int((kRows + kLegendRows) * 48));
}

QSize KeyboardHeatmap::minimumSizeHint() const
{
    return QSize(int(kColumns * 28), int((kRows + kLegendRows) * 28));
}

bool KeyboardHeatmap::event(QEvent *event)
{
    // Returning true in both branches keeps QWidget from handling the tooltip itself. Over a gap,
    // any tooltip still showing is hidden.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString id = keyAt(help->pos());
        if (id.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), toolTipFor(id), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void KeyboardHeatmap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double u = unit();

    // A key drawn in parts (Enter) is one shape.
    QHash<QString, QPainterPath> shapes;
    // Parts with the same id are gathered into one path, so a key in two parts gets one outline
    // and one fill.
    for (const statistics::KeyCap &cap : statistics::keyboard::layout()) {
        QRectF r = keyRect(cap);
        QPainterPath &shape = shapes[cap.id];
        // A non-empty shape here means an earlier Enter part was already added. This later part is
        // stretched up half a key so it overlaps the first, and united() makes them one outline.
        if (cap.id == statistics::keyboard::kEnter && !shape.isEmpty()) {
            // The lower part of Enter reaches up into the upper one, so the two are one.
            r.setTop(r.top() - u * 0.5);
        }
        QPainterPath part;
        part.addRoundedRect(r, 4, 4);
        shape = shape.united(part);
    }
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    for (auto it = shapes.cbegin(); it != shapes.cend(); ++it) {
        painter.setBrush(keyColour(it.key()));
        painter.drawPath(it.value());
    }

    QFont big = font();
    // Label sizes follow the key size but never drop below 8 px (main) or 7 px (secondary).
    big.setPixelSize(std::max(8, int(u * 0.32)));
    QFont small = font();
    small.setPixelSize(std::max(7, int(u * 0.24)));
    painter.setPen(Qt::black);
    for (const statistics::KeyCap &cap : statistics::keyboard::layout()) {
        const QRectF r = keyRect(cap).adjusted(u * 0.1, u * 0.05, -u * 0.1, -u * 0.05);
        // Only keys exactly one unit wide count as characters. They show the shifted sign top
        // left, the plain one bottom left, AltGr bottom right in blue and a dead-key mark top
        // right. Wider keys show only their plain label.
        const bool character = cap.place.width() == 1;
        painter.setFont(character ? big : small);
        if (!character) {
            painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, cap.plain);
            continue;
        }
        painter.drawText(r, Qt::AlignLeft | Qt::AlignTop, cap.shift);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignBottom, cap.plain);
        painter.setFont(small);
        painter.setPen(QColor(30, 70, 160));
        painter.drawText(r, Qt::AlignRight | Qt::AlignBottom, cap.altGr);
        if (cap.dead) {
            painter.drawText(r, Qt::AlignRight | Qt::AlignTop, QStringLiteral("◌"));
        }
        // The pen goes back to black because the next key's first labels are drawn without setting
        // it.
        painter.setPen(Qt::black);
    }

    // The legend: the fixed scale from no errors to kScaleTop and over, and "no keys".
    const QRectF bar = legendRect();
    // The three stops match scaleColour's anchors at 0, 0.5 and 1, so the bar reads the same as
    // the keys.
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, kClean);
    gradient.setColorAt(0.5, kMiddle);
    gradient.setColorAt(1, kWorst);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(gradient);
    painter.drawRect(bar);
    painter.setFont(small);
    const double textWidth = u * 3.5;
    // The left label, 3.5 keys wide and right-aligned, ends 4 px before the bar.
    painter.drawText(QRectF(bar.left() - textWidth - 4, bar.top() - u * 0.2, textWidth, u * 0.7),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Errores: 0 %"));
    painter.drawText(QRectF(bar.right() + 4, bar.top() - u * 0.2, textWidth, u * 0.7),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     percent(kScaleTop) + QStringLiteral(" o más"));
    // The grey swatch sits at the left margin, level with the bar and as tall as it.
    const QRectF none(u * 0.2, bar.top(), u * 0.3, bar.height());
    painter.setBrush(kNoData);
    painter.drawRect(none);
    painter.drawText(QRectF(none.right() + 4, bar.top() - u * 0.2, u * 3, u * 0.7),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sin pulsaciones"));
}

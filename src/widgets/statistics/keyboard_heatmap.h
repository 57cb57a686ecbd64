// SPDX-License-Identifier: GPL-3.0-or-later
// The Spanish keyboard drawn with every key coloured by its error rate, a legend
// under it and each key's figures in its tooltip.
#pragma once

#include "core/statistics/spanish_keyboard.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QWidget>

class KeyboardHeatmap : public QWidget
{
    Q_OBJECT

public:
    explicit KeyboardHeatmap(QWidget *parent = nullptr);

    void setCounts(const QHash<QString, statistics::KeyCounts> &counts);

    // The colour a key is drawn in: grey without keys pressed, white to red by its
    // error rate on one fixed scale, full red from kScaleTop on, so that two tests
    // can be compared by eye.
    QColor keyColour(const QString &id) const;
    static constexpr double kScaleTop = 0.25;
    // The key with the highest error rate; empty when no key was wrong.
    QString strongestKey() const;
    // What hovering the key shows.
    QString toolTipFor(const QString &id) const;
    // The key under a point of the widget; empty outside the keys.
    QString keyAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    double unit() const;
    QRectF keyRect(const statistics::KeyCap &cap) const;
    QRectF legendRect() const;

    QHash<QString, statistics::KeyCounts> m_counts;
};

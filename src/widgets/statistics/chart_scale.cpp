// SPDX-License-Identifier: GPL-3.0-or-later
// Round steps for the charts' axes.
#include "widgets/statistics/chart_scale.h"

#include <QValueAxis>

#include <cmath>
#include <initializer_list>

namespace chart_scale {

namespace {

// Rounds the number of steps up, never below one, to get the top: 31 with step 10 gives 40; the
// 1e-9 keeps an exact 30 at 30 despite floating-point error.
Scale covering(double highest, double step)
{
    const double steps = std::max(1.0, std::ceil(highest / step - 1e-9));
    return {steps * step, step};
}

} // namespace

Scale values(double highest, int maxSteps)
{
    // Zero, negative or NaN values give a default Scale.
    if (!(highest > 0)) {
        return {};
    }
    // With 73 and 5 steps the search starts at a power of 10; step 10 needs 8 steps, step 20 needs
    // 4, so the top is 80.
    double power = std::pow(10.0, std::floor(std::log10(highest / maxSteps)));
    for (;; power *= 10) {
        for (const double multiple : {1.0, 2.0, 5.0}) {
            const double step = multiple * power;
            if (std::ceil(highest / step - 1e-9) <= maxSteps) {
                return covering(highest, step);
            }
        }
    }
}

Scale seconds(double highest, int maxSteps)
{
    if (!(highest > 0)) {
        return {};
    }
    // With 200 s and 6 steps, step 30 needs 7 and step 60 needs 4, so the top is 240.
    for (const double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0}) {
        if (std::ceil(highest / step - 1e-9) <= maxSteps) {
            return covering(highest, step);
        }
    }
    // Longer still: whole minutes, rounded like any value.
    return covering(highest, values(highest / 60, maxSteps).step * 60);
}

// The ticks are anchored at 0 every step, with no minor ticks and with integer labels.
void apply(QValueAxis *axis, const Scale &scale)
{
    axis->setRange(0, scale.top);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(scale.step);
    axis->setMinorTickCount(0);
    axis->setLabelFormat(QStringLiteral("%d"));
}

} // namespace chart_scale

// SPDX-License-Identifier: GPL-3.0-or-later
// Round tick values for the statistics charts: an axis from 0 whose ticks fall on
// 1, 2 or 5 times a power of ten (seconds: on whole minutes and their usual parts),
// with at most a handful of them, so that a reader finds 300 and not 304.
#pragma once

class QValueAxis;

namespace chart_scale {

struct Scale
{
    double top = 1;  // the axis ends here: a whole number of steps
    double step = 1; // between two ticks
};

// The smallest round step that covers 0 to `highest` in at most `maxSteps` steps.
Scale values(double highest, int maxSteps = 8);
// The same for seconds: 5, 10, 15, 30 s, 1, 2, 5, 10 min...
Scale seconds(double highest, int maxSteps = 8);
// Sets `axis` from 0 to the scale's top, a tick every step, labels as whole numbers.
void apply(QValueAxis *axis, const Scale &scale);

} // namespace chart_scale

// SPDX-License-Identifier: GPL-3.0-or-later
// The monotonic clock of a test and the seconds it counts.
#include "core/exam_clock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace exam_clock {

namespace {

qint64 limitInSeconds(std::int16_t limitMinutes)
{
    return limitMinutes > 0 ? qint64(limitMinutes) * 60 : std::numeric_limits<qint64>::max();
}

} // namespace

Source monotonic()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

std::int16_t seconds(qint64 startMs, qint64 nowMs, std::int16_t limitMinutes)
{
    const qint64 elapsedSeconds = std::max<qint64>(nowMs - startMs, 0) / 1000;
    const qint64 cap =
        std::min<qint64>(limitInSeconds(limitMinutes), std::numeric_limits<std::int16_t>::max());
    return static_cast<std::int16_t>(std::min(elapsedSeconds, cap));
}

bool timeIsUp(std::int16_t seconds, std::int16_t limitMinutes)
{
    return seconds >= limitInSeconds(limitMinutes);
}

} // namespace exam_clock

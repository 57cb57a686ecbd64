// SPDX-License-Identifier: GPL-3.0-or-later
// The clock of a test. The seconds of a test are read from a monotonic clock since
// the first key, never counted from timer ticks: a program that was stalled, or a
// tick that came late, gives no time away and takes none.
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>

namespace exam_clock {

// Milliseconds of a monotonic clock from some fixed origin. The program reads the
// system's monotonic clock; the tests hand in their own time.
using Source = std::function<qint64()>;
Source monotonic();

// The whole seconds from the first key, read at `startMs`, to `nowMs`. Once the
// time limit of `limitMinutes` is reached the count stays at the limit; a limit
// that is not positive sets none.
std::int16_t seconds(qint64 startMs, qint64 nowMs, std::int16_t limitMinutes);

// Whether `seconds` of test have used up a time limit of `limitMinutes`.
bool timeIsUp(std::int16_t seconds, std::int16_t limitMinutes);

} // namespace exam_clock

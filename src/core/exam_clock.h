// SPDX-License-Identifier: GPL-3.0-or-later
// The clock of a test. The seconds of a test are read from a monotonic clock since
// the first key, never counted from timer ticks: a program that was stalled, or a
// tick that came late, gives no time away and takes none. The exam session turns
// the milliseconds into seconds and decides when the time is up.
#pragma once

#include <QtGlobal>

#include <functional>

namespace exam_clock {

// Milliseconds of a monotonic clock from some fixed origin. The program reads the
// system's monotonic clock; the tests hand in their own time.
using Source = std::function<qint64()>;
Source monotonic();

} // namespace exam_clock

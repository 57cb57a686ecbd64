// SPDX-License-Identifier: GPL-3.0-or-later
// The system's monotonic clock, as the program reads it.
#include "core/exam_clock.h"

#include <QElapsedTimer>

#include <memory>

namespace exam_clock {

Source monotonic()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace exam_clock

// SPDX-License-Identifier: GPL-3.0-or-later
// The monotonic clock of a test and the seconds it counts.
#include "core/exam_clock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace exam_clock {

namespace {

qint64 limiteEnSegundos(std::int16_t limiteMinutos)
{
    return limiteMinutos > 0 ? qint64(limiteMinutos) * 60 : std::numeric_limits<qint64>::max();
}

} // namespace

Source monotonic()
{
    auto reloj = std::make_shared<QElapsedTimer>();
    reloj->start();
    return [reloj] { return reloj->elapsed(); };
}

std::int16_t seconds(qint64 inicioMs, qint64 ahoraMs, std::int16_t limiteMinutos)
{
    const qint64 transcurridos = std::max<qint64>(ahoraMs - inicioMs, 0) / 1000;
    const qint64 tope =
        std::min<qint64>(limiteEnSegundos(limiteMinutos), std::numeric_limits<std::int16_t>::max());
    return static_cast<std::int16_t>(std::min(transcurridos, tope));
}

bool timeIsUp(std::int16_t segundos, std::int16_t limiteMinutos)
{
    return segundos >= limiteEnSegundos(limiteMinutos);
}

} // namespace exam_clock

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/adaptation.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace adaptation {

// The checks run in a fixed order, and only the first failure is reported: the minutes range, the
// percentage range, both forms at once, then the text scale.
Outcome check(const Adaptation &a)
{
    if (a.extraMinutes < 0 || a.extraMinutes > kMaxExtraMinutes) {
        return Outcome::failure(
            u"La prórroga debe estar entre 0 y %1 minutos."_s.arg(kMaxExtraMinutes));
    }
    if (a.extraPercent < 0 || a.extraPercent > kMaxExtraPercent) {
        return Outcome::failure(
            u"La prórroga debe estar entre el 0 y el %1 % del tiempo."_s.arg(kMaxExtraPercent));
    }
    // addedMinutes uses only the percentage when it is positive, so allowing both forms would
    // silently drop the minutes.
    if (a.extraMinutes > 0 && a.extraPercent > 0) {
        return Outcome::failure(
            u"La prórroga se concede en minutos o en porcentaje del tiempo, no de las dos "
            "formas."_s);
    }
    if (a.textScale < kMinTextScale || a.textScale > kMaxTextScale) {
        return Outcome::failure(
            u"El tamaño del texto debe estar entre el %1 % y el %2 %."_s.arg(kMinTextScale)
                .arg(kMaxTextScale));
    }
    return Outcome::success();
}

// A share is rounded up by adding 99 before the integer division. For example, 25 % of a 10-minute
// limit gives (250 + 99) / 100 = 3 minutes, not 2. A negative limit counts as 0.
std::int16_t addedMinutes(const Adaptation &a, std::int16_t baseMinutes)
{
    if (a.extraPercent > 0) {
        const int base = std::max<int>(baseMinutes, 0);
        return std::int16_t((base * a.extraPercent + 99) / 100);
    }
    return std::max<std::int16_t>(a.extraMinutes, 0);
}

// The parts are joined with "; " in a fixed order: time, then text size, then contrast. For
// example, 20 % of 10 minutes gives "prórroga del 20 % de 2 min (límite de 10 a 12 min)".
QString describe(const Adaptation &a, std::int16_t baseMinutes)
{
    QStringList parts;
    if (a.extendsTime()) {
        const int added = addedMinutes(a, baseMinutes);
        const QString share = a.extraPercent > 0 ? u"del %1 % "_s.arg(a.extraPercent) : QString();
        parts.append(u"prórroga %1de %2 min (límite de %3 a %4 min)"_s.arg(share)
                         .arg(added)
                         .arg(baseMinutes)
                         .arg(baseMinutes + added));
    }
    // A scale of 100 is the unadapted font, so it adds nothing to the description.
    if (a.textScale != 100) {
        parts.append(u"texto al %1 %"_s.arg(a.textScale));
    }
    if (a.highContrast) {
        parts.append(u"alto contraste"_s);
    }
    return parts.join(u"; "_s);
}

} // namespace adaptation

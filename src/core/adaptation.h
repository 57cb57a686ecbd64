// SPDX-License-Identifier: GPL-3.0-or-later
// What the tribunal grants a candidate with a disability: extra time (in minutes, or
// a share of the limit, as its resolution says), larger text in the exam's two text
// views and a high-contrast scheme. Nothing else of the exam changes: the same text,
// the same rules, the rates per minute; only the limit grows.
#pragma once

#include "core/outcome.h"

#include <QString>

#include <cstdint>

struct Adaptation
{
    std::int16_t extraMinutes = 0; // granted in minutes
    std::int16_t extraPercent = 0; // granted as a share of the limit (then extraMinutes is 0)
    std::int16_t textScale = 100;  // per cent of the exam's font, 100 to 200
    bool highContrast = false;

    bool operator==(const Adaptation &) const = default;
    bool any() const { return extendsTime() || textScale != 100 || highContrast; }
    bool extendsTime() const { return extraMinutes > 0 || extraPercent > 0; }
};

namespace adaptation {

inline constexpr std::int16_t kMaxExtraMinutes = 240;
inline constexpr std::int16_t kMaxExtraPercent = 200;
inline constexpr std::int16_t kMinTextScale = 100;
inline constexpr std::int16_t kMaxTextScale = 200;

// Whether each figure lies in its range, or which does not and why, in Spanish.
Outcome check(const Adaptation &a);

// The minutes added to a limit of `baseMinutes`: the minutes granted, or the share of
// the limit rounded up to a whole minute (the results file states whole minutes, and
// the candidate never gets less than the resolution grants).
std::int16_t addedMinutes(const Adaptation &a, std::int16_t baseMinutes);

// The adaptation in words, for the tribunal and the review: "prórroga de 5 min
// (límite de 10 a 15 min); texto al 150 %; alto contraste"; empty when none.
QString describe(const Adaptation &a, std::int16_t baseMinutes);

} // namespace adaptation

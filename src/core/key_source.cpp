// SPDX-License-Identifier: GPL-3.0-or-later
// Where a key came from: the device rule, the journal's words and the raw presses.
#include "core/key_source.h"

namespace key_source {

// The name is searched anywhere and regardless of case, so an empty or unnamed device counts as a
// keyboard.
Source ofX11Device(QStringView deviceName)
{
    return deviceName.contains(u"XTEST", Qt::CaseInsensitive) ? Source::Injected : Source::Keyboard;
}

const char *word(Source source)
{
    switch (source) {
    case Source::Keyboard:
        return "teclado";
    case Source::Injected:
        return "inyectada";
    case Source::Unknown:
        break;
    }
    // Unknown, and any value outside the enumeration, falls through to the empty word.
    return "";
}

Source fromWord(QStringView word)
{
    if (word == u"teclado") {
        return Source::Keyboard;
    }
    if (word == u"inyectada") {
        return Source::Injected;
    }
    return Source::Unknown;
}

// Writes over the oldest slot once all 256 are filled, since m_next wraps modulo kSize.
void RecentPresses::pressed(std::uint32_t keyCode, std::uint32_t time, Source source)
{
    m_presses[m_next] = {keyCode, time, source};
    m_next = (m_next + 1) % kSize;
}

Source RecentPresses::sourceOf(std::uint32_t keyCode, std::uint32_t time) const
{
    const Press *lastOfCode = nullptr;
    // Walks from the newest press back over all 256 slots: with m_next 0, back 0 reads slot 255. A
    // press matching both code and time wins at once; failing that, the newest press of the code.
    // A code of 0 returns the newest slot, which is Unknown before any press.
    for (std::size_t back = 0; back < kSize; ++back) {
        const Press &p = m_presses[(m_next + kSize - 1 - back) % kSize];
        if (keyCode == 0) {
            return p.source;
        }
        if (p.keyCode != keyCode) {
            continue;
        }
        if (p.time == time) {
            return p.source;
        }
        if (!lastOfCode) {
            lastOfCode = &p;
        }
    }
    return lastOfCode ? lastOfCode->source : Source::Unknown;
}

} // namespace key_source

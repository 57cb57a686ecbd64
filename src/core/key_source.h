// SPDX-License-Identifier: GPL-3.0-or-later
// Where a key came from: a keyboard under a hand, or a program that made the key up.
// The platform reads the device of each key (on X11 through XInput 2, on Windows
// the keyboard hook's injected flag) and hands the answer in with the key; the rules
// that decide it live here so they run without a display. A key whose source the
// platform cannot tell is Unknown, and nothing is concluded from it.
#pragma once

#include <QStringView>

#include <array>
#include <cstdint>

namespace key_source {

enum class Source : std::uint8_t
{
    Unknown,  // the platform cannot tell (no XInput 2, an offscreen test, an old journal)
    Keyboard, // a physical input device
    Injected, // made up by a program: X11's XTEST device, Windows' injected flag
};

// The source of a key from the X11 input device named `deviceName`: every X11
// injection tool (xdotool, a macro program, a remote typing helper) goes through the
// XTEST extension, whose keys the server reports from its "XTEST" slave devices
// ("Virtual core XTEST keyboard"); every other device is a keyboard.
Source ofX11Device(QStringView deviceName);

// The journal's word for a source, and back: "teclado", "inyectada"; an empty word
// for Unknown (the journal then writes no field, as journals before the field).
const char *word(Source source);
Source fromWord(QStringView word);

// The raw key presses the platform saw lately, matched to the keys the window
// receives. The X server sends a key's raw event before the key event itself, with the
// same key code and the same time; the window may receive a key only after the raw
// presses of many later keys were seen (a program typing at 1 ms a key), so a key is
// matched by its code and its time. A held key's repeats, which have no raw press of
// their own, take the source of the last press of their code.
class RecentPresses
{
public:
    void pressed(std::uint32_t keyCode, std::uint32_t time, Source source);
    // The source of the key event with `keyCode` at `time`; 0, a key the window got
    // without a code (an input method's commit), takes the source of the last press.
    // Unknown when no press of the code was seen lately.
    Source sourceOf(std::uint32_t keyCode, std::uint32_t time) const;

private:
    struct Press
    {
        std::uint32_t keyCode = 0;
        std::uint32_t time = 0;
        Source source = Source::Unknown;
    };
    static constexpr std::size_t kSize = 256;
    std::array<Press, kSize> m_presses{};
    std::size_t m_next = 0; // where the next press goes; the ring's newest is before it
};

} // namespace key_source

// SPDX-License-Identifier: GPL-3.0-or-later
// The rule every key of a test is judged by. The typing box always holds a prefix
// of the expected text, so comparing the typed text plus the new key with the
// expected text comes down to comparing the new key with the expected text at the
// typed length: constant work per key, whatever the length of the text.
#pragma once

#include <QStringView>
#include <Qt>

#include <cstdint>

namespace keystroke {

inline constexpr int kEnter = 13;

// Hits a correct key is worth: 2 for codes 65 to 90 and 123 to 255 (capitals,
// accented letters, ñ, ¡, ¿...), 1 for every other code.
int hitWeight(int code);

// What the typed text grows by when the key is accepted: 2 for Enter (CR LF), else 1.
int keyLength(int code);

// Whether the key with Windows-1252 code `code` (13: Enter, typed as CR LF; a
// negative code: a character outside Windows-1252) continues the typed text of
// length `typedLength` as `expected` does.
bool isRight(QStringView expected, qsizetype typedLength, int code);

// Whether the key-down filter discards a key: Home and the arrows, the Windows and
// menu keys, and any key held with Ctrl alone or Alt alone.
bool isDiscardedKeyDown(int keyCode, int shift);

// Codes of a key that is not a Windows-1252 character: one outside the code page
// (never equal to a character of the text, so always a wrong key) and a key that
// types no character at all (nothing to judge).
inline constexpr int kNoCode = -1;
inline constexpr int kNoCharacter = -2;

// Whether Ctrl alone or Alt alone is held, Shift aside. Ctrl with Alt, or either of
// them with the group switch, is how AltGr may be reported: that is not "alone".
bool ctrlOrAltAlone(Qt::KeyboardModifiers modifiers);

// What a key that types the character `code` (as above, or 13 for Enter) is judged
// as. With Ctrl alone or Alt alone held a key types nothing: X11 still reports
// Alt+x as "x" and Ctrl+1 as "1", and those are not judged (kNoCharacter). A control
// character such a combination produces (Ctrl+V: 22, Ctrl+M: 13, Ctrl+Enter) is
// judged, and always as a wrong key (kNoCode): Ctrl+M is no Enter. With the Super
// (Windows) key held, Qt's Meta, a key types nothing at all, whatever else is held:
// it belongs to the desktop.
int codeToJudge(int code, Qt::KeyboardModifiers modifiers);

// Adds without passing the 16-bit limit: a long text cannot wrap a counter round.
std::int16_t saturatedAdd(std::int16_t a, int b);

} // namespace keystroke

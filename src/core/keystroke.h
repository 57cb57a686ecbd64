// SPDX-License-Identifier: GPL-3.0-or-later
// The rule every key of a test is judged by. The typing box always holds a prefix
// of the expected text, so comparing the typed text plus the new key with the
// expected text comes down to comparing the new key with the expected text at the
// typed length: constant work per key, whatever the length of the text.
#pragma once

#include "core/key_source.h"

#include <QString>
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

// A key as the typing box received it: Qt's key code, the modifiers held, the text it
// types and the device it came from, as the platform tells it. An input method's
// commit (a dead key and a letter) carries its text and no key.
struct Press
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool committed = false;
    key_source::Source source = key_source::Source::Unknown;
};

// The judge's answer for a key, which the typing box acts on.
enum class Verdict
{
    NoTest,    // no test armed or running: the key is nobody's business
    Discarded, // types nothing and the key-down filter discards it (Home, arrows...)
    Passed,    // types nothing; the filter lets it through (Page Up, End, Shift...)
    Accepted,  // the right character: it goes into the typing box
    Refused,   // a wrong character: it stays out
    Completed, // the right last character: the text is complete and the test ended
    TooLate,   // came after the time limit: the test ended by time, nothing judged
};

// Whoever judges the keys of a test: the exam session, for the typing box.
class Judge
{
public:
    virtual ~Judge() = default;
    virtual Verdict judge(const Press &press) = 0;
};

// The 16-bit key code of a Qt key as the key-down filter reads it (Home 36, the
// arrows 37 to 40, the Windows and menu keys 91 to 93, letters and digits as their
// capital ASCII code); 255 for punctuation and every key no rule looks at.
int keyCodeOf(int qtKey);
// The modifier mask of the key-down filter: Shift 1, Ctrl 2, Alt 4, added together.
int shiftMaskOf(Qt::KeyboardModifiers modifiers);
// The Windows-1252 code of the character a key types: 13 for Enter, kNoCode for a
// character outside Windows-1252 or a text of several characters, kNoCharacter when
// the key types nothing (Delete included, whatever the platform's text says; an
// input method's commit of other than one character).
int characterCodeOf(const Press &press);
// Ctrl, Alt and Super as the rule reads them: AltGr (the group switch) is Ctrl with Alt.
Qt::KeyboardModifiers heldOf(Qt::KeyboardModifiers modifiers);

// Adds without passing the 16-bit limit: a long text cannot wrap a counter round.
std::int16_t saturatedAdd(std::int16_t a, int b);

} // namespace keystroke

// SPDX-License-Identifier: GPL-3.0-or-later
// The keystroke rule and the key-down filter.
#include "core/keystroke.h"

#include "core/ansi_codec.h"

#include <limits>

namespace keystroke {

int hitWeight(int code)
{
    // Codes 65 to 90 and 123 to 255 weigh 2 and every other code 1; for example, 65 gives 2, 97
    // gives 1 and 123 gives 2.
    return (code >= 65 && code <= 90) || (code >= 123 && code <= 255) ? 2 : 1;
}

int keyLength(int code)
{
    // Enter counts as two characters because the expected text holds it as CR then LF.
    return code == kEnter ? 2 : 1;
}

bool isRight(QStringView expected, qsizetype typedLength, int code)
{
    if (code < 0 || code > 255 || typedLength < 0) {
        return false;
    }
    if (code == kEnter) {
        // For example, with expected "ab\r\n", Enter at typedLength 2 is right, but at 3 it is
        // not, since 3 + 2 exceeds the size of 4.
        return typedLength + 2 <= expected.size() && expected.at(typedLength) == u'\r' &&
               expected.at(typedLength + 1) == u'\n';
    }
    return typedLength < expected.size() && expected.at(typedLength) == ansi_codec::charOf(code);
}

bool isDiscardedKeyDown(int keyCode, int shift)
{
    // Key codes 36 to 40 and 91 to 93 are dropped, as are masks of exactly 2 or 4 from
    // shiftMaskOf, that is Ctrl alone or Alt alone; Ctrl+Alt (6) is kept.
    return (keyCode >= 36 && keyCode <= 40) || (keyCode >= 91 && keyCode <= 93) || shift == 2 ||
           shift == 4;
}

bool ctrlOrAltAlone(Qt::KeyboardModifiers modifiers)
{
    // With AltGr present, the key is never Ctrl or Alt alone; otherwise exactly one of the two
    // must be held, so Ctrl+Alt gives false.
    if (modifiers & Qt::GroupSwitchModifier) {
        return false;
    }
    return bool(modifiers & Qt::ControlModifier) != bool(modifiers & Qt::AltModifier);
}

int codeToJudge(int code, Qt::KeyboardModifiers modifiers)
{
    // Not even a control character is judged: the journal records Ctrl and Alt only,
    // and its replay must judge every key it holds as the test did.
    if (modifiers & Qt::MetaModifier) {
        return kNoCharacter;
    }
    if (code == kNoCharacter || !ctrlOrAltAlone(modifiers)) {
        return code;
    }
    // Under Ctrl or Alt alone, a control code (0 to 31 or 127) becomes kNoCode and any other
    // character kNoCharacter.
    const bool control = (code >= 0 && code < 32) || code == 127;
    return control ? kNoCode : kNoCharacter;
}

int keyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Super_L:
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Super_R:
        return 92;
    case Qt::Key_Menu:
        return 93;
    default:
        break;
    }
    // Qt gives digits and letters their ASCII codes, so these pass through unchanged.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return qtKey;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // F1 maps to 112 and F12 to 123; every key not named here ends as 255.
        return 112 + (qtKey - Qt::Key_F1);
    }
    return 255;
}

int shiftMaskOf(Qt::KeyboardModifiers modifiers)
{
    // The mask bits are 1 for Shift, 2 for Ctrl and 4 for Alt, so Ctrl+Alt gives 6.
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

int characterCodeOf(const Press &press)
{
    // Committed input-method text counts only as a single character. A typed key gives kEnter for
    // either Return key, no character for Delete or empty text, and kNoCode for several
    // characters.
    if (press.committed) {
        if (press.text.size() != 1) {
            return kNoCharacter;
        }
    } else {
        if (press.key == Qt::Key_Return || press.key == Qt::Key_Enter) {
            return kEnter;
        }
        if (press.key == Qt::Key_Delete || press.text.isEmpty()) {
            return kNoCharacter;
        }
        if (press.text.size() != 1) {
            return kNoCode;
        }
    }
    const int code = ansi_codec::codeOf(press.text.at(0));
    // A character that ansi_codec cannot encode comes back negative and is judged as kNoCode.
    return code < 0 ? kNoCode : code;
}

Qt::KeyboardModifiers heldOf(Qt::KeyboardModifiers modifiers)
{
    Qt::KeyboardModifiers held;
    // AltGr, reported as a group switch, is held as both Ctrl and Alt; Shift is never kept.
    const bool altGr = modifiers & Qt::GroupSwitchModifier;
    held.setFlag(Qt::ControlModifier, altGr || (modifiers & Qt::ControlModifier));
    held.setFlag(Qt::AltModifier, altGr || (modifiers & Qt::AltModifier));
    held.setFlag(Qt::MetaModifier, bool(modifiers & Qt::MetaModifier));
    return held;
}

std::int16_t saturatedAdd(std::int16_t a, int b)
{
    // The sum is taken in int so it cannot overflow, then clamped: 32767 + 5 gives 32767.
    const int sum = int(a) + b;
    if (sum > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    if (sum < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    return static_cast<std::int16_t>(sum);
}

} // namespace keystroke

// SPDX-License-Identifier: GPL-3.0-or-later
// The keystroke rule and the key-down filter.
#include "core/keystroke.h"

#include "core/ansi_codec.h"

#include <limits>

namespace keystroke {

int hitWeight(int code)
{
    return (code >= 65 && code <= 90) || (code >= 123 && code <= 255) ? 2 : 1;
}

int keyLength(int code)
{
    return code == kEnter ? 2 : 1;
}

bool isRight(QStringView expected, qsizetype typedLength, int code)
{
    if (code < 0 || code > 255 || typedLength < 0) {
        return false;
    }
    if (code == kEnter) {
        return typedLength + 2 <= expected.size() && expected.at(typedLength) == u'\r' &&
               expected.at(typedLength + 1) == u'\n';
    }
    return typedLength < expected.size() && expected.at(typedLength) == ansi_codec::charOf(code);
}

bool isDiscardedKeyDown(int keyCode, int shift)
{
    return (keyCode >= 36 && keyCode <= 40) || (keyCode >= 91 && keyCode <= 93) || shift == 2 ||
           shift == 4;
}

bool ctrlOrAltAlone(Qt::KeyboardModifiers modifiers)
{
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
    const bool control = (code >= 0 && code < 32) || code == 127;
    return control ? kNoCode : kNoCharacter;
}

std::int16_t saturatedAdd(std::int16_t a, int b)
{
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

// SPDX-License-Identifier: GPL-3.0-or-later
// Gathering the statistics of a training test from the session's events.
#include "core/statistics/test_statistics.h"

#include "core/ansi_codec.h"
#include "core/keystroke.h"

#include <algorithm>

namespace statistics {

// Counts correct and wrong keys together as the keys aimed at the character: 3 correct and 1 wrong
// give 1 / 4 = 0.25. A character never aimed at gives 0 instead of dividing by zero.
double CharacterCounts::errorRate() const
{
    const int aimed = correct + wrong;
    return aimed > 0 ? double(wrong) / aimed : 0.0;
}

// Scales the window's own length to a minute, so a shortened last window is not undercounted: 40
// hits and 2 errors in 10 000 ms give 38 × 60 000 / 10 000 = 228. A window of zero length gives 0.
double RateWindow::exactPerMinute() const
{
    return durationMs > 0 ? double(hits - errors) * 60'000.0 / double(durationMs) : 0.0;
}

// The characters are visited in QMap order, ascending by code, and both sorts are stable, so ties
// keep that order. The same holds for each character's `instead` list, which is ordered by times,
// most first.
QList<Mistyped> TestStatistics::mostMistyped(int count) const
{
    QList<Mistyped> list;
    for (auto it = characters.cbegin(); it != characters.cend(); ++it) {
        if (it->wrong == 0) {
            continue;
        }
        Mistyped m{it.key(), it.value(), {}};
        for (auto t = it->typedInstead.cbegin(); t != it->typedInstead.cend(); ++t) {
            m.instead.append({t.key(), t.value()});
        }
        std::stable_sort(m.instead.begin(), m.instead.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        list.append(std::move(m));
    }
    std::stable_sort(list.begin(), list.end(), [](const Mistyped &a, const Mistyped &b) {
        if (a.counts.wrong != b.counts.wrong) {
            return a.counts.wrong > b.counts.wrong;
        }
        return a.counts.errorRate() > b.counts.errorRate();
    });
    if (list.size() > count) {
        list.resize(count);
    }
    return list;
}

// Undoes pairKey: the high 16 bits are the character before and the low 16 the one due, so
// pairKey('a', 'b') = 0x00610062 gives "ab".
QString pairText(quint32 key)
{
    const QChar pair[2] = {QChar(char16_t(key >> 16)), QChar(char16_t(key & 0xffff))};
    return QString(pair, 2);
}

// Enter and Tab are matched before the control range because '\r' (13) and '\t' (9) fall below 32.
// Any other code below 32, or 127, reads as its number, for example "Control 27".
QString describeCharacter(QChar c)
{
    if (c == u'\r') {
        return QStringLiteral("Intro");
    }
    if (c == u' ') {
        return QStringLiteral("Espacio");
    }
    if (c == u'\t') {
        return QStringLiteral("Tabulador");
    }
    if (c.unicode() < 32 || c.unicode() == 127) {
        return QStringLiteral("Control %1").arg(c.unicode());
    }
    return QString(c);
}

// Negative codes are the ones the recorder keeps for a character outside Windows-1252. Enter and
// Backspace (8) are named here, and every other code goes through ansi_codec::charOf to
// describeCharacter.
QString describeCode(int code)
{
    if (code < 0) {
        return QStringLiteral("carácter fuera de Windows-1252");
    }
    if (code == keystroke::kEnter) {
        return describeCharacter(u'\r');
    }
    if (code == 8) {
        return QStringLiteral("Retroceso");
    }
    return describeCharacter(ansi_codec::charOf(code));
}

// Only a training session gets this listener, so an exam gathers none of these counts.
bool Recorder::attachInTraining(ExamSession &session)
{
    if (session.mode() != ExamSession::Mode::Training) {
        return false;
    }
    session.addListener(this);
    return true;
}

// An ArmedEvent starts a new test, clearing every counter and the position before its first key
// arrives. A TimeReadEvent only moves m_lastMs forward, so an earlier reading that arrives late
// cannot shorten the test.
void Recorder::onEvent(const SessionEvent &event)
{
    if (const auto *key = std::get_if<KeyJudgedEvent>(&event)) {
        onKey(*key);
    } else if (const auto *armed = std::get_if<ArmedEvent>(&event)) {
        m_stats = TestStatistics{};
        m_stats.text = armed->text;
        m_position = 0;
        m_positionSeen = false;
        m_inRun = false;
        m_anyKey = false;
        m_lastKeyMs = 0;
        m_lastMs = 0;
    } else if (const auto *time = std::get_if<TimeReadEvent>(&event)) {
        m_lastMs = std::max(m_lastMs, time->msSinceFirstKey);
    } else if (const auto *ended = std::get_if<EndedEvent>(&event)) {
        // A test that ran out of time ended at its limit, however late the tick that
        // said so came: nothing after the limit counts, not even an empty window.
        const qint64 endMs = ended->reason == EndReason::TimeUp
                                 ? qint64(ended->seconds) * 1000
                                 : std::max(m_lastMs, qint64(ended->seconds) * 1000);
        // For any other end reason, the later of the last time seen and the reported seconds wins:
        // a stop reported at 12 s after a reading at 12 400 ms ends at 12 400.
        closeLastWindow(endMs);
        m_stats.ended = true;
    }
}

// Window index = ms / 10 000, with negative times clamped to 0; 25 300 ms gives index 2, the
// window starting at 20 000. Windows are appended up to the index, so the list always runs from 0
// without gaps.
RateWindow &Recorder::windowAt(qint64 ms)
{
    const qsizetype index = qsizetype(std::max<qint64>(ms, 0) / kWindowMs);
    // Windows without a key (a long pause) are there too, with nothing in them.
    while (m_stats.windows.size() <= index) {
        m_stats.windows.append(RateWindow{m_stats.windows.size() * kWindowMs, kWindowMs, 0, 0});
    }
    return m_stats.windows[index];
}

// The last window is the one holding endMs - 1, so an end exactly at 20 000 closes window 1
// instead of opening an empty window 2. An end at 25 300 leaves window 2 lasting 5 300 ms.
void Recorder::closeLastWindow(qint64 endMs)
{
    m_stats.durationMs = endMs;
    if (endMs <= 0) {
        return;
    }
    windowAt(endMs - 1);
    RateWindow &last = m_stats.windows.last();
    last.durationMs = endMs - last.startMs;
}

// Keys after the end of the text are ignored. A gap of more than 2 000 ms since the previous key
// is a pause before the current position: keys at 3 000 and 6 500 give a pause starting at 3 000
// and lasting 3 500. The first key never makes one.
void Recorder::onKey(const KeyJudgedEvent &key)
{
    const qsizetype size = m_stats.text.size();
    if (m_position >= size) {
        return;
    }
    const qint64 ms = key.msSinceFirstKey;
    m_lastMs = std::max(m_lastMs, ms);
    if (m_anyKey && ms - m_lastKeyMs > kPauseMs) {
        m_stats.pauses.append(Pause{m_position, m_lastKeyMs, ms - m_lastKeyMs});
    }
    m_anyKey = true;
    m_lastKeyMs = ms;

    // Pairs stay within a line: none at the start of the text, none when the due character is CR
    // or LF, and none for the first character after an LF.
    const QChar due = m_stats.text.at(m_position);
    CharacterCounts &counts = m_stats.characters[due];
    const QChar before = m_position > 0 ? m_stats.text.at(m_position - 1) : QChar();
    CharacterCounts *pair = nullptr;
    if (m_position > 0 && due != u'\r' && due != u'\n' && before != u'\n') {
        pair = &m_stats.pairs[pairKey(before, due)];
    }
    // `expected` is counted once per position, on the first key judged there, however many wrong
    // keys come before the right one.
    if (!m_positionSeen) {
        m_positionSeen = true;
        ++counts.expected;
        if (pair) {
            ++pair->expected;
        }
    }
    RateWindow &window = windowAt(ms);
    // Hits grow by the key's weight, not by one. Any run of errors ends here, and the next
    // position will count its `expected` afresh.
    if (key.accepted) {
        ++counts.correct;
        if (pair) {
            ++pair->correct;
        }
        window.hits += key.weight;
        m_stats.hits += key.weight;
        m_inRun = false;
        m_position += keystroke::keyLength(key.code);
        m_positionSeen = false;
        return;
    }
    // Every wrong key lands in the character's counts, but the window and the totals count it only
    // when the exam did. Wrong keys with no accepted key between them extend one run, and the run
    // keeps the `counted` flag of its first key.
    ++counts.wrong;
    ++counts.typedInstead[key.code];
    if (pair) {
        ++pair->wrong;
    }
    if (key.errorCounted) {
        ++window.errors;
        ++m_stats.errors;
    }
    if (m_inRun) {
        ++m_stats.errorRuns.last().keys;
    } else {
        m_inRun = true;
        m_stats.errorRuns.append(ErrorRun{m_position, ms, 1, key.errorCounted});
    }
}

} // namespace statistics

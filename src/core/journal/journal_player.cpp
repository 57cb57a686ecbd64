// SPDX-License-Identifier: GPL-3.0-or-later
// A journal's last test played back in time through fresh exam sessions.
#include "core/journal/journal_player.h"

#include "core/journal/journal_format.h"
#include "core/session_event.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace journal {

namespace {

// When an entry happened, from the first key: keys and clock readings carry their
// time; an ending carries whole seconds only and comes after what ended it; the
// first key down, the results and everything after the test come with the event
// before them.
qint64 timeOf(const Entry &e, qint64 previous)
{
    // Keys and clock readings take their own time but never less than the one before, so the times
    // never go back: a key at 1100 ms after an event at 1200 ms counts as 1200.
    if (e.type == "tecla" || e.type == "tiempo") {
        return std::max(previous, e.number("ms"));
    }
    // An ending's whole seconds become milliseconds, e.g. s=3 gives 3000, unless an earlier event
    // is already later.
    if (e.type == "fin") {
        return std::max(previous, e.number("s") * 1000);
    }
    return previous;
}

} // namespace

Player::Player(const QString &path) : Player(readFile(path), path) {}

Player::Player(Reading reading, const QString &path) : m_reading(std::move(reading))
{
    load(path);
}

void Player::load(const QString &path)
{
    const Reading &reading = m_reading;
    if (reading.problem) {
        m_error = problemText(path, *reading.problem);
        return;
    }
    m_tests = tests(reading);
    if (m_tests.empty()) {
        m_error =
            u"El diario «%1» no contiene ninguna prueba."_s.arg(QDir::toNativeSeparators(path));
        return;
    }
    // Every test is replayed straight before any is played, and the first that fails stops loading
    // with its reason; m_endings gets one flag per test, in the order of m_tests.
    for (const std::size_t armed : m_tests) {
        const Replay straight = replayTest(reading, armed);
        if (straight.problem) {
            m_error = problemText(path, *straight.problem);
            return;
        }
        m_endings.push_back(straight.session->phase() == ExamSession::Phase::Ended);
    }
    // m_tests is not empty here, so the last test exists.
    selectTest(m_tests.size() - 1);
}

void Player::selectTest(std::size_t index)
{
    if (index >= m_tests.size()) {
        return;
    }
    m_test = index;
    m_hasEnding = m_endings[index];
    m_state = armTest(m_reading, m_tests[index], m_first);
    m_next = m_first;
    m_end = testEnd(m_reading, m_tests[index]);
    m_lastKeyWrong = false;
    m_position = 0;
    m_times.clear();
    // m_times[i - m_first] is the time of entry i; a test with no events has duration 0.
    qint64 t = 0;
    for (std::size_t i = m_first; i < m_end; ++i) {
        t = timeOf(m_reading.entries[i], t);
        m_times.push_back(t);
    }
    m_duration = t;
    // armTest gives a new session, so the listener has to be added to it again.
    if (m_listener) {
        m_state.session->addListener(m_listener);
    }
}

void Player::setListener(SessionListener *listener)
{
    // The listener leaves the current session before another takes its place.
    if (m_state.session && m_listener) {
        m_state.session->removeListener(m_listener);
    }
    m_listener = listener;
    if (m_state.session && m_listener) {
        m_state.session->addListener(m_listener);
    }
}

void Player::rearm()
{
    m_state = armTest(m_reading, m_tests[m_test], m_first);
    m_next = m_first;
    m_lastKeyWrong = false;
}

void Player::playBefore(qint64 ms)
{
    // From the duration on, the events timed exactly at the duration are played too; before it,
    // only those strictly earlier.
    const bool all = ms >= m_duration;
    while (m_next < m_end && (all || m_times[m_next - m_first] < ms)) {
        const Entry &e = m_reading.entries[m_next];
        playEntry(m_state, e);
        if (e.type == "tecla") {
            m_lastKeyWrong = e.text("v") != QLatin1StringView(verdictWord(true, false));
        }
        ++m_next;
    }
    // A negative time is held at 0, and a time past the end at the duration.
    m_position = std::clamp<qint64>(ms, 0, m_duration);
}

void Player::seekTo(qint64 ms)
{
    if (!ok()) {
        return;
    }
    rearm();
    playBefore(ms);
    // The listener is added only after the replay, so it hears none of the replayed events.
    if (m_listener) {
        m_state.session->addListener(m_listener);
    }
}

void Player::advanceTo(qint64 ms)
{
    // A time before the position is ignored, because the events already played cannot be taken
    // back without a seek.
    if (!ok() || ms < m_position) {
        return;
    }
    playBefore(ms);
}

} // namespace journal

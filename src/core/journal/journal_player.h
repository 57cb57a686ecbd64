// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a journal's tests back in time, for the review of an appeal: the events of
// one test in order with their times since the first key, fed through a session with
// the same rules as the straight replay. A journal may hold several tests (a training
// journal holds every test of the day for one D.N.I.); the player starts at the last
// and can be set to any. A seek arms a fresh session
// and plays every event before the time asked (linear in the keys); advancing plays
// the events up to a later time and tells the listener of each, so a window that
// follows along does constant work per key.
#pragma once

#include "core/journal/journal_reader.h"
#include "core/journal/journal_replay.h"

#include <QString>

#include <optional>
#include <vector>

class SessionListener;

namespace journal {

class Player
{
public:
    // Reads the journal at `path` and checks every test by a straight replay; a
    // journal that cannot be read, whose chain is broken, whose keys do not follow
    // from the rules in any of its tests or that holds no test has nothing to play and
    // says why.
    explicit Player(const QString &path);
    // The same for a reading already made; `path` names the journal in the message.
    Player(Reading reading, const QString &path);
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    // Empty when the test can be played; else why not, in Spanish.
    const QString &error() const { return m_error; }
    bool ok() const { return m_error.isEmpty(); }

    // The tests of the journal, oldest first, and the one being played.
    std::size_t testCount() const { return m_tests.size(); }
    std::size_t test() const { return m_test; }
    // The armed entry of test `index`: its time, D.N.I., name.
    const Entry &armedEntry(std::size_t index) const { return m_reading.entries[m_tests[index]]; }
    // Plays test `index` from now on, from its start; the listener follows.
    void selectTest(std::size_t index);
    // What the rhythm rules find in the keys of the test being played.
    std::vector<rhythm::Finding> findings() const
    {
        return rhythm::findings(keys(m_reading, m_tests[m_test]));
    }

    // The state played so far: the session, the header and the field texts. Its
    // session is replaced by every seek.
    const Replay &state() const { return m_state; }
    const ExamSession &session() const { return *m_state.session; }

    // The time of the last event of the test, from its first key.
    qint64 duration() const { return m_duration; }
    // The time played up to: every event before it has been played, and at the
    // duration every event of the test.
    qint64 position() const { return m_position; }
    bool atEnd() const { return m_next == m_end; }
    // Whether the last key played was a wrong one: the window shows it as it did then.
    bool lastKeyWrong() const { return m_lastKeyWrong; }
    // Whether the test was played to the end: the straight replay reaches an ending.
    bool hasEnding() const { return m_hasEnding; }

    // Told of the events that advanceTo() plays, not of those a seek plays again;
    // not owned, and must outlive the player or be set to null first.
    void setListener(SessionListener *listener);

    // A fresh session with the events before `ms` played (all of them from the
    // duration on); the listener hears nothing of them.
    void seekTo(qint64 ms);
    // Plays the events from the position up to `ms`; a time before the position
    // plays nothing.
    void advanceTo(qint64 ms);

private:
    void load(const QString &path);
    void rearm();
    // Plays the events while their time is before `ms`, or all from the duration on.
    void playBefore(qint64 ms);

    Reading m_reading;
    QString m_error;
    std::vector<std::size_t> m_tests; // index of each test's armed entry
    std::vector<bool> m_endings;      // whether each test reaches an ending
    std::size_t m_test = 0;
    Replay m_state;
    std::size_t m_first = 0;     // index of the test's first event in the reading
    std::size_t m_next = 0;      // index of the next event to play
    std::size_t m_end = 0;       // one past the last event of the test
    std::vector<qint64> m_times; // time of every event, from m_first on
    qint64 m_duration = 0;
    qint64 m_position = 0;
    bool m_hasEnding = false;
    bool m_lastKeyWrong = false;
    SessionListener *m_listener = nullptr;
};

} // namespace journal

// SPDX-License-Identifier: GPL-3.0-or-later
// "Done, or why not": the one answer of every step that can fail, such as starting
// a test, writing a results file or printing. A failure carries the text shown to
// the user, in Spanish and complete, so whoever receives it needs to add nothing;
// only a low-level step (writing one file) says the reason alone, for its caller's
// sentence, and says so where it is declared. A step the user chose not to take
// (a dialog cancelled) is neither done nor failed: there is nothing to tell.
#pragma once

#include <QString>

#include <utility>

class [[nodiscard]] Outcome
{
public:
    // Done.
    Outcome() = default;

    static Outcome success() { return Outcome(); }
    static Outcome failure(QString message) { return Outcome(State::failed, std::move(message)); }
    static Outcome cancelled() { return Outcome(State::cancelled, QString()); }

    bool ok() const { return m_state == State::done; }
    explicit operator bool() const { return ok(); }
    bool isCancelled() const { return m_state == State::cancelled; }
    // Why not; empty when done or cancelled.
    const QString &error() const { return m_error; }

    bool operator==(const Outcome &) const = default;

private:
    enum class State
    {
        done,
        failed,
        cancelled
    };

    Outcome(State state, QString message) : m_state(state), m_error(std::move(message)) {}

    State m_state = State::done;
    QString m_error;
};

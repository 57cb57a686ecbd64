// SPDX-License-Identifier: GPL-3.0-or-later
// "Done, or why not": the one answer of every step that can fail, such as starting
// a test, writing a results file or printing. A failure carries the text shown to
// the user, in Spanish and complete, so whoever receives it needs to add nothing.
#pragma once

#include <QString>

#include <utility>

class [[nodiscard]] Outcome
{
public:
    // Done.
    Outcome() = default;

    static Outcome success() { return Outcome(); }
    static Outcome failure(QString message) { return Outcome(std::move(message)); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    // Why not; empty when done.
    const QString &error() const { return m_error; }

    bool operator==(const Outcome &) const = default;

private:
    explicit Outcome(QString message) : m_ok(false), m_error(std::move(message)) {}

    bool m_ok = true;
    QString m_error;
};

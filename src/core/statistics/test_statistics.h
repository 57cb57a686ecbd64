// SPDX-License-Identifier: GPL-3.0-or-later
// What a training test teaches, gathered from the session's events while it runs:
// for every character of the text how often it came up and how often the key
// pressed there was wrong (and which key was pressed instead), the runs of wrong
// keys, the exact keystrokes per minute in windows of ten seconds and the pauses
// longer than two seconds. Every key costs constant work; sorting and summing wait
// until someone asks, after the test.
#pragma once

#include "core/exam_session.h"
#include "core/session_event.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace statistics {

inline constexpr qint64 kWindowMs = 10'000;
inline constexpr qint64 kPauseMs = 2'000;

// One character of the text: '\r' stands for a line break, typed with Enter.
struct CharacterCounts
{
    int expected = 0; // times it came up to be typed
    int correct = 0;  // keys that typed it
    int wrong = 0;    // wrong keys pressed while it was due
    // Windows-1252 code of the key pressed instead (13: Enter; negative: a character
    // outside Windows-1252) → times.
    QMap<int, int> typedInstead;

    // Share of the keys aimed at it that were wrong, 0 to 1.
    double errorRate() const;
    bool operator==(const CharacterCounts &) const = default;
};

// Consecutive wrong keys at one place of the text.
struct ErrorRun
{
    qsizetype position = 0; // in the text, line breaks as CR LF
    qint64 startMs = 0;     // since the first key
    int keys = 0;
    bool counted = false; // the exam counted it as an error (a run before any correct key is not)

    bool operator==(const ErrorRun &) const = default;
};

// Ten seconds of the test: the exam's counters gained in them.
struct RateWindow
{
    qint64 startMs = 0;
    qint64 durationMs = kWindowMs; // shorter for the last one
    int hits = 0;
    int errors = 0; // runs of errors the exam counted

    // Exact keystrokes per minute, as the results figure: (hits - errors) / minutes.
    double exactPerMinute() const;
    bool operator==(const RateWindow &) const = default;
};

struct Pause
{
    qsizetype position = 0; // the character the candidate stopped before
    qint64 startMs = 0;
    qint64 durationMs = 0;

    bool operator==(const Pause &) const = default;
};

// A character and what was typed in its place, most often first.
struct Mistyped
{
    QChar character;
    CharacterCounts counts;
    QList<std::pair<int, int>> instead; // code, times
};

// A pair of characters of the text, the one before and the one due: the key of
// TestStatistics::pairs.
constexpr quint32 pairKey(QChar before, QChar due)
{
    return (quint32(before.unicode()) << 16) | due.unicode();
}
QString pairText(quint32 key);

struct TestStatistics
{
    QString text; // the reference text, line breaks as CR LF
    QMap<QChar, CharacterCounts> characters;
    // The character due after the one before it, for pairs within a line; only
    // `expected`, `correct` and `wrong` are counted.
    QHash<quint32, CharacterCounts> pairs;
    QList<ErrorRun> errorRuns;
    QList<RateWindow> windows;
    QList<Pause> pauses;
    qint64 durationMs = 0;
    int hits = 0;
    int errors = 0;
    bool ended = false;

    // The characters with at least one wrong key, most wrong keys first (ties: the
    // higher error rate, then text order of the code), at most `count`.
    QList<Mistyped> mostMistyped(int count = 10) const;
};

// How a typed code reads for the candidate: the character, or a name for the ones
// that do not show ("Intro", "Espacio").
QString describeCode(int code);
QString describeCharacter(QChar c);

class Recorder : public SessionListener
{
public:
    void onEvent(const SessionEvent &event) override;

    // Listens to `session` when it runs in training mode; an exam keeps no statistics
    // beyond its journal. Whether it now listens.
    bool attachInTraining(ExamSession &session);

    // The test so far, or the last one once it ended. A new start clears it.
    const TestStatistics &statistics() const { return m_stats; }

private:
    void onKey(const KeyJudgedEvent &key);
    RateWindow &windowAt(qint64 ms);
    void closeLastWindow(qint64 endMs);

    TestStatistics m_stats;
    qsizetype m_position = 0;
    bool m_positionSeen = false; // a key was already judged at m_position
    bool m_inRun = false;
    qint64 m_lastKeyMs = 0;
    bool m_anyKey = false;
    qint64 m_lastMs = 0;
};

} // namespace statistics

// SPDX-License-Identifier: GPL-3.0-or-later
// Keys that no hand typed, found in the times and sources of a test's keys. The
// findings are evidence for the tribunal, never a change of the grade: each one says
// what was found and the span of keys it covers. Four rules:
//
// - Injected: keys the platform reports as made up by a program (see key_source.h).
// - Speed: a speed sustained over kSpeedWindow intervals beyond any recorded typist.
//   The Guinness record for sustained typing is 150 words per minute for 50 minutes,
//   with peaks of 212 (1985); the fastest bursts of short competition texts reach
//   about 256 words per minute. At five keys a word (the usual measure of a word)
//   that is 750, 1,060 and 1,280 keys per minute; the limit, kMaxKeysPerMinute, lies
//   beyond all of them.
// - Regular: intervals too regular for a hand. A hand's intervals between keys vary
//   with the fingers, the letters and the reading: large studies of typing (136
//   million keystrokes of 168,000 typists, Dhakal et al., CHI 2018) find them spread
//   widely around their mean, for the fastest typists too, and the tests' human-like
//   fixtures assume a spread of a third of the mean, which is on the regular side of a
//   hand. A program's delay varies by the scheduler's millisecond or two. A window of
//   kRegularWindow intervals whose standard deviation is under kMinRelativeSpread of
//   its mean, or under kMinSpreadMs (the clock's own millisecond steps, for the
//   shortest delays), is found.
// - Burst: kBurstKeys keys or more in a row, each under kScanMs after the one before.
//   A keyboard's firmware waits about 5 ms for a key's contacts to settle before it
//   reports it (debouncing), and a USB keyboard is polled every 1 to 8 ms: a hand may
//   press two or three keys together (rollover), never a run of eight.
//
// Two keys of the same code in a row (a double letter, a held key's repeat, which the
// keyboard produces at a fixed rate) give no interval to the speed and regularity
// rules: a held key is a hand, and its repeats are regular by design.
#pragma once

#include "core/key_source.h"
#include "core/session_event.h"

#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

namespace rhythm {

inline constexpr int kSpeedWindow = 100;
inline constexpr int kMaxKeysPerMinute = 1500;
inline constexpr int kRegularWindow = 30;
inline constexpr double kMinRelativeSpread = 0.1;
inline constexpr double kMinSpreadMs = 3.0;
inline constexpr int kBurstKeys = 8;
inline constexpr qint64 kScanMs = 5;

// A judged key of a test: its time since the first key, its code and its source.
struct Key
{
    qint64 ms = 0;
    int code = 0;
    key_source::Source source = key_source::Source::Unknown;
};

enum class Kind
{
    Injected,
    Speed,
    Regular,
    Burst,
};

struct Finding
{
    Kind kind = Kind::Injected;
    int firstKey = 0; // the keys it covers, counted from 1 in the test
    int lastKey = 0;
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    // Injected: the keys; Burst: the keys of its bursts; Speed: the highest keys per
    // minute of a window;
    // Regular: the mean interval of the most regular window, in ms.
    double figure = 0;
    double spreadMs = 0; // Regular: the standard deviation of that window

    bool operator==(const Finding &) const = default;
};

// Every finding of the keys of one test, in the order of the rules above and, for
// each rule, of the keys. Windows of one rule that overlap or touch are one finding.
std::vector<Finding> findings(std::span<const Key> keys);

// One line in Spanish for the tribunal: what was found and its span.
QString describe(const Finding &finding);
// The findings counted, for a line of a results window or a record: "" when none.
QString summary(const std::vector<Finding> &findings);

// Collects the keys of the last test a session judged.
class Recorder : public SessionListener
{
public:
    void onEvent(const SessionEvent &event) override;
    const std::vector<Key> &keys() const { return m_keys; }

private:
    std::vector<Key> m_keys;
};

} // namespace rhythm

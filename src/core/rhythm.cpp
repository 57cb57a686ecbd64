// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of keys that no hand typed, over the keys of one test.
#include "core/rhythm.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <variant>

using namespace Qt::StringLiterals;

namespace rhythm {

namespace {

// An interval between two keys of different codes, ending at key `key` (0-based).
struct Interval
{
    // The 0-based index of the later key of the pair.
    int key = 0;
    qint64 ms = 0;
};

// Adds the window of keys first..last (0-based) to `out`, joined with the finding of
// the same kind it overlaps or touches.
Finding &add(std::vector<Finding> &out, std::span<const Key> keys, Kind kind, int first, int last)
{
    // first is 0-based and lastKey 1-based, so first <= lastKey holds when the new window starts
    // at or right after the previous finding's last key. For example, keys 5–9 (lastKey 9) join a
    // window starting at 0-based 9, which is key 10. Only the last finding is compared; this works
    // because each finder adds its kind in key order, one finder after another.
    if (!out.empty() && out.back().kind == kind && first <= out.back().lastKey) {
        Finding &joined = out.back();
        joined.lastKey = std::max(joined.lastKey, last + 1);
        // lastMs follows the new end, while firstMs stays that of the earliest window.
        joined.lastMs = keys[joined.lastKey - 1].ms;
        return joined;
    }
    // Keys are stored 1-based for the messages.
    out.push_back({kind, first + 1, last + 1, keys[first].ms, keys[last].ms});
    return out.back();
}

void findInjected(std::span<const Key> keys, std::vector<Finding> &out)
{
    for (int i = 0; i < int(keys.size()); ++i) {
        if (keys[i].source == key_source::Source::Injected) {
            // Each injected key adds 1 to the figure. Neighbouring injected keys touch and so form
            // one finding that counts them all.
            add(out, keys, Kind::Injected, i, i).figure += 1;
        }
    }
}

void findSpeed(std::span<const Key> keys, std::span<const Interval> intervals,
               std::vector<Finding> &out)
{
    // A running sum of the last kSpeedWindow intervals: each new interval is added and the one
    // leaving the window is subtracted.
    qint64 sum = 0;
    for (int i = 0; i < int(intervals.size()); ++i) {
        sum += intervals[i].ms;
        if (i >= kSpeedWindow) {
            sum -= intervals[i - kSpeedWindow].ms;
        }
        // No finding is made until the window is full.
        if (i + 1 < kSpeedWindow) {
            continue;
        }
        // Keys per minute over the window, compared without a division by zero.
        if (sum * kMaxKeysPerMinute >= qint64(kSpeedWindow) * 60000) {
            continue;
        }
        // The window starts at the key before its earliest interval's end. Same-code repeats add
        // no interval, so a window may span more keys than intervals.
        const int first = intervals[i + 1 - kSpeedWindow].key - 1;
        // For example, 20 intervals summing to 600 ms give 20 × 60000 / 600 = 2000 keys per
        // minute; a sum of 0 is reported as if it were 1 ms.
        const double perMinute =
            sum > 0 ? kSpeedWindow * 60000.0 / double(sum) : kSpeedWindow * 60000.0;
        Finding &f = add(out, keys, Kind::Speed, first, intervals[i].key);
        // A joined finding keeps the fastest window's rate.
        f.figure = std::max(f.figure, perMinute);
    }
}

void findRegular(std::span<const Key> keys, std::span<const Interval> intervals,
                 std::vector<Finding> &out)
{
    double sum = 0;
    double squares = 0;
    for (int i = 0; i < int(intervals.size()); ++i) {
        const double ms = double(intervals[i].ms);
        sum += ms;
        squares += ms * ms;
        if (i >= kRegularWindow) {
            const double old = double(intervals[i - kRegularWindow].ms);
            sum -= old;
            squares -= old * old;
        }
        if (i + 1 < kRegularWindow) {
            continue;
        }
        const double mean = sum / kRegularWindow;
        // Population standard deviation from the two sums; max(0, …) keeps rounding from taking
        // the square root of a tiny negative.
        const double spread = std::sqrt(std::max(0.0, squares / kRegularWindow - mean * mean));
        // A window passes only when its spread is large both in milliseconds and relative to its
        // mean; either one being too small flags it.
        if (spread >= kMinSpreadMs && spread >= kMinRelativeSpread * mean) {
            continue;
        }
        const int first = intervals[i + 1 - kRegularWindow].key - 1;
        // Computed before add, which may change out.back().
        const bool joins =
            !out.empty() && out.back().kind == Kind::Regular && first <= out.back().lastKey;
        Finding &f = add(out, keys, Kind::Regular, first, intervals[i].key);
        // A new finding takes this window's mean and spread; a joined one keeps those of its most
        // even window.
        if (!joins || spread < f.spreadMs) {
            f.figure = mean;
            f.spreadMs = spread;
        }
    }
}

void findBursts(std::span<const Key> keys, std::vector<Finding> &out)
{
    int runStart = 0;
    // i runs one past the last key so the final run is closed as well.
    for (int i = 1; i <= int(keys.size()); ++i) {
        if (i < int(keys.size()) && keys[i].ms - keys[i - 1].ms < kScanMs) {
            continue;
        }
        // A run ends at the first gap of kScanMs or more. Two long runs split by one slow gap
        // touch, since the next run starts at the key after the previous finding's last. They join
        // into one finding whose figure sums both runs.
        if (i - runStart >= kBurstKeys) {
            add(out, keys, Kind::Burst, runStart, i - 1).figure += i - runStart;
        }
        runStart = i;
    }
}

QString seconds(qint64 ms)
{
    // Milliseconds as seconds with one decimal in the default locale: 12345 gives 12.3, or 12,3
    // where the decimal mark is a comma.
    return QLocale().toString(double(ms) / 1000, 'f', 1);
}

} // namespace

std::vector<Finding> findings(std::span<const Key> keys)
{
    std::vector<Interval> intervals;
    intervals.reserve(keys.size());
    for (int i = 1; i < int(keys.size()); ++i) {
        // A key repeating the previous code adds no interval.
        if (keys[i].code != keys[i - 1].code) {
            intervals.push_back({i, keys[i].ms - keys[i - 1].ms});
        }
    }
    std::vector<Finding> out;
    // The finders run in this order, so out holds all injected findings first, then speed,
    // regularity and bursts.
    findInjected(keys, out);
    findSpeed(keys, intervals, out);
    findRegular(keys, intervals, out);
    findBursts(keys, out);
    return out;
}

QString describe(const Finding &f)
{
    const QLocale locale;
    const QString span = u"teclas %1 a %2 (de %3 s a %4 s)"_s.arg(
        locale.toString(f.firstKey), locale.toString(f.lastKey), seconds(f.firstMs),
        seconds(f.lastMs));
    switch (f.kind) {
    case Kind::Injected:
        return u"%1 teclas inyectadas por un programa, no por un teclado: %2"_s.arg(
            locale.toString(qint64(f.figure)), span);
    case Kind::Speed:
        return u"velocidad de %1 pulsaciones por minuto sostenida en %2 teclas, por encima de "
               "cualquier mecanógrafo registrado (límite %3): %4"_s.arg(
                   locale.toString(qint64(std::lround(f.figure))), locale.toString(kSpeedWindow),
                   locale.toString(kMaxKeysPerMinute), span);
    case Kind::Regular:
        return u"intervalos demasiado regulares para una mano (%1 ms, desviación %2 ms en %3 "
               "teclas): %4"_s.arg(locale.toString(f.figure, 'f', 1),
                                   locale.toString(f.spreadMs, 'f', 1),
                                   locale.toString(kRegularWindow), span);
    case Kind::Burst:
        return u"%1 teclas en ráfagas de %2 o más a menos de %3 ms una de otra, más deprisa de "
               "lo que un teclado las lee: %4"_s.arg(locale.toString(qint64(f.figure)),
                                                     locale.toString(kBurstKeys),
                                                     locale.toString(kScanMs), span);
    }
    // Reached only for a kind the switch does not list.
    return {};
}

QString summary(const std::vector<Finding> &findings)
{
    if (findings.empty()) {
        return {};
    }
    int injected = 0;
    for (const Finding &f : findings) {
        // Injected findings are summed by their key counts; every other finding counts as one
        // rhythm.
        injected += f.kind == Kind::Injected ? int(f.figure) : 0;
    }
    const int rhythm = int(findings.size()) -
                       int(std::count_if(findings.begin(), findings.end(), [](const Finding &f) {
                           return f.kind == Kind::Injected;
                       }));
    QStringList parts;
    if (injected > 0) {
        parts << u"%1 teclas inyectadas"_s.arg(QLocale().toString(injected));
    }
    if (rhythm > 0) {
        parts << (rhythm == 1 ? u"1 ritmo que ninguna mano tiene"_s
                              : u"%1 ritmos que ninguna mano tiene"_s.arg(rhythm));
    }
    return parts.join(u", "_s);
}

void Recorder::onEvent(const SessionEvent &event)
{
    // An armed event clears the keys, so findings cover only the keys judged since then; other
    // events are ignored.
    if (std::holds_alternative<ArmedEvent>(event)) {
        m_keys.clear();
    } else if (const auto *key = std::get_if<KeyJudgedEvent>(&event)) {
        m_keys.push_back({key->msSinceFirstKey, key->code, key->source});
    }
}

} // namespace rhythm

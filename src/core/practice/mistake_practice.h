// SPDX-License-Identifier: GPL-3.0-or-later
// Practice made from the candidate's own mistakes: the letters and the pairs of
// letters missed most in the last tests of the history, and a text of real Spanish
// words rich in them, taken from the system's word list (Debian's wspanish). The word
// list is outside input: it is read through the bounded reader, and a list that is
// missing or unreadable is said in Spanish.
#pragma once

#include "core/outcome.h"
#include "core/statistics/test_statistics.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace mistake_practice {

// Debian's Spanish word list, one word a line in UTF-8 (package wspanish).
QString defaultWordListPath();
// The list holds some 86,000 words in under 1 MB; more than this is not a word list.
inline constexpr qint64 kMaxWordListBytes = 8 * 1024 * 1024;
// The last tests of the history whose mistakes count.
inline constexpr int kLastTests = 20;

struct WordList
{
    QStringList words; // lower-case letters Windows-1252 can hold, 2 to 15 of them
    Outcome outcome;
};
WordList loadWords(const QString &path);

struct WeakSpots
{
    QList<QChar> characters; // letters, most missed first; upper case for a capital
    QStringList pairs;       // two lower-case letters, most missed first

    bool isEmpty() const { return characters.isEmpty() && pairs.isEmpty(); }
};
// The letters and pairs of letters with the most wrong keys (ties: the higher error
// rate), at most `maxCharacters` and `maxPairs`.
WeakSpots weakSpots(const QMap<QChar, statistics::CharacterCounts> &characters,
                    const QHash<quint32, statistics::CharacterCounts> &pairs, int maxCharacters = 6,
                    int maxPairs = 4);

struct Practice
{
    QString text; // words separated by spaces, one paragraph
    Outcome outcome;
};
// About `length` characters of words from `words` that hold the weak spots, each weak
// spot in turn, chosen at random among the words densest in it; a capital weak letter
// comes as the first letter of a capitalised word. The same seed gives the same text.
Practice generate(const QStringList &words, const WeakSpots &weak, int length, quint32 seed);

// "ñ, r, rr": the weak spots as the candidate reads them.
QString describe(const WeakSpots &weak);

} // namespace mistake_practice

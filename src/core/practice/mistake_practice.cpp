// SPDX-License-Identifier: GPL-3.0-or-later
// The weak spots of a history and the practice text made of words rich in them.
#include "core/practice/mistake_practice.h"

#include "core/ansi_codec.h"
#include "core/safe_read.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>

namespace mistake_practice {

namespace {

// Only lines of 2 to 15 characters are kept, each a lower-case letter with a Windows-1252 code, so
// a capitalised name or a word with an apostrophe or digit is left out.
bool isWordOfLetters(const QString &word)
{
    if (word.size() < 2 || word.size() > 15) {
        return false;
    }
    return std::all_of(word.cbegin(), word.cend(), [](QChar c) {
        return c.isLetter() && c.isLower() && ansi_codec::codeOf(c) >= 0;
    });
}

// The words holding one weak spot, densest first: occurrences per letter. Words of
// four letters or more come first: the shortest ones of a big list are mostly rare
// ("deo", "eme") and teach little of a real text's rhythm.
QStringList wordsFor(const QStringList &words, const QString &spot, bool capital)
{
    QList<std::pair<double, QString>> scored;
    for (const QString &word : words) {
        // A capital spot counts once, and only at the start of the word, where the capital will be
        // typed. A lower-case spot counts every time it appears.
        const qsizetype times = capital ? (word.startsWith(spot) ? 1 : 0) : word.count(spot);
        if (times > 0) {
            // Density is at most 1, so the bonus of 1 puts every word of four letters or more
            // above every shorter one. For the spot "r", "perro" scores 2/5 + 1 = 1.4, while "ir"
            // scores 1/2 = 0.5.
            const double density = double(times * spot.size()) / double(word.size());
            scored.append({word.size() >= 4 ? density + 1 : density, word});
        }
    }
    // The sort is stable, so equal scores keep the order of the word list and a given list always
    // yields the same pool.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    // The densest words, enough of them that the text does not repeat itself.
    constexpr qsizetype kPool = 120;
    QStringList pool;
    for (qsizetype i = 0; i < std::min(kPool, scored.size()); ++i) {
        pool.append(scored.at(i).second);
    }
    return pool;
}

} // namespace

QString defaultWordListPath()
{
    return QStringLiteral("/usr/share/dict/spanish");
}

WordList loadWords(const QString &path)
{
    WordList list;
    // The hint to install the package is added only when the file is missing.
    const WholeRead read = readWhole(path, kMaxWordListBytes);
    if (!read.ok()) {
        list.outcome = Outcome::failure(
            QStringLiteral("No se pudo leer la lista de palabras en español «%1»: %2.%3")
                .arg(QDir::toNativeSeparators(path), read.reason(path),
                     read.error == WholeRead::Error::missing
                         ? QStringLiteral(" Instale el paquete wspanish para practicar con "
                                          "sus errores.")
                         : QString()));
        return list;
    }
    const QString all = QString::fromUtf8(read.bytes);
    for (const QStringView line : QStringView(all).split(u'\n')) {
        // Trimming also drops the carriage return of a line ending in CR LF.
        const QString word = line.trimmed().toString();
        if (isWordOfLetters(word)) {
            list.words.append(word);
        }
    }
    // The words come back empty only together with a failure.
    if (list.words.isEmpty()) {
        list.outcome = Outcome::failure(
            QStringLiteral("La lista de palabras «%1» no tiene ninguna palabra que usar.")
                .arg(QDir::toNativeSeparators(path)));
    }
    return list;
}

WeakSpots weakSpots(const QMap<QChar, statistics::CharacterCounts> &characters,
                    const QHash<quint32, statistics::CharacterCounts> &pairs, int maxCharacters,
                    int maxPairs)
{
    const auto mostMissed = [](const statistics::CharacterCounts &a,
                               const statistics::CharacterCounts &b) {
        if (a.wrong != b.wrong) {
            return a.wrong > b.wrong;
        }
        return a.errorRate() > b.errorRate();
    };
    QList<std::pair<QChar, statistics::CharacterCounts>> letters;
    for (auto it = characters.cbegin(); it != characters.cend(); ++it) {
        // Only letters with at least one wrong key and a Windows-1252 code are kept. Upper and
        // lower case stay separate spots, the upper one standing for a capital.
        if (it->wrong > 0 && it.key().isLetter() && ansi_codec::codeOf(it.key()) >= 0) {
            letters.append({it.key(), it.value()});
        }
    }
    std::stable_sort(letters.begin(), letters.end(),
                     [&](const auto &a, const auto &b) { return mostMissed(a.second, b.second); });
    QList<std::pair<QString, statistics::CharacterCounts>> twoLetters;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        // Pairs are lower-cased, so different pairs can become the same text; the contains check
        // below keeps only the first, which is the most missed.
        const QString pair = statistics::pairText(it.key()).toLower();
        if (it->wrong > 0 && pair.at(0).isLetter() && pair.at(1).isLetter()) {
            twoLetters.append({pair, it.value()});
        }
    }
    // The hash has no order: the text decides ties, so a history gives one answer.
    std::sort(twoLetters.begin(), twoLetters.end(), [&](const auto &a, const auto &b) {
        // When neither is more missed than the other, the text breaks the tie, which keeps the
        // order strict.
        if (mostMissed(a.second, b.second) != mostMissed(b.second, a.second)) {
            return mostMissed(a.second, b.second);
        }
        return a.first < b.first;
    });
    WeakSpots weak;
    for (const auto &[c, counts] : letters) {
        if (weak.characters.size() < maxCharacters) {
            weak.characters.append(c);
        }
    }
    for (const auto &[pair, counts] : twoLetters) {
        if (weak.pairs.size() < maxPairs && !weak.pairs.contains(pair)) {
            weak.pairs.append(pair);
        }
    }
    return weak;
}

Practice generate(const QStringList &words, const WeakSpots &weak, int length, quint32 seed)
{
    struct Spot
    {
        QStringList pool;
        bool capital = false;
    };
    QList<Spot> spots;
    for (const QChar c : weak.characters) {
        const bool capital = c.isUpper();
        // A capital is looked for in lower case, since every listed word is lower case, and only
        // at the word's start.
        QStringList pool = wordsFor(words, QString(c.toLower()), capital);
        // A weak spot that no word holds is dropped; generation fails only when all of them are
        // dropped.
        if (!pool.isEmpty()) {
            spots.append({std::move(pool), capital});
        }
    }
    for (const QString &pair : weak.pairs) {
        QStringList pool = wordsFor(words, pair, false);
        if (!pool.isEmpty()) {
            spots.append({std::move(pool), false});
        }
    }
    Practice practice;
    if (spots.isEmpty()) {
        practice.outcome = Outcome::failure(QStringLiteral(
            "La lista de palabras no tiene palabras con los caracteres que más falla."));
        return practice;
    }
    QRandomGenerator random(seed);
    QString last;
    // The spots take turns, one word each, until the text reaches `length`. The last word may pass
    // it, and a length of zero or less gives an empty text that counts as done.
    for (qsizetype turn = 0; practice.text.size() < length; ++turn) {
        const Spot &spot = spots.at(turn % spots.size());
        QString word = spot.pool.at(random.bounded(int(spot.pool.size())));
        // The same word twice running is swapped for the next one in the pool; a pool of one word
        // repeats.
        if (word == last && spot.pool.size() > 1) {
            word = spot.pool.at((spot.pool.indexOf(word) + 1) % spot.pool.size());
        }
        last = word;
        if (spot.capital) {
            word[0] = word.at(0).toUpper();
        }
        if (!practice.text.isEmpty()) {
            practice.text += u' ';
        }
        practice.text += word;
    }
    return practice;
}

QString describe(const WeakSpots &weak)
{
    QStringList parts;
    for (const QChar c : weak.characters) {
        parts.append(statistics::describeCharacter(c));
    }
    parts += weak.pairs;
    return parts.join(QStringLiteral(", "));
}

} // namespace mistake_practice

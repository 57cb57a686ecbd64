// SPDX-License-Identifier: GPL-3.0-or-later
// The Spanish ISO layout and the keys behind every character it types.
#include "core/statistics/spanish_keyboard.h"

#include "core/ansi_codec.h"

namespace statistics::keyboard {

namespace {

struct Row
{
    struct Cap
    {
        const char16_t *plain;
        const char16_t *shift;
        const char16_t *altGr;
    };
    double x; // where the first character key starts
    QList<Cap> caps;
};

QList<KeyCap> buildLayout()
{
    QList<KeyCap> keys;
    auto add = [&keys](const QString &id, double x, double row, double w, const QString &plain,
                       const QString &shift = {}, const QString &altGr = {}, bool dead = false) {
        keys.append(KeyCap{id, QRectF(x, row, w, 1), plain, shift, altGr, dead});
    };
    const Row rows[] = {
        {0,
         {{u"º", u"ª", u"\\"},
          {u"1", u"!", u"|"},
          {u"2", u"\"", u"@"},
          {u"3", u"·", u"#"},
          {u"4", u"$", u"~"},
          {u"5", u"%", u"€"},
          {u"6", u"&", u"¬"},
          {u"7", u"/", u""},
          {u"8", u"(", u""},
          {u"9", u")", u""},
          {u"0", u"=", u""},
          {u"'", u"?", u""},
          {u"¡", u"¿", u""}}},
        {1.5,
         {{u"q", u"Q", u""},
          {u"w", u"W", u""},
          {u"e", u"E", u"€"},
          {u"r", u"R", u""},
          {u"t", u"T", u""},
          {u"y", u"Y", u""},
          {u"u", u"U", u""},
          {u"i", u"I", u""},
          {u"o", u"O", u""},
          {u"p", u"P", u""},
          {u"`", u"^", u"["},
          {u"+", u"*", u"]"}}},
        {1.75,
         {{u"a", u"A", u""},
          {u"s", u"S", u""},
          {u"d", u"D", u""},
          {u"f", u"F", u""},
          {u"g", u"G", u""},
          {u"h", u"H", u""},
          {u"j", u"J", u""},
          {u"k", u"K", u""},
          {u"l", u"L", u""},
          {u"ñ", u"Ñ", u""},
          {u"´", u"¨", u"{"},
          {u"ç", u"Ç", u"}"}}},
        {1.25,
         {{u"<", u">", u""},
          {u"z", u"Z", u""},
          {u"x", u"X", u""},
          {u"c", u"C", u""},
          {u"v", u"V", u""},
          {u"b", u"B", u""},
          {u"n", u"N", u""},
          {u"m", u"M", u""},
          {u",", u";", u""},
          {u".", u":", u""},
          {u"-", u"_", u""}}},
    };
    for (int r = 0; r < 4; ++r) {
        double x = rows[r].x;
        for (const Row::Cap &cap : rows[r].caps) {
            const QString plain = QString::fromUtf16(cap.plain);
            const QString shift = QString::fromUtf16(cap.shift);
            const bool dead = plain == kDeadAcute || plain == kDeadGrave;
            // A letter key shows only its capital and is known by it (º and ª are two
            // legends, not a letter and its capital).
            const bool letter = plain != shift && plain.toUpper() == shift;
            add(letter ? shift : plain, x, r, 1, letter ? QString() : plain, shift,
                QString::fromUtf16(cap.altGr), dead);
            x += 1;
        }
    }
    add(QStringLiteral("Retroceso"), 13, 0, 2, QStringLiteral("⟵"));
    add(QStringLiteral("Tab"), 0, 1, 1.5, QStringLiteral("Tab ⇆"));
    add(kEnter, 13.5, 1, 1.5, QStringLiteral("Intro ↵"));
    add(QStringLiteral("Bloq Mayús"), 0, 2, 1.75, QStringLiteral("Bloq Mayús"));
    add(kEnter, 13.75, 2, 1.25, QString());
    add(kShift, 0, 3, 1.25, QStringLiteral("⇧"));
    add(kShift, 12.25, 3, 2.75, QStringLiteral("⇧ Mayús"));
    const struct
    {
        const char16_t *id;
        const char16_t *legend;
        double width;
    } bottom[] = {{u"Ctrl izquierda", u"Ctrl", 1.25},
                  {u"Win izquierda", u"Win", 1.25},
                  {u"Alt", u"Alt", 1.25},
                  {u"Espacio", u"", 6.25},
                  {u"AltGr", u"AltGr", 1.25},
                  {u"Win derecha", u"Win", 1.25},
                  {u"Menú", u"Menú", 1.25},
                  {u"Ctrl derecha", u"Ctrl", 1.25}};
    double x = 0;
    for (const auto &b : bottom) {
        add(QString::fromUtf16(b.id), x, 4, b.width, QString::fromUtf16(b.legend));
        x += b.width;
    }
    return keys;
}

QHash<QChar, QStringList> buildKeysFor()
{
    QHash<QChar, QStringList> map;
    for (const KeyCap &key : layout()) {
        if (key.altGr.size() == 1) {
            map.insert(key.altGr.at(0), {kAltGr, key.id});
        }
        // The accents of a dead key are made with the space bar, below.
        if (key.dead) {
            continue;
        }
        if (key.plain.size() == 1 || (key.plain.isEmpty() && key.id.size() == 1)) {
            const QChar plain = key.plain.isEmpty() ? key.id.at(0).toLower() : key.plain.at(0);
            map.insert(plain, {key.id});
        }
        if (key.shift.size() == 1) {
            map.insert(key.shift.at(0), {kShift, key.id});
        }
    }
    // The euro sign is on AltGr+E and AltGr+5; the E is the one the hand learns.
    map.insert(u'€', {kAltGr, QStringLiteral("E")});
    map.insert(u' ', {kSpace});
    map.insert(u'\r', {kEnter});
    map.insert(u'\t', {QStringLiteral("Tab")});

    // Accents: the dead key, then the letter (with Shift for a capital); the accent
    // alone is the dead key and the space bar.
    const struct
    {
        const char16_t *letters; // small letters, capitals follow in the same order
        QString deadKey;
        bool shifted; // the accent is the Shift legend of its dead key
        QChar alone;
    } accents[] = {
        {u"áéíóúý", kDeadAcute, false, u'´'},
        {u"àèìòù", kDeadGrave, false, u'`'},
        {u"âêîôû", kDeadGrave, true, u'^'},
        {u"äëïöüÿ", kDeadAcute, true, u'¨'},
    };
    static const QString bases = QStringLiteral("aeiouy");
    for (const auto &accent : accents) {
        const QString letters = QString::fromUtf16(accent.letters);
        QStringList dead;
        if (accent.shifted) {
            dead << kShift;
        }
        dead << accent.deadKey;
        map.insert(accent.alone, dead + QStringList{kSpace});
        for (qsizetype i = 0; i < letters.size(); ++i) {
            const QString base = QString(bases.at(i)).toUpper();
            map.insert(letters.at(i), dead + QStringList{base});
            const QChar capital = letters.at(i).toUpper();
            if (capital != letters.at(i)) {
                QStringList keys{kShift};
                keys << accent.deadKey << base;
                map.insert(capital, keys);
            }
        }
    }
    return map;
}

} // namespace

const QList<KeyCap> &layout()
{
    static const QList<KeyCap> keys = buildLayout();
    return keys;
}

QStringList keysFor(QChar c)
{
    static const QHash<QChar, QStringList> map = buildKeysFor();
    return map.value(c);
}

QHash<QString, KeyCounts> keyCounts(const QMap<QChar, CharacterCounts> &characters)
{
    QHash<QString, KeyCounts> keys;
    for (auto it = characters.cbegin(); it != characters.cend(); ++it) {
        const QStringList due = keysFor(it.key());
        if (due.isEmpty()) {
            continue;
        }
        for (const QString &id : due) {
            keys[id].aimed += it->correct + it->wrong;
        }
        // Each wrong press is laid on the key it went wrong on: the character's own key
        // when another key was pressed; when its own key was pressed, the modifier or
        // dead key that was missing or too many (the case, the accent, AltGr).
        const QString &own = due.last();
        int laid = 0;
        for (auto typed = it->typedInstead.cbegin(); typed != it->typedInstead.cend(); ++typed) {
            const int times = typed.value();
            laid += times;
            const QStringList pressed = typed.key() == 13 ? keysFor(u'\r')
                                        : typed.key() >= 0
                                            ? keysFor(ansi_codec::charOf(typed.key()))
                                            : QStringList();
            if (pressed.isEmpty() || pressed.last() != own) {
                keys[own].wrong += times;
                continue;
            }
            bool blamed = false;
            for (const QString &id : due.first(due.size() - 1)) {
                if (!pressed.contains(id)) {
                    keys[id].wrong += times;
                    blamed = true;
                }
            }
            for (const QString &id : pressed.first(pressed.size() - 1)) {
                if (!due.contains(id)) { // pressed though not needed: it was aimed at too
                    keys[id].aimed += times;
                    keys[id].wrong += times;
                    blamed = true;
                }
            }
            if (!blamed) {
                keys[own].wrong += times;
            }
        }
        if (it->wrong > laid) { // wrong presses of no known character
            keys[own].wrong += it->wrong - laid;
        }
    }
    return keys;
}

} // namespace statistics::keyboard

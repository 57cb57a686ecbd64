// SPDX-License-Identifier: GPL-3.0-or-later
// The Spanish ISO keyboard as the candidate has it in front of them: every key
// with its place, its legends (plain, with Shift, with AltGr) and the dead keys for
// the accents, and which keys make each character of a text. A character typed with
// Shift, AltGr or a dead key counts on every key that makes it: "Á" is Shift, the
// dead acute key and A.
#pragma once

#include "core/statistics/test_statistics.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace statistics {

struct KeyCap
{
    QString id;    // unique per key; a key drawn in two parts (Enter) repeats it
    QRectF place;  // in key widths: x, row, width, height
    QString plain; // legends; empty when the key has none of that kind
    QString shift;
    QString altGr;
    bool dead = false; // plain and Shift legends are accents that wait for a letter
};

struct KeyCounts
{
    int aimed = 0; // keys pressed while a character made with this key was due
    int wrong = 0;

    double errorRate() const { return aimed > 0 ? double(wrong) / aimed : 0.0; }
    bool operator==(const KeyCounts &) const = default;
};

namespace keyboard {

inline const QString kShift = QStringLiteral("Mayús");
inline const QString kAltGr = QStringLiteral("AltGr");
inline const QString kEnter = QStringLiteral("Intro");
inline const QString kSpace = QStringLiteral("Espacio");
inline const QString kDeadAcute = QStringLiteral("´");
inline const QString kDeadGrave = QStringLiteral("`");

// Every key, row by row; 15 key widths across and 5 rows.
const QList<KeyCap> &layout();

// The keys that make `c` ('\r' is Enter), modifiers and dead keys first; empty for a
// character the keyboard cannot type directly.
QStringList keysFor(QChar c);

// The characters' counts spread over the keys that make them: every key of a
// character is aimed at when it is due; a wrong press counts against the key it went
// wrong on (the character's own key when another was pressed, else the missing or
// extra Shift, AltGr or dead key), never against a modifier that was right.
QHash<QString, KeyCounts> keyCounts(const QMap<QChar, CharacterCounts> &characters);

} // namespace keyboard
} // namespace statistics

// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a journal back and checking its chain of seals. A last line without its
// line break is what a power cut in the middle of a write leaves: it is dropped and
// everything before it is used. Any other line that is not whole, not well formed
// or not sealed after the line before it is an error, reported with its number; so is
// a time out of range, which no program writes.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace journal {

// A journal holds a line of about a hundred bytes per key, for every run written to it:
// hours of typing make a few megabytes. Anything far larger is not one, and is not read
// into memory.
inline constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

// The latest time a line may give since the first key: beyond the longest time limit
// a test can have (32,767 minutes, under 23 days), with room for a late clock reading
// after a stall, and far from any overflow.
inline constexpr qint64 kMaxMs = qint64(60) * 24 * 60 * 60 * 1000;

struct Entry
{
    int line = 0; // counted from 1
    QByteArray type;
    std::vector<std::pair<QByteArray, QString>> fields;

    // The value of field `name`; empty when it is missing.
    QString text(QByteArrayView name) const;
    bool has(QByteArrayView name) const;
    qint64 number(QByteArrayView name) const;
};

struct Problem
{
    int line = 0;
    QString message;
};

struct Reading
{
    std::vector<Entry> entries;
    std::optional<Problem> problem; // the first broken line; entries stop before it
    int droppedLine = 0;            // the torn last line that was dropped, or 0
    // Lines of an earlier run cut in the middle of a write, ended by the next run.
    std::vector<int> cutLines;

    bool ok() const { return !problem; }
};

Reading read(const QByteArray &bytes);

// Reads the file at `path` through the bounded reader; a file that cannot be read (it
// is missing, not a regular file, too big) is a problem on line 0.
Reading readFile(const QString &path);

} // namespace journal

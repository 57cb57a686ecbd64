// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's line format, shared by its writer and its reader. A line is a type
// word and tab-separated name=value fields, then a tab, '#' and the line's seal: the
// hex BLAKE2b hash of the previous line's seal and this line's content, so that a
// line edited, removed, moved or cut is found by the first seal that does not match.
// Values are UTF-8 with '\\', tab, CR, LF and other control characters escaped, so a
// line never holds a raw line break whatever the exam text or the names hold.
#pragma once

#include "core/session_event.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace journal {

inline constexpr std::size_t kSealBytes = 32;
using Seal = std::array<std::uint8_t, kSealBytes>;

// The seal a journal (and every new run appended to it) starts its chain from.
inline constexpr Seal kFirstSeal{};

// The extension of a journal, which lies beside the results file with the same stem.
inline constexpr QLatin1StringView kExtension{".diario"};

// The journal that belongs to a results file: same folder, same stem.
QString pathFor(const QString &resultsPath);

// The words the journal writes for an ending and for a key's verdict.
const char *endReasonWord(EndReason reason);
const char *verdictWord(bool accepted, bool errorCounted);

// The seal of `content` following `previous`.
Seal seal(const Seal &previous, QByteArrayView content);

// A time the journal records (ISO 8601 with the offset of the workstation that wrote
// it) in this machine's local time, "dd/MM/yyyy HH:mm:ss"; a text that is no such time
// is given back as it is.
QString localTime(const QString &recorded);

// SHA-256 of `bytes`, in lower-case hex.
QByteArray sha256Hex(QByteArrayView bytes);

// Appends `value` to `out`, escaped.
void appendEscaped(std::string &out, QStringView value);
// Undoes appendEscaped; none when the value holds a broken escape.
std::optional<QString> unescape(QByteArrayView value);

// Builds one line at a time into a buffer that keeps its capacity, so a key costs no
// allocation once the first lines were written.
class LineBuilder
{
public:
    void begin(const char *type);
    void add(const char *name, qint64 value);
    void add(const char *name, QStringView value);
    void addRaw(const char *name, QByteArrayView value);
    // Seals the line after `previous`; the line, with its '\n', stays in bytes().
    Seal finish(const Seal &previous);
    QByteArrayView bytes() const { return {m_line.data(), qsizetype(m_line.size())}; }

private:
    void name(const char *name);
    std::string m_line;
};

} // namespace journal

namespace journal {

// A results file read back: its lines (without CR LF), the typed-text lines between
// its two star lines and the date of its last line.
struct ResultsFile
{
    QStringList lines;
    QStringList typedLines;
    QString date;
};
ResultsFile readResults(const QByteArray &bytes);

} // namespace journal

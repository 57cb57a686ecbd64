// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing a journal and following its chain of seals line by line.
#include "core/journal/journal_reader.h"

#include "core/journal/journal_format.h"
#include "core/safe_read.h"

#include <QDir>

#include <limits>

using namespace Qt::StringLiterals;

namespace journal {

namespace {

constexpr QByteArrayView kSealMark = "\t#";

std::optional<Seal> parseSeal(QByteArrayView hex)
{
    if (hex.size() != qsizetype(kSealBytes * 2)) {
        return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(hex.toByteArray());
    if (bytes.size() != qsizetype(kSealBytes) || bytes.toHex() != hex) {
        return std::nullopt;
    }
    Seal s{};
    std::copy(bytes.begin(), bytes.end(), s.begin());
    return s;
}

// The line's entry when it is well formed, or why it is not.
std::variant<Entry, QString> parseLine(QByteArrayView content, int number)
{
    Entry entry;
    entry.line = number;
    QList<QByteArrayView> parts;
    for (qsizetype from = 0;;) {
        const qsizetype tab = content.indexOf('\t', from);
        parts.append(content.sliced(from, (tab < 0 ? content.size() : tab) - from));
        if (tab < 0) {
            break;
        }
        from = tab + 1;
    }
    entry.type = parts.front().toByteArray();
    if (entry.type.isEmpty()) {
        return u"la línea no tiene tipo"_s;
    }
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf('=');
        if (eq <= 0) {
            return u"el campo %1 no tiene la forma nombre=valor"_s.arg(i);
        }
        auto value = unescape(parts[i].sliced(eq + 1));
        if (!value) {
            return u"el campo «%1» tiene un escape roto"_s.arg(
                QString::fromUtf8(parts[i].first(eq)));
        }
        entry.fields.emplace_back(parts[i].first(eq).toByteArray(), std::move(*value));
    }
    return entry;
}

// Whether `value` is a whole number from 0 to `max`, in plain digits.
bool inRange(const QString &value, qint64 max)
{
    if (value.isEmpty() || value.size() > 18) {
        return false;
    }
    for (const QChar c : value) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return value.toLongLong() <= max;
}

// Why the times of the entry are out of range, or nothing: the times of keys, clock
// readings and endings are added and subtracted when the journal is played or shown.
std::optional<QString> timeProblem(const Entry &entry)
{
    const bool hasMs = entry.type == "tecla" || entry.type == "tiempo";
    const bool hasSeconds =
        entry.type == "tiempo" || entry.type == "fin" || entry.type == "recuperacion";
    if (hasMs && !inRange(entry.text("ms"), kMaxMs)) {
        return u"el tiempo ms=«%1» está fuera de rango"_s.arg(entry.text("ms"));
    }
    if (hasSeconds && !inRange(entry.text("s"), std::numeric_limits<std::int16_t>::max())) {
        return u"el tiempo s=«%1» está fuera de rango"_s.arg(entry.text("s"));
    }
    return std::nullopt;
}

} // namespace

QString Entry::text(QByteArrayView name) const
{
    for (const auto &[key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

bool Entry::has(QByteArrayView name) const
{
    for (const auto &field : fields) {
        if (field.first == name) {
            return true;
        }
    }
    return false;
}

qint64 Entry::number(QByteArrayView name) const
{
    return text(name).toLongLong();
}

Reading read(const QByteArray &bytes)
{
    Reading r;
    Seal previous = kFirstSeal;
    // A line without its whole seal is an error, unless the next run's header follows
    // at once: then it is the end of an earlier run cut in the middle of a write. A
    // line with a whole seal that does not match is always an error.
    std::optional<Problem> pending;
    qsizetype start = 0;
    int number = 0;
    while (start < bytes.size()) {
        ++number;
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            r.droppedLine = number;
            break;
        }
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
        start = end + 1;

        const qsizetype mark = line.lastIndexOf(kSealMark);
        const QByteArrayView content = mark >= 0 ? line.first(mark) : line;
        if (content.startsWith("diario\t")) {
            if (pending) {
                r.cutLines.push_back(pending->line);
                pending.reset();
            }
            previous = kFirstSeal;
        } else if (pending) {
            r.problem = pending;
            return r;
        }
        const std::optional<Seal> s =
            mark >= 0 ? parseSeal(line.sliced(mark + kSealMark.size())) : std::nullopt;
        if (!s) {
            pending = Problem{number, u"la línea no termina en su sello"_s};
            continue;
        }
        if (*s != seal(previous, content)) {
            r.problem = Problem{number, u"el sello no corresponde: la línea se ha modificado, "
                                        "o falta o se ha movido una línea antes de ella"_s};
            return r;
        }
        auto parsed = parseLine(content, number);
        if (const QString *why = std::get_if<QString>(&parsed)) {
            r.problem = Problem{number, *why};
            return r;
        }
        if (const auto why = timeProblem(std::get<Entry>(parsed))) {
            r.problem = Problem{number, *why};
            return r;
        }
        previous = *s;
        r.entries.push_back(std::move(std::get<Entry>(parsed)));
    }
    if (pending) {
        r.problem = pending;
    }
    return r;
}

Reading readFile(const QString &path)
{
    const WholeRead whole = readWhole(path, kMaxBytes);
    if (!whole.ok()) {
        Reading r;
        r.problem = Problem{0, u"No se pudo leer el diario «%1»: %2."_s.arg(
                                   QDir::toNativeSeparators(path), whole.reason(path))};
        return r;
    }
    return read(whole.bytes);
}

} // namespace journal

// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's file read strictly: whoever could plant one should get a refusal
// that names the line, never a record signed with half of it.
#include "core/record/tribunal_file.h"

#include "core/safe_read.h"
#include "core/safe_write.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QTime>

using namespace Qt::StringLiterals;

namespace tribunal_file {

namespace {

// Composed lines join their parts with this separator, but parse splits on the bare '|' and trims
// each part, so a line written by hand with no spaces around the bar reads the same.
const QString kSeparator = u" | "_s;
// Both words are compared exactly and case-sensitively in parseDecisionValue, so "Ninguno" is
// refused.
const QString kNone = u"ninguno"_s;
const QString kUndone = u"deshecha"_s;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// An invalid or empty-looking date is returned as given, so signingLine still shows whatever was
// typed instead of dropping it.
QString longDate(const QString &date)
{
    const QDate d = QDate::fromString(date, u"dd/MM/yyyy"_s);
    return d.isValid()
               ? QLocale(QLocale::Spanish, QLocale::Spain).toString(d, u"d 'de' MMMM 'de' yyyy"_s)
               : date;
}

// Only Other_Control counts here (C0, C1 and DEL), so line and paragraph separators pass this
// check.
bool hasControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The single-valued particulars: their key in the file, their name on the record (none:
// the record shows it otherwise).
struct Field
{
    QStringView key;
    QStringView label;
    QString Particulars::*member;
};
// The order here is the order in which compose writes the keys and csvRows lists the rows.
// "prueba" has no label, so csvRows skips it and csvHeader shows the record's title instead.
constexpr Field kFields[] = {{u"prueba", {}, &Particulars::exam},
                             {u"convocatoria", u"Convocatoria", &Particulars::call},
                             {u"cuerpo", u"Cuerpo", &Particulars::body},
                             {u"plaza", u"Plaza", &Particulars::post},
                             {u"sede", u"Sede", &Particulars::venue},
                             {u"aulas", u"Aulas", &Particulars::rooms},
                             {u"fecha", u"Fecha", &Particulars::date},
                             {u"hora", u"Hora de comienzo", &Particulars::time},
                             {u"lugar", u"Lugar de la firma", &Particulars::place}};

// The pointer aims into `p` itself. A null result means the key is not single-valued, and parse
// then tries "miembro" and "decisión".
QString *entry(Particulars &p, QStringView key)
{
    for (const Field &f : kFields) {
        if (f.key == key) {
            return &(p.*f.member);
        }
    }
    return nullptr;
}

// Why a decision's line is not one, or empty.
Outcome parseDecision(const QString &value, record::Decision &d)
{
    // Two bars are needed. Everything after the second one is the result and reason, where the
    // reason may hold further bars.
    const qsizetype first = value.indexOf(u'|');
    const qsizetype second = first < 0 ? -1 : value.indexOf(u'|', first + 1);
    if (second < 0) {
        return Outcome::failure(
            u"una decisión lleva fecha, D.N.I., resultado y motivo separados por « | »"_s);
    }
    // These are filled before they are checked, so a failure can leave `d` partly set. parse
    // discards it in that case.
    d.decidedAt = value.left(first).trimmed();
    d.dni = value.mid(first + 1, second - first - 1).trimmed();
    if (!QDateTime::fromString(d.decidedAt, Qt::ISODate).isValid()) {
        return Outcome::failure(u"«%1» no es una fecha y hora ISO 8601"_s.arg(d.decidedAt));
    }
    if (d.dni.isEmpty()) {
        return Outcome::failure(u"falta el D.N.I. de la decisión"_s);
    }
    // parseDecisionValue splits its text at its own first bar, which is the value's third bar
    // overall.
    return parseDecisionValue(value.mid(second + 1), d);
}

} // namespace

QString decisionValue(const record::Decision &d)
{
    const QString choice = d.kind == record::Decision::Kind::Stands       ? d.chosen
                           : d.kind == record::Decision::Kind::NoneStands ? kNone
                                                                          : kUndone;
    // The reason is flattened to one line so the decision stays on one line of the file. `chosen`
    // is written as it is.
    return choice + kSeparator + oneLine(d.reason);
}

Outcome parseDecisionValue(const QString &value, record::Decision &d)
{
    const qsizetype bar = value.indexOf(u'|');
    const QString choice = (bar < 0 ? value : value.left(bar)).trimmed();
    // With no bar the reason is empty, so only "deshecha" can pass the check further down.
    d.reason = bar < 0 ? QString() : value.mid(bar + 1).trimmed();
    if (choice == kNone) {
        d.kind = record::Decision::Kind::NoneStands;
    } else if (choice == kUndone) {
        d.kind = record::Decision::Kind::Undone;
    } else if (choice.size() == 64 && std::all_of(choice.cbegin(), choice.cend(), [](QChar c) {
                   return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
               })) {
        d.kind = record::Decision::Kind::Stands;
        d.chosen = choice;
    } else {
        return Outcome::failure(u"el resultado «%1» no es «ninguno», «deshecha» ni la huella "
                                "SHA-256 de un fichero de resultados"_s.arg(choice));
    }
    // Only an undone decision may come without a reason.
    if (d.kind != record::Decision::Kind::Undone && d.reason.isEmpty()) {
        return Outcome::failure(u"falta el motivo de la decisión"_s);
    }
    return Outcome::success();
}

QString Particulars::signingLine() const
{
    // Missing parts become blanks to be filled in by hand on the printed record.
    const QString where = place.isEmpty() ? u"____________________"_s : place;
    const QString when = date.isEmpty() ? u"____ de ______________ de ________"_s : longDate(date);
    return u"En %1, a %2."_s.arg(where, when);
}

QStringList Particulars::lines() const
{
    QStringList out;
    // Every row from csvRows has exactly two fields, so both indexes always exist.
    for (const QStringList &row : csvRows()) {
        out.append(row[0] + u": "_s + row[1]);
    }
    return out;
}

QList<QStringList> Particulars::csvRows() const
{
    QList<QStringList> rows;
    // Empty values add no row, so only given particulars appear.
    const auto add = [&rows](const QString &name, const QString &value) {
        if (!value.isEmpty()) {
            rows.append({name, value});
        }
    };
    for (const Field &f : kFields) {
        if (!f.label.isEmpty()) {
            add(f.label.toString(), this->*f.member);
        }
    }
    for (const Member &m : members) {
        // A member without a role gets a generic label. A member without a name adds no row.
        add(m.role.isEmpty() ? u"Miembro del tribunal"_s : m.role, m.name);
    }
    return rows;
}

QList<QStringList> csvHeader(const record::Record &record, const Particulars &particulars)
{
    // The title row always comes first, even when the title is empty.
    QList<QStringList> rows{{u"Prueba"_s, record.title}};
    rows.append(particulars.csvRows());
    // Rules equal to the default-constructed Rules add no row.
    if (!(record.rules == record::Rules{})) {
        rows.append({u"Reglas"_s, record.rules.text()});
    }
    return rows;
}

Outcome checkDate(const QString &date)
{
    // An empty date is accepted: it means the date is not given.
    if (date.isEmpty() || QDate::fromString(date, u"dd/MM/yyyy"_s).isValid()) {
        return Outcome::success();
    }
    return Outcome::failure(u"la fecha «%1» no es una fecha dd/mm/aaaa"_s.arg(date));
}

Outcome checkTime(const QString &time)
{
    if (time.isEmpty() || QTime::fromString(time, u"HH:mm"_s).isValid()) {
        return Outcome::success();
    }
    return Outcome::failure(u"la hora «%1» no es una hora hh:mm"_s.arg(time));
}

QString oneLine(const QString &text)
{
    // Each control character becomes a space, then simplified() collapses runs of spaces and
    // trims. For example "a\n\n b" becomes "a b".
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control) {
            c = u' ';
        }
    }
    return out.simplified();
}

Reading parse(const QByteArray &bytes)
{
    Reading r;
    // A stateless decoder over the whole array. hasError() then reports any malformed UTF-8, and
    // the file is refused instead of being read with replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        r.outcome = Outcome::failure(u"no está escrito en UTF-8"_s);
        return r;
    }
    const QStringList lines = text.split(u'\n');
    QStringList seen;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Dropping one trailing CR accepts files saved with CRLF line ends.
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        // A byte order mark is only stripped at the very start of the text.
        if (i == 0 && line.startsWith(QChar(0xFEFF))) {
            line.remove(0, 1);
        }
        // A '#' counts only in the first column. A line that starts with blanks and then '#' is
        // parsed as a key.
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // Clearing r.file means a refused file yields no particulars or decisions at all. The line
        // number counts from 1 and includes skipped lines.
        const auto refuse = [&](const QString &why) {
            r.file = {};
            r.outcome = Outcome::failure(u"línea %1: %2"_s.arg(i + 1).arg(why));
            return r;
        };
        const qsizetype colon = line.indexOf(u':');
        // Refuses a line with no colon and one that starts with a colon. A key of blanks only then
        // fails as an unknown key.
        if (colon <= 0) {
            return refuse(u"no es «clave: valor»"_s);
        }
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (hasControl(value)) {
            return refuse(u"tiene caracteres de control"_s);
        }
        if (QString *single = entry(r.file.particulars, key)) {
            // Single-valued keys may appear once; "miembro" and "decisión" may repeat.
            if (seen.contains(key)) {
                return refuse(u"«%1» ya se dio antes"_s.arg(key));
            }
            seen.append(key);
            *single = value;
            // The value is stored before it is checked, which is harmless because refuse clears
            // the whole file.
            const Outcome valid = key == u"fecha"  ? checkDate(value)
                                  : key == u"hora" ? checkTime(value)
                                                   : Outcome::success();
            if (!valid) {
                return refuse(valid.error());
            }
        } else if (key == u"miembro") {
            // With no bar the whole value is the name. Otherwise the role is before the first bar
            // and the name is everything after it, bars included.
            const qsizetype bar = value.indexOf(u'|');
            r.file.particulars.members.push_back(
                bar < 0 ? Member{{}, value}
                        : Member{value.left(bar).trimmed(), value.mid(bar + 1).trimmed()});
        } else if (key == u"decisión") {
            record::Decision d;
            if (const Outcome parsed = parseDecision(value, d); !parsed) {
                return refuse(parsed.error());
            }
            r.file.decisions.push_back(d);
        } else {
            return refuse(u"«%1» no es un dato del fichero del tribunal"_s.arg(key));
        }
    }
    return r;
}

Reading read(const QString &path, const QStringList &folders)
{
    Reading r;
    // Every refusal is wrapped into one sentence that names the path in native form.
    const auto refuse = [&](const QString &why) {
        r.outcome = Outcome::failure(
            u"No se puede usar el fichero del tribunal «%1»: %2."_s.arg(native(path), why));
        return r;
    };
    // The link is refused before anything is read, so the file actually read is the one named.
    if (QFileInfo(path).isSymLink()) {
        return refuse(u"es un enlace simbólico; indique el fichero mismo"_s);
    }
    if (const QString folder = record::folderHolding(path, folders); !folder.isEmpty()) {
        return refuse(u"está dentro de la carpeta de resultados «%1», que los puestos de los "
                      "candidatos pueden escribir; guárdelo en otro sitio"_s.arg(native(folder)));
    }
    // The bound keeps an oversized file from being read into memory.
    const WholeRead whole = readWhole(path, kMaxBytes);
    if (!whole.ok()) {
        return refuse(whole.reason(path));
    }
    r = parse(whole.bytes);
    if (!r.outcome) {
        // parse's "línea N: …" reason becomes the tail of the sentence.
        return refuse(r.outcome.error());
    }
    return r;
}

QByteArray compose(const TribunalFile &file)
{
    const Particulars &p = file.particulars;
    // This heading line starts with '#', so parse skips it when the file is read back.
    QString text = u"# Fichero del tribunal de tecleaduras-acta: datos de la prueba y "
                   "decisiones del tribunal.\n"_s;
    const auto add = [&text](const QString &key, const QString &value) {
        if (!value.isEmpty()) {
            text += key + u": "_s + oneLine(value) + u'\n';
        }
    };
    for (const Field &f : kFields) {
        add(f.key.toString(), p.*f.member);
    }
    for (const Member &m : p.members) {
        // Bars are removed from the role because parse takes the first bar as the end of the role.
        // The name may keep bars, since parse gives it everything after that bar.
        add(u"miembro"_s, oneLine(m.role).remove(u'|') + kSeparator + oneLine(m.name));
    }
    for (const record::Decision &d : file.decisions) {
        // Bars are removed from the D.N.I. because parseDecision ends it at the second bar.
        add(u"decisión"_s,
            d.decidedAt + kSeparator + oneLine(d.dni).remove(u'|') + kSeparator + decisionValue(d));
    }
    // The text is written as UTF-8, the only encoding parse accepts.
    return text.toUtf8();
}

Outcome write(const QString &path, const TribunalFile &file, const QStringList &folders)
{
    // The location is checked before anything is composed, and its refusal is returned as it is.
    if (const Outcome usable = record::checkOutput(path, folders); !usable) {
        return usable;
    }
    if (const Outcome written = writeWhole(path, compose(file)); !written) {
        return Outcome::failure(u"No se pudo guardar el fichero del tribunal «%1»: %2."_s.arg(
            native(path), written.error()));
    }
    return Outcome::success();
}

} // namespace tribunal_file

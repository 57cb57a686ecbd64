// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a results file back, item by item in the order the writer puts them. The
// typed text may hold anything a candidate typed, the star lines included, so the
// fixed items after it are found from the end of the file, not by searching.
#include "core/results_reader.h"

#include "core/ansi_codec.h"
#include "core/safe_read.h"

#include <QStringDecoder>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace results_reader {

namespace {

using results_document::kTypedTextEnd;
using results_document::kTypedTextStart;
// A blank item is written as CR CR LF, so splitting on CR LF leaves a lone CR. A truly empty line
// (CR LF) splits to an empty view, which is a different thing and is expected only just before the
// closing star line.
constexpr QStringView kBlank = u"\r";
constexpr QStringView kFourSpaces = u"    ";

// The lines before the typed text and the fixed lines from its closing star line on.
constexpr int kHeadLines = 18;
// From the closing star line on come the parameters, four blank items, the signature and the place
// line. In a whole file, the closing star line is therefore line count − 7.
constexpr int kTailLines = 8;

// Carries a Problem out of any depth of the Parser; read() catches it and turns it into the
// reading's problem.
struct Failed
{
    Problem problem;
};

// Only ASCII '0' to '9' count, so digits of other scripts, signs and spaces are refused; an empty
// view is not a number.
bool allDigits(QStringView s)
{
    if (s.isEmpty()) {
        return false;
    }
    for (const QChar c : s) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// Takes an optional leading '-', then one to six digits, within the 16-bit signed range. For
// example, "-32768" passes, while "32768" and "+5" do not.
std::optional<int> wholeNumber(QStringView s)
{
    const QStringView digits = s.startsWith(u'-') ? s.mid(1) : s;
    // The six-digit cap comes first because toInt gives 0 when it cannot convert, so an over-long
    // run of digits would otherwise read as 0; six digits always fit an int.
    if (!allDigits(digits) || digits.size() > 6) {
        return std::nullopt;
    }
    const int value = s.toInt();
    if (value < -32768 || value > 32767) {
        return std::nullopt;
    }
    return value;
}

// A figure with two decimals as the locale wrote it: "1.234,50", "312,00", "-7.25";
// the grouping mark, when there is one, is the other of '.' and ','.
std::optional<double> twoDecimals(QStringView s)
{
    const bool negative = s.startsWith(u'-');
    const QStringView body = negative ? s.mid(1) : s;
    // Needs at least one digit, the mark and two decimals, so "0,50" is the shortest accepted and
    // ",50" is refused.
    if (body.size() < 4) {
        return std::nullopt;
    }
    // The decimal mark is found by its position, three from the end, so either '.' or ',' may
    // serve as the decimal one.
    const QChar decimal = body.at(body.size() - 3);
    if ((decimal != u',' && decimal != u'.') || !allDigits(body.right(2))) {
        return std::nullopt;
    }
    const QChar group = decimal == u',' ? u'.' : u',';
    const QStringView whole = body.left(body.size() - 3);
    QString digits;
    const QList<QStringView> groups = whole.split(group);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QStringView g = groups.at(i);
        // The first group may have one to three digits, or any number of digits when there is no
        // grouping at all; each later group has exactly three. Trace "1.234,50": groups "1" and
        // "234", digits "1234", value 1234.5. "1.23,45" is refused.
        const bool sized = i == 0 ? (groups.size() == 1 || g.size() <= 3) : g.size() == 3;
        if (!allDigits(g) || !sized) {
            return std::nullopt;
        }
        digits += g;
    }
    // The number is rebuilt with a '.' so the conversion does not depend on the locale.
    const double value = (digits + u'.' + body.right(2).toString()).toDouble();
    return negative ? -value : value;
}

// A number as the platform's default conversion writes it: "4,99", "5", "10".
std::optional<double> plainNumber(QStringView s)
{
    const bool negative = s.startsWith(u'-');
    QString body = (negative ? s.mid(1) : s).toString();
    const qsizetype comma = body.indexOf(u',');
    const qsizetype point = body.indexOf(u'.');
    // Both marks at once is never a default number text, so "1.234,5" is refused.
    if (comma >= 0 && point >= 0) {
        return std::nullopt;
    }
    const qsizetype mark = comma >= 0 ? comma : point;
    // Digits are required on both sides of the mark: "4,99" becomes 4.99, while "5," and ",5" are
    // refused.
    if (mark >= 0) {
        if (!allDigits(QStringView(body).left(mark)) ||
            !allDigits(QStringView(body).mid(mark + 1))) {
            return std::nullopt;
        }
        body[mark] = u'.';
    } else if (!allDigits(body)) {
        return std::nullopt;
    }
    const double value = body.toDouble();
    return negative ? -value : value;
}

// Walks the lines of one file, throwing the first problem found.
class Parser
{
public:
    // The views point into the text decoded in read(), which lives until run() returns; each view
    // is one file line without its CR LF.
    explicit Parser(QList<QStringView> lines) : m_lines(std::move(lines)) {}

    Reading run();

private:
    // Marked as never returning, so callers can use a value right after the check that would have
    // failed.
    [[noreturn]] void fail(int line, const QString &field, const QString &message) const
    {
        throw Failed{{line, field, message}};
    }
    // Line `number` (from 1); a file that ends before it is cut short.
    QStringView line(int number, const QString &field, QStringView what) const
    {
        // Line numbers count from 1. Asking past the last line reports the file as cut and names
        // what should have been there.
        if (number > m_lines.size()) {
            fail(number, field,
                 u"el fichero está cortado: termina en la línea %1 y falta «%2»."_s
                     .arg(m_lines.size())
                     .arg(what));
        }
        return m_lines.at(number - 1);
    }
    void empty(int number) const
    {
        // Only the CR CR LF form passes here; shown() drops that extra CR when quoting a line.
        if (line(number, u"línea vacía"_s, u"una línea vacía"_s) != kBlank) {
            fail(number, u"línea vacía"_s,
                 u"se esperaba una línea vacía (CR CR LF) y hay «%1»."_s.arg(shown(number)));
        }
    }
    void exactly(int number, QStringView expected, const QString &field) const
    {
        if (line(number, field, expected) != expected) {
            fail(number, field, u"se esperaba «%1» y hay «%2»."_s.arg(expected).arg(shown(number)));
        }
    }
    QStringView after(int number, QStringView prefix, const QString &field) const
    {
        // `what` names the expected start for the cut-file message. The mismatch message trims the
        // prefix so its trailing space does not show.
        const QStringView l = line(number, field, prefix.toString() + u"…"_s);
        if (!l.startsWith(prefix)) {
            fail(number, field,
                 u"la línea debía empezar por «%1» y es «%2»."_s.arg(prefix.trimmed())
                     .arg(shown(number)));
        }
        return l.mid(prefix.size());
    }
    // The two fields of "<FIRST>: <a>    <SECOND>: <b>".
    std::pair<QStringView, QStringView> twoFields(int number, const QString &first,
                                                  const QString &second) const
    {
        const QStringView rest = after(number, QString(first + u": "_s), first);
        const QString separator = kFourSpaces.toString() + second + u": "_s;
        // The first occurrence of the separator ends the first field, so "ACIERTOS: 312
        // ERRORES: 4" gives "312" and "4"; only the second field may contain the separator text.
        const qsizetype at = rest.indexOf(separator);
        if (at < 0) {
            fail(number, second, u"falta «%1:» tras cuatro espacios."_s.arg(second));
        }
        return {rest.left(at), rest.mid(at + separator.size())};
    }
    int integer(int number, QStringView text, const QString &field) const
    {
        const auto v = wholeNumber(text);
        if (!v) {
            fail(number, field, u"«%1» no es un número entero."_s.arg(text));
        }
        return *v;
    }
    double decimal(int number, QStringView text, const QString &field) const
    {
        const auto v = twoDecimals(text);
        if (!v) {
            fail(number, field, u"«%1» no es una cifra con dos decimales."_s.arg(text));
        }
        return *v;
    }
    QString shown(int number) const
    {
        // Called only for lines that line() has already fetched, so the index is in range. It
        // quotes at most 60 characters, then adds an ellipsis.
        QString text = m_lines.at(number - 1).toString();
        if (text.endsWith(u'\r')) {
            text.chop(1);
        }
        return text.size() > 60 ? text.left(60) + u"…"_s : text;
    }
    void parameters(int number, Reading &r) const;
    void consistency(Reading &r) const;

    QList<QStringView> m_lines;
};

void Parser::parameters(int number, Reading &r) const
{
    const QString field = u"parámetros"_s;
    // The expected form is "(pnt[<grades>], tmp[<minutes>], tcd[<thresholds>],
    // exct_mn[<accuracy>])".
    const QStringView l = line(number, field, u"(pnt[…"_s);
    static constexpr QStringView kParts[] = {u"(pnt[", u"], tmp[", u"], tcd[", u"], exct_mn[",
                                             u"])"};
    static constexpr QStringView kNames[] = {u"pnt", u"tmp", u"tcd", u"exct_mn"};
    QStringView values[4];
    qsizetype from = 0;
    // Each delimiter is searched from the end of the one before, and the first must open the line.
    // The text between two delimiters is a value, so "(pnt[4,99;5;10], tmp[10], …" gives
    // "4,99;5;10" and then "10".
    for (int i = 0; i < 5; ++i) {
        const qsizetype at = l.indexOf(kParts[i], from);
        if (at < 0 || (i == 0 && at != 0)) {
            fail(number, field, u"falta «%1» en «%2»."_s.arg(kParts[i]).arg(shown(number)));
        }
        if (i > 0) {
            values[i - 1] = l.mid(from, at - from);
        }
        from = at + kParts[i].size();
    }
    // Nothing may follow "])".
    if (from != l.size()) {
        fail(number, field, u"sobra texto tras «])»."_s);
    }
    const QList<QStringView> grades = values[0].split(u';');
    // split always returns at least one part, so the loop body runs and the count of three is
    // checked even when the value is empty.
    for (const QStringView g : grades) {
        if (grades.size() != 3 || !plainNumber(g)) {
            fail(number, kNames[0].toString(),
                 u"«%1» no son tres números separados por «;»."_s.arg(values[0]));
        }
    }
    // The middle of the three grade values is the pass grade that the consistency check compares
    // against.
    r.figures.passGrade = *plainNumber(grades.at(1));
    r.figures.minutes = integer(number, values[1], kNames[1].toString());
    const QList<QStringView> thresholds = values[2].split(u';');
    for (const QStringView t : thresholds) {
        if (thresholds.size() != 3 || !wholeNumber(t)) {
            fail(number, kNames[2].toString(),
                 u"«%1» no son tres números enteros separados por «;»."_s.arg(values[2]));
        }
    }
    // exct_mn only has to be a whole number; its value is not kept.
    integer(number, values[3], kNames[3].toString());
    // The raw texts, not the numbers, go into the document, so that composing it gives back the
    // same bytes.
    r.document.gradeValues = values[0].toString();
    r.document.time = values[1].toString();
    r.document.limitTexts = values[2].toString();
    r.document.minimumAccuracy = values[3].toString();
}

// The grades on a file are rounded to two decimals: what they are derived from
// must agree with them within that rounding.
void Parser::consistency(Reading &r) const
{
    const Figures &f = r.figures;
    // Half a unit in the second decimal (0.005), plus a little slack for binary floating-point.
    constexpr double kRounding = 0.0051;
    // For example, 200 hits and 5 errors give (1 − 5/200) × 100 = 97.5, so the file must show
    // 97,50 or 97.50; no hits gives 0.
    const double expectedAccuracy =
        f.hits == 0 || f.hits == f.errors ? 0 : (1 - double(f.errors) / f.hits) * 100;
    if (std::fabs(expectedAccuracy - f.accuracy) > kRounding) {
        fail(14, u"PORCENTAJE DE EXACTITUD"_s,
             u"%1 aciertos y %2 errores no dan el porcentaje que figura."_s.arg(f.hits).arg(
                 f.errors));
    }
    const bool bothPassed = f.speedGrade >= f.passGrade && f.accuracyGrade >= f.passGrade;
    // The final grade must be 0 exactly when speed or accuracy is below the pass grade, and
    // otherwise the mean of the two.
    if (f.finalGrade == 0 && bothPassed) {
        fail(16, u"NOTA FINAL"_s, u"es 0 con las notas de velocidad y de exactitud aprobadas."_s);
    }
    // The mean is taken of two already rounded grades and then rounded again, hence twice the
    // tolerance. For example, 6,00 and 7,51 average 6.755, and either 6,75 or 6,76 passes.
    if (f.finalGrade != 0 &&
        (!bothPassed ||
         std::fabs(f.finalGrade - (f.speedGrade + f.accuracyGrade) / 2) > 2 * kRounding)) {
        fail(16, u"NOTA FINAL"_s,
             u"no es la media de las notas de velocidad y de exactitud aprobadas."_s);
    }
}

Reading Parser::run()
{
    Reading r;
    results_document::Document &d = r.document;
    for (int i = 1; i <= 4; ++i) {
        empty(i);
    }
    {
        const QStringView t = after(5, u"---- ", u"título"_s);
        if (!t.endsWith(u" ----")) {
            fail(5, u"título"_s, u"la línea debía terminar en «----»."_s);
        }
        // chopped(5) drops " ----". A title may be empty: "----  ----" gives "".
        d.title = t.chopped(5).toString();
    }
    empty(6);
    d.dni = after(7, u"D.N.I.: ", u"D.N.I."_s).toString();
    if (d.dni.isEmpty()) {
        fail(7, u"D.N.I."_s, u"está vacío."_s);
    }
    // This is the same check applied before writing, so a D.N.I. read back can still name a
    // results file.
    if (const Outcome checked = results_document::checkDni(d.dni); !checked) {
        fail(7, u"D.N.I."_s, checked.error());
    }
    // The name may be empty; it is compared later with the signature.
    d.name = after(8, u"NOMBRE Y APELLIDOS: ", u"NOMBRE Y APELLIDOS"_s).toString();
    empty(9);
    {
        const auto [hits, errors] = twoFields(10, u"ACIERTOS"_s, u"ERRORES"_s);
        r.figures.hits = integer(10, hits, u"ACIERTOS"_s);
        r.figures.errors = integer(10, errors, u"ERRORES"_s);
        d.hits = hits.toString();
        d.errors = errors.toString();
    }
    empty(11);
    {
        const auto [rate, speed] =
            twoFields(12, u"TECLEADURAS EXACTAS POR MINUTO"_s, u"NOTA VELOCIDAD"_s);
        r.figures.exactRate = decimal(12, rate, u"TECLEADURAS EXACTAS POR MINUTO"_s);
        r.figures.speedGrade = decimal(12, speed, u"NOTA VELOCIDAD"_s);
        d.exactRate = rate.toString();
        d.speedGrade = speed.toString();
    }
    empty(13);
    {
        const auto [accuracy, grade] =
            twoFields(14, u"PORCENTAJE DE EXACTITUD"_s, u"NOTA EXACTITUD"_s);
        if (!accuracy.endsWith(u'%')) {
            fail(14, u"PORCENTAJE DE EXACTITUD"_s, u"«%1» no termina en «%»."_s.arg(accuracy));
        }
        // The '%' is dropped before the figure is read, while the document keeps the text with it.
        r.figures.accuracy = decimal(14, accuracy.chopped(1), u"PORCENTAJE DE EXACTITUD"_s);
        r.figures.accuracyGrade = decimal(14, grade, u"NOTA EXACTITUD"_s);
        d.accuracyPercent = accuracy.toString();
        d.accuracyGrade = grade.toString();
    }
    empty(15);
    {
        const QStringView final = after(16, u"NOTA FINAL: ", u"NOTA FINAL"_s);
        r.figures.finalGrade = decimal(16, final, u"NOTA FINAL"_s);
        d.finalGrade = final.toString();
    }
    empty(17);
    exactly(18, kTypedTextStart, u"INICIO TEXTO ESCRITO"_s);

    // The closing star line is the eighth line from the end; when it is not there,
    // the last one in the file tells where the file was cut or where it grew.
    const int count = int(m_lines.size());
    // A file of 28 lines with one typed line has its closing star line at 28 − 8 + 1 = 21. The
    // position counted from the end is tried first because the typed text may itself contain that
    // star line.
    int end = count - kTailLines + 1;
    if (end <= kHeadLines + 1 || m_lines.at(end - 1) != kTypedTextEnd) {
        end = 0;
        // Searching from the last line down finds the last star line after the head; parsing from
        // there then reports where the file was cut or grew.
        for (int i = count; i > kHeadLines; --i) {
            if (m_lines.at(i - 1) == kTypedTextEnd) {
                end = i;
                break;
            }
        }
        if (end == 0) {
            // Reported at the line after the last one, as a cut file.
            fail(count + 1, u"FIN TEXTO ESCRITO"_s,
                 u"el fichero está cortado: termina en la línea %1 sin la línea «%2»."_s.arg(count)
                     .arg(kTypedTextEnd));
        }
    }
    if (end == kHeadLines + 1 || m_lines.at(end - 2) != u"") {
        fail(end - 1, u"texto escrito"_s,
             u"el texto escrito debe terminar con una línea en blanco (CR LF) antes de «FIN "
             "TEXTO ESCRITO»."_s);
    }
    // The typed lines are 19 to end − 2. With no typed text, the range is empty and only the empty
    // line stands there.
    for (int i = kHeadLines + 1; i <= end - 2; ++i) {
        d.typedLines.append(m_lines.at(i - 1).toString());
    }
    parameters(end + 1, r);
    for (int i = end + 2; i <= end + 5; ++i) {
        empty(i);
    }
    const QStringView signature = after(end + 6, u"FDO. ", u"FDO."_s);
    if (signature != d.name) {
        fail(end + 6, u"FDO."_s,
             u"la firma «%1» no es el nombre de la línea 8 («%2»)."_s.arg(signature).arg(d.name));
    }
    {
        // splitPlaceLine parts the line at the first ", ", because the long date has a comma of
        // its own.
        const auto dated =
            results_document::splitPlaceLine(line(end + 7, u"fecha"_s, u"lugar, fecha"_s));
        if (!dated) {
            fail(end + 7, u"fecha"_s,
                 u"la línea debía ser «lugar, fecha» y es «%1»."_s.arg(shown(end + 7)));
        }
        d.place = dated->place;
        d.date = dated->date;
    }
    // When the closing star line was found at its place from the end, the file has exactly end + 7
    // lines. This check fires only when the search found the star line earlier.
    if (count > end + 7) {
        fail(end + 8, {}, u"sobra texto después de la fecha."_s);
    }
    // Run last, once every figure has been read.
    consistency(r);
    return r;
}

std::optional<Problem> encodingProblem(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        return Problem{0, {}, u"El fichero está vacío."_s};
    }
    // Byte order marks are tested before the byte scan, because UTF-16 text holds zero bytes that
    // would otherwise be reported as control bytes.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return Problem{0, {}, u"El fichero está en UTF-8 (con marca BOM), no en Windows-1252."_s};
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        return Problem{0, {}, u"El fichero está en UTF-16, no en Windows-1252."_s};
    }
    // Lines are counted by LF so a stray control byte is reported on its own line; besides LF,
    // only CR and tab are allowed below 0x20.
    int line = 1;
    bool high = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n') {
            ++line;
        } else if (b < 0x20 && b != '\r' && b != '\t') {
            return Problem{line,
                           {},
                           u"no es un fichero de texto: tiene el byte de control 0x%1."_s.arg(
                               b, 2, 16, QChar(u'0'))};
        }
        high = high || b >= 0x80;
    }
    // Pure ASCII reads the same in both encodings, so the UTF-8 test runs only when some byte is
    // 0x80 or above.
    if (high) {
        // Windows-1252 text with accents is almost never valid UTF-8 by chance.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The whole buffer is decoded in one call; only whether an error occurred matters, and the
        // text is discarded.
        const QString ignored = utf8.decode(bytes);
        if (!utf8.hasError()) {
            return Problem{0, {}, u"El fichero está en UTF-8, no en Windows-1252."_s};
        }
    }
    return std::nullopt;
}

} // namespace

QString Problem::text() const
{
    // Whole-file problems are complete sentences on their own. Others get "Línea N", with the
    // field in parentheses when one is set.
    if (line == 0) {
        return message;
    }
    const QString where =
        field.isEmpty() ? u"Línea %1"_s.arg(line) : u"Línea %1 (%2)"_s.arg(line).arg(field);
    return where + u": "_s + message;
}

Reading read(const QByteArray &bytes)
{
    // The raw bytes are checked before they are decoded as Windows-1252.
    if (auto problem = encodingProblem(bytes)) {
        Reading r;
        r.problem = std::move(problem);
        return r;
    }
    const QString text = ansi_codec::decode(bytes);
    // Splitting on CR LF leaves each line without its ending; a file that ends in CR LF gives one
    // last, empty piece.
    QList<QStringView> lines = QStringView(text).split(u"\r\n");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView l = lines.at(i);
        const bool last = i + 1 == lines.size();
        // A LF left in a piece had no CR before it, and a CR left in a piece is allowed only as a
        // whole blank item. The last piece is exempt here because the check that follows reports
        // it as a cut file.
        if (l.contains(u'\n') || (!last && l.contains(u'\r') && l != kBlank)) {
            Reading r;
            r.problem = Problem{
                int(i + 1), {}, u"los finales de línea no son CR LF (hay un LF o un CR suelto)."_s};
            return r;
        }
    }
    if (!lines.back().isEmpty()) {
        Reading r;
        r.problem = Problem{int(lines.size()),
                            {},
                            u"el fichero está cortado: la última línea no termina en CR LF."_s};
        return r;
    }
    // Dropping that empty piece makes the list's size equal the number of lines in the file.
    lines.removeLast();
    try {
        // Any problem the Parser finds is thrown as Failed and returned here as the reading's
        // problem.
        Reading r = Parser(std::move(lines)).run();
        return r;
    } catch (const Failed &failed) {
        Reading r;
        r.problem = failed.problem;
        return r;
    }
}

Reading readFile(const QString &path)
{
    // Reads at most kMaxBytes; a larger file comes back as a failure of the bounded reader.
    const WholeRead whole = readWhole(path, kMaxBytes);
    if (!whole.ok()) {
        Reading r;
        QString why = whole.reason(path);
        // The reason is turned into a sentence (first letter upper case, a full stop at the end)
        // and carries no line number.
        why[0] = why[0].toUpper();
        r.problem = Problem{0, {}, why + u'.'};
        return r;
    }
    return read(whole.bytes);
}

} // namespace results_reader

// SPDX-License-Identifier: GPL-3.0-or-later
// Playing a journal back through the exam session; checking and recovering results.
#include "core/journal/journal_replay.h"

#include "core/ansi_codec.h"
#include "core/results_reader.h"
#include "core/safe_read.h"
#include "core/scoring.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace journal {

namespace {

// Gives the field as typed in the form when that reads non-empty, and otherwise the number
// recorded for it; for example, an empty "campo_tiempo" falls back to "tiempo".
QString fieldOr(const Entry &armed, QByteArrayView field, QByteArrayView number)
{
    const QString typed = armed.text(field);
    return typed.isEmpty() ? armed.text(number) : typed;
}

// Only a write that succeeded counts: a "resultados" or "recuperacion" entry with ok other than 1
// is passed over by playEntry, so it never becomes the replay's results.
bool isResultsRecord(const Entry &e)
{
    return (e.type == "resultados" || e.type == "recuperacion") && e.number("ok") == 1;
}

} // namespace

namespace {

// Keeps the entry's journal line with the reason, so problemText can point at it; returns false so
// that callers can end with `return fail(...)`.
bool fail(Replay &r, const Entry &e, const QString &why)
{
    r.problem = Problem{e.line, why};
    return false;
}

} // namespace

// A key or a clock reading at `ms`: the test's clock never goes back.
bool clockGoesOn(Replay &r, const Entry &e)
{
    // Equal times pass and only a decrease fails: 1500 after 1500 is kept, 1200 after 1500 stops
    // the replay. Because lastMs starts at 0, a negative first reading also fails.
    const qint64 ms = e.number("ms");
    if (ms < r.lastMs) {
        return fail(r, e, u"el tiempo va hacia atrás: %1 ms tras %2 ms"_s.arg(ms).arg(r.lastMs));
    }
    r.lastMs = ms;
    return true;
}

// Collects every "tecla" entry from just after the armed line up to testEnd, with its time, code
// and source, and without its verdict or modifiers. Keys whose replay failed are still included.
std::vector<rhythm::Key> keys(const Reading &reading, std::size_t armed)
{
    std::vector<rhythm::Key> out;
    const std::size_t end = testEnd(reading, armed);
    for (std::size_t i = armed + 1; i < end; ++i) {
        const Entry &e = reading.entries[i];
        if (e.type == "tecla") {
            out.push_back(
                {e.number("ms"), int(e.number("codigo")), key_source::fromWord(e.text("origen"))});
        }
    }
    return out;
}

// Each recorded outcome is checked against what the session computes from the same input, and the
// first mismatch stops the replay. Entry types not named here are skipped and return true.
bool playEntry(Replay &r, const Entry &e)
{
    ExamSession &s = *r.session;
    if (e.type == "inicio") {
        s.keyDown();
    } else if (e.type == "tecla") {
        // The key is counted before its clock check, so a key that fails still shows in r.keys.
        ++r.keys;
        if (!clockGoesOn(r, e)) {
            return false;
        }
        const auto v =
            s.judgeKey({int(e.number("codigo")), e.number("ctrl") != 0, e.number("alt") != 0, false,
                        key_source::fromWord(e.text("origen"))},
                       r.lastMs);
        // The key must be judged, with the same verdict word, weight and completion mark, or the
        // text in the journal does not give these keys.
        if (!v.judged ||
            e.text("v") != QLatin1StringView(verdictWord(v.accepted, v.errorCounted)) ||
            v.weight != e.number("peso") || v.complete != e.has("completo")) {
            return fail(r, e, u"la tecla no da el mismo resultado con el texto del examen"_s);
        }
    } else if (e.type == "tiempo") {
        if (!clockGoesOn(r, e)) {
            return false;
        }
        const auto t = s.readTime(r.lastMs);
        if (t.seconds != e.number("s") || t.timeUp != e.has("agotado")) {
            return fail(r, e, u"la lectura del reloj no da los mismos segundos"_s);
        }
    } else if (e.type == "fin") {
        // Stopping only a session still running keeps the session's own ending, such as time
        // running out, from being overwritten by the recorded one; the reason and seconds must
        // then match either way.
        if (s.phase() != ExamSession::Phase::Ended) {
            s.stop(e.number("s") * 1000);
        }
        if (!s.endReason() ||
            e.text("motivo") != QLatin1StringView(endReasonWord(*s.endReason())) ||
            s.seconds() != e.number("s")) {
            return fail(r, e, u"la prueba no termina igual"_s);
        }
    } else if (isResultsRecord(e)) {
        // A recovered test stands as its recovery graded it.
        if (e.type == "recuperacion") {
            // The recovery's recorded grading, not the mode, decides how the unfinished test is
            // ended, so the seconds match what the recovery wrote.
            endUnfinished(r, recoveryGradingOf(e));
            if (s.seconds() != e.number("s")) {
                return fail(r, e, u"la recuperación no da los mismos segundos"_s);
            }
        }
        // A later results record replaces an earlier one, so the last write of the test is the one
        // checked.
        r.results = e;
    }
    return true;
}

// Indices of the "armado" entries in journal order; empty when the journal never armed a test.
std::vector<std::size_t> tests(const Reading &reading)
{
    std::vector<std::size_t> armed;
    for (std::size_t i = 0; i < reading.entries.size(); ++i) {
        if (reading.entries[i].type == "armado") {
            armed.push_back(i);
        }
    }
    return armed;
}

// With "armado" at entries 3 and 10 of 15, testEnd(3) is 10 and testEnd(10) is 15.
std::size_t testEnd(const Reading &reading, std::size_t armed)
{
    std::size_t end = armed + 1;
    while (end < reading.entries.size() && reading.entries[end].type != "armado") {
        ++end;
    }
    return end;
}

// With no test, returns a Replay with no session and leaves firstEvent unchanged.
Replay arm(const Reading &reading, std::size_t &firstEvent)
{
    const std::vector<std::size_t> armed = tests(reading);
    if (armed.empty()) {
        return {};
    }
    return armTest(reading, armed.back(), firstEvent);
}

Replay armTest(const Reading &reading, std::size_t armed, std::size_t &firstEvent)
{
    Replay r;
    const auto &entries = reading.entries;
    // Walks back from the armed line to the nearest "diario" header. Without one, the context
    // stays default and the mode stays Exam.
    for (std::ptrdiff_t i = std::ptrdiff_t(armed); i >= 0; --i) {
        const Entry &h = entries[std::size_t(i)];
        if (h.type == "diario") {
            r.context.title = h.text("titulo");
            r.context.localeName = h.text("idioma");
            r.context.resultsPath = h.text("resultados");
            // Journals written before the place was a setting have the fixed one.
            if (h.has("lugar")) {
                r.context.place = h.text("lugar");
            }
            r.context.font = h.text("fuente");
            r.mode = h.text("modo") == u"entrenamiento" ? ExamSession::Mode::Training
                                                        : ExamSession::Mode::Exam;
            break;
        }
    }

    const Entry &a = entries[armed];
    // Each limit as the form showed it, falling back to its recorded number.
    r.fields = {fieldOr(a, "campo_tiempo", "tiempo"), fieldOr(a, "campo_minimo", "minimo"),
                fieldOr(a, "campo_aprobado", "aprobado"), fieldOr(a, "campo_maximo", "maximo"),
                fieldOr(a, "campo_exactitud", "exactitud")};
    const QString text = a.text("texto");
    // The text is hashed after ansi_codec encoding, as the writer hashes it, so a text altered in
    // the journal is refused before any key is played.
    if (sha256Hex(ansi_codec::encode(text)) != a.text("sha256").toLatin1()) {
        r.problem = Problem{a.line, u"el texto del examen no corresponde a su SHA-256"_s};
        return r;
    }
    ExamSession::StartInputs in;
    in.dni = a.text("dni");
    in.name = a.text("nombre");
    in.text = text;
    // A test with extra time is replayed from the limit before it and the adaptation,
    // which must give the limit the test ran under.
    const bool extended = a.has("tiempo_base");
    // Starting from the base time and letting the adaptation add the extra time tests that the
    // recorded grant really produces the recorded limit.
    in.time = extended ? a.text("tiempo_base") : a.text("tiempo");
    in.adaptation = adaptationOf(a);
    in.minimumToScore = a.text("minimo");
    in.minimumToPass = a.text("aprobado");
    in.maximum = a.text("maximo");
    in.accuracyToPass = a.text("exactitud");
    in.gradeMinimum = a.text("nota_minimo").toDouble();
    in.gradePass = a.text("nota_aprobado").toDouble();
    in.gradeMaximum = a.text("nota_maximo").toDouble();
    // The session exists before start runs, so a failed start leaves a session together with a
    // problem; callers check the problem first.
    r.session = std::make_unique<ExamSession>(r.mode);
    const auto started = r.session->start(in);
    if (!started.ok()) {
        r.problem = Problem{a.line, u"la prueba no se puede empezar: "_s + started.outcome.error()};
        return r;
    }
    // For example, a base of 30 minutes with 10 minutes granted must give 40, the recorded
    // "tiempo"; any other result is a problem.
    if (extended && QString::number(r.session->limits().timeMinutes) != a.text("tiempo")) {
        r.problem = Problem{a.line, u"la prórroga no da el tiempo de la prueba"_s};
        return r;
    }
    // Set only on success, so a caller sees firstEvent move only when the test is armed.
    firstEvent = armed + 1;
    return r;
}

// Extra time is read only when a base time was recorded, and a percentage wins over minutes when
// both are present. A value that does not parse as a short reads as 0.
Adaptation adaptationOf(const Entry &armed)
{
    const auto number = [&armed](const char *name) {
        return std::int16_t(armed.text(name).toShort());
    };
    Adaptation a;
    if (armed.has("tiempo_base")) {
        if (armed.has("prorroga_porcentaje")) {
            a.extraPercent = number("prorroga_porcentaje");
        } else {
            a.extraMinutes = number("prorroga");
        }
    }
    if (armed.has("letra")) {
        a.textScale = number("letra");
    }
    a.highContrast = armed.text("contraste") == u"1";
    return a;
}

Replay replay(const Reading &reading)
{
    const std::vector<std::size_t> armed = tests(reading);
    // Replays only the last test; earlier tests of a training journal need replayTest.
    return armed.empty() ? Replay{} : replayTest(reading, armed.back());
}

Replay replayTest(const Reading &reading, std::size_t armed)
{
    std::size_t next = 0;
    Replay r = armTest(reading, armed, next);
    if (!r.session || r.problem) {
        return r;
    }
    // Plays from the entry after the armed line to the next test's armed line, stopping at the
    // first entry that fails; later entries are not played.
    for (const std::size_t end = testEnd(reading, armed); next < end; ++next) {
        if (!playEntry(r, reading.entries[next])) {
            break;
        }
    }
    return r;
}

RecoveryGrading recoveryGrading(const Replay &r)
{
    // Exam tests are graded over the whole limit and training tests at their last event.
    return r.mode == ExamSession::Mode::Exam ? RecoveryGrading::TimeLimit
                                             : RecoveryGrading::LastEvent;
}

const char *recoveryGradingWord(RecoveryGrading grading)
{
    return grading == RecoveryGrading::TimeLimit ? "tiempo_maximo" : "ultimo_suceso";
}

RecoveryGrading recoveryGradingOf(const Entry &recovery)
{
    // Any word other than the TimeLimit one, including none, gives LastEvent.
    return recovery.text("calificacion") ==
                   QLatin1StringView(recoveryGradingWord(RecoveryGrading::TimeLimit))
               ? RecoveryGrading::TimeLimit
               : RecoveryGrading::LastEvent;
}

void endUnfinished(Replay &r, RecoveryGrading grading)
{
    // A session that already ended, or a replay that has none, is left as it is.
    if (!r.session || r.session->phase() == ExamSession::Phase::Ended) {
        return;
    }
    if (grading == RecoveryGrading::TimeLimit &&
        r.session->phase() == ExamSession::Phase::Running) {
        // The clock reaching the limit ends the test by time, over the whole limit.
        r.session->stop(std::max(r.lastMs, qint64(r.session->limits().timeMinutes) * 60000));
        return;
    }
    // LastEvent, or a session that was not running, stops at the time of the last key or clock
    // reading.
    r.session->stop(r.lastMs);
}

results_document::Document document(const Replay &r, const QStringList &typedLines,
                                    const QString &date)
{
    const ExamSession &s = *r.session;
    // Counters and grades are written in the locale recorded in the header, as the program wrote
    // them.
    const QLocale locale(r.context.localeName);
    const scoring::CounterTexts counters = scoring::counterTexts(s.scoringInputs(), locale);
    const scoring::GradeTexts grades = scoring::gradeTexts(s.figures(), locale);
    const ExamLimits &l = s.limits();

    results_document::Document d;
    d.title = r.context.title;
    d.dni = s.dni();
    d.name = s.name();
    results_document::setFigures(d, counters, grades);
    d.typedLines = typedLines;
    d.gradeValues =
        results_document::gradeValues(l.gradeMinimum, l.gradePass, l.gradeMaximum, locale);
    d.time = r.fields.time;
    // The three limit texts are joined with ';' in the order minimum to score, minimum to pass,
    // maximum.
    d.limitTexts =
        r.fields.minimumToScore + u';' + r.fields.minimumToPass + u';' + r.fields.maximum;
    d.minimumAccuracy = r.fields.accuracyToPass;
    d.place = r.context.place;
    d.date = date;
    return d;
}

QStringList paragraphLines(const QString &typed)
{
    // One line per paragraph: "ab\r\n\r\ncd" gives "ab", "" and "cd".
    return typed.split(u"\r\n"_s);
}

// Each non-empty paragraph must be covered by consecutive non-empty lines that are its successive
// prefixes, and each empty paragraph by exactly one empty line, with no line left over. For
// example, "abcdef\r\n\r\ngh" is held by "abc", "def", "", "gh".
bool linesHoldText(const QStringList &lines, const QString &typed)
{
    qsizetype next = 0;
    for (const QString &paragraph : paragraphLines(typed)) {
        if (paragraph.isEmpty()) {
            if (next >= lines.size() || !lines[next].isEmpty()) {
                return false;
            }
            ++next;
            continue;
        }
        qsizetype covered = 0;
        while (covered < paragraph.size()) {
            // An empty line inside a paragraph is refused, because it would cover nothing and the
            // loop would never advance.
            if (next >= lines.size() || lines[next].isEmpty() ||
                QStringView(paragraph).sliced(covered).startsWith(lines[next]) == false) {
                return false;
            }
            covered += lines[next].size();
            ++next;
        }
    }
    return next == lines.size();
}

QString resultsPathFor(const QString &journalPath)
{
    const QFileInfo info(journalPath);
    QString stem = info.fileName();
    // The journal's extension is dropped only when present, so "x" plus that extension gives
    // "x.txt" in the same folder.
    if (stem.endsWith(kExtension)) {
        stem.chop(kExtension.size());
    }
    return info.dir().filePath(stem + u".txt"_s);
}

RecoveredPath recoveredResultsPath(const QString &journalPath, const Replay &r)
{
    const QFileInfo info(journalPath);
    QString stem = info.fileName();
    if (stem.endsWith(kExtension)) {
        stem.chop(kExtension.size());
    }
    const QString dni = r.session ? r.session->dni() : QString();
    // The stem must end in the session's D.N.I., as sameDni compares them; an empty D.N.I. or a
    // stem shorter than it fails.
    if (dni.isEmpty() || stem.size() < dni.size() ||
        !results_document::sameDni(stem.right(dni.size()), dni)) {
        return {
            {},
            Outcome::failure(
                u"El diario «%1» es de otro D.N.I. (%2) que el de su nombre: no se recupera."_s.arg(
                    QDir::toNativeSeparators(journalPath), dni))};
    }
    // Keeps the stem's prefix but writes the D.N.I. exactly as the session holds it.
    return {info.dir().filePath(stem.chopped(dni.size()) + dni + u".txt"_s), Outcome::success()};
}

QString problemText(const QString &path, const Problem &p)
{
    const QString where = QDir::toNativeSeparators(path);
    // A problem with no line, such as one from reading the file, is shown as its bare message.
    return p.line > 0 ? u"Diario «%1», línea %2: %3."_s.arg(where).arg(p.line).arg(p.message)
                      : p.message;
}

namespace {

QStringList recordedLines(const Entry &results)
{
    // The writer stores the typed lines joined with '\n', so splitting here gives them back.
    return results.text("escrito").split(u'\n');
}

} // namespace

// The checks run in a fixed order: the journal is read, then the results file, then the journal is
// replayed, then the recorded typed lines are checked against the accepted keys, then the expected
// file is compared line by line, and the hash is checked last.
Verification verify(const QString &resultsPath)
{
    const QString journalPath = pathFor(resultsPath);
    const Reading reading = readFile(journalPath);
    if (reading.problem) {
        return {false, problemText(journalPath, *reading.problem)};
    }
    const WholeRead results = readWhole(resultsPath, results_reader::kMaxBytes);
    if (!results.ok()) {
        return {false, u"No se pudo leer el fichero de resultados «%1»: %2."_s.arg(
                           QDir::toNativeSeparators(resultsPath), results.reason(resultsPath))};
    }
    const QByteArray &bytes = results.bytes;
    const Replay r = replay(reading);
    if (r.problem) {
        return {false, problemText(journalPath, *r.problem)};
    }
    if (!r.session) {
        return {false, u"El diario «%1» no contiene ninguna prueba."_s.arg(
                           QDir::toNativeSeparators(journalPath))};
    }
    if (!r.results) {
        return {false, u"El diario «%1» no registra ningún fichero de resultados escrito."_s.arg(
                           QDir::toNativeSeparators(journalPath))};
    }
    const QStringList typed = recordedLines(*r.results);
    if (!linesHoldText(typed, r.session->typedText())) {
        return {false, problemText(journalPath,
                                   {r.results->line, u"las líneas del texto escrito no son las de "
                                                     "las teclas aceptadas"_s})};
    }
    const QStringList expected =
        readResults(results_document::compose(document(r, typed, r.results->text("fecha")))).lines;
    const QStringList actual = readResults(bytes).lines;
    // A missing line on either side shows as "(ninguna)", and a trailing '\r' is dropped only from
    // the message.
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const QString want = i < expected.size() ? expected[i] : u"(ninguna)"_s;
        const QString got = i < actual.size() ? actual[i] : u"(ninguna)"_s;
        if (want != got) {
            return {false, u"Línea %1 del fichero de resultados:\n  fichero: «%2»\n  "
                           "diario:  «%3»"_s.arg(i + 1)
                               .arg(got.chopped(got.endsWith(u'\r') ? 1 : 0),
                                    want.chopped(want.endsWith(u'\r') ? 1 : 0))};
        }
    }
    // After the lines agree, the hash still catches any byte difference that reading into lines
    // does not show.
    if (sha256Hex(bytes) != r.results->text("sha256").toLatin1()) {
        return {false, u"El fichero de resultados no es el que registra el diario: su SHA-256 "
                       "no coincide."_s};
    }
    const bool recovered = r.results->type == "recuperacion";
    const std::vector<std::size_t> armed = tests(reading);
    // Findings come from the keys of the last test, the one replayed, and they do not change
    // whether the file agrees.
    std::vector<rhythm::Finding> found = rhythm::findings(keys(reading, armed.back()));
    const QString foundText = findingsText(found);
    const QString adapted = adaptation::describe(r.session->adaptation(), r.session->baseMinutes());
    return {true,
            u"El fichero de resultados coincide con el diario: %1 teclas, %2 aciertos, "
            "%3 errores, %4 segundos%5%6.%7"_s.arg(r.keys)
                .arg(r.session->hits())
                .arg(r.session->errors())
                .arg(r.session->seconds())
                .arg(recovered ? u"; es una prueba recuperada tras una interrupción"_s : QString(),
                     adapted.isEmpty() ? QString() : u"; con adaptación: "_s + adapted,
                     foundText.isEmpty() ? QString() : u"\n"_s + foundText),
            recovered,
            reading.entries[armed.back()].text("hora"),
            std::move(found),
            r.session->adaptation(),
            r.session->baseMinutes(),
            reading.entries[armed.back()].text("campo_tiempo_base")};
}

QString findingsText(const std::vector<rhythm::Finding> &findings)
{
    if (findings.empty()) {
        return {};
    }
    // The heading counts the findings, and a single finding takes the singular form.
    QString text =
        findings.size() == 1
            ? u"ATENCIÓN: 1 hallazgo de teclas que ninguna mano escribió:"_s
            : u"ATENCIÓN: %1 hallazgos de teclas que ninguna mano escribió:"_s.arg(findings.size());
    for (const rhythm::Finding &f : findings) {
        text += u"\n  - "_s + rhythm::describe(f);
    }
    return text;
}

Outcome recover(const QString &journalPath, bool overwrite, QString *writtenPath, Tap *tap)
{
    const Reading reading = readFile(journalPath);
    if (reading.problem) {
        return Outcome::failure(problemText(journalPath, *reading.problem));
    }
    // Refuses when the replay disagrees with the rules, when there is no test, or when a results
    // file is already recorded, before anything is written.
    Replay r = replay(reading);
    if (r.problem) {
        return Outcome::failure(problemText(journalPath, *r.problem));
    }
    if (!r.session) {
        return Outcome::failure(u"El diario «%1» no contiene ninguna prueba."_s.arg(
            QDir::toNativeSeparators(journalPath)));
    }
    if (r.results) {
        return Outcome::failure(
            u"El diario «%1» ya registra el fichero de resultados de la "
            "prueba: no hay nada que recuperar."_s.arg(QDir::toNativeSeparators(journalPath)));
    }
    const RecoveredPath named = recoveredResultsPath(journalPath, r);
    if (!named.outcome) {
        return named.outcome;
    }
    const QString &resultsPath = named.path;
    // Set before the existence check, so a caller learns the path even when the recovery is
    // refused.
    if (writtenPath) {
        *writtenPath = resultsPath;
    }
    if (QFileInfo::exists(resultsPath) && !overwrite) {
        return Outcome::failure(u"Ya existe el fichero de resultados «%1»; no se sobrescribe sin "
                                "--forzar."_s.arg(QDir::toNativeSeparators(resultsPath)));
    }
    // The journal is held first: a test that another program is still typing is
    // never recovered, and nothing is written for it.
    Writer writer(r.mode);
    writer.setTap(tap);
    Context context = r.context;
    context.resultsPath = resultsPath;
    context.recovery = true;
    // Opening the writer takes the journal's lock, so a test still being typed elsewhere stops the
    // recovery here, before the session is ended or any file is written.
    if (const Outcome opened = writer.open(journalPath, context); !opened) {
        return opened;
    }
    const RecoveryGrading grading = recoveryGrading(r);
    endUnfinished(r, grading);
    const QLocale locale(r.context.localeName);
    const QByteArray bytes = results_document::compose(
        document(r, paragraphLines(r.session->typedText()),
                 results_document::longDate(QDate::currentDate(), locale)));
    const Outcome outcome =
        results_document::write(QFileInfo(resultsPath).path(), resultsPath, bytes);
    // The recovery is recorded even when the write failed, with ok 0 and the error, and the writer
    // is closed before the result is returned.
    writer.recordRecovery(resultsPath, outcome, bytes, r.session->seconds(),
                          recoveryGradingWord(grading));
    writer.close();
    if (!outcome) {
        return outcome;
    }
    // A written file can still fail the recovery if the journal lines recording it could not be
    // saved.
    return writer.status();
}

} // namespace journal

// SPDX-License-Identifier: GPL-3.0-or-later
// Collecting the record: files are read one at a time and kept only as their parsed
// fields, so memory and time grow with the number of files and nothing else.
#include "core/record/record.h"

#include "core/exam_session.h"

#include "core/csv.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_replay.h"
#include "core/safe_write.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace record {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The highest count wins, and an equal count goes to the smaller key, so the answer does not
// depend on the hash's iteration order: {"B":2, "A":2, "C":1} gives "A". An empty hash gives an
// empty text.
QString mostFrequent(const QHash<QString, int> &counts)
{
    QString best;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            best = it.key();
            most = it.value();
        }
    }
    return best;
}

// The folder of a path, resolved through links, even when the path does not exist yet.
QString resolvedFolder(const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist, so such a path is only made
    // absolute and cleaned, with its links left unresolved.
    const QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The first line, counted from 1, where two files differ.
int firstDifferentLine(const QByteArray &a, const QByteArray &b)
{
    // Counts the newlines of the common prefix: "x\ny\n" against "x\nz\n" passes one newline,
    // stops at index 2 and gives 2.
    int line = 1;
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common && a.at(i) == b.at(i); ++i) {
        line += a.at(i) == '\n';
    }
    return line;
}

// The date of a results file's last line, "martes, 14 de mayo de 2024", as "14/05/2024";
// a text that is no Spanish long date is given back as it is.
QString shortDate(const QString &longDate)
{
    // Static, so the locale is built once for all calls; the day and month names of the format are
    // matched in Spanish.
    static const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QDate date = spanish.toDate(longDate, u"dddd, d 'de' MMMM 'de' yyyy"_s);
    return date.isValid() ? date.toString(u"dd/MM/yyyy"_s) : longDate;
}

// A test's time as the table shows it: to the minute.
QString tableTime(const QString &journalTime)
{
    // "dd/MM/yyyy HH:mm:ss"
    return journalTime.size() == 19 && journalTime.at(2) == u'/' ? journalTime.left(16)
                                                                 : journalTime;
}

// Journals of a folder whose test has no results file beside them: a test cut off and
// never recovered, or a journal set aside when a new test of its D.N.I. began.
void listJournalsOnly(const QDir &dir, std::vector<Issue> &issues)
{
    // Lists both live journals and set-aside copies, whose names carry a suffix after the
    // extension; System and Hidden make links, pipes and hidden entries of those names appear too.
    const QStringList names = dir.entryList(
        {u"*"_s + journal::kExtension, u"*"_s + journal::kExtension + u".apartado-*"_s},
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        // A set-aside journal is recognised by its name not ending in the extension.
        const bool setAside = !name.endsWith(journal::kExtension);
        const QFileInfo results(journal::resultsPathFor(
            setAside ? path.left(path.lastIndexOf(journal::kExtension) + journal::kExtension.size())
                     : path));
        // A live journal with a results file beside it is a normal test and is not reported, and
        // so is one beside a link of that name that leads nowhere; set-aside journals are reported
        // whatever lies beside them.
        if (!setAside && (results.exists() || results.isSymLink())) {
            continue;
        }
        // Who took the test, from its last armed line; what cannot be read is named as it is.
        const journal::Reading reading = journal::readFile(path);
        if (reading.problem && reading.problem->line == 0) {
            issues.push_back({IssueKind::JournalOnly, path, reading.problem->message});
            continue;
        }
        QString who;
        // Walked from the end, so the latest armed line names the candidate; with none, `who`
        // stays empty and the message names nobody.
        for (auto e = reading.entries.crbegin(); e != reading.entries.crend(); ++e) {
            if (e->type == "armado") {
                who = u" de %1 (%2), empezada el %3"_s.arg(e->text("dni"), e->text("nombre"),
                                                           journal::localTime(e->text("hora")));
                break;
            }
        }
        const QString what =
            setAside ? u"diario apartado al empezar otra prueba del mismo D.N.I.; su prueba%1 "
                       "no está en el acta."_s.arg(who)
                     : u"prueba%1 sin fichero de resultados: se cortó y no se ha recuperado "
                       "(se recupera con tecleaduras-diario)."_s.arg(who);
        issues.push_back({IssueKind::JournalOnly, path, u"«%1»: %2"_s.arg(native(path), what)});
    }
}

} // namespace

// The braces fill Rules in its field order: grade values, time, the limit texts as thresholds,
// then minimum accuracy.
Rules rulesOf(const results_document::Document &document)
{
    return {document.gradeValues, document.time, document.limitTexts, document.minimumAccuracy};
}

Rules rulesOf(const Candidate &c)
{
    // Example: a candidate granted extra time whose file states exactly the limit
    // ExamSession::timeFieldText derives from the base field is compared under the base field, so
    // it matches the exam's rules and is not reported as RulesDiffer.
    Rules rules = rulesOf(c.document);
    // Only when the file states the limit the extra time gave: anything else is a file
    // graded by other rules.
    if (c.adaptation.extendsTime() &&
        rules.time == ExamSession::timeFieldText(c.baseTimeField, c.adaptation)) {
        // Only the time changes; the other three fields stay as the file gives them, so a
        // difference there is still reported.
        rules.time = c.baseTimeField;
    }
    return rules;
}

QString Rules::line() const
{
    return u"(pnt[%1], tmp[%2], tcd[%3], exct_mn[%4])"_s.arg(gradeValues, time, thresholds,
                                                             minimumAccuracy);
}

QString Rules::text() const
{
    const QStringList limits = thresholds.split(u';');
    const QStringList grades = gradeValues.split(u';');
    // Unless both fields split on ';' into exactly three parts, the words cannot be filled in and
    // the raw line is shown instead.
    if (limits.size() != 3 || grades.size() != 3) {
        return line();
    }
    bool numeric = false;
    // A time that is not a whole number is shown as typed; minutes is then 0, so "minutos"
    // follows, as it does for "10". Only a time that reads as 1 gives "minuto".
    const int minutes = time.toInt(&numeric);
    return u"Tiempo: %1 %2. Tecleaduras exactas por minuto: %3 para puntuar, %4 para aprobar, "
           "%5 como máximo. Exactitud mínima: %6 %. Notas: %7 en el mínimo, %8 al aprobar, %9 "
           "en el máximo."_s.arg(numeric ? QString::number(minutes) : time,
                                 minutes == 1 ? u"minuto"_s : u"minutos"_s, limits[0], limits[1],
                                 limits[2], minimumAccuracy, grades[0], grades[1], grades[2]);
}

QString resultKey(const Candidate &c)
{
    // The hash is taken of the document recomposed from its parsed fields, so the same content
    // read in any folder gives the same key, which settle() compares with a decision's `chosen`.
    return QString::fromLatin1(journal::sha256Hex(results_document::compose(c.document)));
}

QString Issue::kindText() const
{
    switch (kind) {
    case IssueKind::ServerDiffers:
        return u"Copia distinta de la del servidor"_s;
    case IssueKind::Folder:
        return u"Carpeta"_s;
    case IssueKind::Unreadable:
        return u"Fichero que no se puede leer"_s;
    case IssueKind::Malformed:
        return u"Fichero mal formado"_s;
    case IssueKind::RulesDiffer:
        return u"Reglas distintas"_s;
    case IssueKind::Duplicate:
        return u"D.N.I. repetido con resultados distintos"_s;
    case IssueKind::Decision:
        return u"Decisión del tribunal sin resultado"_s;
    case IssueKind::JournalDisagrees:
        return u"Diario que no coincide"_s;
    case IssueKind::NoHand:
        return u"Teclas que ninguna mano escribió"_s;
    case IssueKind::JournalOnly:
        return u"Diario sin fichero de resultados"_s;
    case IssueKind::OtherExam:
        return u"Resultado de otra prueba"_s;
    case IssueKind::NoJournal:
        return u"Fichero sin diario"_s;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

Summary Record::summary() const
{
    Summary s;
    // Keyed by results_document::dniKey, so spellings that the key makes equal count as one D.N.I.
    QHash<QString, bool> seen;
    std::vector<double> grades;
    for (const Candidate &c : candidates) {
        const QString key = results_document::dniKey(c.document.dni);
        // Earlier attempts are counted before the D.N.I. check, so every one of them counts, and
        // none of them adds a grade.
        if (!c.counts()) {
            ++s.attempts;
            continue;
        }
        // A D.N.I. is counted by the result that stands, or once when none does.
        const bool noneStands = c.decision && c.decision->kind == Decision::Kind::NoneStands;
        // When no result stands, settle() marks every result of the D.N.I. Discarded; the first of
        // them still passes here and is counted once as annulled, and `seen` keeps the rest out.
        // When one result stands, the discarded ones are skipped and the standing one counts.
        if (seen.contains(key) || (c.settled == Settled::Discarded && !noneStands)) {
            continue;
        }
        seen.insert(key, true);
        ++s.candidates;
        // These tallies come before the annulled and pending checks, so those D.N.I.s are included
        // in them.
        s.noHand += c.findings.empty() ? 0 : 1;
        s.adapted += c.adaptation.any() ? 1 : 0;
        if (noneStands) {
            ++s.annulled;
            continue;
        }
        // A pending result counts as a candidate but is neither passed nor failed, and adds no
        // grade to the mean, median or histogram.
        if (c.standsApart()) {
            ++s.undecided;
            continue;
        }
        const double grade = c.figures.finalGrade;
        ++(c.figures.passed() ? s.passed : s.failed);
        grades.push_back(grade);
        // Floor, then clamp: 7.99 goes to bucket 7, a 10 goes to bucket 9, and a negative grade
        // goes to bucket 0.
        s.histogram[std::clamp(int(std::floor(grade)), 0, 9)]++;
    }
    if (!grades.empty()) {
        double sum = 0;
        for (const double g : grades) {
            sum += g;
        }
        s.mean = sum / double(grades.size());
        std::sort(grades.begin(), grades.end());
        const std::size_t n = grades.size();
        // With an odd count the median is the middle grade; with an even count it is the mean of
        // the two middle ones: 4, 6, 7, 9 gives 6.5.
        s.median = n % 2 ? grades[n / 2] : (grades[n / 2 - 1] + grades[n / 2]) / 2;
    }
    return s;
}

QString Record::histogramNote() const
{
    const Summary s = summary();
    QStringList out;
    // Names the groups the summary keeps out of the grades (pending, annulled, earlier attempts)
    // and the other exams' files; no-hand and adapted results are in the histogram and are not
    // named.
    if (s.undecided) {
        out.append(
            u"%1 pendiente%2 de decisión"_s.arg(s.undecided).arg(s.undecided == 1 ? "" : "s"));
    }
    if (s.annulled) {
        out.append(u"%1 sin resultado válido por decisión del tribunal"_s.arg(s.annulled));
    }
    if (s.attempts) {
        // Both plural endings go in one arg call: "1 intento anterior", "2 intentos anteriores".
        out.append(u"%1 intento%2 anterior%3"_s.arg(s.attempts)
                       .arg(s.attempts == 1 ? "" : "s", s.attempts == 1 ? "" : "es"));
    }
    if (otherExams) {
        out.append(
            u"%1 resultado%2 de otra prueba"_s.arg(otherExams).arg(otherExams == 1 ? "" : "s"));
    }
    if (out.isEmpty()) {
        return {};
    }
    // The last item is joined with " y " and the others with commas: three items give "a, b y c",
    // and a single item stands alone.
    const QString last = out.takeLast();
    return u"Quedan fuera del histograma: %1."_s.arg(
        out.isEmpty() ? last : out.join(u", "_s) + u" y "_s + last);
}

Record collect(const QStringList &folders, const Progress &progress, const QString &title)
{
    Record r;
    QStringList files;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // A missing or non-folder path, or an unreadable folder, becomes a Folder issue, and the
        // remaining folders are still read.
        if (!QFileInfo(folder).isDir()) {
            r.issues.push_back(
                {IssueKind::Folder, folder,
                 u"La carpeta «%1» no existe o no es una carpeta."_s.arg(native(folder))});
            continue;
        }
        if (!QFileInfo(folder).isReadable()) {
            r.issues.push_back({IssueKind::Folder, folder,
                                u"No se puede leer la carpeta «%1»."_s.arg(native(folder))});
            continue;
        }
        // Every entry with a results file's name, whatever it is: what cannot be read is
        // named among the problems, never waited for.
        const QStringList names = dir.entryList(
            {u"*.txt"_s}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
            QDir::Name);
        for (const QString &name : names) {
            files.append(dir.filePath(name));
        }
        // Journals without results are looked for in every folder that could be listed, however
        // its results files turn out to read.
        listJournalsOnly(dir, r.issues);
    }

    QHash<QString, int> titles;
    QHash<QString, int> dates;
    QHash<QString, std::vector<std::size_t>> byDni;
    // All folders are listed before any file is read, so the total passed to progress is fixed
    // from the first call.
    const int total = int(files.size());
    for (int i = 0; i < total; ++i) {
        const QString &path = files.at(i);
        const results_reader::Reading reading = results_reader::readFile(path);
        if (!reading.ok()) {
            r.issues.push_back(
                {reading.problem->line == 0 ? IssueKind::Unreadable : IssueKind::Malformed, path,
                 u"«%1»: %2"_s.arg(native(path), reading.problem->text())});
        } else {
            Candidate c;
            c.path = path;
            // The folder is kept as the path gives it, not resolved; duplicate messages and
            // attempt counts below compare it as text.
            c.folder = QFileInfo(path).path();
            c.document = reading.document;
            c.figures = reading.figures;
            // 0 for the file that counts; an earlier attempt's number comes from its file name.
            c.attempt = journal::attemptOf(QFileInfo(path).fileName());
            // A journal's name that leads nowhere is there too, and is checked (and refused).
            const QFileInfo journalEntry(journal::pathFor(path));
            // exists() is false for a link that leads nowhere, so isSymLink() is checked too, and
            // such a journal goes through verify() instead of being reported as missing.
            if (journalEntry.exists() || journalEntry.isSymLink()) {
                const journal::Verification v = journal::verify(path);
                c.verification = v.agrees ? Verification::Verified : Verification::Disagrees;
                c.recovered = v.agrees && v.recovered;
                // The test time, findings, adaptation and base time come only from a journal that
                // agrees; a disagreeing one leaves them at their defaults.
                if (v.agrees && !v.armedAt.isEmpty()) {
                    c.testTime = tableTime(journal::localTime(v.armedAt));
                }
                if (!v.agrees) {
                    r.issues.push_back({IssueKind::JournalDisagrees, path,
                                        u"«%1»: %2"_s.arg(native(path), v.message)});
                } else {
                    c.findings = v.findings;
                    c.adaptation = v.adaptation;
                    c.baseMinutes = v.baseMinutes;
                    c.baseTimeField = v.baseTimeField;
                    // One NoHand issue per finding, each naming the candidate's D.N.I.
                    for (const rhythm::Finding &f : c.findings) {
                        r.issues.push_back(
                            {IssueKind::NoHand, path,
                             u"«%1» (D.N.I. %2): %3."_s.arg(native(path), c.document.dni,
                                                            rhythm::describe(f))});
                    }
                }
            } else {
                r.issues.push_back(
                    {IssueKind::NoJournal, path,
                     u"«%1»: no hay diario de teclas a su lado."_s.arg(native(path))});
            }
            // Without an agreeing journal that gives an arming time, the results file's long date
            // is shown in short form.
            if (c.testTime.isEmpty()) {
                c.testTime = shortDate(c.document.date);
            }
            // Titles are counted over every readable file, before other exams are set apart, so
            // the title chosen below is the most frequent one of all.
            ++titles[c.document.title];
            r.candidates.push_back(std::move(c));
        }
        // Also called after a file that failed to read, so the last call is (total, total); when
        // no files are found it is never called.
        if (progress) {
            progress(i + 1, total);
        }
    }

    // One exam at a time: another title's results are listed apart, and take no part
    // in the duplicates, the rules or the counts.
    r.title = title.isEmpty() ? mostFrequent(titles) : title;
    {
        std::vector<Candidate> same;
        same.reserve(r.candidates.size());
        // Candidates moved into `same` are left empty in the old vector, which the assignment
        // below replaces; the others are still whole when their issue is written.
        for (Candidate &c : r.candidates) {
            if (c.document.title == r.title) {
                same.push_back(std::move(c));
                continue;
            }
            ++r.otherExams;
            r.issues.push_back(
                {IssueKind::OtherExam, c.path,
                 u"«%1»: es de la prueba «%2», no de «%3»; no entra en el acta."_s.arg(
                     native(c.path), c.document.title, r.title)});
        }
        r.candidates = std::move(same);
    }
    // Rule lines (with the base time) and dates are counted only for this exam's candidates,
    // earlier attempts included.
    QHash<QString, int> rules;
    for (std::size_t i = 0; i < r.candidates.size(); ++i) {
        const Candidate &c = r.candidates[i];
        ++dates[c.document.date];
        ++rules[rulesOf(c).line()];
        // Earlier attempts are kept evidence, not results that compete.
        if (c.counts()) {
            byDni[results_document::dniKey(c.document.dni)].push_back(i);
        }
    }
    // The exam's rules are the ones most of its files give; a file graded by others
    // is a problem for the tribunal to look into.
    const QString examRules = mostFrequent(rules);
    // r.rules takes the first candidate whose rules match the most frequent line and are not all
    // default fields; when none does, r.rules keeps its default.
    for (const Candidate &c : r.candidates) {
        if (rulesOf(c) == Rules{}) {
            continue;
        }
        if (rulesOf(c).line() == examRules) {
            r.rules = rulesOf(c);
            break;
        }
    }
    // With a single rule line every file agrees; otherwise each file off the most frequent line is
    // reported, earlier attempts too.
    if (rules.size() > 1) {
        for (const Candidate &c : r.candidates) {
            const QString own = rulesOf(c).line();
            if (own != examRules) {
                r.issues.push_back(
                    {IssueKind::RulesDiffer, c.path,
                     u"«%1»: sus notas salen de las reglas %2, no de las de la prueba, %3."_s.arg(
                         native(c.path), own, examRules)});
            }
        }
    }

    // The same D.N.I. in several folders: a copy of the same file is one candidate;
    // different results are the tribunal's to settle.
    std::vector<bool> dropped(r.candidates.size(), false);
    // Each list holds indices in reading order, so the copy kept for a content is the first one
    // read, and later identical copies add their folder to its alsoIn.
    for (auto it = byDni.cbegin(); it != byDni.cend(); ++it) {
        const std::vector<std::size_t> &same = it.value();
        if (same.size() < 2) {
            continue;
        }
        std::vector<std::size_t> distinct;
        std::vector<QByteArray> contents;
        for (const std::size_t index : same) {
            // Results are compared by their recomposed document, not by the raw bytes of the
            // files.
            const QByteArray bytes = results_document::compose(r.candidates[index].document);
            const auto found = std::find(contents.begin(), contents.end(), bytes);
            if (found == contents.end()) {
                contents.push_back(bytes);
                distinct.push_back(index);
            } else {
                Candidate &kept = r.candidates[distinct[std::size_t(found - contents.begin())]];
                kept.alsoIn.append(r.candidates[index].folder);
                dropped[index] = true;
            }
        }
        // All copies are identical: one candidate and no conflict.
        if (distinct.size() < 2) {
            continue;
        }
        QStringList where;
        for (const std::size_t index : distinct) {
            Candidate &c = r.candidates[index];
            // Every distinct result is marked conflicting, so each one stands apart until settle()
            // applies a decision.
            c.conflicting = true;
            where.append(u"«%1» (nota final %2)"_s.arg(native(c.path), c.document.finalGrade));
        }
        r.issues.push_back(
            {IssueKind::Duplicate, r.candidates[distinct.front()].path,
             u"El D.N.I. %1 tiene resultados distintos en %2; los dos primeros difieren desde "
             "la línea %3."_s.arg(r.candidates[distinct.front()].document.dni, where.join(u" y "_s),
                                  QString::number(firstDifferentLine(contents[0], contents[1])))});
    }
    // Every attempt of a D.N.I. in one folder knows how many there are.
    QHash<QString, int> attemptsIn;
    // Counted per folder text and dniKey, joined by a newline, over all candidates including
    // earlier attempts, and before the dropped copies are removed.
    for (const Candidate &c : r.candidates) {
        ++attemptsIn[c.folder + u'\n' + results_document::dniKey(c.document.dni)];
    }
    for (Candidate &c : r.candidates) {
        c.attempts = attemptsIn.value(c.folder + u'\n' + results_document::dniKey(c.document.dni));
    }
    std::vector<Candidate> kept;
    kept.reserve(r.candidates.size());
    // Dropped copies are removed only now, after every step above that uses indices.
    for (std::size_t i = 0; i < r.candidates.size(); ++i) {
        if (!dropped[i]) {
            kept.push_back(std::move(r.candidates[i]));
        }
    }
    r.candidates = std::move(kept);
    // The problems that need the tribunal most come first; a missing journal last.
    std::stable_sort(r.issues.begin(), r.issues.end(),
                     [](const Issue &a, const Issue &b) { return a.kind < b.kind; });
    r.date = mostFrequent(dates);
    // Sorted by D.N.I. before ranking, so among equal grades the ranking's stable sort keeps
    // D.N.I. order.
    sort(r.candidates, Order::Dni);
    rank(r.candidates);
    return r;
}

std::vector<Decision> inForce(const std::vector<Decision> &log)
{
    QHash<QString, std::size_t> latest;
    for (std::size_t i = 0; i < log.size(); ++i) {
        // insert replaces the earlier index, so each dniKey ends up holding the index of its last
        // entry.
        latest.insert(results_document::dniKey(log[i].dni), i);
    }
    std::vector<Decision> out;
    for (std::size_t i = 0; i < log.size(); ++i) {
        // Only the latest entry of a D.N.I. survives, and none survives when that entry is Undone:
        // the log "A Stands, B NoneStands, A Undone" gives only B's decision. The output keeps log
        // order.
        if (latest.value(results_document::dniKey(log[i].dni)) == i &&
            log[i].kind != Decision::Kind::Undone) {
            out.push_back(log[i]);
        }
    }
    return out;
}

void settle(Record &record, const std::vector<Decision> &log)
{
    // Earlier outcomes and Decision issues are cleared first, so calling settle() again with a
    // longer log gives the same record as a single call with that log.
    for (Candidate &c : record.candidates) {
        c.settled = Settled::Open;
        c.decision.reset();
    }
    record.issues.erase(
        std::remove_if(record.issues.begin(), record.issues.end(),
                       [](const Issue &i) { return i.kind == IssueKind::Decision; }),
        record.issues.end());
    record.decisions = inForce(log);
    QHash<QString, std::vector<Candidate *>> byDni;
    for (Candidate &c : record.candidates) {
        // Only results that count can be chosen or discarded; earlier attempts keep no decision.
        if (c.counts()) {
            byDni[results_document::dniKey(c.document.dni)].push_back(&c);
        }
    }
    std::vector<Issue> unmatched;
    for (const Decision &d : record.decisions) {
        const std::vector<Candidate *> results = byDni.value(results_document::dniKey(d.dni));
        // Searched only for a Stands decision; for NoneStands, `chosen` stays at the end, and
        // every result below becomes Discarded.
        const auto chosen = std::find_if(results.begin(), results.end(), [&](const Candidate *c) {
            return d.kind == Decision::Kind::Stands && resultKey(*c) == d.chosen;
        });
        // A decision on a D.N.I. with no counting result, or one naming a key that none of its
        // results has, changes nothing: the results stay open, and one Decision issue with no path
        // is added.
        if (results.empty() || (d.kind == Decision::Kind::Stands && chosen == results.end())) {
            unmatched.push_back(
                {IssueKind::Decision,
                 {},
                 u"La decisión del tribunal sobre el D.N.I. %1 (%2) nombra un resultado que no "
                 "está en las carpetas leídas: el caso sigue pendiente."_s.arg(d.dni, d.reason)});
            continue;
        }
        // Every result of the D.N.I. gets the decision; the chosen one Stands and the others are
        // Discarded.
        for (Candidate *c : results) {
            c->decision = d;
            c->settled =
                (chosen != results.end() && *chosen == c) ? Settled::Stands : Settled::Discarded;
        }
    }
    // The problems keep their order: the tribunal's own come after the duplicates.
    const auto at = std::find_if(record.issues.begin(), record.issues.end(),
                                 [](const Issue &i) { return i.kind > IssueKind::Decision; });
    record.issues.insert(at, unmatched.begin(), unmatched.end());
    // Ranked again because settling changes which results are ranked.
    rank(record.candidates);
}

void rank(std::vector<Candidate> &candidates)
{
    std::vector<Candidate *> ranked;
    for (Candidate &c : candidates) {
        // Reset for every candidate, so anything left out below ends with rank 0 and not tied.
        c.rank = 0;
        c.tied = false;
        if (c.counts() && !c.standsApart() && c.settled != Settled::Discarded) {
            ranked.push_back(&c);
        }
    }
    // Stable: equal grades keep the vector's order, which collect() leaves in D.N.I. order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate *a, const Candidate *b) {
        return a->figures.finalGrade > b->figures.finalGrade;
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        // Equal grades share the earlier place, and the next place skips: 9, 8, 8, 7 rank 1, 2, 2,
        // 4, and both 8s are tied. Grades are compared exactly as doubles.
        const bool sameAsBefore =
            i > 0 && ranked[i]->figures.finalGrade == ranked[i - 1]->figures.finalGrade;
        ranked[i]->rank = sameAsBefore ? ranked[i - 1]->rank : int(i) + 1;
        if (sameAsBefore) {
            ranked[i]->tied = true;
            ranked[i - 1]->tied = true;
        }
    }
}

void sort(std::vector<Candidate> &candidates, Order order)
{
    const auto byDni = [](const Candidate &a, const Candidate &b) {
        // D.N.I.s are compared case-insensitively as typed, not by dniKey, and the path breaks a
        // tie.
        const int c = QString::compare(a.document.dni, b.document.dni, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.path < b.path;
    };
    if (order == Order::Dni) {
        std::stable_sort(candidates.begin(), candidates.end(), byDni);
    } else {
        // The ranked results in their places first, then the rest by grade.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](const Candidate &a, const Candidate &b) {
                             // Ranked results come first; among them, descending grade is their
                             // rank order, with D.N.I. breaking ties.
                             if ((a.rank == 0) != (b.rank == 0)) {
                                 return a.rank != 0;
                             }
                             if (a.figures.finalGrade != b.figures.finalGrade) {
                                 return a.figures.finalGrade > b.figures.finalGrade;
                             }
                             return byDni(a, b);
                         });
    }
}

QString number(double value)
{
    // Two decimals with a comma and no grouping; a small negative value such as -0.001 prints
    // "-0,00" and is shown as "0,00".
    QString text = QString::number(value, 'f', 2);
    text.replace(u'.', u',');
    return text == u"-0,00" ? u"0,00"_s : text;
}

QString verificationText(const Candidate &c)
{
    switch (c.verification) {
    case Verification::Verified:
        return c.recovered ? u"Sí (prueba recuperada)"_s : u"Sí"_s;
    case Verification::NoJournal:
        return u"Sin diario"_s;
    case Verification::Disagrees:
        return u"No coincide"_s;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString passedText(const Candidate &c)
{
    // The order of these checks matters: an earlier attempt is named before a pending result, a
    // pending one before a discarded one, and only the rest show their grade.
    if (!c.counts()) {
        return u"Intento anterior %1, no cuenta"_s.arg(c.attempt);
    }
    if (c.standsApart()) {
        return u"Pendiente"_s;
    }
    if (c.settled == Settled::Discarded) {
        return u"No vale (decisión del tribunal)"_s;
    }
    // A pass with keys that no hand typed is never given without its note.
    const QString passed = !c.figures.passed()  ? u"No"_s
                           : c.findings.empty() ? u"Sí"_s
                                                : u"Sí (con teclas que ninguna mano escribió: "
                                                  "véase el anexo)"_s;
    // A result the tribunal chose is no longer pending, since standsApart() needs Open, so it
    // reaches this point and is marked with its decision.
    if (c.settled == Settled::Stands) {
        return passed + u" (decisión del tribunal)"_s;
    }
    // With 3 attempts in its folder, a pass reads "Sí (último de 3 intentos, cuenta)".
    return c.attempts > 1 ? u"%1 (último de %2 intentos, cuenta)"_s.arg(passed).arg(c.attempts)
                          : passed;
}

QString rankText(const Candidate &c)
{
    if (c.rank == 0) {
        return {};
    }
    return c.tied ? u"%1 (empate)"_s.arg(c.rank) : QString::number(c.rank);
}

QString decisionText(const Candidate &c)
{
    if (!c.decision) {
        return {};
    }
    const QString reason = c.decision->reason;
    // Checked before `settled`, because under NoneStands every result is Discarded.
    if (c.decision->kind == Decision::Kind::NoneStands) {
        return u"No vale ningún resultado: %1"_s.arg(reason);
    }
    return c.settled == Settled::Stands ? u"Vale este resultado: %1"_s.arg(reason)
                                        : u"Vale otro resultado: %1"_s.arg(reason);
}

QString decisionText(const Decision &d, const std::vector<Candidate> &candidates)
{
    // Empty parts are left out: no time and no ", por …" when the decision does not store them.
    const QString when = d.decidedAt.isEmpty() ? QString() : journal::localTime(d.decidedAt);
    const QString by = d.decidedBy.isEmpty() ? QString() : u", por %1"_s.arg(d.decidedBy);
    QString what = u"no vale ningún resultado"_s;
    if (d.kind == Decision::Kind::Stands) {
        // By default this shows the first 12 characters of the key; the loop replaces it with the
        // file and grade of a standing candidate of the same D.N.I., the last one found if there
        // are several.
        what = u"vale el resultado %1"_s.arg(d.chosen.left(12));
        for (const Candidate &c : candidates) {
            if (c.settled == Settled::Stands && c.decision &&
                results_document::sameDni(c.document.dni, d.dni)) {
                what = u"vale el resultado de «%1» (nota final %2)"_s.arg(native(c.path),
                                                                          c.document.finalGrade);
            }
        }
    }
    return u"D.N.I. %1: %2. Motivo: %3 (decidido el %4%5)."_s.arg(d.dni, what, d.reason, when, by);
}

QString noHandText(const Candidate &c)
{
    return rhythm::summary(c.findings);
}

QString adaptationText(const Candidate &c)
{
    return adaptation::describe(c.adaptation, c.baseMinutes);
}

QStringList headers()
{
    // The column order must match row().
    return {u"Puesto"_s,
            u"D.N.I."_s,
            u"Nombre y apellidos"_s,
            u"Tiempo (min)"_s,
            u"Aciertos"_s,
            u"Errores"_s,
            u"Tecleaduras exactas/min"_s,
            u"% exactitud"_s,
            u"Nota velocidad"_s,
            u"Nota exactitud"_s,
            u"Nota final"_s,
            u"Aprobado"_s,
            u"Coincide con el diario"_s,
            u"Teclas que ninguna mano escribió"_s,
            u"Fecha y hora"_s,
            u"Decisión del tribunal"_s,
            u"Carpeta"_s,
            u"Adaptación"_s};
}

QStringList row(const Candidate &c)
{
    const results_reader::Figures &f = c.figures;
    // Each field lines up with headers(); figures go through number() for the decimal comma, and
    // counts are written as plain integers.
    return {rankText(c),
            c.document.dni,
            c.document.name,
            QString::number(f.minutes),
            QString::number(f.hits),
            QString::number(f.errors),
            number(f.exactRate),
            number(f.accuracy),
            number(f.speedGrade),
            number(f.accuracyGrade),
            number(f.finalGrade),
            passedText(c),
            verificationText(c),
            noHandText(c),
            c.testTime,
            decisionText(c),
            QDir::toNativeSeparators(c.folder),
            adaptationText(c)};
}

QByteArray csv(const std::vector<Candidate> &candidates, const QList<QStringList> &above)
{
    QList<QStringList> rows;
    rows.reserve(qsizetype(candidates.size()));
    for (const Candidate &c : candidates) {
        rows.append(row(c));
    }
    if (above.isEmpty()) {
        // Without a header block, the table's own header row is the CSV's header.
        return csv::table(headers(), rows);
    }
    // The header block first; the table's header row after an empty row, so that a
    // spreadsheet opens the block as the first rows of the same sheet.
    QList<QStringList> block = above.mid(1);
    block.append(QStringList{});
    block.append(headers());
    block.append(rows);
    // The block's first row takes the header position in csv::table, and the rest of the block
    // follows as ordinary rows.
    return csv::table(above.first(), block);
}

Outcome checkOutput(const QString &output, const QStringList &folders)
{
    // checkWritable comes first and its message is passed on; the folder check runs only when it
    // succeeds.
    if (const Outcome writable = checkWritable(output); !writable) {
        return Outcome::failure(u"No se escribe en «%1»: %2. Elija otro fichero."_s.arg(
            native(output), writable.error()));
    }
    if (const QString folder = folderHolding(output, folders); !folder.isEmpty()) {
        return Outcome::failure(
            u"No se escribe en las carpetas de resultados: «%1» está dentro de «%2». "
            "Elija otro sitio para el fichero."_s.arg(native(output), native(folder)));
    }
    return Outcome::success();
}

QString folderHolding(const QString &path, const QStringList &folders)
{
    // Both the output's folder and the output itself are resolved, so a link placed elsewhere that
    // leads into an input folder is caught too.
    const QString target = resolvedFolder(QFileInfo(path).absolutePath());
    const QString file = resolvedFolder(path);
    for (const QString &folder : folders) {
        const QString input = resolvedFolder(folder);
        for (const QString &candidate : {target, file}) {
            // The added '/' keeps a sibling from matching: /x/res holds /x/res/a.csv but not
            // /x/res2/a.csv. The folder is returned as it was given.
            if (candidate == input || candidate.startsWith(input + u'/')) {
                return folder;
            }
        }
    }
    return {};
}

} // namespace record

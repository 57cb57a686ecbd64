// SPDX-License-Identifier: GPL-3.0-or-later
// Collecting the record: files are read one at a time and kept only as their parsed
// fields, so memory and time grow with the number of files and nothing else.
#include "core/record/record.h"

#include "core/csv.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_replay.h"
#include "core/safe_write.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace record {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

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
    const QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The first line, counted from 1, where two files differ.
int firstDifferentLine(const QByteArray &a, const QByteArray &b)
{
    int line = 1;
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common && a.at(i) == b.at(i); ++i) {
        line += a.at(i) == '\n';
    }
    return line;
}

} // namespace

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
    case IssueKind::Duplicate:
        return u"D.N.I. repetido con resultados distintos"_s;
    case IssueKind::JournalDisagrees:
        return u"Diario que no coincide"_s;
    case IssueKind::NoJournal:
        return u"Fichero sin diario"_s;
    }
    return {};
}

Summary Record::summary() const
{
    Summary s;
    QHash<QString, bool> seen;
    std::vector<double> grades;
    for (const Candidate &c : candidates) {
        const QString key = results_document::dniKey(c.document.dni);
        if (!c.counts() || seen.contains(key)) {
            continue;
        }
        seen.insert(key, true);
        ++s.candidates;
        if (c.standsApart()) {
            ++s.undecided;
            continue;
        }
        const double grade = c.figures.finalGrade;
        ++(c.figures.passed() ? s.passed : s.failed);
        grades.push_back(grade);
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
        s.median = n % 2 ? grades[n / 2] : (grades[n / 2 - 1] + grades[n / 2]) / 2;
    }
    return s;
}

Record collect(const QStringList &folders, const Progress &progress)
{
    Record r;
    QStringList files;
    for (const QString &folder : folders) {
        const QDir dir(folder);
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
    }

    QHash<QString, int> titles;
    QHash<QString, int> dates;
    QHash<QString, std::vector<std::size_t>> byDni;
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
            c.folder = QFileInfo(path).path();
            c.document = reading.document;
            c.figures = reading.figures;
            c.attempt = journal::attemptOf(QFileInfo(path).fileName());
            // A journal's name that leads nowhere is there too, and is checked (and refused).
            const QFileInfo journalEntry(journal::pathFor(path));
            if (journalEntry.exists() || journalEntry.isSymLink()) {
                const journal::Verification v = journal::verify(path);
                c.verification = v.agrees ? Verification::Verified : Verification::Disagrees;
                c.recovered = v.agrees && v.recovered;
                if (!v.agrees) {
                    r.issues.push_back({IssueKind::JournalDisagrees, path,
                                        u"«%1»: %2"_s.arg(native(path), v.message)});
                }
            } else {
                r.issues.push_back(
                    {IssueKind::NoJournal, path,
                     u"«%1»: no hay diario de teclas a su lado."_s.arg(native(path))});
            }
            ++titles[c.document.title];
            ++dates[c.document.date];
            // Earlier attempts are kept evidence, not results that compete.
            if (c.counts()) {
                byDni[results_document::dniKey(c.document.dni)].push_back(r.candidates.size());
            }
            r.candidates.push_back(std::move(c));
        }
        if (progress) {
            progress(i + 1, total);
        }
    }

    // The same D.N.I. in several folders: a copy of the same file is one candidate;
    // different results are the tribunal's to settle.
    std::vector<bool> dropped(r.candidates.size(), false);
    for (auto it = byDni.cbegin(); it != byDni.cend(); ++it) {
        const std::vector<std::size_t> &same = it.value();
        if (same.size() < 2) {
            continue;
        }
        std::vector<std::size_t> distinct;
        std::vector<QByteArray> contents;
        for (const std::size_t index : same) {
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
        if (distinct.size() < 2) {
            continue;
        }
        QStringList where;
        for (const std::size_t index : distinct) {
            Candidate &c = r.candidates[index];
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
    for (const Candidate &c : r.candidates) {
        ++attemptsIn[c.folder + u'\n' + results_document::dniKey(c.document.dni)];
    }
    for (Candidate &c : r.candidates) {
        c.attempts = attemptsIn.value(c.folder + u'\n' + results_document::dniKey(c.document.dni));
    }
    std::vector<Candidate> kept;
    kept.reserve(r.candidates.size());
    for (std::size_t i = 0; i < r.candidates.size(); ++i) {
        if (!dropped[i]) {
            kept.push_back(std::move(r.candidates[i]));
        }
    }
    r.candidates = std::move(kept);
    // The problems that need the tribunal most come first; a missing journal last.
    std::stable_sort(r.issues.begin(), r.issues.end(),
                     [](const Issue &a, const Issue &b) { return a.kind < b.kind; });
    r.title = mostFrequent(titles);
    r.date = mostFrequent(dates);
    sort(r.candidates, Order::Dni);
    return r;
}

void sort(std::vector<Candidate> &candidates, Order order)
{
    const auto byDni = [](const Candidate &a, const Candidate &b) {
        const int c = QString::compare(a.document.dni, b.document.dni, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.path < b.path;
    };
    if (order == Order::Dni) {
        std::stable_sort(candidates.begin(), candidates.end(), byDni);
    } else {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](const Candidate &a, const Candidate &b) {
                             if (a.figures.finalGrade != b.figures.finalGrade) {
                                 return a.figures.finalGrade > b.figures.finalGrade;
                             }
                             return byDni(a, b);
                         });
    }
}

QString number(double value)
{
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
    return {};
}

QString passedText(const Candidate &c)
{
    if (!c.counts()) {
        return u"Intento anterior %1, no cuenta"_s.arg(c.attempt);
    }
    if (c.standsApart()) {
        return u"Pendiente"_s;
    }
    const QString passed = c.figures.passed() ? u"Sí"_s : u"No"_s;
    return c.attempts > 1 ? u"%1 (último de %2 intentos, cuenta)"_s.arg(passed).arg(c.attempts)
                          : passed;
}

QStringList headers()
{
    return {u"D.N.I."_s,         u"Nombre y apellidos"_s,
            u"Tiempo (min)"_s,   u"Aciertos"_s,
            u"Errores"_s,        u"Tecleaduras exactas/min"_s,
            u"% exactitud"_s,    u"Nota velocidad"_s,
            u"Nota exactitud"_s, u"Nota final"_s,
            u"Aprobado"_s,       u"Coincide con el diario"_s,
            u"Carpeta"_s};
}

QStringList row(const Candidate &c)
{
    const results_reader::Figures &f = c.figures;
    return {c.document.dni,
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
            QDir::toNativeSeparators(c.folder)};
}

QByteArray csv(const std::vector<Candidate> &candidates)
{
    QList<QStringList> rows;
    rows.reserve(qsizetype(candidates.size()));
    for (const Candidate &c : candidates) {
        rows.append(row(c));
    }
    return csv::table(headers(), rows);
}

Outcome checkOutput(const QString &output, const QStringList &folders)
{
    if (const Outcome writable = checkWritable(output); !writable) {
        return Outcome::failure(u"No se escribe en «%1»: %2. Elija otro fichero."_s.arg(
            native(output), writable.error()));
    }
    const QString target = resolvedFolder(QFileInfo(output).absolutePath());
    const QString file = resolvedFolder(output);
    for (const QString &folder : folders) {
        const QString input = resolvedFolder(folder);
        for (const QString &candidate : {target, file}) {
            if (candidate == input || candidate.startsWith(input + u'/')) {
                return Outcome::failure(
                    u"No se escribe en las carpetas de resultados: «%1» está dentro de «%2». "
                    "Elija otro sitio para el fichero."_s.arg(native(output), native(folder)));
            }
        }
    }
    return Outcome::success();
}

} // namespace record

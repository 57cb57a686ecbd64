// SPDX-License-Identifier: GPL-3.0-or-later
// The server's copies are laid out in a private temporary folder, one folder for each
// results folder of the workstations, under the names the workstations gave them, and
// the record reads that as it reads any folder; then every path is given back its real
// name, so the table from the server is the table from the folders, byte for byte.
#include "storage/server/server_record.h"

#include "core/journal/journal_format.h"
#include "core/record/tribunal_file.h"
#include "core/safe_read.h"
#include "storage/server/server_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace server {

namespace {

// One test as the server keeps it.
struct Copy
{
    // The path as the workstation gave it; for an earlier attempt it is changed to an attempt
    // name.
    QString resultsPath; // where the workstation wrote it
    QByteArray results;
    QByteArray journal;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Adds one Copy per journal for which the server holds a results file. If the query fails, its
// outcome is returned as is and copies gets nothing.
Outcome readCopies(Connection &connection, std::vector<Copy> &copies)
{
    // The newest results file of each journal; its journal, line after line.
    const Result r = connection.exec(
        "WITH newest AS (SELECT DISTINCT ON (workstation, journal) workstation, journal, path, "
        "content FROM tecleaduras.results_files ORDER BY workstation, journal, received_at DESC), "
        "lines AS (SELECT l.workstation, l.journal, "
        "string_agg(l.content, ''::bytea ORDER BY l.line_number) AS journal_bytes "
        "FROM tecleaduras.journal_lines l JOIN newest n USING (workstation, journal) "
        "GROUP BY l.workstation, l.journal) "
        "SELECT n.path, n.content, coalesce(x.journal_bytes, ''::bytea), j.received_at "
        "FROM newest n JOIN tecleaduras.journals j USING (workstation, journal) "
        "LEFT JOIN lines x USING (workstation, journal)");
    if (!r.ok()) {
        return r.outcome;
    }
    // A retake on one workstation leaves two journals for one results path: the earlier
    // are the attempts the folder keeps under attempt names.
    std::map<std::pair<QString, QByteArray>, Copy> byPathAndTime;
    // Each row is the path, the results bytes and the journal bytes (both as hex text, hence
    // byteaFromText, with an empty journal when no lines came), then the journal's reception time
    // as text. The map orders entries by path and then by that text. A row with the same path and
    // time as an earlier one replaces it.
    for (const QList<QByteArray> &row : r.rows) {
        const QString path = QString::fromUtf8(row[0]);
        byPathAndTime[{path, row[3]}] = {path, byteaFromText(row[1]), byteaFromText(row[2])};
    }
    // count holds how many journals share each results path.
    QHash<QString, int> count;
    for (const auto &[key, copy] : byPathAndTime) {
        ++count[key.first];
    }
    QHash<QString, int> seen;
    // Walking in the map's order, every copy of a path except the last is renamed to an attempt
    // name numbered from 1. Three journals for "x.txt" give "x.intento-1.txt", "x.intento-2.txt"
    // and "x.txt", all in the same folder.
    for (auto &[key, copy] : byPathAndTime) {
        const int n = ++seen[key.first];
        if (n < count.value(key.first)) {
            const QFileInfo info(copy.resultsPath);
            copy.resultsPath =
                QDir(info.path())
                    .filePath(u"%1.intento-%2.txt"_s.arg(info.completeBaseName()).arg(n));
        }
        copies.push_back(std::move(copy));
    }
    return {};
}

// Gives every path under a private folder its real name back.
class Names
{
public:
    // Pairs are kept in the order added and applied in that order.
    void add(const QString &privateFolder, const QString &realFolder)
    {
        m_pairs.append({privateFolder, realFolder});
    }
    // Each pair is substituted twice, first with native separators and then as given, so a path
    // written in either form inside a path or a message is mapped. This is plain text
    // substitution.
    QString real(QString text) const
    {
        for (const auto &[from, to] : m_pairs) {
            text.replace(native(from), native(to));
            text.replace(from, to);
        }
        return text;
    }

private:
    QList<std::pair<QString, QString>> m_pairs;
};

// Checks the server's copies against the .txt files in the tribunal's folders and adds a
// ServerDiffers issue for each mismatch.
void compareWithFolders(const std::vector<Copy> &copies, const QStringList &folders,
                        record::Record &r)
{
    // A name maps to one copy. names counts the copies that carry each file name, so a name shared
    // by several copies is never used to match.
    QHash<QString, const Copy *> byName;
    QHash<QString, int> names;
    QHash<QString, const Copy *> byPath;
    for (const Copy &c : copies) {
        byPath.insert(QFileInfo(c.resultsPath).absoluteFilePath(), &c);
        const QString name = QFileInfo(c.resultsPath).fileName();
        byName.insert(name, &c);
        ++names[name];
    }
    const auto differs = [&](const QString &path, const QString &what) {
        r.issues.push_back(
            {record::IssueKind::ServerDiffers, path, u"«%1»: %2"_s.arg(native(path), what)});
    };
    QHash<const Copy *, bool> matched;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // Hidden and system files are listed too, sorted by name.
        const QStringList files =
            dir.entryList({u"*.txt"_s}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
        for (const QString &name : files) {
            const QString path = dir.filePath(name);
            // The same path, or the only copy of that name when the folder is mounted
            // elsewhere on the tribunal's machine.
            const Copy *copy = byPath.value(QFileInfo(path).absoluteFilePath());
            // Falls back to the file name only when exactly one copy has that name.
            if (!copy && names.value(name) == 1) {
                copy = byName.value(name);
            }
            if (!copy) {
                differs(path, u"el servidor no tiene este fichero de resultados."_s);
                continue;
            }
            matched.insert(copy, true);
            // The results file and its journal are compared byte for byte with the copy. A journal
            // that cannot be read is reported as missing; one that reads differently is reported
            // as changed.
            const WholeRead results = readWhole(path, copy->results.size() + 1);
            if (!results.ok() || results.bytes != copy->results) {
                differs(path, u"el fichero de resultados no es el que guarda el servidor."_s);
            }
            const QString journalPath = journal::pathFor(path);
            const WholeRead kept = readWhole(journalPath, copy->journal.size() + 1);
            if (!kept.ok()) {
                differs(journalPath, u"falta el diario que guarda el servidor."_s);
            } else if (kept.bytes != copy->journal) {
                differs(journalPath, u"el diario no es el que guarda el servidor: se ha "
                                     "cambiado o escrito de nuevo en la carpeta."_s);
            }
        }
    }
    // With no folders given nothing was compared, so no copy is reported as absent from them.
    if (folders.isEmpty()) {
        return;
    }
    // Copies that matched no file are reported as kept only on the server.
    for (const Copy &c : copies) {
        if (!matched.contains(&c)) {
            differs(c.resultsPath, u"el servidor guarda este resultado y no está en las "
                                   "carpetas."_s);
        }
    }
}

} // namespace

// Builds the record from the server alone. The copies are written to a temporary folder, read by
// record::collect as if they were workstation folders, and given their real paths back. They are
// then compared with the folders, and the tribunal's decisions are applied. A failure to read the
// server or to write a copy ends the call with that failure as the outcome.
ServerRecord collect(Connection &connection, const QStringList &folders,
                     const record::Progress &progress, const QString &title)
{
    ServerRecord out;
    std::vector<Copy> copies;
    if (Outcome read = readCopies(connection, copies); !read) {
        out.outcome = Outcome::failure(
            u"No se pudieron leer los resultados del servidor. %1"_s.arg(read.error()));
        return out;
    }
    // QTemporaryDir removes the folder and every copy in it when it goes out of scope at return,
    // after record::collect has read them.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        out.outcome = Outcome::failure(
            u"No se pudo crear una carpeta temporal: %1"_s.arg(scratch.errorString()));
        return out;
    }
    Names names;
    std::vector<record::Issue> skipped;
    QHash<QString, QString> privateOf; // real folder -> private folder
    QStringList privateFolders;
    for (const Copy &c : copies) {
        const QFileInfo info(c.resultsPath);
        const QString realFolder = info.path();
        // There is one private folder per real folder, named by the count so far: "0", "1" and so
        // on, under the temporary folder.
        QString folder = privateOf.value(realFolder);
        if (folder.isEmpty()) {
            folder = scratch.filePath(QString::number(privateOf.size()));
            QDir().mkpath(folder);
            privateOf.insert(realFolder, folder);
            privateFolders.append(folder);
            names.add(folder, realFolder);
        }
        // A workstation's name for its file is outside input: a name that is not a
        // results file's, or one that another copy took, is listed and left out.
        const QString name = info.fileName();
        const QString results = QDir(folder).filePath(name);
        // A name must end in .txt, in any case, and have something before it. A name already
        // written in that private folder is also skipped, so the first copy of a name wins.
        if (!name.endsWith(u".txt"_s, Qt::CaseInsensitive) || name.size() <= 4 ||
            QFileInfo::exists(results)) {
            skipped.push_back({record::IssueKind::ServerDiffers, c.resultsPath,
                               u"«%1»: el servidor guarda un resultado con un nombre que no es el "
                               "de un fichero de resultados, o repetido; no se ha leído."_s.arg(
                                   native(c.resultsPath))});
            continue;
        }
        // Each copy becomes two files: the results file and its journal, at the path
        // journal::pathFor derives from it.
        for (const auto &[path, bytes] :
             {std::pair{results, c.results}, std::pair{journal::pathFor(results), c.journal}}) {
            // A private copy read once, at once: no need to wait for the disk.
            QFile file(path);
            // NewOnly makes the open fail when the file already exists, so no copy overwrites
            // another. A short write or a failed flush stops the whole collection.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                file.write(bytes) != bytes.size() || !file.flush()) {
                out.outcome =
                    Outcome::failure(u"No se pudo escribir la copia temporal «%1»: %2"_s.arg(
                        native(path), file.errorString()));
                return out;
            }
        }
    }
    // The record is read from the private folders, so every path and message in it names the
    // private folders until they are mapped back below.
    out.record = record::collect(privateFolders, progress, title);
    for (record::Candidate &c : out.record.candidates) {
        c.path = names.real(c.path);
        c.folder = names.real(c.folder);
        for (QString &also : c.alsoIn) {
            also = names.real(also);
        }
    }
    for (record::Issue &issue : out.record.issues) {
        issue.path = names.real(issue.path);
        issue.message = names.real(issue.message);
    }
    // The comparison's issues and the skipped names are added after the mapping; they already
    // carry real paths.
    compareWithFolders(copies, folders, out.record);
    out.record.issues.insert(out.record.issues.end(), skipped.begin(), skipped.end());
    // The stable sort groups issues by kind while keeping each kind's issues in the order they
    // were added.
    std::stable_sort(
        out.record.issues.begin(), out.record.issues.end(),
        [](const record::Issue &a, const record::Issue &b) { return a.kind < b.kind; });
    std::vector<record::Decision> decisions;
    std::vector<record::Issue> unreadable;
    // A failure to read the decisions returns the record built so far, with that failure as the
    // outcome.
    if (Outcome read = readDecisions(connection, decisions, &unreadable); !read) {
        out.outcome = Outcome::failure(
            u"No se pudieron leer las decisiones del tribunal del servidor. %1"_s.arg(
                read.error()));
        return out;
    }
    record::settle(out.record, decisions);
    // Unreadable decisions are inserted before the first issue whose kind comes after Decision, or
    // at the end when there is none.
    const auto at =
        std::find_if(out.record.issues.begin(), out.record.issues.end(),
                     [](const record::Issue &i) { return i.kind > record::IssueKind::Decision; });
    out.record.issues.insert(at, unreadable.begin(), unreadable.end());
    return out;
}

// Reads every decision in the order of its id. unreadable may be null, and then rows that do not
// parse are left out without an issue.
Outcome readDecisions(Connection &connection, std::vector<record::Decision> &decisions,
                      std::vector<record::Issue> *unreadable)
{
    // The time comes back as UTC text in the form YYYY-MM-DDTHH:MM:SSZ.
    const Result r =
        connection.exec("SELECT dni, decision, decided_by, "
                        "to_char(decided_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') "
                        "FROM tecleaduras.decisions ORDER BY id");
    if (!r.ok()) {
        return r.outcome;
    }
    for (const QList<QByteArray> &row : r.rows) {
        // The D.N.I., author and time are filled in before parsing, so an unreadable row can still
        // be named in its issue.
        record::Decision d;
        d.dni = QString::fromUtf8(row[0]);
        d.decidedBy = QString::fromUtf8(row[2]);
        d.decidedAt = QString::fromUtf8(row[3]);
        // A row the program did not write is left out rather than misread.
        const Outcome parsed = tribunal_file::parseDecisionValue(QString::fromUtf8(row[1]), d);
        if (parsed) {
            decisions.push_back(d);
        } else if (unreadable) {
            unreadable->push_back(
                {record::IssueKind::Decision,
                 {},
                 u"Una decisión que guarda el servidor sobre el D.N.I. %1 (de %2, el %3) no se "
                 "entiende y no se aplica: %4."_s.arg(
                     d.dni, d.decidedBy, journal::localTime(d.decidedAt), parsed.error())});
        }
    }
    return {};
}

// Stores one decision. The D.N.I. and the text from tribunal_file::decisionValue go as text
// parameters. The server fills in the author as session_user and the time with clock_timestamp(),
// the moment of the insert rather than the start of the transaction.
Outcome addDecision(Connection &connection, const record::Decision &decision)
{
    const Result r = connection.exec(
        "INSERT INTO tecleaduras.decisions (dni, decision, decided_by, decided_at) "
        "VALUES ($1, $2, session_user, clock_timestamp())",
        {{decision.dni.toUtf8()}, {tribunal_file::decisionValue(decision).toUtf8()}});
    if (!r.ok()) {
        return Outcome::failure(
            u"No se pudo guardar la decisión del tribunal en el servidor. %1"_s.arg(
                r.outcome.error()));
    }
    return {};
}

} // namespace server

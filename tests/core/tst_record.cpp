// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's record: two rooms' folders read into one checked table (a broken
// file, the same D.N.I. in both rooms, journals that agree and one that does not),
// the figures summed up, the CSV for a Spanish spreadsheet, outputs kept out of the
// folders, and the command as a secretary runs it. Links the record and the journal.
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_replay.h"
#include "core/journal/journal_writer.h"
#include "core/record/record.h"
#include "core/record/tribunal_file.h"
#include "core/scoring.h"
#include "results_factory.h"
#include "test_files.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A candidate typed in the program with its journal beside the results file: the
// session judges the keys, the journal listens, the file is written as the window does.
// A test `cutOff` ends with its last key: no results file, as a power cut leaves it.
// Its keys come from `source`, as the platform told.
QString journaled(const QString &folder, const QString &dni, bool cutOff = false,
                  key_source::Source source = key_source::Source::Unknown,
                  const Adaptation &granted = {}, const QString &time = u"05"_s)
{
    // Eleven characters, each judged as one key, so every journaled candidate has 11 keys.
    const QString text = u"Hola mundo."_s;
    // The results file is named EXAMEN-<dni>.txt in the folder, and journal::pathFor derives the
    // journal's path from it.
    const QString resultsPath = QDir(folder).filePath(u"EXAMEN-"_s + dni + u".txt"_s);
    ExamSession session(ExamSession::Mode::Exam);
    journal::Writer writer(ExamSession::Mode::Exam);
    // The writer opens its journal before the session starts, so it hears every event; if it
    // cannot open, qFatal stops the whole run.
    if (!writer.open(journal::pathFor(resultsPath),
                     {u"PRUEBA DE ACCESO 2024"_s, u"es_ES"_s, resultsPath, false})) {
        qFatal("journal not opened");
    }
    session.addListener(&writer);
    // The time field as printed on the results: the base time lengthened by any grant, so "05"
    // with three extra minutes becomes "08".
    const QString timeField = ExamSession::timeFieldText(time, granted);
    // The journal records the same field texts the session is started with below, so a replay can
    // be compared with the results file.
    writer.setFieldTexts({time, u"100"_s, u"250"_s, u"400"_s, u"92"_s});
    ExamSession::StartInputs in;
    in.dni = dni;
    in.name = u"Con Diario"_s;
    in.text = text;
    in.time = time;
    in.adaptation = granted;
    in.minimumToScore = u"100"_s;
    in.minimumToPass = u"250"_s;
    in.maximum = u"400"_s;
    in.accuracyToPass = u"92"_s;
    // A start refused here means the fixture itself is broken, so the run stops instead of testing
    // a half-made candidate.
    if (!session.start(in).ok()) {
        qFatal("start refused");
    }
    qint64 ms = 0;
    // Keys come 100 ms apart from 0, so the 11 keys span 0 to 1000 ms. Each key carries the ANSI
    // code of its character and the given source.
    for (const QChar c : text) {
        session.judgeKey({ansi_codec::codeOf(c), false, false, false, source}, ms);
        ms += 100;
    }
    // A cut-off test closes its journal after the last key and writes no results file, leaving
    // only the journal behind.
    if (cutOff) {
        writer.close();
        return resultsPath;
    }
    // The document is built from the session's own hits and errors. Its counters and grades are
    // formatted with a Spanish locale, so the figures carry decimal commas.
    results_document::Document d =
        results_factory::document(dni, session.name(), session.hits(), session.errors(), 0);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const auto counters = scoring::counterTexts(session.scoringInputs(), spanish);
    const auto grades = scoring::gradeTexts(session.figures(), spanish);
    results_document::setFigures(d, counters, grades);
    d.typedLines = {text};
    d.time = timeField;
    // The session learns the write's outcome while the writer still listens, and only then is the
    // journal closed.
    const auto written = results_document::write(folder, resultsPath, results_document::compose(d));
    session.recordResultsWritten(resultsPath, written);
    writer.close();
    return resultsPath;
}

// The text of a PDF as pdftotext gives it, blanks run together; none without pdftotext.
std::optional<QString> pdfText(const QString &pdf, const QStringList &options = {})
{
    QProcess pdftotext;
    // "-" sends the text to standard output, and "-enc UTF-8" keeps accented letters readable by
    // fromUtf8.
    pdftotext.start(u"pdftotext"_s,
                    QStringList{u"-enc"_s, u"UTF-8"_s} + options + QStringList{pdf, u"-"_s});
    // If pdftotext cannot start or runs over 60 s, nullopt lets the caller skip instead of
    // failing.
    if (!pdftotext.waitForStarted() || !pdftotext.waitForFinished(60000)) {
        return std::nullopt;
    }
    // simplified() joins runs of whitespace and line breaks into single blanks, so a needle may
    // span lines of the PDF.
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
}

// A snapshot of every entry under the folder, hidden ones included, as path, size and modification
// time to the millisecond, sorted. Two snapshots are equal only if nothing was added, removed,
// resized or touched.
QStringList listing(const QString &folder)
{
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        all.append(info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                   info.lastModified().toString(Qt::ISODateWithMs));
    }
    all.sort();
    return all;
}

// Two rooms' folders in one temporary folder: a pass copied to both rooms, a fail, a D.N.I. with
// different figures in each room, a broken file, a journaled candidate and one whose file was
// changed after its journal.
struct TwoRooms
{
    // dir is declared before roomA and roomB, so it is constructed first and their filePath calls
    // see the temporary folder.
    QTemporaryDir dir;
    QString roomA = dir.filePath(u"aula1"_s);
    QString roomB = dir.filePath(u"aula2"_s);

    TwoRooms()
    {
        QDir().mkdir(roomA);
        QDir().mkdir(roomB);
        using results_factory::document;
        using results_factory::write;
        // Passed, 8,09 final; also copied as it is to the other room.
        const auto passed = document(u"11111111H"_s, u"Ana Pérez"_s, 1500, 10, 300);
        // The same file written to both rooms is one candidate listed with the other room in
        // alsoIn, not a duplicate.
        write(roomA, passed);
        write(roomB, passed);
        write(roomA, document(u"22222222J"_s, u"Luis Gil"_s, 600, 100, 300)); // failed
        // The same D.N.I. with other figures in each room.
        write(roomA, document(u"33333333P"_s, u"Eva Sanz"_s, 1400, 5, 300));
        write(roomB, document(u"33333333P"_s, u"Eva Sanz"_s, 1700, 5, 300));
        QFile broken(QDir(roomB).filePath(u"EXAMEN-roto.txt"_s));
        broken.open(QIODevice::WriteOnly);
        broken.write("\r\r\n\r\r\n");
        broken.close();
        journaled(roomB, u"44444444A"_s);
        // Its journal stays, but the file's figures were changed afterwards.
        const QString tampered = journaled(roomB, u"55555555K"_s);
        QFile file(tampered);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        file.close();
        bytes.replace("NOMBRE Y APELLIDOS: Con Diario", "NOMBRE Y APELLIDOS: Con Dinero");
        bytes.replace("FDO. Con Diario", "FDO. Con Dinero");
        // Truncate drops the old bytes, and the file is closed when it goes out of scope.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
};

} // namespace

class TestRecord : public QObject
{
    Q_OBJECT

private slots:
    void collectsTwoRooms();
    void hostileFilesAreNamed_data();
    void hostileFilesAreNamed();
    void sameCandidateInTwoRooms_data();
    void sameCandidateInTwoRooms();
    void summaryOfGrades();
    void retakesAreListedTogether();
    void csvForASpanishSpreadsheet();
    void outputKeptOutOfTheFolders_data();
    void outputKeptOutOfTheFolders();
    void command_data();
    void command();
    void rulesAndOtherExams();
    void ranksWithTies();
    void settlingAPendingCase_data();
    void settlingAPendingCase();
    void journalsWithoutResults();
    void tribunalFileRoundTrip();
    void recordATribunalSigns();
    void keysNoHandTypedAreNoted();
    void adaptationsAreListed();
};

void TestRecord::collectsTwoRooms()
{
    TwoRooms rooms;
    // Taken before collecting, so the comparison afterwards proves that reading the rooms changed
    // nothing in them.
    const QStringList before = listing(rooms.dir.path());
    QList<int> progress;
    // The callback packs each report as done * 100 + total.
    const record::Record r = record::collect({rooms.roomA, rooms.roomB}, [&](int done, int total) {
        progress.append(done * 100 + total);
    });
    QCOMPARE(listing(rooms.dir.path()), before);
    // The rooms hold eight files under results names (three in aula1, five in aula2), so there are
    // eight reports and the last is 8 of 8, packed as 808.
    QCOMPARE(progress.size(), 8);
    QCOMPARE(progress.back(), 808);

    QStringList rows;
    for (const record::Candidate &c : r.candidates) {
        rows.append(c.document.dni + u' ' + record::passedText(c) + u' ' +
                    record::verificationText(c) + u' ' + QDir(c.folder).dirName());
    }
    // Rows come in D.N.I. order, the duplicate once per room. The broken file is no candidate, and
    // the disagreeing journal leaves its result pending.
    QCOMPARE(rows,
             QStringList({u"11111111H Sí Sin diario aula1"_s, u"22222222J No Sin diario aula1"_s,
                          u"33333333P Pendiente Sin diario aula1"_s,
                          u"33333333P Pendiente Sin diario aula2"_s, u"44444444A Sí Sí aula2"_s,
                          u"55555555K Pendiente No coincide aula2"_s}));
    // The copied pass is one candidate in aula1 whose alsoIn names aula2.
    QCOMPARE(r.candidates.front().alsoIn, QStringList{rooms.roomB});

    QMap<record::IssueKind, QStringList> issues;
    for (const record::Issue &issue : r.issues) {
        issues[issue.kind].append(QFileInfo(issue.path).fileName());
    }
    QCOMPARE(issues.value(record::IssueKind::Malformed), QStringList{u"EXAMEN-roto.txt"_s});
    // Only one issue is raised for the D.N.I. found in both rooms.
    QCOMPARE(issues.value(record::IssueKind::Duplicate), QStringList{u"EXAMEN-33333333P.txt"_s});
    QCOMPARE(issues.value(record::IssueKind::JournalDisagrees),
             QStringList{u"EXAMEN-55555555K.txt"_s});
    // Five files have no journal: the pass in both rooms, the fail, and the duplicate D.N.I. in
    // both rooms.
    QCOMPARE(issues.value(record::IssueKind::NoJournal).size(), 5);
    const auto duplicate = std::find_if(r.issues.begin(), r.issues.end(), [](const auto &i) {
        return i.kind == record::IssueKind::Duplicate;
    });
    // The message names both paths with their final grades and the first line where the files
    // differ.
    QCOMPARE(duplicate->message,
             u"El D.N.I. 33333333P tiene resultados distintos en «%1» (nota final 7,87) y «%2» "
             "(nota final 8,89); los dos primeros difieren desde la línea 10."_s.arg(
                 QDir(rooms.roomA).filePath(u"EXAMEN-33333333P.txt"_s),
                 QDir(rooms.roomB).filePath(u"EXAMEN-33333333P.txt"_s)));
    const auto malformed = std::find_if(r.issues.begin(), r.issues.end(), [](const auto &i) {
        return i.kind == record::IssueKind::Malformed;
    });
    QVERIFY(malformed->message.endsWith(
        u"EXAMEN-roto.txt»: el fichero está cortado: termina en la línea 2 y falta «una línea vacía»."_s
            .replace(u"»: el"_s, u"»: Línea 3 (línea vacía): el"_s)));
    QCOMPARE(r.title, u"PRUEBA DE ACCESO 2024"_s);
    QCOMPARE(r.date, u"martes, 14 de mayo de 2024"_s);
    // Any issue, even NoJournal alone, counts as a problem.
    QVERIFY(r.hasProblems());
}

// Whatever lies under a results file's or a journal's name in a room's folder is read
// with a limit, never waited for: it is named among the problems with why, and the rest
// of the room is read, by the record and by the command.
void TestRecord::hostileFilesAreNamed_data()
{
    // Fills the kind and reason columns: which hostile thing is planted and the words its message
    // must contain.
    fixture::hostileFileRows();
}

void TestRecord::hostileFilesAreNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString room = dir.filePath(u"aula"_s);
    QDir().mkdir(room);
    // One good journaled candidate, so the test can show that the rest of the room is still read.
    journaled(room, u"44444444A"_s);
    const QString planted = journaled(room, u"77777777B"_s);
    // The real journal is removed first, so the hostile thing takes its name.
    QVERIFY(QFile::remove(journal::pathFor(planted)));
    // Each plant gets the limit of the reader that will meet it, so size rows go just past that
    // reader's limit.
    fixture::plantHostileFile(kind, journal::pathFor(planted), journal::kMaxBytes);
    const QString file = QDir(room).filePath(u"EXAMEN-00000000T.txt"_s);
    fixture::plantHostileFile(kind, file, results_reader::kMaxBytes);

    const record::Record r = record::collect({room});
    QStringList rows;
    for (const record::Candidate &c : r.candidates) {
        rows.append(c.document.dni + u' ' + record::verificationText(c));
    }
    // The planted results file gives no candidate. 77777777B's results still read, but with its
    // journal replaced they are marked as not agreeing.
    QCOMPARE(rows, (QStringList{u"44444444A Sí"_s, u"77777777B No coincide"_s}));
    // Exactly two issues: the unreadable results file first, then the disagreeing journal; the
    // good candidate adds none.
    QCOMPARE(r.issues.size(), 2u);
    QCOMPARE(r.issues[0].kind, record::IssueKind::Unreadable);
    QCOMPARE(r.issues[0].path, file);
    QVERIFY2(r.issues[0].message.contains(reason, Qt::CaseInsensitive),
             qPrintable(r.issues[0].message));
    QCOMPARE(r.issues[1].kind, record::IssueKind::JournalDisagrees);
    QCOMPARE(r.issues[1].path, planted);
    QVERIFY2(r.issues[1].message.contains(reason), qPrintable(r.issues[1].message));

    QProcess tool;
    tool.start(QStringLiteral(ACTA_TOOL), {room});
    QVERIFY(tool.waitForFinished(60000));
    const QString output = QString::fromUtf8(tool.readAllStandardOutput());
    // Exit code 1 means the record was made but has problems; the command still counts both
    // candidates.
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(output.contains(u"Candidatos: 2;"_s), qPrintable(output));
    QVERIFY2(output.contains(u"Fichero que no se puede leer: «%1»"_s.arg(file)),
             qPrintable(output));
    QVERIFY2(output.contains(u"Diario que no coincide: «%1»"_s.arg(planted)), qPrintable(output));
}

// The same candidate in two rooms is found whatever letter case or compatibility form
// the D.N.I. was typed in, and stands apart until the tribunal decides; one with a
// space that cannot be seen is not a results file the program writes.
void TestRecord::sameCandidateInTwoRooms_data()
{
    QTest::addColumn<QString>("dniA");
    QTest::addColumn<QString>("dniB");
    QTest::addColumn<bool>("duplicate"); // else the first file is refused as malformed

    // A lower-case letter is the same D.N.I. as its capital.
    QTest::newRow("letter case") << u"12345678z"_s << u"12345678Z"_s << true;
    // The superscript two is taken as the digit 2, so both rows end in the same number.
    QTest::newRow("superscript digit") << u"1234567²"_s << u"12345672"_s << true;
    // A trailing no-break space is refused outright: the first file is malformed and no duplicate
    // is raised.
    QTest::newRow("no-break space") << u"12345678Z\u00a0"_s << u"12345678Z"_s << false;
}

void TestRecord::sameCandidateInTwoRooms()
{
    QFETCH(QString, dniA);
    QFETCH(QString, dniB);
    QFETCH(bool, duplicate);
    TwoRooms rooms;
    using results_factory::document;
    // Different hits in each room, so the two files really conflict.
    const QString a = results_factory::write(rooms.roomA, document(dniA, u"Ana"_s, 1400, 5, 300));
    const QString b = results_factory::write(rooms.roomB, document(dniB, u"Ana"_s, 1700, 5, 300));

    const record::Record r = record::collect({rooms.roomA, rooms.roomB});
    const auto issueOf = [&](record::IssueKind kind, const QString &path) {
        return std::find_if(r.issues.begin(), r.issues.end(), [&](const record::Issue &i) {
            return i.kind == kind && i.path == path;
        });
    };
    // Either file may carry the Duplicate issue, so both paths are tried.
    if (duplicate) {
        QVERIFY(issueOf(record::IssueKind::Duplicate, a) != r.issues.end() ||
                issueOf(record::IssueKind::Duplicate, b) != r.issues.end());
        for (const record::Candidate &c : r.candidates) {
            if (c.path == a || c.path == b) {
                QCOMPARE(record::passedText(c), u"Pendiente"_s);
            }
        }
        // TwoRooms' five D.N.I.s plus this one make six.
        QCOMPARE(r.summary().candidates, 6);
        // Theirs, the rooms' own pair and the result its journal disagrees with.
        QCOMPARE(r.summary().undecided, 3);
        return;
    }
    // The file with the no-break space is the one refused.
    const auto malformed = issueOf(record::IssueKind::Malformed, a);
    QVERIFY(malformed != r.issues.end());
    QVERIFY2(malformed->message.contains(
                 u"El D.N.I. no puede contener espacios especiales ni caracteres invisibles."_s),
             qPrintable(malformed->message));
}

void TestRecord::summaryOfGrades()
{
    TwoRooms rooms;
    const record::Summary s = record::collect({rooms.roomA, rooms.roomB}).summary();
    // Five distinct D.N.I.s; the pass copied to both rooms counts once.
    QCOMPARE(s.candidates, 5);
    QCOMPARE(s.passed, 2);
    QCOMPARE(s.failed, 1);
    // Pending: the duplicate D.N.I. and the result whose journal disagrees.
    QCOMPARE(s.undecided, 2);
    // 8,09, 0 and the journaled test's 10: a failed candidate's 0 counts in the mean
    // and the median; the D.N.I. with two results and the result its journal does not
    // agree with count in neither.
    QCOMPARE(record::number(s.mean), u"6,03"_s);
    QCOMPARE(record::number(s.median), u"8,09"_s);
    // Ten buckets one point wide: 0 falls in the first, 8,09 in the ninth, and 10 in the last.
    QCOMPARE(s.histogram, (std::array<int, 10>{1, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

// A retake keeps the earlier attempt beside the new one: both are listed, each
// checked against its own journal, and only the newest counts.
void TestRecord::retakesAreListedTogether()
{
    QTemporaryDir dir;
    const QString first = journaled(dir.path(), u"44444444A"_s);
    // keepAsAttempt moves the first results aside as attempt 1, as the file name
    // EXAMEN-44444444A.intento-1.txt shows, so the second attempt can take the plain name.
    QVERIFY(journal::keepAsAttempt(first));
    journaled(dir.path(), u"44444444A"_s);

    const record::Record r = record::collect({dir.path()});
    QStringList rows;
    for (const record::Candidate &c : r.candidates) {
        rows.append(QFileInfo(c.path).fileName() + u' ' + record::passedText(c) + u' ' +
                    record::verificationText(c));
    }
    QCOMPARE(rows,
             QStringList({u"EXAMEN-44444444A.intento-1.txt Intento anterior 1, no cuenta Sí"_s,
                          u"EXAMEN-44444444A.txt Sí (último de 2 intentos, cuenta) Sí"_s}));
    // Each attempt is checked against its own journal, so neither raises an issue.
    QVERIFY2(!r.hasProblems(), qPrintable(r.issues.empty() ? QString() : r.issues.front().message));
    const record::Summary s = r.summary();
    // Two files but one candidate: the earlier attempt is listed and not counted.
    QCOMPARE(s.candidates, 1);
    QCOMPARE(s.passed, 1);
    QCOMPARE(s.undecided, 0);
}

void TestRecord::csvForASpanishSpreadsheet()
{
    using results_factory::document;
    std::vector<record::Candidate> candidates(3);
    // A name that a spreadsheet would read as a formula; the expected cell gets a leading
    // apostrophe and doubled quotes.
    candidates[0].document =
        document(u"11111111H"_s, u"=HYPERLINK(\"http://x\";\"y\")"_s, 1500, 10, 300);
    candidates[0].figures =
        results_reader::read(results_document::compose(candidates[0].document)).figures;
    candidates[0].folder = u"/srv/aula 1"_s;
    // A D.N.I. starting with '+' and a name holding the ';' separator: the first gets an
    // apostrophe, the second quotes.
    candidates[1].document = document(u"+34111111"_s, u"Pérez; Ana"_s, 10, 20, 60);
    candidates[1].figures =
        results_reader::read(results_document::compose(candidates[1].document)).figures;
    candidates[1].folder = u"@aula"_s;
    candidates[1].verification = record::Verification::Verified;
    // A copy under another D.N.I., marked conflicting, so it is pending and has no place; an exact
    // rate of 1234.5 prints as "1234,50".
    candidates[2] = candidates[0];
    candidates[2].document.dni = u"00000000T"_s;
    candidates[2].figures.exactRate = 1234.5;
    candidates[2].conflicting = true;
    // A pass with keys that no hand typed carries its note.
    candidates[0].findings = {{rhythm::Kind::Injected, 1, 44, 0, 9000, 44},
                              {rhythm::Kind::Burst, 1, 44, 0, 9000, 44}};
    // What the tribunal granted, in its own last column.
    candidates[1].adaptation = {0, 25, 150, true};
    candidates[1].baseMinutes = 4;
    // rank gives places before sort reorders: 8,09 takes place 1, 0 takes place 2, and the pending
    // copy none.
    record::rank(candidates);
    record::sort(candidates, record::Order::Grade);

    // A UTF-8 byte-order mark, ';' between fields, CR LF line ends and decimal commas. A cell
    // beginning with '=', '+' or '@' gets a leading apostrophe, and a cell holding ';' or '"' is
    // quoted with its quotes doubled.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Puesto;D.N.I.;Nombre y apellidos;Tiempo (min);Aciertos;Errores;Tecleaduras exactas/min;"
        "% exactitud;Nota velocidad;Nota exactitud;Nota final;Aprobado;Coincide con el diario;"
        "Teclas que ninguna mano escribió;Fecha y hora;Decisión del tribunal;Carpeta;"
        "Adaptación\r\n"
        "1;11111111H;\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\";5;1500;10;298,00;99,33;6,60;"
        "9,58;8,09;Sí (con teclas que ninguna mano escribió: véase el anexo);Sin diario;"
        "44 teclas inyectadas, 1 ritmo que ninguna mano tiene;;;/srv/aula 1;\r\n"
        "2;\"'+34111111\";\"Pérez; Ana\";5;10;20;-10,00;-100,00;0,00;0,00;0,00;No;Sí;;;;"
        "\"'@aula\";\"prórroga del 25 % de 1 min (límite de 4 a 5 min); texto al 150 %; alto "
        "contraste\"\r\n"
        ";00000000T;\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\";5;1500;10;1234,50;99,33;6,60;"
        "9,58;8,09;Pendiente;Sin diario;;;;/srv/aula 1;\r\n";
    QCOMPARE(record::csv(candidates), expected);
}

void TestRecord::outputKeptOutOfTheFolders_data()
{
    QTest::addColumn<QString>("output");  // relative to the temporary folder, or absolute
    QTest::addColumn<QString>("refusal"); // the start of the refusal, or empty

    const QString inside = u"No se escribe en las carpetas de resultados: «"_s;
    QTest::newRow("inside the room's folder") << u"aula1/acta.csv"_s << inside;
    QTest::newRow("in a folder below it") << u"aula1/sub/acta.pdf"_s << inside;
    QTest::newRow("through a link to it") << u"enlace/acta.csv"_s << inside;
    // "otra" does not exist; the path is still resolved through ".." into the room.
    QTest::newRow("through dot-dot") << u"otra/../aula1/acta.csv"_s << inside;
    QTest::newRow("beside it") << u"acta.csv"_s << QString();
    // aula10 only shares its first letters with aula1, so it is accepted: folders are compared as
    // folders, not as text prefixes.
    QTest::newRow("a folder that only starts alike") << u"aula10/acta.csv"_s << QString();
    // Only a regular file is written over: a link would carry the file elsewhere (here
    // into the room), a device or a pipe would be replaced by a file.
    const QString link = u"es un enlace simbólico, y no se escribe a través de un enlace. "_s;
    const QString special = u"no es un archivo normal, sino un dispositivo, una tubería o un "
                            "socket. "_s;
    QTest::newRow("a link beside it into the room") << u"nuevo-enlace.csv"_s << link;
    QTest::newRow("a link to a file elsewhere") << u"otro-enlace.csv"_s << link;
    QTest::newRow("a pipe") << u"tuberia.csv"_s << special;
    QTest::newRow("the null device") << u"/dev/null"_s << special;
    QTest::newRow("a folder") << u"aula10"_s << u"es una carpeta, no un archivo. "_s;
}

void TestRecord::outputKeptOutOfTheFolders()
{
    QFETCH(QString, output);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    // The layout the rows use: a subfolder of the room, a look-alike folder, a link to the room, a
    // link that points into the room at a file not yet there, a link to a file outside, and a
    // named pipe.
    QDir(dir.path()).mkpath(u"aula1/sub"_s);
    QDir(dir.path()).mkpath(u"aula10"_s);
    QVERIFY(QFile::link(dir.filePath(u"aula1"_s), dir.filePath(u"enlace"_s)));
    QVERIFY(QFile::link(dir.filePath(u"aula1/nuevo.csv"_s), dir.filePath(u"nuevo-enlace.csv"_s)));
    QVERIFY(QFile(dir.filePath(u"otro.csv"_s)).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(dir.filePath(u"otro.csv"_s), dir.filePath(u"otro-enlace.csv"_s)));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"tuberia.csv"_s)).constData(), 0600), 0);
    // absoluteFilePath leaves absolute rows such as /dev/null as they are and puts relative ones
    // under the temporary folder.
    const QString path = QDir(dir.path()).absoluteFilePath(output);
    // Only aula1 is given as a room's folder.
    const Outcome usable = record::checkOutput(path, {dir.filePath(u"aula1"_s)});
    QCOMPARE(usable.ok(), refusal.isEmpty());
    if (usable) {
        return;
    }
    // The room refusal is the whole start of the message; the other refusals follow "No se escribe
    // en «path»: ".
    const QString expected = refusal.startsWith(u"No se escribe")
                                 ? refusal
                                 : u"No se escribe en «%1»: "_s.arg(path) + refusal;
    QVERIFY2(usable.error().startsWith(expected), qPrintable(usable.error()));
}

void TestRecord::command_data()
{
    // The placeholders are replaced with real paths in command(), in both the arguments and the
    // expected text.
    QTest::addColumn<QStringList>("arguments"); // %A, %B: the rooms; %O: an output folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // on stdout or stderr
    QTest::addColumn<QStringList>("written");

    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"--orden dni|nota"_s
                          << QStringList{};
    // Exit code 1 still writes both outputs; the count line shows what the problems refer to.
    QTest::newRow("problems found")
        << QStringList{u"%A"_s,    u"%B"_s,          u"--csv"_s,   u"%O/acta.csv"_s,
                       u"--pdf"_s, u"%O/acta.pdf"_s, u"--orden"_s, u"nota"_s}
        << 1 << u"Candidatos: 5; aprobados: 2; suspensos: 1; pendientes: 2."_s
        << QStringList{u"acta.csv"_s, u"acta.pdf"_s};
    // The verificado folder holds a single journaled candidate, so there is nothing to report and
    // the exit code is 0.
    QTest::newRow("all verified") << QStringList{u"%O/verificado"_s} << 0
                                  << u"Candidatos: 1; aprobados: 1; suspensos: 0"_s
                                  << QStringList{};
    QTest::newRow("names the files written")
        << QStringList{u"%O/verificado"_s, u"--pdf"_s, u"%O/acta.pdf"_s, u"--csv"_s,
                       u"%O/acta.csv"_s}
        << 0 << u"Tabla CSV escrita en «%O/acta.csv».\nActa PDF escrita en «%O/acta.pdf»."_s
        << QStringList{u"acta.csv"_s, u"acta.pdf"_s};
    QTest::newRow("unknown order")
        << QStringList{u"%A"_s, u"--orden"_s, u"edad"_s} << 2
        << u"Orden desconocido «edad»: use dni o nota."_s << QStringList{};
    QTest::newRow("unknown option")
        << QStringList{u"%A"_s, u"--xls"_s} << 2
        << u"Opción desconocida: «--xls».\nPruebe «tecleaduras-acta --help»."_s << QStringList{};
    QTest::newRow("option without its value")
        << QStringList{u"%A"_s, u"--csv"_s} << 2 << u"Falta el valor de la opción «--csv»."_s
        << QStringList{};
    QTest::newRow("output inside a room")
        << QStringList{u"%A"_s, u"%B"_s, u"--pdf"_s, u"%B/acta.pdf"_s} << 2
        << u"No se escribe en las carpetas de resultados"_s << QStringList{};
    // Refused before anything is read; the room is left as it was.
    QTest::newRow("output is a link into a room")
        << QStringList{u"%A"_s, u"--csv"_s, u"%O/enlace.csv"_s} << 2
        << u"es un enlace simbólico, y no se escribe a través de un enlace"_s << QStringList{};
    QTest::newRow("output is a pipe")
        << QStringList{u"%A"_s, u"--pdf"_s, u"%O/tuberia.pdf"_s} << 2
        << u"no es un archivo normal, sino un dispositivo"_s << QStringList{};
    // A folder that does not exist under the output gives exit code 3, which is kept apart from
    // the usage refusals with code 2.
    QTest::newRow("output that cannot be written")
        << QStringList{u"%A"_s, u"--csv"_s, u"%O/no/existe/acta.csv"_s} << 3
        << u"No se pudo escribir"_s << QStringList{};
    // A tribunal's file that cannot be used stops the command before anything is read.
    QTest::newRow("tribunal's file is a pipe")
        << QStringList{u"%A"_s, u"--tribunal"_s, u"%O/tuberia.pdf"_s, u"--csv"_s, u"%O/acta.csv"_s}
        << 2
        << u"No se puede usar el fichero del tribunal «%O/tuberia.pdf»: no es un archivo normal"_s
        << QStringList{};
    QTest::newRow("tribunal's file missing")
        << QStringList{u"%A"_s, u"--tribunal"_s, u"%O/no-existe.tribunal"_s} << 2
        << u"No se puede usar el fichero del tribunal «%O/no-existe.tribunal»: no existe."_s
        << QStringList{};
    // A missing room folder is reported as a problem with exit code 1, not as a usage error.
    QTest::newRow("missing folder")
        << QStringList{u"%O/no-existe"_s} << 1 << u"Carpeta: La carpeta"_s << QStringList{};
}

void TestRecord::command()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QStringList, written);
    TwoRooms rooms;
    QTemporaryDir out;
    // said is fetched by value, so replacing %O changes only this row's copy.
    said.replace(u"%O"_s, out.path());
    QDir(out.path()).mkdir(u"verificado"_s);
    // Made under the output folder, not the rooms, so the rooms' snapshot is taken without it.
    journaled(out.filePath(u"verificado"_s), u"66666666Q"_s);
    // A link to a file in aula1 that does not exist yet; writing through it would create a file in
    // the room.
    QVERIFY(QFile::link(QDir(rooms.roomA).filePath(u"acta.csv"_s), out.filePath(u"enlace.csv"_s)));
    QCOMPARE(::mkfifo(QFile::encodeName(out.filePath(u"tuberia.pdf"_s)).constData(), 0600), 0);
    for (QString &a : arguments) {
        a.replace(u"%A"_s, rooms.roomA).replace(u"%B"_s, rooms.roomB).replace(u"%O"_s, out.path());
    }
    // Every row, whether refused, failed or written, must leave the rooms exactly as they were.
    const QStringList before = listing(rooms.dir.path());
    QProcess tool;
    tool.start(QStringLiteral(ACTA_TOOL), arguments);
    QVERIFY(tool.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    QVERIFY2(output.contains(said), qPrintable(output));
    QCOMPARE(tool.exitCode(), exitCode);
    QCOMPARE(listing(rooms.dir.path()), before);
    for (const QString &name : written) {
        QFile file(out.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        // Nine bytes cover either head: "%PDF-" for a PDF, or the three-byte byte-order mark plus
        // "Puesto" for the CSV.
        const QByteArray head = file.read(9);
        QVERIFY(head.startsWith(name.endsWith(u".pdf"_s) ? "%PDF-"
                                                         : "\xEF\xBB\xBF"
                                                           "Puesto"));
    }
}

// The rules come from the results files; a file graded by other rules is a problem,
// and another exam's results are listed apart, out of the table and the counts.
void TestRecord::rulesAndOtherExams()
{
    TwoRooms rooms;
    using results_factory::document;
    auto stricter = document(u"66666666Q"_s, u"Otra Regla"_s, 1500, 10, 300);
    // Requiring 95 % instead of the exam's 92 % makes this file graded by other rules.
    stricter.minimumAccuracy = u"95"_s;
    const QString strict = results_factory::write(rooms.roomA, stricter);
    auto otherExam = document(u"77777777B"_s, u"Otra Prueba"_s, 1500, 10, 300);
    // Another exam's title: the file is listed apart and kept out of the table.
    otherExam.title = u"PRUEBA DE ACCESO 2023"_s;
    const QString other = results_factory::write(rooms.roomB, otherExam);

    const record::Record r = record::collect({rooms.roomA, rooms.roomB});
    // The exam's rules as one line: grades at the minimum, at the pass mark and at the maximum;
    // time; the three key-rate figures; and minimum accuracy.
    QCOMPARE(r.rules.line(), u"(pnt[4,99;5;10], tmp[05], tcd[100;250;400], exct_mn[92])"_s);
    QCOMPARE(r.rules.text(),
             u"Tiempo: 5 minutos. Tecleaduras exactas por minuto: 100 para puntuar, 250 para "
             "aprobar, 400 como máximo. Exactitud mínima: 92 %. Notas: 4,99 en el mínimo, 5 al "
             "aprobar, 10 en el máximo."_s);
    QStringList kinds;
    for (const record::Issue &i : r.issues) {
        // NoJournal issues are skipped because no factory-written file has a journal.
        if ((i.path == strict || i.path == other) && i.kind != record::IssueKind::NoJournal) {
            kinds.append(i.kindText() + u": "_s + i.message);
        }
    }
    QCOMPARE(
        kinds,
        (QStringList{u"Reglas distintas: «%1»: sus notas salen de las reglas (pnt[4,99;5;10], "
                     "tmp[05], tcd[100;250;400], exct_mn[95]), no de las de la prueba, "
                     "(pnt[4,99;5;10], tmp[05], tcd[100;250;400], exct_mn[92])."_s.arg(strict),
                     u"Resultado de otra prueba: «%1»: es de la prueba «PRUEBA DE ACCESO "
                     "2023», no de «PRUEBA DE ACCESO 2024»; no entra en el acta."_s.arg(other)}));
    QVERIFY(std::none_of(r.candidates.begin(), r.candidates.end(),
                         [&](const record::Candidate &c) { return c.path == other; }));
    // Six: TwoRooms' five plus the file graded by other rules; the other exam's file is not
    // counted.
    QCOMPARE(r.summary().candidates, 6);
    QCOMPARE(r.otherExams, 1);
    QCOMPARE(r.histogramNote(), u"Quedan fuera del histograma: 2 pendientes de decisión y 1 "
                                "resultado de otra prueba."_s);

    // The exam named by the tribunal is the one taken, even when fewer files are its.
    const record::Record older =
        record::collect({rooms.roomA, rooms.roomB}, {}, u"PRUEBA DE ACCESO 2023"_s);
    QCOMPARE(older.candidates.size(), 1u);
    // Eight: four 2024 results in each room, once the broken file and the other-rules file are set
    // aside.
    QCOMPARE(older.otherExams, 8);
}

// A place by final grade among the results that stand: equal grades share it, the next
// one skips; pending results, earlier attempts and discarded ones have none.
void TestRecord::ranksWithTies()
{
    const auto make = [](double grade) {
        record::Candidate c;
        c.figures.finalGrade = grade;
        return c;
    };
    // The standing results are 7, 9, 7 and 9,5, so 9,5 is first, 9 second, and the two 7s share
    // third. The 8 is an earlier attempt and takes no place.
    std::vector<record::Candidate> candidates{make(7),   make(9), make(7), make(0),
                                              make(9.5), make(9), make(8)};
    candidates[3].conflicting = true; // pending
    candidates[6].attempt = 1;        // earlier attempt
    candidates[5].settled = record::Settled::Discarded;
    record::rank(candidates);
    QStringList ranks;
    for (const record::Candidate &c : candidates) {
        ranks.append(record::rankText(c));
    }
    // Pending, discarded and earlier-attempt results get an empty rank text.
    QCOMPARE(ranks, (QStringList{u"3 (empate)"_s, u"2"_s, u"3 (empate)"_s, {}, u"1"_s, {}, {}}));
}

// The tribunal settles a D.N.I. with two results: one stands, or none; a decision undone
// leaves it pending again; one that names a result the folders do not hold settles
// nothing and is a problem. The latest decision of a D.N.I. is the one in force.
void TestRecord::settlingAPendingCase_data()
{
    // Each letter becomes one decision, in order, for the D.N.I. found in both rooms.
    QTest::addColumn<QString>("log"); // A: room A's result stands, B: room B's, N: none, U: undo
    QTest::addColumn<QStringList>("passed"); // room A's, room B's
    QTest::addColumn<int>("undecided");
    QTest::addColumn<int>("annulled");
    QTest::addColumn<bool>("unmatched");

    const QString discarded = u"No vale (decisión del tribunal)"_s;
    QTest::newRow("room A's stands")
        << u"A"_s << QStringList{u"Sí (decisión del tribunal)"_s, discarded} << 1 << 0 << false;
    QTest::newRow("changed to room B's")
        << u"AB"_s << QStringList{discarded, u"Sí (decisión del tribunal)"_s} << 1 << 0 << false;
    QTest::newRow("none stands") << u"N"_s << QStringList{discarded, discarded} << 1 << 1 << false;
    QTest::newRow("undone") << u"AU"_s << QStringList{u"Pendiente"_s, u"Pendiente"_s} << 2 << 0
                            << false;
    QTest::newRow("a result not in the folders")
        << u"X"_s << QStringList{u"Pendiente"_s, u"Pendiente"_s} << 2 << 0 << true;
}

void TestRecord::settlingAPendingCase()
{
    QFETCH(QString, log);
    QFETCH(QStringList, passed);
    QFETCH(int, undecided);
    QFETCH(int, annulled);
    QFETCH(bool, unmatched);
    TwoRooms rooms;
    record::Record r = record::collect({rooms.roomA, rooms.roomB});
    const auto resultIn = [&](const QString &room) {
        return *std::find_if(r.candidates.begin(), r.candidates.end(), [&](const auto &c) {
            return c.document.dni == u"33333333P"_s && c.folder == room;
        });
    };
    std::vector<record::Decision> decisions;
    for (const QChar step : log) {
        record::Decision d;
        // Lower case on purpose: decisions must match the D.N.I. whatever its letter case.
        d.dni = u"33333333p"_s; // the same candidate, whatever the letter case
        d.reason = u"Motivo %1"_s.arg(step);
        d.decidedAt = u"2025-01-03T10:00:00+01:00"_s;
        if (step == u'A' || step == u'B') {
            // resultKey identifies one particular result file, so the decision picks that room's
            // result.
            d.chosen = record::resultKey(resultIn(step == u'A' ? rooms.roomA : rooms.roomB));
        } else if (step == u'X') {
            // 64 zeros match no result in the folders, which raises a Decision issue and settles
            // nothing.
            d.chosen = QString(64, u'0');
        } else {
            d.kind =
                step == u'N' ? record::Decision::Kind::NoneStands : record::Decision::Kind::Undone;
        }
        decisions.push_back(d);
    }
    // settle applies the decisions in order, so the latest one for the D.N.I. is the one in force.
    record::settle(r, decisions);
    QCOMPARE((QStringList{record::passedText(resultIn(rooms.roomA)),
                          record::passedText(resultIn(rooms.roomB))}),
             passed);
    const record::Summary s = r.summary();
    QCOMPARE(s.undecided, undecided);
    QCOMPARE(s.annulled, annulled);
    QCOMPARE(s.candidates, 5);
    // Every candidate falls in exactly one of the four counts.
    QCOMPARE(s.passed + s.failed + s.undecided + s.annulled, s.candidates);
    const bool hasUnmatched = std::any_of(r.issues.begin(), r.issues.end(), [](const auto &i) {
        return i.kind == record::IssueKind::Decision;
    });
    QCOMPARE(hasUnmatched, unmatched);
    if (passed.front() != u"Pendiente") {
        // The decision shown is the last one in the log, e.g. "Motivo B" after "AB".
        const QString last = u"Motivo %1"_s.arg(log.back());
        QVERIFY2(record::decisionText(resultIn(rooms.roomA)).endsWith(last),
                 qPrintable(record::decisionText(resultIn(rooms.roomA))));
        // Only the decision in force is kept, so there is one even after two steps.
        QCOMPARE(r.decisions.size(), 1u);
        QVERIFY(record::decisionText(r.decisions.front(), r.candidates)
                    .startsWith(u"D.N.I. 33333333p: "_s));
    }
    // Settled again without the log: as collected.
    record::settle(r, {});
    QCOMPARE(r.summary().undecided, 2);
    QVERIFY(std::none_of(r.issues.begin(), r.issues.end(),
                         [](const auto &i) { return i.kind == record::IssueKind::Decision; }));
}

// A test cut off without its results file and a journal set aside are listed; a test
// recovered from its journal is in the table as recovered, dated by its journal.
void TestRecord::journalsWithoutResults()
{
    QTemporaryDir dir;
    // A cut-off test leaves only its journal.
    const QString cut = journaled(dir.path(), u"44444444A"_s, true);
    const QString recovered = journaled(dir.path(), u"88888888Y"_s, true);
    // Recovery writes a results file from the journal, so this candidate appears in the table as a
    // recovered test.
    QVERIFY(journal::recover(journal::pathFor(recovered), false).ok());
    journaled(dir.path(), u"99999999R"_s);
    QString movedTo;
    // setAside moves the cut-off test's journal and reports where it went through movedTo.
    QVERIFY(
        journal::setAside(journal::pathFor(journaled(dir.path(), u"12121212K"_s, true)), &movedTo)
            .ok());
    // Something planted under a journal's name is named for what it is, never waited for.
    const QString planted = QDir(dir.path()).filePath(u"EXAMEN-00000000T.diario"_s);
    // A named pipe under a journal's name would block a plain read; it must be reported, not
    // waited on.
    QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0600), 0);

    const record::Record r = record::collect({dir.path()});
    QStringList rows;
    for (const record::Candidate &c : r.candidates) {
        rows.append(c.document.dni + u' ' + record::verificationText(c));
        // Each candidate's test time must read day/month/year hours:minutes, even for the
        // recovered one.
        QVERIFY2(QRegularExpression(u"^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"_s)
                     .match(c.testTime)
                     .hasMatch(),
                 qPrintable(c.testTime));
    }
    // Only the recovered and the complete tests are candidates.
    QCOMPARE(rows, (QStringList{u"88888888Y Sí (prueba recuperada)"_s, u"99999999R Sí"_s}));
    QStringList listed;
    for (const record::Issue &i : r.issues) {
        if (i.kind == record::IssueKind::JournalOnly) {
            listed.append(i.path);
            // The pipe's message says it is no regular file; the real journals name their
            // candidate.
            QVERIFY2(i.message.contains(i.path == planted ? u"no es un archivo normal"_s
                                                          : u"Con Diario"_s),
                     qPrintable(i.message));
        }
    }
    // All three appear as JournalOnly issues: the pipe, the journal set aside and the cut-off
    // journal.
    QCOMPARE(listed, (QStringList{planted, movedTo, journal::pathFor(cut)}));
}

// The tribunal's file gives back what was written; a hand-written one with spaces,
// comments, CR LF and a reason holding the separator reads as meant.
void TestRecord::tribunalFileRoundTrip()
{
    tribunal_file::TribunalFile file;
    file.particulars.call = u"Convocatoria de 2025; turno libre"_s;
    file.particulars.date = u"03/01/2025"_s;
    file.particulars.time = u"10:30"_s;
    // The second member has no role, so compose must write an empty role that parse reads back as
    // empty.
    file.particulars.members = {{u"Presidenta"_s, u"Rosa Vidal"_s}, {{}, u"Sin Cargo"_s}};
    record::Decision d;
    d.dni = u"33333333P"_s;
    d.chosen = QString(64, u'a');
    // The reason contains the '|' that separates a decision's fields, so it must still read back
    // whole.
    d.reason = u"Motivo | con barra"_s;
    d.decidedAt = u"2025-01-03T10:00:00+01:00"_s;
    file.decisions = {d};
    // compose and then parse must give back an equal file.
    QCOMPARE(tribunal_file::parse(tribunal_file::compose(file)).file, file);

    // A byte-order mark, a comment, a blank line, blanks around key and value, CR LF line ends,
    // and a decision whose third field is "deshecha" with an empty reason.
    const tribunal_file::Reading byHand = tribunal_file::parse(
        "\xEF\xBB\xBF# datos\r\n\r\n  sede :  IES Torvena \r\nmiembro: Vocal | Ana\r\n"
        "decisión: 2025-01-03T10:00:00Z | 1X | deshecha |\r\n");
    QVERIFY2(byHand.outcome.ok(), qPrintable(byHand.outcome.error()));
    QCOMPARE(byHand.file.particulars.venue, u"IES Torvena"_s);
    QCOMPARE(byHand.file.particulars.members.front().name, u"Ana"_s);
    QCOMPARE(byHand.file.decisions.front().kind, record::Decision::Kind::Undone);
    // With no place or date set, the signing line keeps blanks to fill in by hand.
    QCOMPARE(byHand.file.particulars.signingLine(), u"En ____________________, a ____ de "
                                                    "______________ de ________."_s);
    tribunal_file::Particulars p;
    p.place = u"Torvena"_s;
    p.date = u"03/01/2025"_s;
    // "03/01/2025" is written out as "3 de enero de 2025", without the leading zero.
    QCOMPARE(p.signingLine(), u"En Torvena, a 3 de enero de 2025."_s);
}

// The record a tribunal signs, built by the command from a small exam: particulars, a
// pending case settled with its reason, a recovered test. The PDF is read back with
// pdftotext and the CSV with Python's csv module.
void TestRecord::recordATribunalSigns()
{
    TwoRooms rooms;
    // A recovered test in aula2, so the record holds a recovered result with its journal.
    const QString recovered = journaled(rooms.roomB, u"88888888Y"_s, true);
    QVERIFY(journal::recover(journal::pathFor(recovered), false).ok());
    record::Record r = record::collect({rooms.roomA, rooms.roomB});
    // The decision will keep aula2's result for the D.N.I. found in both rooms.
    const auto chosen = std::find_if(r.candidates.begin(), r.candidates.end(), [&](const auto &c) {
        return c.document.dni == u"33333333P"_s && c.folder == rooms.roomB;
    });
    QTemporaryDir out;
    const QString tribunal = out.filePath(u"prueba.tribunal"_s);
    QFile file(tribunal);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Particulars, three members and one decision that names the chosen result by its key.
    file.write(u"convocatoria: Convocatoria de auxiliares 2024\n"
               "cuerpo: Cuerpo Auxiliar\nplaza: Auxiliar administrativo\n"
               "sede: IES Torvena\naulas: Aula 1 y aula 2\nfecha: 14/05/2024\nhora: 10:00\n"
               "lugar: Torvena\nmiembro: Presidenta | Rosa Vidal\n"
               "miembro: Secretario | Pedro Ortiz\nmiembro: Vocal | Marta Sáez\n"
               "decisión: 2024-05-14T12:00:00+02:00 | 33333333P | %1 | Avería del puesto del "
               "aula 1\n"_s.arg(record::resultKey(*chosen))
                   .toUtf8());
    file.close();

    QProcess tool;
    tool.start(QStringLiteral(ACTA_TOOL),
               {rooms.roomA, rooms.roomB, u"--tribunal"_s, tribunal, u"--orden"_s, u"nota"_s,
                u"--pdf"_s, out.filePath(u"acta.pdf"_s), u"--csv"_s, out.filePath(u"acta.csv"_s)});
    QVERIFY(tool.waitForFinished(60000));
    const QString said =
        QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    // Exit code 1: the result whose journal disagrees is still pending.
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(said.contains(u"pendientes: 1."_s), qPrintable(said)); // the journal that disagrees
    QVERIFY2(said.contains(
                 u"Decisión del tribunal: D.N.I. 33333333P: vale el resultado de «%1» "
                 "(nota final 8,89). Motivo: Avería del puesto del aula 1"_s.arg(chosen->path)),
             qPrintable(said));

    const std::optional<QString> textRead = pdfText(out.filePath(u"acta.pdf"_s));
    if (!textRead) {
        QSKIP("pdftotext is not installed");
    }
    const QString text = *textRead;
    for (const QString &needle :
         {u"Convocatoria: Convocatoria de auxiliares 2024"_s, u"Sede: IES Torvena"_s,
          u"Hora de comienzo: 10:00"_s, u"Exactitud mínima: 92 %"_s, u"Página 1 de 2"_s,
          u"Página 2 de 2"_s, u"Rúbricas del tribunal"_s, u"Motivo: Avería del puesto del aula 1"_s,
          u"recuperada)"_s, u"En Torvena, a 14 de mayo de 2024."_s, u"Fdo.: Pedro Ortiz"_s,
          u"(empate)"_s, u"33333333P: vale el resultado de"_s}) {
        QVERIFY2(text.contains(needle), qPrintable(needle + u"\n\n"_s + text));
    }

    // The CSV's header block and table, as Python's csv module reads them.
    QProcess python;
    // Python reads the CSV after skipping the byte-order mark, with ';' as the delimiter, and
    // prints each row tab-separated.
    python.start(u"python3"_s, {u"-c"_s,
                                u"import csv,sys\n"
                                "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',"
                                "newline=''),delimiter=';'))\n"
                                "for r in rows: print('\\t'.join(r))"_s,
                                out.filePath(u"acta.csv"_s)});
    if (!python.waitForStarted()) {
        QSKIP("python3 is not installed");
    }
    QVERIFY(python.waitForFinished(60000));
    const QStringList lines =
        QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Before the table comes a header block of name and value pairs, starting with the exam and
    // the call.
    QCOMPARE(lines.mid(0, 3), (QStringList{u"Prueba\tPRUEBA DE ACCESO 2024"_s,
                                           u"Convocatoria\tConvocatoria de auxiliares 2024"_s,
                                           u"Cuerpo\tCuerpo Auxiliar"_s}));
    QVERIFY(lines.contains(u"Presidenta\tRosa Vidal"_s));
    // The table starts at the header row, which comes after the particulars block.
    const qsizetype header = lines.indexOf(record::headers().join(u'\t'));
    QVERIFY(header > 0);
    QStringList table;
    for (const QString &line : lines.mid(header + 1)) {
        const QStringList f = line.split(u'\t');
        // Fields 0, 1, 11 and 15 are the place, the D.N.I., the pass column and the tribunal's
        // decision.
        table.append(f[0] + u' ' + f[1] + u' ' + f[11] + u' ' + f[15]);
    }
    // The two 10s share first place, so the next result is third; the pending result and the one
    // set aside have no place.
    QCOMPARE(table, (QStringList{
                        u"1 (empate) 44444444A Sí "_s,
                        u"1 (empate) 88888888Y Sí "_s,
                        u"3 33333333P Sí (decisión del tribunal) Vale este resultado: Avería del "
                        "puesto del aula 1"_s,
                        u"4 11111111H Sí "_s,
                        u"5 22222222J No "_s,
                        u" 55555555K Pendiente "_s,
                        u" 33333333P No vale (decisión del tribunal) Vale otro resultado: Avería "
                        "del puesto del aula 1"_s,
                    }));
}

// A result whose journal agrees but holds keys that no hand typed keeps its grade and
// counts as passed, never without its note: a column, an issue per finding in the
// annex, and the count on the PDF's first page.
void TestRecord::keysNoHandTypedAreNoted()
{
    QTemporaryDir rooms;
    QTemporaryDir out;
    QDir(rooms.path()).mkdir(u"aula"_s);
    const QString room = QDir(rooms.path()).filePath(u"aula"_s);
    // Keys reported as injected by a program; the journal still agrees, so the result stays
    // verified.
    const QString path = journaled(room, u"66666666Q"_s, false, key_source::Source::Injected);
    journaled(room, u"44444444A"_s, false, key_source::Source::Keyboard);

    const record::Record r = record::collect({room});
    QCOMPARE(r.candidates.size(), std::size_t(2));
    const auto injected = std::find_if(r.candidates.begin(), r.candidates.end(),
                                       [&](const record::Candidate &c) { return c.path == path; });
    QCOMPARE(injected->verification, record::Verification::Verified);
    QCOMPARE(injected->findings.size(), std::size_t(1));
    // 11 keys: one for each character of "Hola mundo.".
    QCOMPARE(record::noHandText(*injected), u"11 teclas inyectadas"_s);
    QCOMPARE(record::passedText(*injected),
             u"Sí (con teclas que ninguna mano escribió: véase el anexo)"_s);
    for (const record::Candidate &c : r.candidates) {
        if (c.path != path) {
            QCOMPARE(record::noHandText(c), QString());
            QCOMPARE(record::passedText(c), u"Sí"_s);
        }
    }
    // The flagged result still counts as passed.
    QCOMPARE(r.summary().noHand, 1);
    QCOMPARE(r.summary().passed, 2);
    QCOMPARE(r.issues.size(), std::size_t(1));
    QCOMPARE(r.issues.front().kind, record::IssueKind::NoHand);
    // The keys ran from 0 ms to 1000 ms, printed as 0,0 s and 1,0 s with the default locale's
    // decimal point.
    QVERIFY2(r.issues.front().message.endsWith(
                 u"(D.N.I. 66666666Q): 11 teclas inyectadas por un programa, no por un teclado: "
                 "teclas 1 a 11 (de 0%1 s a 1%1 s)."_s.arg(QLocale().decimalPoint() + u'0')),
             qPrintable(r.issues.front().message));

    QProcess tool;
    tool.start(QStringLiteral(ACTA_TOOL), {room, u"--pdf"_s, out.filePath(u"acta.pdf"_s)});
    QVERIFY(tool.waitForFinished(60000));
    const QString said = QString::fromUtf8(tool.readAllStandardOutput());
    // Exit code 1 because the injected keys give the tribunal something to look at.
    QCOMPARE(tool.exitCode(), 1); // something for the tribunal to look at
    QVERIFY2(said.contains(u"Teclas que ninguna mano escribió: «"_s), qPrintable(said));

    // "-l 1" stops pdftotext after the first page, so the count must be on that page.
    const std::optional<QString> firstPageRead =
        pdfText(out.filePath(u"acta.pdf"_s), {u"-l"_s, u"1"_s});
    if (!firstPageRead) {
        QSKIP("pdftotext is not installed");
    }
    const QString firstPage = *firstPageRead;
    QVERIFY2(firstPage.contains(u"Pruebas con teclas que ninguna mano escribió (inyectadas por un "
                                "programa o a un ritmo imposible): 1."_s),
             qPrintable(firstPage));
}

// A limit lengthened by the tribunal's extra time is the exam's rules, not other
// rules; the same limit without a grant is not. Every adaptation is listed with its
// candidate, in the table, the command's output and the PDF's annex.
void TestRecord::adaptationsAreListed()
{
    QTemporaryDir rooms;
    QTemporaryDir out;
    QDir(rooms.path()).mkdir(u"aula"_s);
    const QString room = QDir(rooms.path()).filePath(u"aula"_s);
    // Three extra minutes on a five-minute exam, with the text at 150 % and no high contrast.
    const QString adapted =
        journaled(room, u"66666666Q"_s, false, key_source::Source::Unknown, {3, 0, 150, false});
    journaled(room, u"44444444A"_s);
    journaled(room, u"55555555K"_s);
    // Ten minutes without any grant: other rules, raised as RulesDiffer.
    const QString longer =
        journaled(room, u"33333333P"_s, false, key_source::Source::Unknown, {}, u"10"_s);

    const record::Record r = record::collect({room});
    // The granted candidate's eight minutes do not change the exam's rules, which stay at five.
    QCOMPARE(r.rules.line(), u"(pnt[4,99;5;10], tmp[05], tcd[100;250;400], exct_mn[92])"_s);
    QCOMPARE(r.issues.size(), std::size_t(1));
    QCOMPARE(r.issues.front().kind, record::IssueKind::RulesDiffer);
    QCOMPARE(r.issues.front().path, longer);
    QCOMPARE(r.summary().adapted, 1);
    // Only the granted candidate has an adaptation text, and it also fills the last column of its
    // row.
    for (const record::Candidate &c : r.candidates) {
        const QString expected = c.path == adapted
                                     ? u"prórroga de 3 min (límite de 5 a 8 min); texto al 150 %"_s
                                     : QString();
        QCOMPARE(record::adaptationText(c), expected);
        QCOMPARE(record::row(c).last(), expected);
        if (c.path == adapted) {
            // The lengthened time keeps the two-digit width of the field: "08", not "8".
            QCOMPARE(c.document.time, u"08"_s); // as wide as the field
        }
    }

    QProcess tool;
    tool.start(QStringLiteral(ACTA_TOOL), {room, u"--pdf"_s, out.filePath(u"acta.pdf"_s)});
    QVERIFY(tool.waitForFinished(60000));
    const QString said = QString::fromUtf8(tool.readAllStandardOutput());
    QVERIFY2(said.contains(u"Adaptación concedida: D.N.I. 66666666Q, Con Diario: prórroga de 3 "
                           "min (límite de 5 a 8 min); texto al 150 %."_s),
             qPrintable(said));
    const std::optional<QString> textRead = pdfText(out.filePath(u"acta.pdf"_s));
    if (!textRead) {
        QSKIP("pdftotext is not installed");
    }
    const QString text = *textRead;
    QVERIFY2(text.contains(u"Pruebas hechas con una adaptación concedida por el tribunal "
                           "(prórroga, texto mayor, alto contraste): 1"_s),
             qPrintable(text));
    QVERIFY2(text.contains(u"Anexo: adaptaciones concedidas por el tribunal (1)"_s),
             qPrintable(text));
    QVERIFY2(text.contains(u"D.N.I. 66666666Q, Con Diario"_s), qPrintable(text));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"

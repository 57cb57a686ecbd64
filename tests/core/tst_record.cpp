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
#include "core/journal/journal_writer.h"
#include "core/record/record.h"
#include "core/scoring.h"
#include "results_factory.h"
#include "test_files.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A candidate typed in the program with its journal beside the results file: the
// session judges the keys, the journal listens, the file is written as the window does.
QString journaled(const QString &folder, const QString &dni)
{
    const QString text = u"Hola mundo."_s;
    const QString resultsPath = QDir(folder).filePath(u"EXAMEN-"_s + dni + u".txt"_s);
    ExamSession session(ExamSession::Mode::Exam);
    journal::Writer writer(ExamSession::Mode::Exam);
    if (!writer.open(journal::pathFor(resultsPath),
                     {u"PRUEBA DE ACCESO 2024"_s, u"es_ES"_s, resultsPath, false})) {
        qFatal("journal not opened");
    }
    session.addListener(&writer);
    writer.setFieldTexts({u"05"_s, u"100"_s, u"250"_s, u"400"_s, u"92"_s});
    ExamSession::StartInputs in;
    in.dni = dni;
    in.name = u"Con Diario"_s;
    in.text = text;
    in.time = u"05"_s;
    in.minimumToScore = u"100"_s;
    in.minimumToPass = u"250"_s;
    in.maximum = u"400"_s;
    in.accuracyToPass = u"92"_s;
    if (!session.start(in).ok()) {
        qFatal("start refused");
    }
    qint64 ms = 0;
    for (const QChar c : text) {
        session.judgeKey({ansi_codec::codeOf(c), false, false}, ms);
        ms += 100;
    }
    results_document::Document d =
        results_factory::document(dni, session.name(), session.hits(), session.errors(), 0);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const auto counters = scoring::counterTexts(session.scoringInputs(), spanish);
    const auto grades = scoring::gradeTexts(session.figures(), spanish);
    results_document::setFigures(d, counters, grades);
    d.typedLines = {text};
    const auto written = results_document::write(folder, resultsPath, results_document::compose(d));
    session.recordResultsWritten(resultsPath, written);
    writer.close();
    return resultsPath;
}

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

struct TwoRooms
{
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
};

void TestRecord::collectsTwoRooms()
{
    TwoRooms rooms;
    const QStringList before = listing(rooms.dir.path());
    QList<int> progress;
    const record::Record r = record::collect({rooms.roomA, rooms.roomB}, [&](int done, int total) {
        progress.append(done * 100 + total);
    });
    QCOMPARE(listing(rooms.dir.path()), before);
    QCOMPARE(progress.size(), 8);
    QCOMPARE(progress.back(), 808);

    QStringList rows;
    for (const record::Candidate &c : r.candidates) {
        rows.append(c.document.dni + u' ' + record::passedText(c) + u' ' +
                    record::verificationText(c) + u' ' + QDir(c.folder).dirName());
    }
    QCOMPARE(rows,
             QStringList({u"11111111H Sí Sin diario aula1"_s, u"22222222J No Sin diario aula1"_s,
                          u"33333333P Pendiente Sin diario aula1"_s,
                          u"33333333P Pendiente Sin diario aula2"_s, u"44444444A Sí Sí aula2"_s,
                          u"55555555K Pendiente No coincide aula2"_s}));
    QCOMPARE(r.candidates.front().alsoIn, QStringList{rooms.roomB});

    QMap<record::IssueKind, QStringList> issues;
    for (const record::Issue &issue : r.issues) {
        issues[issue.kind].append(QFileInfo(issue.path).fileName());
    }
    QCOMPARE(issues.value(record::IssueKind::Malformed), QStringList{u"EXAMEN-roto.txt"_s});
    QCOMPARE(issues.value(record::IssueKind::Duplicate), QStringList{u"EXAMEN-33333333P.txt"_s});
    QCOMPARE(issues.value(record::IssueKind::JournalDisagrees),
             QStringList{u"EXAMEN-55555555K.txt"_s});
    QCOMPARE(issues.value(record::IssueKind::NoJournal).size(), 5);
    const auto duplicate = std::find_if(r.issues.begin(), r.issues.end(), [](const auto &i) {
        return i.kind == record::IssueKind::Duplicate;
    });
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
    QVERIFY(r.hasProblems());
}

// Whatever lies under a results file's or a journal's name in a room's folder is read
// with a limit, never waited for: it is named among the problems with why, and the rest
// of the room is read, by the record and by the command.
void TestRecord::hostileFilesAreNamed_data()
{
    fixture::hostileFileRows();
}

void TestRecord::hostileFilesAreNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString room = dir.filePath(u"aula"_s);
    QDir().mkdir(room);
    journaled(room, u"44444444A"_s);
    const QString planted = journaled(room, u"77777777B"_s);
    QVERIFY(QFile::remove(journal::pathFor(planted)));
    fixture::plantHostileFile(kind, journal::pathFor(planted), journal::kMaxBytes);
    const QString file = QDir(room).filePath(u"EXAMEN-00000000T.txt"_s);
    fixture::plantHostileFile(kind, file, results_reader::kMaxBytes);

    const record::Record r = record::collect({room});
    QStringList rows;
    for (const record::Candidate &c : r.candidates) {
        rows.append(c.document.dni + u' ' + record::verificationText(c));
    }
    QCOMPARE(rows, (QStringList{u"44444444A Sí"_s, u"77777777B No coincide"_s}));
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

    QTest::newRow("letter case") << u"12345678z"_s << u"12345678Z"_s << true;
    QTest::newRow("superscript digit") << u"1234567²"_s << u"12345672"_s << true;
    QTest::newRow("no-break space") << u"12345678Z\u00a0"_s << u"12345678Z"_s << false;
}

void TestRecord::sameCandidateInTwoRooms()
{
    QFETCH(QString, dniA);
    QFETCH(QString, dniB);
    QFETCH(bool, duplicate);
    TwoRooms rooms;
    using results_factory::document;
    const QString a = results_factory::write(rooms.roomA, document(dniA, u"Ana"_s, 1400, 5, 300));
    const QString b = results_factory::write(rooms.roomB, document(dniB, u"Ana"_s, 1700, 5, 300));

    const record::Record r = record::collect({rooms.roomA, rooms.roomB});
    const auto issueOf = [&](record::IssueKind kind, const QString &path) {
        return std::find_if(r.issues.begin(), r.issues.end(), [&](const record::Issue &i) {
            return i.kind == kind && i.path == path;
        });
    };
    if (duplicate) {
        QVERIFY(issueOf(record::IssueKind::Duplicate, a) != r.issues.end() ||
                issueOf(record::IssueKind::Duplicate, b) != r.issues.end());
        for (const record::Candidate &c : r.candidates) {
            if (c.path == a || c.path == b) {
                QCOMPARE(record::passedText(c), u"Pendiente"_s);
            }
        }
        QCOMPARE(r.summary().candidates, 6);
        // Theirs, the rooms' own pair and the result its journal disagrees with.
        QCOMPARE(r.summary().undecided, 3);
        return;
    }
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
    QCOMPARE(s.candidates, 5);
    QCOMPARE(s.passed, 2);
    QCOMPARE(s.failed, 1);
    QCOMPARE(s.undecided, 2);
    // 8,09, 0 and the journaled test's 10: a failed candidate's 0 counts in the mean
    // and the median; the D.N.I. with two results and the result its journal does not
    // agree with count in neither.
    QCOMPARE(record::number(s.mean), u"6,03"_s);
    QCOMPARE(record::number(s.median), u"8,09"_s);
    QCOMPARE(s.histogram, (std::array<int, 10>{1, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

// A retake keeps the earlier attempt beside the new one: both are listed, each
// checked against its own journal, and only the newest counts.
void TestRecord::retakesAreListedTogether()
{
    QTemporaryDir dir;
    const QString first = journaled(dir.path(), u"44444444A"_s);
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
    QVERIFY2(!r.hasProblems(), qPrintable(r.issues.empty() ? QString() : r.issues.front().message));
    const record::Summary s = r.summary();
    QCOMPARE(s.candidates, 1);
    QCOMPARE(s.passed, 1);
    QCOMPARE(s.undecided, 0);
}

void TestRecord::csvForASpanishSpreadsheet()
{
    using results_factory::document;
    std::vector<record::Candidate> candidates(3);
    candidates[0].document =
        document(u"11111111H"_s, u"=HYPERLINK(\"http://x\";\"y\")"_s, 1500, 10, 300);
    candidates[0].figures =
        results_reader::read(results_document::compose(candidates[0].document)).figures;
    candidates[0].folder = u"/srv/aula 1"_s;
    candidates[1].document = document(u"+34111111"_s, u"Pérez; Ana"_s, 10, 20, 60);
    candidates[1].figures =
        results_reader::read(results_document::compose(candidates[1].document)).figures;
    candidates[1].folder = u"@aula"_s;
    candidates[1].verification = record::Verification::Verified;
    candidates[2] = candidates[0];
    candidates[2].document.dni = u"00000000T"_s;
    candidates[2].figures.exactRate = 1234.5;
    candidates[2].conflicting = true;
    record::sort(candidates, record::Order::Grade);

    const QByteArray expected =
        "\xEF\xBB\xBF"
        "D.N.I.;Nombre y apellidos;Tiempo (min);Aciertos;Errores;Tecleaduras exactas/min;"
        "% exactitud;Nota velocidad;Nota exactitud;Nota final;Aprobado;Coincide con el diario;"
        "Carpeta\r\n"
        "00000000T;\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\";5;1500;10;1234,50;99,33;6,60;9,58;"
        "8,09;Pendiente;Sin diario;/srv/aula 1\r\n"
        "11111111H;\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\";5;1500;10;298,00;99,33;6,60;9,58;"
        "8,09;Sí;Sin diario;/srv/aula 1\r\n"
        "\"'+34111111\";\"Pérez; Ana\";5;10;20;-10,00;-100,00;0,00;0,00;0,00;No;Sí;\"'@aula\"\r\n";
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
    QTest::newRow("through dot-dot") << u"otra/../aula1/acta.csv"_s << inside;
    QTest::newRow("beside it") << u"acta.csv"_s << QString();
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
    QDir(dir.path()).mkpath(u"aula1/sub"_s);
    QDir(dir.path()).mkpath(u"aula10"_s);
    QVERIFY(QFile::link(dir.filePath(u"aula1"_s), dir.filePath(u"enlace"_s)));
    QVERIFY(QFile::link(dir.filePath(u"aula1/nuevo.csv"_s), dir.filePath(u"nuevo-enlace.csv"_s)));
    QVERIFY(QFile(dir.filePath(u"otro.csv"_s)).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(dir.filePath(u"otro.csv"_s), dir.filePath(u"otro-enlace.csv"_s)));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"tuberia.csv"_s)).constData(), 0600), 0);
    const QString path = QDir(dir.path()).absoluteFilePath(output);
    const Outcome usable = record::checkOutput(path, {dir.filePath(u"aula1"_s)});
    QCOMPARE(usable.ok(), refusal.isEmpty());
    if (usable) {
        return;
    }
    const QString expected = refusal.startsWith(u"No se escribe")
                                 ? refusal
                                 : u"No se escribe en «%1»: "_s.arg(path) + refusal;
    QVERIFY2(usable.error().startsWith(expected), qPrintable(usable.error()));
}

void TestRecord::command_data()
{
    QTest::addColumn<QStringList>("arguments"); // %A, %B: the rooms; %O: an output folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // on stdout or stderr
    QTest::addColumn<QStringList>("written");

    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"--orden dni|nota"_s
                          << QStringList{};
    QTest::newRow("problems found")
        << QStringList{u"%A"_s,    u"%B"_s,          u"--csv"_s,   u"%O/acta.csv"_s,
                       u"--pdf"_s, u"%O/acta.pdf"_s, u"--orden"_s, u"nota"_s}
        << 1 << u"Candidatos: 5; aprobados: 2; suspensos: 1; pendientes: 2."_s
        << QStringList{u"acta.csv"_s, u"acta.pdf"_s};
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
    QTest::newRow("output that cannot be written")
        << QStringList{u"%A"_s, u"--csv"_s, u"%O/no/existe/acta.csv"_s} << 3
        << u"No se pudo escribir"_s << QStringList{};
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
    said.replace(u"%O"_s, out.path());
    QDir(out.path()).mkdir(u"verificado"_s);
    journaled(out.filePath(u"verificado"_s), u"66666666Q"_s);
    QVERIFY(QFile::link(QDir(rooms.roomA).filePath(u"acta.csv"_s), out.filePath(u"enlace.csv"_s)));
    QCOMPARE(::mkfifo(QFile::encodeName(out.filePath(u"tuberia.pdf"_s)).constData(), 0600), 0);
    for (QString &a : arguments) {
        a.replace(u"%A"_s, rooms.roomA).replace(u"%B"_s, rooms.roomB).replace(u"%O"_s, out.path());
    }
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
        const QByteArray head = file.read(9);
        QVERIFY(head.startsWith(name.endsWith(u".pdf"_s) ? "%PDF-"
                                                         : "\xEF\xBB\xBF"
                                                           "D.N.I."));
    }
}

QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"

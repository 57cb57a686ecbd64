// SPDX-License-Identifier: GPL-3.0-or-later
// The keystroke journal: written through while a session runs, its chain of seals
// finding damaged lines, its replay giving the session's own figures, the results
// file checked against it, a cut test recovered, and the exam board's tool. Links the
// core and the journal alone.
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_player.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_replay.h"
#include "core/journal/journal_writer.h"
#include "core/results_document.h"
#include "file_size_limit.h"
#include "journal_workstation.h"
#include "test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::function<void(QList<QByteArray> &)>)
Q_DECLARE_METATYPE(key_source::Source)

using namespace journal_fixture;

namespace {

// Whether the journal at `path` keeps its D.N.I. from starting again without the
// administrator: there is something (a test, or something unreadable) under its name.
bool needsAdministrator(const QString &path)
{
    return journal::standingOf(journal::resultsPathFor(path), path, QDateTime::currentDateTime(),
                               QSysInfo::machineHostName())
               .kind != journal::Standing::Kind::Nothing;
}

void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct ToolRun
{
    int exitCode = -1;
    QString said; // stdout and stderr
};

// The journal tool as the exam board runs it; a tool that hangs fails the test.
ToolRun runTool(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(DIARIO_TOOL), args);
    ToolRun run;
    if (!tool.waitForStarted() || !tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished();
        run.said = u"(the tool did not end)"_s;
        return run;
    }
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.said = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    return run;
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void damageIsFound_data();
    void damageIsFound();
    void replayGivesTheSessionsFigures_data();
    void replayGivesTheSessionsFigures();
    void linesReachTheFileAtOnce();
    void backgroundSyncsEndWithTheJournal();
    void everyEventIsALine();
    void journalFolder_data();
    void journalFolder();
    void resultsFileIsCheckedAgainstTheJournal();
    void adaptationIsRecorded();
    void keySourceIsRecorded_data();
    void keySourceIsRecorded();
    void cutTestIsRecovered_data();
    void cutTestIsRecovered();
    void recoveryNamesTheFileFromTheDni_data();
    void recoveryNamesTheFileFromTheDni();
    void writeFailureKeepsTheRun();
    void incompleteJournalsAreNoted();
    void oneWriterPerJournal();
    void earlierAttemptsAreKept_data();
    void earlierAttemptsAreKept();
    void unfinishedTestsAreFound_data();
    void unfinishedTestsAreFound();
    void tool_data();
    void tool();
    void hostileJournal_data();
    void hostileJournal();
    void timesOutOfRange_data();
    void timesOutOfRange();
    void playerFollowsTheTest_data();
    void playerFollowsTheTest();
    void playerRefuses_data();
    void playerRefuses();
    void playerChoosesTheTest();
    void placeOfTheResults_data();
    void placeOfTheResults();
    void toolShowsLocalTimes();
};

void TestJournal::damageIsFound_data()
{
    using Damage = std::function<void(QList<QByteArray> &)>;
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<int>("brokenLine");   // the chain breaks here (from 1), or 0
    QTest::addColumn<int>("droppedLine");  // the torn last line, or 0
    QTest::addColumn<int>("disagreement"); // the replay disagrees here, or 0

    // Lines: 1 header, 2 armed, 3 first key down, 4.. keys.
    QTest::newRow("intact") << Damage([](QList<QByteArray> &) {}) << 0 << 0 << 0;
    QTest::newRow("edited key") << Damage([](QList<QByteArray> &l) {
        l[5].replace("codigo=99", "codigo=98");
    }) << 6 << 0 << 0;
    QTest::newRow("edited name") << Damage([](QList<QByteArray> &l) {
        l[1].replace("nombre=Ana", "nombre=Eva");
    }) << 2 << 0 << 0;
    QTest::newRow("removed line") << Damage([](QList<QByteArray> &l) { l.removeAt(6); }) << 7 << 0
                                  << 0;
    QTest::newRow("reordered lines")
        << Damage([](QList<QByteArray> &l) { l.swapItemsAt(4, 5); }) << 5 << 0 << 0;
    QTest::newRow("torn in the middle")
        << Damage([](QList<QByteArray> &l) { l[6] = l[6].left(20); }) << 7 << 0 << 0;
    // A run cut in the middle of a line, then the next run of the program.
    const auto nextRun = [](QList<QByteArray> &l) {
        l.append(resealed({"diario\tformato=1\t#"}).front());
    };
    QTest::newRow("cut run, then a new run") << Damage([nextRun](QList<QByteArray> &l) {
        l.back() = l.back().left(l.back().size() - 10);
        nextRun(l);
    }) << 0 << 0 << 0;
    QTest::newRow("edited run, then a new run") << Damage([nextRun](QList<QByteArray> &l) {
        l.back().replace("ok=1", "ok=0");
        nextRun(l);
    }) << 47 << 0 << 0;
    QTest::newRow("torn last line") << Damage([](QList<QByteArray> &l) {
        l.back() = l.back().left(l.back().size() / 2) + "\n";
    }) << 0 << -1 << 0;
    // Someone who rewrites the file can seal it again, but not make the keys fit
    // another text: the first key the rules judge otherwise is found.
    QTest::newRow("another text, resealed") << Damage([](QList<QByteArray> &l) {
        l[1].replace("Escribir", "Escribid");
        const QString text = u"Escribid a máquina\r\nes un oficio antiguo."_s;
        const qsizetype at = l[1].indexOf("sha256=") + 7;
        l[1].replace(at, 64, journal::sha256Hex(ansi_codec::encode(text)));
        l = resealed(l);
    }) << 0 << 0 << 4 + 7;
    // Resealed journals that the rules refuse: a clock that goes back (a key at 5 ms
    // after one at 150 ms), and a D.N.I. the start would refuse.
    QTest::newRow("time goes back, resealed") << Damage([](QList<QByteArray> &l) {
        l[5].replace("ms=300", "ms=5");
        l = resealed(l);
    }) << 0 << 0 << 6;
    QTest::newRow("D.N.I. too short, resealed") << Damage([](QList<QByteArray> &l) {
        l[1].replace("dni=12345678Z", "dni=-1");
        l = resealed(l);
    }) << 0 << 0 << 2;
    QTest::newRow("another text, seal kept") << Damage([](QList<QByteArray> &l) {
        l[1].replace("Escribir", "Escribid");
        l = resealed(l);
    }) << 0 << 0 << 2;
}

void TestJournal::damageIsFound()
{
    QFETCH(std::function<void(QList<QByteArray> &)>, damage);
    QFETCH(int, brokenLine);
    QFETCH(int, droppedLine);
    QFETCH(int, disagreement);

    Workstation w;
    w.run(kCompleted);
    w.writeResults();
    QList<QByteArray> lines = linesOf(w.journalBytes());
    damage(lines);
    QByteArray bytes = joined(lines);
    if (droppedLine < 0) {
        bytes.chop(2); // the "\n" added above and the one that closed the line
        droppedLine = int(lines.size());
    }

    const journal::Reading reading = journal::read(bytes);
    QCOMPARE(reading.problem ? reading.problem->line : 0, brokenLine);
    QCOMPARE(reading.droppedLine, droppedLine);
    if (brokenLine > 0) {
        QCOMPARE(int(reading.entries.size()), brokenLine - 1);
        return;
    }
    const journal::Replay replay = journal::replay(reading);
    QCOMPARE(replay.problem ? replay.problem->line : 0, disagreement);
}

void TestJournal::replayGivesTheSessionsFigures_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("name");

    QTest::newRow("completed") << kCompleted << u"Ana Pérez"_s;
    QTest::newRow("stopped with error runs")
        << kStoppedWithErrorRuns << u"Ana\tPérez \\ de la\r\nTorre"_s;
    QTest::newRow("time up on a tick")
        << Script{{Step::Type, 0, u"Escri"_s}, {Step::Tick, 299999, {}}, {Step::Tick, 300400, {}}}
        << u"Ana Pérez"_s;
    QTest::newRow("time up on a late key")
        << Script{{Step::Type, 0, u"Es"_s}, {Step::Type, 301000, u"c"_s}} << u"Ana Pérez"_s;
    QTest::newRow("stopped before the first key") << Script{{Step::Stop, 0, {}}} << u"Ana Pérez"_s;
}

void TestJournal::replayGivesTheSessionsFigures()
{
    QFETCH(Script, script);
    QFETCH(QString, name);

    Workstation w(kText, name);
    w.run(script);
    const journal::Reading reading = journal::read(w.journalBytes());
    QVERIFY(reading.ok());
    const journal::Replay replay = journal::replay(reading);
    QVERIFY2(!replay.problem, qPrintable(replay.problem ? replay.problem->message : QString()));
    QVERIFY(replay.session);

    const ExamSession &direct = w.session;
    const ExamSession &played = *replay.session;
    QCOMPARE(played.name(), name);
    QCOMPARE(played.expectedText(), kText);
    QCOMPARE(played.typedText(), direct.typedText());
    QCOMPARE(played.hits(), direct.hits());
    QCOMPARE(played.errors(), direct.errors());
    QCOMPARE(played.seconds(), direct.seconds());
    QCOMPARE(played.endReason(), direct.endReason());
    QCOMPARE(played.figures().total, direct.figures().total);
    QCOMPARE(played.figures().accuracy, direct.figures().accuracy);
}

void TestJournal::linesReachTheFileAtOnce()
{
    Workstation w;
    w.session.judgeKey({codeOf(u'E'), false, false}, 0);
    // Nothing is held in the program: another reader sees the key at once, as it
    // would after the program was killed here.
    const journal::Reading reading = journal::read(w.journalBytes());
    QVERIFY(reading.ok());
    QCOMPARE(reading.entries.back().type, "tecla");
    QCOMPARE(reading.entries.back().number("codigo"), 69);
}

// Ticks, and keys a second after the last sync, are synced by the journal's own
// thread: a journal closed while that thread may still be syncing keeps every line,
// and the thread ends with it (the sanitizers watch the descriptor and the thread).
void TestJournal::backgroundSyncsEndWithTheJournal()
{
    for (int run = 0; run < 20; ++run) {
        Workstation w;
        w.run({{Step::Type, 0, u"Escri"_s},
               {Step::Tick, 1000, {}},
               {Step::Type, 1100, u"bir"_s},
               {Step::Tick, 2000, {}}});
        QVERIFY(w.writer.complete());
        w.writer.close();
        const journal::Reading reading = journal::readFile(w.journalPath);
        QVERIFY(reading.ok());
        QCOMPARE(journal::replay(reading).keys, 8);
    }
}

void TestJournal::everyEventIsALine()
{
    Workstation w;
    w.run(kCompleted);
    w.writeResults();
    QVERIFY(w.session.recordPrintAttempt(Outcome::failure(u"La impresora no responde."_s)));
    QVERIFY(w.session.recordPrintAttempt(Outcome::success()));
    w.session.attemptClose(false);
    w.session.attemptClose(true);

    const journal::Reading reading = journal::read(w.journalBytes());
    QVERIFY(reading.ok());
    const auto &e = reading.entries;
    QByteArrayList types;
    for (const journal::Entry &entry : e) {
        if (entry.type != "tecla") {
            types.append(entry.type);
        }
    }
    QCOMPARE(types, QByteArrayList({"diario", "armado", "inicio", "tiempo", "fin", "resultados",
                                    "impresion", "impresion", "cierre", "cierre"}));

    const journal::Entry &armed = e[1];
    QCOMPARE(armed.text("texto"), kText);
    QCOMPARE(armed.text("campo_tiempo"), u"05"_s);
    QCOMPARE(armed.text("nota_minimo").toDouble(), 4.99);

    QFile results(w.resultsPath);
    QVERIFY(results.open(QIODevice::ReadOnly));
    const journal::Entry &written = e[e.size() - 5];
    QCOMPARE(written.text("sha256").toLatin1(), journal::sha256Hex(results.readAll()));
    QCOMPARE(written.text("escrito").split(u'\n'), Workstation::wrapped(w.session.typedText(), 12));

    QCOMPARE(e[e.size() - 4].text("error"), u"La impresora no responde."_s);
    QCOMPARE(e[e.size() - 4].number("cuenta"), 0);
    QCOMPARE(e[e.size() - 3].number("cuenta"), 1);
    QCOMPARE(e[e.size() - 2].text("decision"), u"rechazado"_s);
    QCOMPARE(e[e.size() - 1].text("decision"), u"permitido"_s);
}

void TestJournal::journalFolder_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("error"); // the start of the refusal, or empty

    QTest::newRow("missing last level is created") << u"nueva/EXAMEN-1.diario"_s << QString();
    QTest::newRow("missing parent")
        << u"falta/nueva/EXAMEN-1.diario"_s << u"No se pudo crear la carpeta «"_s;
    QTest::newRow("a folder in the way") << u"ocupado"_s << u"No se pudo abrir el diario «"_s;
}

void TestJournal::journalFolder()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"ocupado"_s));
    const QString path = dir.filePath(relativePath);
    journal::Writer writer(ExamSession::Mode::Exam);
    const Outcome opened = writer.open(path, {});
    QCOMPARE(writer.status(), opened);
    if (error.isEmpty()) {
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        QVERIFY(journal::readFile(path).ok());
        return;
    }
    QVERIFY(!opened);
    QVERIFY2(opened.error().startsWith(error), qPrintable(opened.error()));
}

void TestJournal::resultsFileIsCheckedAgainstTheJournal()
{
    Workstation w;
    w.run(kCompleted);
    w.writeResults();
    journal::Verification v = journal::verify(w.resultsPath);
    QVERIFY2(v.agrees, qPrintable(v.message));

    QFile file(w.resultsPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    const auto rewrite = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray bytes = original;
        QVERIFY(bytes.contains(from));
        bytes.replace(from, to);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
    };

    rewrite("ACIERTOS: 42", "ACIERTOS: 43");
    v = journal::verify(w.resultsPath);
    QVERIFY(!v.agrees);
    QVERIFY2(v.message.startsWith(u"Línea 10 del fichero de resultados:"_s), qPrintable(v.message));
    QVERIFY(v.message.contains(u"fichero: «ACIERTOS: 43    ERRORES: 1»"_s));
    QVERIFY(v.message.contains(u"diario:  «ACIERTOS: 42    ERRORES: 1»"_s));

    rewrite("es un oficio", "es un oficia");
    v = journal::verify(w.resultsPath);
    QVERIFY(!v.agrees);
    QVERIFY2(v.message.startsWith(u"Línea 21 "_s), qPrintable(v.message));
}

// A test with the tribunal's extra time runs to the longer limit; its journal holds
// the limit with the extra time (what a reader that knows nothing of adaptations
// replays), what was granted, and the limit before it. The results file states the
// longer limit, both check against each other, and so does a recovered test; a
// grant rewritten in the journal no longer gives its time.
void TestJournal::adaptationIsRecorded()
{
    const Adaptation granted{0, 100, 150, true};
    Workstation w(kText, u"Ana Pérez"_s, ExamSession::Mode::Exam,
                  QString::fromLatin1(exam_settings::kDefaultPlace), {}, {},
                  journal::Opening::Continue, nullptr, granted);
    QCOMPARE(w.session.limits().timeMinutes, 10);
    w.run({{Step::Type, 0, u"Escribir"_s}, {Step::Tick, 400000, {}}});
    QCOMPARE(w.session.phase(), ExamSession::Phase::Running); // past the 5 minutes
    w.run({{Step::Tick, 600000, {}}});
    QCOMPARE(w.session.endReason(), std::optional<EndReason>(EndReason::TimeUp));
    QCOMPARE(w.session.seconds(), 600);
    w.writeResults();

    const QByteArray bytes = w.journalBytes();
    const QByteArray armed = linesOf(bytes).at(1);
    for (const char *field :
         {"\ttiempo=10\t", "\tcampo_tiempo=10\t", "\ttiempo_base=5\t", "\tcampo_tiempo_base=05\t",
          "\tprorroga=5\t", "\tprorroga_porcentaje=100\t", "\tletra=150\t", "\tcontraste=1\t"}) {
        QVERIFY2(armed.contains(field), armed.constData());
    }
    QFile results(w.resultsPath);
    QVERIFY(results.open(QIODevice::ReadOnly));
    QVERIFY(results.readAll().contains("tmp[10]"));
    journal::Verification v = journal::verify(w.resultsPath);
    QVERIFY2(v.agrees, qPrintable(v.message));
    QCOMPARE(v.adaptation, granted);
    QCOMPARE(v.baseMinutes, 5);
    QVERIFY2(v.message.contains(u"con adaptación: prórroga del 100 % de 5 min (límite de 5 a 10 "
                                "min); texto al 150 %; alto contraste"_s),
             qPrintable(v.message));
    const ToolRun shown = runTool({u"mostrar"_s, w.journalPath});
    QVERIFY2(shown.said.contains(u"Adaptación concedida por el tribunal: prórroga del 100 % de 5 "
                                 "min (límite de 5 a 10 min); texto al 150 %; alto contraste"_s),
             qPrintable(shown.said));

    // Cut off in the sixth minute and recovered: graded over the longer limit.
    Workstation cut(kText, u"Ana Pérez"_s, ExamSession::Mode::Exam,
                    QString::fromLatin1(exam_settings::kDefaultPlace), {}, {},
                    journal::Opening::Continue, nullptr, granted);
    cut.run({{Step::Type, 0, u"Escribir"_s}, {Step::Type, 330000, u" a"_s}});
    cut.writer.close();
    QVERIFY(journal::recover(cut.journalPath, false).ok());
    v = journal::verify(cut.resultsPath);
    QVERIFY2(v.agrees, qPrintable(v.message));
    QCOMPARE(v.adaptation, granted);
    QVERIFY(v.message.contains(u"600 segundos"_s));

    // Twice the time claimed where the tribunal granted 100 %, the journal resealed.
    QList<QByteArray> lines = linesOf(bytes);
    lines[1].replace("\tprorroga_porcentaje=100\t", "\tprorroga_porcentaje=200\t");
    QFile rewritten(w.journalPath);
    QVERIFY(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rewritten.write(joined(resealed(lines)));
    rewritten.close();
    v = journal::verify(w.resultsPath);
    QVERIFY(!v.agrees);
    QVERIFY2(v.message.contains(u"la prórroga no da el tiempo de la prueba"_s),
             qPrintable(v.message));
}

void TestJournal::unfinishedTestsAreFound_data()
{
    QTest::addColumn<QString>("ending"); // "", "results", "recovered", "aside", "torn"
    QTest::addColumn<bool>("programRuns");
    QTest::addColumn<bool>("sameHost");
    QTest::addColumn<int>("found");

    QTest::newRow("cut, program gone") << QString() << false << true << 1;
    QTest::newRow("cut mid-line, program gone") << u"torn"_s << false << true << 1;
    // A second copy of the program, or the same folder shared by another workstation:
    // that test is being typed now.
    QTest::newRow("cut, program still runs") << QString() << true << true << 0;
    QTest::newRow("cut, another workstation") << QString() << false << false << 0;
    // Written by no one here: placed for someone else's D.N.I., it must not be offered
    // on every workstation.
    QTest::newRow("cut, header without workstation") << u"no workstation"_s << false << true << 0;
    QTest::newRow("cut, header without process") << u"no process"_s << false << true << 0;
    QTest::newRow("results written") << u"results"_s << false << true << 0;
    QTest::newRow("recovered already") << u"recovered"_s << false << true << 0;
    QTest::newRow("set aside") << u"aside"_s << false << true << 0;
}

void TestJournal::unfinishedTestsAreFound()
{
    QFETCH(QString, ending);
    QFETCH(bool, programRuns);
    QFETCH(bool, sameHost);
    QFETCH(int, found);

    Workstation w;
    w.run({{Step::Type, 0, u"Escribir"_s}, {Step::Tick, 1100, {}}, {Step::Type, 1500, u"x a"_s}});
    if (ending == u"results") {
        w.session.stop(2400);
        w.writeResults();
    }
    w.writer.close();
    if (ending == u"torn") {
        QFile cut(w.journalPath);
        QVERIFY(cut.open(QIODevice::Append));
        cut.write("tecla\tms=2500\tcod");
    } else if (ending == u"recovered") {
        QVERIFY(journal::recover(w.journalPath, false).ok());
    } else if (ending == u"no workstation" || ending == u"no process") {
        overwrite(w.journalPath,
                  withoutHeaderField(w.journalBytes(),
                                     ending == u"no workstation" ? "equipo" : "proceso"));
        QVERIFY(journal::readFile(w.journalPath).ok());
        // Still evidence: the same D.N.I. starts again only with the password.
        QVERIFY(needsAdministrator(w.journalPath));
    } else if (ending == u"aside") {
        QString movedTo;
        QVERIFY(journal::setAside(w.journalPath, &movedTo).ok());
        QVERIFY(!QFileInfo::exists(w.journalPath));
        QVERIFY(movedTo.startsWith(w.journalPath + u".apartado-"_s));
        QVERIFY(QFileInfo::exists(movedTo));
    }

    qint64 askedFor = 0;
    const auto unfinished = journal::findUnfinished(
        w.dir.path(), u"EXAMEN-"_s, sameHost ? QSysInfo::machineHostName() : u"otro-equipo"_s,
        [&](qint64 pid) {
            askedFor = pid;
            return programRuns;
        });
    QVERIFY(unfinished.skipped.empty());
    QCOMPARE(int(unfinished.unfinished.size()), found);
    if (found) {
        // The header names this process as the one that wrote it.
        QCOMPARE(askedFor, QCoreApplication::applicationPid());
        const journal::Unfinished &u = unfinished.unfinished.front();
        QCOMPARE(u.journalPath, w.journalPath);
        QCOMPARE(u.dni, u"12345678Z"_s);
        QCOMPARE(u.name, u"Ana Pérez"_s);
        QCOMPARE(u.keys, 11);
        QCOMPARE(u.lastMs, 1500 + 2 * 150);
    }
}

void TestJournal::cutTestIsRecovered_data()
{
    QTest::addColumn<ExamSession::Mode>("mode");
    QTest::addColumn<int>("seconds"); // what the recovery grades over
    QTest::addColumn<QString>("grading");
    // An exam cut off before its end never gains from the interruption: it is graded
    // over the whole five minutes. A training test stands as at its last key.
    QTest::newRow("exam") << ExamSession::Mode::Exam << 300 << u"tiempo_maximo"_s;
    QTest::newRow("training") << ExamSession::Mode::Training << 70 << u"ultimo_suceso"_s;
}

void TestJournal::cutTestIsRecovered()
{
    QFETCH(ExamSession::Mode, mode);
    QFETCH(int, seconds);
    QFETCH(QString, grading);

    Workstation w(kText, u"Ana Pérez"_s, mode);
    w.run({{Step::Type, 0, u"Escribir a m"_s},
           {Step::Tick, 1700, {}},
           {Step::Type, 1900, u"x"_s},
           {Step::Type, 2100, u"áqu"_s},
           {Step::Type, 70000, u"ina\res"_s}});
    // The power went in the middle of the next line.
    w.writer.close();
    QFile cut(w.journalPath);
    QVERIFY(cut.open(QIODevice::Append));
    cut.write("tecla\tms=70900\tcod");
    cut.close();

    QString written;
    const Outcome recovered = journal::recover(w.journalPath, false, &written);
    QVERIFY2(recovered.ok(), qPrintable(recovered.error()));
    QCOMPARE(written, w.resultsPath);

    // The figures are the session's, ended as the grading says.
    w.session.stop(seconds * 1000);
    QCOMPARE(w.session.seconds(), seconds);
    QFile file(w.resultsPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const journal::ResultsFile results = journal::readResults(file.readAll());
    QCOMPARE(results.lines[9],
             u"ACIERTOS: %1    ERRORES: %2"_s.arg(w.session.hits()).arg(w.session.errors()));
    const QString finalGrade = scoring::gradeTexts(w.session.figures(), QLocale(u"es_ES"_s)).total;
    QVERIFY2(results.lines.join(u'\n').contains(finalGrade), qPrintable(finalGrade));
    QCOMPARE(results.typedLines, QStringList({u"Escribir a máquina"_s, u"es"_s}));

    // The recovery and its grading are in the journal, sealed, and the recovered file
    // checks against it.
    const journal::Reading reading = journal::readFile(w.journalPath);
    QVERIFY(reading.ok());
    QCOMPARE(reading.cutLines.size(), 1u);
    QCOMPARE(reading.entries.back().type, "recuperacion");
    QCOMPARE(reading.entries.back().number("s"), seconds);
    QCOMPARE(reading.entries.back().text("calificacion"), grading);
    const journal::Verification v = journal::verify(w.resultsPath);
    QVERIFY2(v.agrees, qPrintable(v.message));
    QVERIFY(v.recovered);

    const Outcome again = journal::recover(w.journalPath, true);
    QVERIFY(!again);
    QVERIFY(again.error().contains(u"no hay nada que recuperar"_s));
}

void TestJournal::recoveryNamesTheFileFromTheDni_data()
{
    QTest::addColumn<QString>("journalName");
    QTest::addColumn<QString>("resultsName"); // empty: refused
    QTest::newRow("its own name") << u"EXAMEN-12345678Z.diario"_s << u"EXAMEN-12345678Z.txt"_s;
    QTest::newRow("letter case of the name")
        << u"examen-12345678z.diario"_s << u"examen-12345678Z.txt"_s;
    QTest::newRow("another candidate's name") << u"EXAMEN-87654321X.diario"_s << QString();
    QTest::newRow("a name that ends otherwise") << u"EXAMEN-12345678Z-b.diario"_s << QString();
}

void TestJournal::recoveryNamesTheFileFromTheDni()
{
    QFETCH(QString, journalName);
    QFETCH(QString, resultsName);

    Workstation w;
    w.run({{Step::Type, 0, u"Escribir"_s}});
    w.writer.close();
    const QString moved = QDir(w.dir.path()).filePath(journalName);
    QVERIFY(journalName == QFileInfo(w.journalPath).fileName() ||
            QFile::rename(w.journalPath, moved));

    QString written;
    const Outcome recovered = journal::recover(moved, false, &written);
    if (resultsName.isEmpty()) {
        QVERIFY(!recovered);
        QVERIFY2(recovered.error().contains(u"es de otro D.N.I. (12345678Z)"_s),
                 qPrintable(recovered.error()));
        QCOMPARE(QDir(w.dir.path()).entryList({u"*.txt"_s}), QStringList());
        return;
    }
    QVERIFY2(recovered.ok(), qPrintable(recovered.error()));
    QCOMPARE(QFileInfo(written).fileName(), resultsName);
    QVERIFY(QFileInfo::exists(written));
}

void TestJournal::writeFailureKeepsTheRun()
{
    Workstation w;
    w.run({{Step::Type, 0, u"Escri"_s}});
    QVERIFY(w.writer.complete());
    const qint64 before = QFileInfo(w.journalPath).size();
    {
        // Room for a key and a half: the next line is torn half-way, as on a full disk.
        FileSizeLimit full(rlim_t(before + 90));
        w.run({{Step::Type, 1000, u"bir a m"_s}, {Step::Tick, 2500, {}}});
        QVERIFY(!w.writer.status());
        QVERIFY(!w.writer.complete());
        QCOMPARE(w.writer.linesMissing(), 8);
        QVERIFY(QFileInfo(w.journalPath).size() <= before + 90);

        // A copy elsewhere holds this run whole, a journal of its own, even while the
        // results folder takes nothing (the copy is smaller than the limit).
        QTemporaryDir elsewhere;
        QString copy;
        const Outcome copied = w.writer.writeCopy(elsewhere.path(), &copy);
        if (QFileInfo(copy).exists()) {
            const journal::Reading whole = journal::readFile(copy);
            QVERIFY(whole.ok());
        } else {
            QVERIFY(!copied);
        }
        full.lift();
    }
    // Room again: the next synced event catches up, the torn line goes, and the
    // journal on the disk is the whole test.
    w.run({{Step::Tick, 3000, {}}});
    QVERIFY2(w.writer.complete(), qPrintable(w.writer.status().error()));
    QCOMPARE(w.writer.linesMissing(), 0);
    const journal::Reading reading = journal::readFile(w.journalPath);
    QVERIFY(reading.ok());
    QCOMPARE(reading.droppedLine, 0);
    const journal::Replay replay = journal::replay(reading);
    QVERIFY(!replay.problem);
    QCOMPARE(replay.keys, 12);
    QCOMPARE(replay.session->hits(), w.session.hits());

    // A failure that is never mended is mended at the close, when there is room.
    {
        FileSizeLimit full(rlim_t(QFileInfo(w.journalPath).size()));
        w.run({{Step::Type, 4000, u"á"_s}, {Step::Tick, 4100, {}}});
        QVERIFY(!w.writer.complete());
    }
    QVERIFY(w.writer.writeAgain());
    QCOMPARE(journal::replay(journal::readFile(w.journalPath)).keys, 13);
}

void TestJournal::incompleteJournalsAreNoted()
{
    QTemporaryDir dir;
    const QString notes = dir.filePath(u"local/diarios-incompletos.txt"_s);
    const QString a = dir.filePath(u"EXAMEN-1111111A.diario"_s);
    const QString b = dir.filePath(u"EXAMEN-2222222B.diario"_s);
    QVERIFY(!journal::markedIncomplete(notes, a));
    QVERIFY(journal::markIncomplete(notes, a, true));
    QVERIFY(journal::markIncomplete(notes, b, true));
    QVERIFY(journal::markIncomplete(notes, a, true));
    QVERIFY(journal::markedIncomplete(notes, a));
    QVERIFY(journal::markIncomplete(notes, a, false));
    QVERIFY(!journal::markedIncomplete(notes, a));
    QVERIFY(journal::markedIncomplete(notes, b));
}

// Two programs on one folder: the second never writes into the first one's journal,
// sees its test in progress while it lives, and cut off once it is killed.
void TestJournal::oneWriterPerJournal()
{
    QTemporaryDir dir;
    const QString results = dir.filePath(u"EXAMEN-12345678Z.txt"_s);
    const QString path = journal::pathFor(results);
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        Workstation w(kText, u"Ana Pérez"_s, ExamSession::Mode::Exam,
                      QString::fromLatin1(exam_settings::kDefaultPlace), {}, path,
                      journal::Opening::New);
        w.run({{Step::Type, 0, u"Escri"_s}});
        const char done = 1;
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    QCOMPARE(::read(ready[0], &done, 1), ssize_t(1));
    ::close(ready[0]);

    QVERIFY(journal::lockedForWriting(path));
    const QDateTime now = QDateTime::currentDateTime();
    journal::Standing standing = journal::standingOf(results, path, now, u"otro-equipo"_s);
    QCOMPARE(standing.kind, journal::Standing::Kind::InProgress);
    QVERIFY(standing.locked);
    QCOMPARE(standing.workstation, QSysInfo::machineHostName());
    QVERIFY(standing.since.isValid());
    const QByteArray before = fixture::readFile(path);
    for (const journal::Opening opening : {journal::Opening::New, journal::Opening::Continue}) {
        journal::Writer second(ExamSession::Mode::Exam);
        const Outcome opened = second.open(path, {}, opening);
        QVERIFY(!opened);
        QVERIFY2(opened.error().contains(opening == journal::Opening::New ? u"ya existe"_s
                                                                          : u"Otro programa"_s),
                 qPrintable(opened.error()));
    }
    QVERIFY(!journal::declareAbandoned(path, standing.workstation));
    QCOMPARE(fixture::readFile(path), before);

    ::kill(child, SIGKILL);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    QVERIFY(!journal::lockedForWriting(path));
    // Without the lock, a recent change still says "in progress" (a share that passes
    // no locks on); once the sign of life is old, or the test is declared abandoned,
    // it is cut off.
    standing = journal::standingOf(results, path, standing.lastSign.addSecs(10), u"otro-equipo"_s);
    QCOMPARE(standing.kind, journal::Standing::Kind::InProgress);
    QVERIFY(!standing.locked);
    // On the workstation that wrote it, a program that no longer runs leaves it cut off.
    QCOMPARE(journal::standingOf(results, path, standing.lastSign.addSecs(10),
                                 QSysInfo::machineHostName())
                 .kind,
             journal::Standing::Kind::CutOff);
    QCOMPARE(journal::standingOf(results, path,
                                 standing.lastSign.addSecs(journal::kSignOfLifeSeconds + 1),
                                 u"otro-equipo"_s)
                 .kind,
             journal::Standing::Kind::CutOff);
    QVERIFY(journal::declareAbandoned(path, standing.workstation));
    QCOMPARE(
        journal::standingOf(results, path, QDateTime::currentDateTime(), u"otro-equipo"_s).kind,
        journal::Standing::Kind::CutOff);
    QVERIFY(journal::readFile(path).ok());
}

void TestJournal::earlierAttemptsAreKept_data()
{
    QTest::addColumn<QStringList>("present"); // files there before the new attempt
    QTest::addColumn<QStringList>("after");
    const QString txt = u"EXAMEN-12345678Z.txt"_s;
    const QString journalName = u"EXAMEN-12345678Z.diario"_s;
    QTest::newRow("results and journal")
        << QStringList{txt, journalName}
        << QStringList{u"EXAMEN-12345678Z.intento-1.diario"_s, u"EXAMEN-12345678Z.intento-1.txt"_s};
    QTest::newRow("journal of a cut-off test")
        << QStringList{journalName} << QStringList{u"EXAMEN-12345678Z.intento-1.diario"_s};
    QTest::newRow("a second retake")
        << QStringList{txt, journalName, u"EXAMEN-12345678Z.intento-1.txt"_s,
                       u"EXAMEN-12345678Z.intento-1.diario"_s}
        << QStringList{u"EXAMEN-12345678Z.intento-1.diario"_s, u"EXAMEN-12345678Z.intento-1.txt"_s,
                       u"EXAMEN-12345678Z.intento-2.diario"_s, u"EXAMEN-12345678Z.intento-2.txt"_s};
    QTest::newRow("a number taken by a lone journal")
        << QStringList{txt, u"EXAMEN-12345678Z.intento-1.diario"_s}
        << QStringList{u"EXAMEN-12345678Z.intento-1.diario"_s, u"EXAMEN-12345678Z.intento-2.txt"_s};
}

void TestJournal::earlierAttemptsAreKept()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, after);
    QTemporaryDir dir;
    for (const QString &name : present) {
        fixture::writeFile(dir.filePath(name), name.toUtf8());
    }
    const QString results = dir.filePath(u"EXAMEN-12345678Z.txt"_s);
    QVERIFY(journal::keepAsAttempt(results));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), after);
    // Each file keeps what it held: nothing is overwritten.
    for (const QString &name : after) {
        const QByteArray held = fixture::readFile(dir.filePath(name));
        QVERIFY2(present.contains(QString::fromUtf8(held)), held.constData());
    }
}

void TestJournal::keySourceIsRecorded_data()
{
    QTest::addColumn<key_source::Source>("source");
    QTest::addColumn<QByteArray>("field"); // on every key line; empty: no such field
    QTest::addColumn<bool>("found");
    QTest::newRow("injected") << key_source::Source::Injected << QByteArray("\torigen=inyectada\t")
                              << true;
    QTest::newRow("keyboard") << key_source::Source::Keyboard << QByteArray("\torigen=teclado\t")
                              << false;
    // As journals written before the field: the platform could not tell.
    QTest::newRow("unknown") << key_source::Source::Unknown << QByteArray() << false;
}

// The source of every key goes into the journal, comes back out of its replay, and the
// keys a program typed are found when the results file is checked; the figures agree
// all the same, since the grade is the rules' own.
void TestJournal::keySourceIsRecorded()
{
    QFETCH(key_source::Source, source);
    QFETCH(QByteArray, field);
    QFETCH(bool, found);

    Workstation w;
    w.source = source;
    w.run(kCompleted);
    w.writeResults();

    QFile file(w.journalPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int keyLines = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("tecla\t")) {
            ++keyLines;
            QVERIFY2(field.isEmpty() ? !line.contains("origen=") : line.contains(field),
                     line.constData());
        }
    }
    QVERIFY(keyLines > 40);

    const journal::Reading reading = journal::readFile(w.journalPath);
    const std::vector<rhythm::Key> keys = journal::keys(reading, journal::tests(reading).back());
    QCOMPARE(int(keys.size()), keyLines);
    QVERIFY(std::all_of(keys.begin(), keys.end(),
                        [&](const rhythm::Key &k) { return k.source == source; }));

    const journal::Verification v = journal::verify(w.resultsPath);
    QVERIFY2(v.agrees, qPrintable(v.message));
    QCOMPARE(std::any_of(v.findings.begin(), v.findings.end(),
                         [](const rhythm::Finding &f) { return f.kind == rhythm::Kind::Injected; }),
             found);
    QCOMPARE(v.message.contains(u"\n  - %1 teclas inyectadas por un programa, no por un teclado: "
                                "teclas 1 a %1 "_s.arg(keyLines)),
             found);
}

void TestJournal::tool_data()
{
    // completed, edited, cut, cutWithResults, cutWithLinkedResults, inProgress
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // a part of stdout or stderr

    const QString results = u"@RESULTADOS"_s;
    const QString journalFile = u"@DIARIO"_s;
    QTest::newRow("help") << u"completed"_s << QStringList{u"--help"_s} << 0 << u"Uso:"_s;
    QTest::newRow("no file") << u"completed"_s << QStringList{u"verificar"_s} << 2
                             << u"Se esperan una orden y un fichero."_s;
    QTest::newRow("unknown command")
        << u"completed"_s << QStringList{u"borrar"_s, results} << 2 << u"Orden desconocida"_s;
    QTest::newRow("force elsewhere")
        << u"completed"_s << QStringList{u"verificar"_s, results, u"--forzar"_s} << 2
        << u"--forzar"_s;
    QTest::newRow("verify agrees")
        << u"completed"_s << QStringList{u"verificar"_s, results} << 0 << u"coincide"_s;
    QTest::newRow("verify differs") << u"edited"_s << QStringList{u"verificar"_s, results} << 1
                                    << u"Línea 16 del fichero de resultados"_s;
    QTest::newRow("show") << u"completed"_s << QStringList{u"mostrar"_s, journalFile} << 0
                          << u"2 teclas erróneas seguidas desde 1"_s;
    QTest::newRow("show injected keys")
        << u"injected"_s << QStringList{u"mostrar"_s, journalFile} << 0
        << u"minuto 1: 42 aciertos, teclas erróneas: 2, teclas inyectadas: 42\n"
           "  ATENCIÓN: 1 hallazgo de teclas que ninguna mano escribió:\n"
           "    - 42 teclas inyectadas por un programa, no por un teclado: teclas 1 a 42 "_s;
    QTest::newRow("verify injected keys")
        << u"injected"_s << QStringList{u"verificar"_s, results} << 0
        << u"\nATENCIÓN: 1 hallazgo de teclas que ninguna mano escribió:"_s;
    QTest::newRow("recover") << u"cut"_s << QStringList{u"recuperar"_s, journalFile} << 0
                             << u"recuperado"_s;
    QTest::newRow("recover over a file")
        << u"cutWithResults"_s << QStringList{u"recuperar"_s, journalFile} << 1 << u"--forzar"_s;
    QTest::newRow("recover forced")
        << u"cutWithResults"_s << QStringList{u"recuperar"_s, journalFile, u"--forzar"_s} << 0
        << u"recuperado"_s;
    QTest::newRow("recover a test in progress")
        << u"inProgress"_s << QStringList{u"recuperar"_s, journalFile} << 1
        << u"Otro programa está escribiendo el diario"_s;
    // A link planted as the results file would carry it elsewhere: never written through.
    QTest::newRow("recover forced over a link")
        << u"cutWithLinkedResults"_s << QStringList{u"recuperar"_s, journalFile, u"--forzar"_s} << 1
        << u"es un enlace simbólico, y no se escribe a través de un enlace"_s;
}

void TestJournal::tool()
{
    QFETCH(QString, state);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    Workstation w;
    const QString elsewhere = w.dir.filePath(u"otro.txt"_s);
    if (state == u"inProgress") {
        w.run({{Step::Type, 0, u"Escribir"_s}});
    } else if (state.startsWith(u"cut")) {
        w.run({{Step::Type, 0, u"Escribir"_s}});
        w.writer.close(); // the program is gone
        if (state == u"cutWithResults") {
            QFile old(w.resultsPath);
            QVERIFY(old.open(QIODevice::WriteOnly));
        } else if (state == u"cutWithLinkedResults") {
            overwrite(elsewhere, "de otro\r\n");
            QVERIFY(QFile::link(elsewhere, w.resultsPath));
        }
    } else {
        if (state == u"injected") {
            w.source = key_source::Source::Injected;
        }
        // A run of two wrong keys and a pause of seven seconds.
        w.run({{Step::Type, 0, u"Escribir a m"_s},
               {Step::Type, 1900, u"xz"_s},
               {Step::Type, 9000, u"áquina\res un oficio antiguo."_s}});
        w.writeResults();
    }
    if (state == u"edited") {
        QFile file(w.resultsPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes.replace("NOTA FINAL: ", "NOTA FINAL: 1");
        file.seek(0);
        file.write(bytes);
    }
    for (QString &a : args) {
        a.replace(u"@RESULTADOS"_s, w.resultsPath).replace(u"@DIARIO"_s, w.journalPath);
    }

    QProcess tool;
    tool.start(QStringLiteral(DIARIO_TOOL), args);
    QVERIFY(tool.waitForStarted());
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QString said =
        QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    QVERIFY2(tool.exitCode() == exitCode, qPrintable(said));
    if (state == u"inProgress") {
        QVERIFY(!QFileInfo::exists(w.resultsPath));
    }
    QVERIFY2(said.contains(output), qPrintable(said));
    if (state == u"cutWithLinkedResults") {
        QCOMPARE(QFileInfo(w.resultsPath).symLinkTarget(), elsewhere);
        QFile file(elsewhere);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("de otro\r\n"));
    }
}

// Whatever lies under a journal's name in a shared results folder is read with a limit,
// never waited for: every reader of journals refuses it with why, the start-up search
// names it and goes on with the other journals, a D.N.I. check takes it as evidence that
// needs the administrator, and nothing writes through it.
void TestJournal::hostileJournal_data()
{
    fixture::hostileFileRows();
}

void TestJournal::hostileJournal()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    Workstation w;
    w.run(kCompleted);
    w.writeResults();
    // A test of this workstation cut off beside it, under another name.
    Workstation cut;
    cut.run({{Step::Type, 0, u"Escribir"_s}});
    cut.writer.close();
    const QString cutCopy = w.dir.filePath(u"EXAMEN-87654321X.diario"_s);
    QVERIFY(QFile::copy(cut.journalPath, cutCopy));
    QVERIFY(QFile::remove(w.journalPath));
    fixture::plantHostileFile(kind, w.journalPath, journal::kMaxBytes);
    const QString where = QDir::toNativeSeparators(w.journalPath);
    const QString refusal = u"No se pudo leer el diario «%1»: "_s.arg(where);

    const journal::Reading reading = journal::readFile(w.journalPath);
    QVERIFY(reading.problem);
    QCOMPARE(reading.problem->line, 0);
    QVERIFY2(reading.problem->message.startsWith(refusal) &&
                 reading.problem->message.contains(reason),
             qPrintable(reading.problem->message));

    const journal::Verification v = journal::verify(w.resultsPath);
    QVERIFY(!v.agrees);
    QVERIFY2(v.message.contains(reason), qPrintable(v.message));

    const journal::UnfinishedSearch search = journal::findUnfinished(
        w.dir.path(), u"EXAMEN-"_s, QSysInfo::machineHostName(), [](qint64) { return false; });
    QCOMPARE(search.unfinished.size(), 1u);
    QCOMPARE(search.unfinished.front().journalPath, cutCopy);
    QCOMPARE(search.skipped.size(), 1u);
    QCOMPARE(search.skipped.front().journalPath, w.journalPath);
    QVERIFY2(search.skipped.front().reason.contains(reason),
             qPrintable(search.skipped.front().reason));

    QVERIFY(needsAdministrator(w.journalPath));

    journal::Player player(w.journalPath);
    QVERIFY(!player.ok());
    QVERIFY2(player.error().contains(reason), qPrintable(player.error()));

    const QFileInfo before(w.journalPath);
    const Outcome recovered = journal::recover(w.journalPath, true);
    QVERIFY(!recovered);
    QVERIFY2(recovered.error().contains(reason), qPrintable(recovered.error()));
    journal::Writer writer(ExamSession::Mode::Exam);
    const Outcome opened = writer.open(w.journalPath, {});
    if (kind == u"oversized") {
        QVERIFY(opened.ok()); // a regular file: a new run is appended to it
    } else {
        QVERIFY(!opened);
        QVERIFY2(opened.error().startsWith(u"No se pudo abrir el diario «%1»: "_s.arg(where)),
                 qPrintable(opened.error()));
        const QFileInfo after(w.journalPath);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isFile(), before.isFile());
    }

    for (const QStringList &args :
         {QStringList{u"mostrar"_s, w.journalPath}, QStringList{u"verificar"_s, w.resultsPath},
          QStringList{u"recuperar"_s, w.journalPath}}) {
        const ToolRun run = runTool(args);
        QVERIFY2(run.exitCode == 1 && run.said.contains(reason),
                 qPrintable(args.first() + u": "_s + run.said));
    }
}

// A time that no program writes (negative, beyond any test, past 64 bits) is a problem
// of its line when the journal is read, and so the tool shows the journal up to it
// without computing anything from it.
void TestJournal::timesOutOfRange_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("refused");

    QTest::newRow("key at the lowest 64-bit time")
        << QByteArray("tecla") << QByteArray("ms") << QByteArray("-9223372036854775808") << true;
    QTest::newRow("key before the first")
        << QByteArray("tecla") << QByteArray("ms") << QByteArray("-1") << true;
    QTest::newRow("key past 64 bits")
        << QByteArray("tecla") << QByteArray("ms") << QByteArray("99999999999999999999") << true;
    QTest::newRow("key after any test") << QByteArray("tecla") << QByteArray("ms")
                                        << QByteArray::number(journal::kMaxMs + 1) << true;
    QTest::newRow("key at the latest time")
        << QByteArray("tecla") << QByteArray("ms") << QByteArray::number(journal::kMaxMs) << false;
    QTest::newRow("key time not a number")
        << QByteArray("tecla") << QByteArray("ms") << QByteArray("1e3") << true;
    QTest::newRow("clock reading before the first key")
        << QByteArray("tiempo") << QByteArray("ms") << QByteArray("-1000") << true;
    QTest::newRow("clock seconds past 16 bits")
        << QByteArray("tiempo") << QByteArray("s") << QByteArray("32768") << true;
    QTest::newRow("ending at negative seconds")
        << QByteArray("fin") << QByteArray("s") << QByteArray("-1") << true;
    QTest::newRow("ending at the lowest 64-bit seconds")
        << QByteArray("fin") << QByteArray("s") << QByteArray("-9223372036854775808") << true;
}

void TestJournal::timesOutOfRange()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, value);
    QFETCH(bool, refused);

    Workstation w;
    w.run(kCompleted);
    w.writeResults();
    QList<QByteArray> lines = linesOf(w.journalBytes());
    qsizetype index = 0;
    while (index < lines.size() && !lines[index].startsWith(type + '\t')) {
        ++index;
    }
    QVERIFY(index < lines.size());
    QByteArray &line = lines[index];
    const qsizetype at = line.indexOf('\t' + field + '=') + field.size() + 2;
    QVERIFY(at > field.size() + 1);
    line.replace(at, line.indexOf('\t', at) - at, value);
    overwrite(w.journalPath, joined(resealed(lines)));

    const journal::Reading reading = journal::readFile(w.journalPath);
    if (!refused) {
        QVERIFY2(reading.ok(), qPrintable(reading.problem->message));
        return;
    }
    QVERIFY(reading.problem);
    QCOMPARE(reading.problem->line, int(index) + 1);
    QCOMPARE(reading.problem->message, u"el tiempo %1=«%2» está fuera de rango"_s.arg(
                                           QString::fromLatin1(field), QString::fromLatin1(value)));
    QCOMPARE(int(reading.entries.size()), int(index));

    const ToolRun run = runTool({u"mostrar"_s, w.journalPath});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.said.contains(u"Línea %1: el tiempo "_s.arg(index + 1)), qPrintable(run.said));
    QVERIFY2(!run.said.contains(u"runtime error"_s), qPrintable(run.said));
}

namespace {

// What a window following the playback sees of the session.
struct SessionState
{
    QString typed;
    std::int16_t hits = 0;
    std::int16_t errors = 0;
    std::int16_t seconds = 0;
    ExamSession::Phase phase = ExamSession::Phase::Ready;
    std::optional<EndReason> endReason;

    explicit SessionState(const ExamSession &s)
        : typed(s.typedText()), hits(s.hits()), errors(s.errors()), seconds(s.seconds()),
          phase(s.phase()), endReason(s.endReason())
    {
    }
    bool operator==(const SessionState &) const = default;
};

char *toString(const SessionState &s)
{
    return QTest::toString(u"«%1» %2 aciertos, %3 errores, %4 s, fase %5"_s.arg(s.typed)
                               .arg(s.hits)
                               .arg(s.errors)
                               .arg(s.seconds)
                               .arg(int(s.phase)));
}

struct KeyCounter : SessionListener
{
    int keys = 0;
    std::int16_t hits = 0;
    void onEvent(const SessionEvent &event) override
    {
        if (const auto *key = std::get_if<KeyJudgedEvent>(&event)) {
            ++keys;
            hits = std::int16_t(hits + key->weight);
        }
    }
};

} // namespace

void TestJournal::playerFollowsTheTest_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("ending"); // "results", "torn" (last line torn), "recovered"

    QTest::newRow("completed with a wrong key") << kCompleted << u"results"_s;
    QTest::newRow("stopped with error runs") << kStoppedWithErrorRuns << u"results"_s;
    QTest::newRow("time up on a late key")
        << Script{{Step::Type, 0, u"Es"_s}, {Step::Tick, 299000, {}}, {Step::Type, 301000, u"c"_s}}
        << u"results"_s;
    QTest::newRow("stopped before the first key") << Script{{Step::Stop, 0, {}}} << u"results"_s;
    QTest::newRow("torn last line") << kCompleted << u"torn"_s;
    QTest::newRow("cut off, then recovered")
        << Script{{Step::Type, 0, u"Escribir a m"_s}, {Step::Type, 5000, u"xáq"_s}}
        << u"recovered"_s;
}

// Seeking anywhere and advancing step by step give the same session as the test had:
// at every time the keys before it, and at the end the straight replay's figures.
void TestJournal::playerFollowsTheTest()
{
    QFETCH(Script, script);
    QFETCH(QString, ending);

    Workstation w;
    w.run(script);
    if (ending == u"recovered") {
        w.writer.close();
        QVERIFY(journal::recover(w.journalPath, false).ok());
    } else {
        w.writeResults();
    }
    QByteArray bytes = w.journalBytes();
    if (ending == u"torn") {
        bytes.chop(bytes.size() - bytes.lastIndexOf('\n', bytes.size() - 2) - 1 - 30);
    }
    const journal::Reading reading = journal::read(bytes);
    QVERIFY(reading.ok());
    QCOMPARE(reading.droppedLine > 0, ending == u"torn");
    const journal::Replay straight = journal::replay(reading);
    QVERIFY(straight.session);

    journal::Player advancing(reading, w.journalPath);
    QVERIFY2(advancing.ok(), qPrintable(advancing.error()));
    KeyCounter heard;
    advancing.setListener(&heard);
    QCOMPARE(SessionState(advancing.session()).typed, QString());
    QCOMPARE(advancing.session().phase(), ExamSession::Phase::Armed);

    // Every key time, just after it, and the end; the keys before each time are the oracle.
    QList<qint64> times;
    for (const journal::Entry &e : reading.entries) {
        if (e.type == "tecla") {
            times << e.number("ms") << e.number("ms") + 1;
        }
    }
    times << advancing.duration();
    std::sort(times.begin(), times.end());
    for (const qint64 t : times) {
        advancing.advanceTo(t);
        journal::Player seeking(reading, w.journalPath);
        seeking.seekTo(advancing.duration());
        seeking.seekTo(t); // a seek back starts again from a fresh session
        QCOMPARE(SessionState(seeking.session()), SessionState(advancing.session()));
        QCOMPARE(advancing.position(), std::min(t, advancing.duration()));
        if (t < advancing.duration()) {
            std::int16_t hits = 0;
            for (const journal::Entry &e : reading.entries) {
                if (e.type == "tecla" && e.number("ms") < t) {
                    hits = std::int16_t(hits + e.number("peso"));
                }
            }
            QCOMPARE(advancing.session().hits(), hits);
            QCOMPARE(heard.hits, hits);
        }
    }
    QVERIFY(advancing.atEnd());
    QCOMPARE(heard.keys, straight.keys);
    QCOMPARE(SessionState(advancing.session()), SessionState(*straight.session));
    QVERIFY(advancing.hasEnding());
    if (ending != u"recovered") {
        QCOMPARE(SessionState(advancing.session()), SessionState(w.session));
        QCOMPARE(advancing.session().figures().total, w.session.figures().total);
    }
}

void TestJournal::playerRefuses_data()
{
    QTest::addColumn<QByteArray>("journal"); // "@" stands for the journal of a finished test
    QTest::addColumn<QString>("error");      // the message, "@" for the journal's path

    QTest::newRow("missing file") << QByteArray() << u"No se pudo leer el diario «@»"_s;
    QTest::newRow("no test") << QByteArray("header")
                             << u"El diario «@» no contiene ninguna prueba."_s;
    QTest::newRow("broken chain") << QByteArray("edited")
                                  << u"Diario «@», línea 6: el sello no corresponde"_s;
    QTest::newRow("keys of another text")
        << QByteArray("resealed") << u"Diario «@», línea 2: el texto del examen"_s;
}

void TestJournal::playerRefuses()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, error);

    Workstation w;
    w.run(kCompleted);
    w.writeResults();
    QList<QByteArray> lines = linesOf(w.journalBytes());
    QFile file(w.journalPath);
    if (journal.isEmpty()) {
        QVERIFY(file.remove());
    } else {
        if (journal == "header") {
            lines = lines.mid(0, 1);
        } else if (journal == "edited") {
            lines[5].replace("codigo=99", "codigo=98");
        } else {
            lines[1].replace("Escribir", "Escribid");
            lines = resealed(lines);
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(joined(lines));
        file.close();
    }

    journal::Player player(w.journalPath);
    QVERIFY(!player.ok());
    const QString expected =
        QString(error).replace(u"@"_s, QDir::toNativeSeparators(w.journalPath));
    QVERIFY2(player.error().startsWith(expected), qPrintable(player.error()));
    player.seekTo(1000); // nothing to play, and no crash
    player.advanceTo(2000);
}

// A training journal holds every test of the day for one D.N.I.: each can be played,
// from its own start to the next test, and a test tampered with anywhere keeps the
// whole journal from being played.
void TestJournal::playerChoosesTheTest()
{
    const QString second = u"Otra prueba."_s;
    Workstation w(kText, u"Ana Pérez"_s, ExamSession::Mode::Training);
    w.run(kCompleted);
    w.writeResults();
    const ExamSession::Phase firstEnded = w.session.phase();
    const std::int16_t firstHits = w.session.hits();
    w.start(second, u"Ana Pérez Ruiz"_s);
    w.run({{Step::Type, 0, u"Ot"_s}, {Step::Stop, 4000, {}}});
    w.writeResults();

    journal::Player player(w.journalPath);
    QVERIFY2(player.ok(), qPrintable(player.error()));
    QCOMPARE(player.testCount(), std::size_t(2));
    QCOMPARE(player.test(), std::size_t(1));
    QCOMPARE(player.session().expectedText(), second);
    QCOMPARE(player.armedEntry(0).text("nombre"), u"Ana Pérez"_s);
    QCOMPARE(player.armedEntry(1).text("nombre"), u"Ana Pérez Ruiz"_s);

    KeyCounter heard;
    player.setListener(&heard);
    player.selectTest(0);
    QCOMPARE(player.session().expectedText(), kText);
    QCOMPARE(player.session().phase(), ExamSession::Phase::Armed);
    QCOMPARE(player.position(), qint64(0));
    player.advanceTo(player.duration());
    QVERIFY(player.atEnd());
    QVERIFY(player.hasEnding());
    QCOMPARE(player.session().phase(), firstEnded);
    QCOMPARE(player.session().hits(), firstHits);
    // The listener followed the switch, and heard none of the second test's keys.
    QCOMPARE(heard.hits, firstHits);

    player.selectTest(1);
    player.seekTo(player.duration());
    QCOMPARE(player.session().typedText(), u"Ot"_s);
    QCOMPARE(player.session().endReason(), EndReason::Stopped);

    // The first test's keys rewritten and the whole file sealed again: refused.
    QList<QByteArray> lines = linesOf(w.journalBytes());
    for (QByteArray &line : lines) {
        if (line.startsWith("tecla") && line.contains("codigo=120")) {
            line.replace("v=error", "v=ok");
            break;
        }
    }
    QFile file(w.journalPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(joined(resealed(lines)));
    file.close();
    const journal::Player tampered(w.journalPath);
    QVERIFY(!tampered.ok());
    QVERIFY2(tampered.error().contains(u"la tecla no da el mismo resultado"_s),
             qPrintable(tampered.error()));
}

// The place before the date is the settings' own: the journal records it, so that
// the results file checks against the journal and a recovery writes the same place.
// A journal written before the place was recorded has the fixed one.
void TestJournal::placeOfTheResults_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("recorded"); // the header names the place

    QTest::newRow("another place") << u"Villanueva de la Cañada"_s << true;
    QTest::newRow("no place") << QString() << true;
    QTest::newRow("journal from before the setting") << u"Torvena"_s << false;
}

void TestJournal::placeOfTheResults()
{
    QFETCH(QString, place);
    QFETCH(bool, recorded);

    Workstation w(kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, place);
    w.run({{Step::Type, 0, u"Escribir a m"_s}});
    w.writer.close();
    if (!recorded) {
        QList<QByteArray> lines = linesOf(w.journalBytes());
        QVERIFY(lines[0].contains("\tlugar=Torvena"));
        lines[0].replace("\tlugar=Torvena", "");
        QFile file(w.journalPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(joined(resealed(lines)));
    }
    QVERIFY(journal::recover(w.journalPath, false).ok());
    QFile recovered(w.resultsPath);
    QVERIFY(recovered.open(QIODevice::ReadOnly));
    const journal::ResultsFile results = journal::readResults(recovered.readAll());
    QVERIFY2(results.lines.back().startsWith(place + u", "_s), qPrintable(results.lines.back()));
    const journal::Verification v = journal::verify(w.resultsPath);
    QVERIFY2(v.agrees, qPrintable(v.message));

    // A file whose place was changed afterwards does not agree.
    recovered.close();
    QVERIFY(recovered.open(QIODevice::ReadWrite));
    QByteArray bytes = recovered.readAll();
    bytes.insert(bytes.lastIndexOf(", "), "X");
    recovered.seek(0);
    recovered.write(bytes);
    recovered.close();
    QVERIFY(!journal::verify(w.resultsPath).agrees);
}

// «mostrar» gives the times in the local time of the machine that reads the journal,
// whatever the offset the workstation wrote them with.
void TestJournal::toolShowsLocalTimes()
{
    Workstation w;
    w.run(kCompleted);
    w.writeResults();
    const journal::Reading reading = journal::readFile(w.journalPath);
    QVERIFY(reading.ok());
    const QDateTime written =
        QDateTime::fromString(reading.entries.front().text("hora"), Qt::ISODateWithMs);
    QVERIFY(written.isValid());

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Five and a half hours east of UTC, an offset no workstation of the tests has.
    env.insert(u"TZ"_s, u"XYZ-05:30"_s);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(DIARIO_TOOL), {u"mostrar"_s, w.journalPath});
    QVERIFY(tool.waitForFinished(30000));
    const QString said = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitCode(), 0);
    const QString local =
        written.toOffsetFromUtc(5 * 3600 + 1800).toString(u"dd/MM/yyyy HH:mm:ss"_s);
    QVERIFY2(said.contains(u"Línea 1: %1, programa"_s.arg(local)), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"

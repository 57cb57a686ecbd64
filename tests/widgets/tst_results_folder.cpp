// SPDX-License-Identifier: GPL-3.0-or-later
// The results folder as the main window meets it: a shared folder that any candidate's
// session can write. What lies under a journal's name cannot hang or stop the start, is
// named to the administrator, and never lets a test start over evidence; a D.N.I. is
// the same candidate whatever letter case or compatibility form it is typed in.
#include "core/journal/journal_reader.h"
#include "core/password/admin_password.h"
#include "journal_workstation.h"
#include "test_password.h"
#include "widgets/training_editor.h"
#include "widgets/typing_box.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sodium.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kStartRefused =
    u"No se puede iniciar la prueba: ya existe un resultado del D.N.I. "_s;

// An exam-mode window whose results folder holds what `before` puts there when it
// starts; the start-up search for unfinished tests has run by the time it is built.
struct ExamWindow
{
    fixture::ProgramDir dir;
    std::optional<fixture::Window> win;

    explicit ExamWindow(const QString &passwordHash,
                        const std::function<void(const QString &resultsDir)> &before = {})
        : dir({u"entrenamiento=false"_s, u"clave_administracion="_s + passwordHash})
    {
        QDir().mkpath(dir.resultsDir());
        if (before) {
            before(dir.resultsDir());
        }
        win.emplace(dir, false);
        QCoreApplication::processEvents();
    }

    QString results(const QString &name) const { return QDir(dir.resultsDir()).filePath(name); }

    QStringList messagesStartingWith(const QString &start) const
    {
        QStringList found;
        for (const QString &text : win->seam.messageTexts()) {
            if (text.startsWith(start)) {
                found.append(text);
            }
        }
        return found;
    }

    // Types the candidate and presses Iniciar; whether the test is under way.
    bool start(const QString &dni)
    {
        win->child<QLineEdit>("dni")->setText(dni);
        win->child<QLineEdit>("name")->setText(u"Ana Pérez"_s);
        win->w->editor().showText(u"abc"_s);
        win->child<QPushButton>("startButton")->click();
        return win->child<TypingBox>("typingBox")->isEnabled();
    }
};

// The journal of a test of 12345678Z cut off after a few keys, written on this
// workstation by a program that is gone, copied to `path`; without the workstation's
// name in its header when asked.
void cutOffJournal(const QString &path, bool withoutWorkstation = false)
{
    journal_fixture::Workstation w;
    w.run({{journal_fixture::Step::Type, 0, u"Escri"_s}});
    w.writer.close();
    const QByteArray bytes = withoutWorkstation
                                 ? journal_fixture::withoutHeaderField(w.journalBytes(), "equipo")
                                 : w.journalBytes();
    fixture::writeFile(path, bytes);
}

} // namespace

class TestResultsFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startNamesWhatItCannotRead_data();
    void startNamesWhatItCannotRead();
    void unreadableJournalNeedsTheAdministrator_data();
    void unreadableJournalNeedsTheAdministrator();
    void plantedResultsFileIsNamedAsWhatItIs_data();
    void plantedResultsFileIsNamedAsWhatItIs();
    void oneCandidateWhateverTheForm_data();
    void oneCandidateWhateverTheForm();
    void serverStatusIsForTheAdministrator_data();
    void serverStatusIsForTheAdministrator();

private:
    QString m_hash;
};

void TestResultsFolder::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(sodium_init() >= 0);
    m_hash = admin_password::hash(fixture::kTestPassword);
}

// Whatever lies under a journal's name at the start is named to the administrator in
// one box, with why; the window comes up and the cut-off tests beside it are offered.
void TestResultsFolder::startNamesWhatItCannotRead_data()
{
    fixture::hostileFileRows();
}

void TestResultsFolder::startNamesWhatItCannotRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString planted;
    ExamWindow v(m_hash, [&](const QString &folder) {
        planted = QDir(folder).filePath(u"EXAMEN-5.diario"_s);
        fixture::plantHostileFile(kind, planted, journal::kMaxBytes);
        cutOffJournal(QDir(folder).filePath(u"EXAMEN-12345678Z.diario"_s));
    });

    const QStringList boxes =
        v.messagesStartingWith(u"No se ha podido comprobar si quedó alguna prueba sin terminar"_s);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.front().contains(
                 u"No se pudo leer el diario «%1»: "_s.arg(QDir::toNativeSeparators(planted))) &&
                 boxes.front().contains(reason),
             qPrintable(boxes.front()));
    QCOMPARE(v.win->seam.passwordPrompts.size(), 1);
    QVERIFY(v.win->seam.passwordPrompts.front().second.startsWith(
        u"La prueba de Ana Pérez (D.N.I. 12345678Z) no terminó"_s));
    QVERIFY(v.win->child<QLineEdit>("dni")->isEnabled());
}

// At Iniciar, what lies under the journal's name of the typed D.N.I. may be the
// evidence of a test: it is never waited for, and the test starts only with the
// administration password; even then nothing is written through it.
void TestResultsFolder::unreadableJournalNeedsTheAdministrator_data()
{
    fixture::hostileFileRows();
}

void TestResultsFolder::unreadableJournalNeedsTheAdministrator()
{
    QFETCH(QString, kind);
    ExamWindow v(m_hash);
    const QString journal = v.results(u"EXAMEN-12345678Z.diario"_s);
    fixture::plantHostileFile(kind, journal, journal::kMaxBytes);

    QVERIFY(!v.start(u"12345678Z"_s));
    QCOMPARE(v.win->seam.passwordPrompts.size(), 1);
    QVERIFY2(v.win->seam.passwordPrompts.front().second.contains(QDir::toNativeSeparators(journal)),
             qPrintable(v.win->seam.passwordPrompts.front().second));
    QCOMPARE(v.messagesStartingWith(kStartRefused).size(), 1);

    // With the password, whatever lies there is kept as the earlier attempt, as it is
    // (a link stays a link, a pipe a pipe), and the new test begins a journal of its own.
    const QFileInfo before(journal);
    const bool wasLink = before.isSymLink();
    const bool wasFolder = before.isDir();
    const qint64 size = before.size();
    v.win->seam.passwords.enqueue(fixture::kTestPassword);
    QVERIFY(v.start(u"12345678Z"_s));
    const QFileInfo kept(v.results(u"EXAMEN-12345678Z.intento-1.diario"_s));
    QCOMPARE(kept.isSymLink(), wasLink);
    QCOMPARE(kept.isDir(), wasFolder);
    QVERIFY(wasLink || kept.size() == size);
    QVERIFY(QFileInfo(journal).isFile() && !QFileInfo(journal).isSymLink());
    QVERIFY(fixture::readFile(journal).startsWith("diario\t"));
}

// Something planted under a results file's name stands for a result (only the
// administrator lets the test start), and the box says what it is instead of dating it
// as a results file; a real results file is dated.
void TestResultsFolder::plantedResultsFileIsNamedAsWhatItIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("link to /dev/zero")
        << u"link to /dev/zero"_s
        << u"con el nombre de su fichero de resultados hay algo que no lo es (es un enlace simbólico"_s;
    QTest::newRow("fifo")
        << u"fifo"_s
        << u"con el nombre de su fichero de resultados hay algo que no lo es (no es un archivo normal"_s;
    QTest::newRow("folder")
        << u"folder"_s
        << u"con el nombre de su fichero de resultados hay algo que no lo es (es una carpeta"_s;
    QTest::newRow("a results file") << u"oversized"_s << u"un fichero de resultados del "_s;
}

void TestResultsFolder::plantedResultsFileIsNamedAsWhatItIs()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    ExamWindow v(m_hash);
    const QString results = v.results(u"EXAMEN-12345678Z.txt"_s);
    fixture::plantHostileFile(kind, results, 4096);

    QVERIFY(!v.start(u"12345678Z"_s));
    QCOMPARE(v.win->seam.passwordPrompts.size(), 1);
    const QString prompt = v.win->seam.passwordPrompts.front().second;
    QVERIFY2(prompt.startsWith(u"Ya existe un resultado de este D.N.I.: "_s + said) &&
                 prompt.contains(QDir::toNativeSeparators(results)),
             qPrintable(prompt));
}

// A results file or a cut-off journal stands for its candidate whatever letter case or
// compatibility form the D.N.I. is typed in; a D.N.I. with a space that cannot be seen
// is refused; another candidate's journal, or one that does not say where it was
// written, is still evidence for its own D.N.I. only.
void TestResultsFolder::oneCandidateWhateverTheForm_data()
{
    QTest::addColumn<QString>("planted"); // "results" or "journal", or "journal, no workstation"
    QTest::addColumn<QString>("name");    // its name in the results folder
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("outcome"); // "password", "starts" or a refusal

    QTest::newRow("results file, lower-case letter")
        << u"results"_s << u"EXAMEN-12345678Z.txt"_s << u"12345678z"_s << u"password"_s;
    QTest::newRow("results file, superscript digit")
        << u"results"_s << u"EXAMEN-12345672.txt"_s << u"1234567²"_s << u"password"_s;
    QTest::newRow("cut-off journal, lower-case letter")
        << u"journal"_s << u"EXAMEN-12345678Z.diario"_s << u"12345678z"_s << u"password"_s;
    QTest::newRow("cut-off journal, file named in lower case")
        << u"journal"_s << u"examen-12345678z.diario"_s << u"12345678Z"_s << u"password"_s;
    QTest::newRow("journal that does not say where it was written")
        << u"journal, no workstation"_s << u"EXAMEN-12345678Z.diario"_s << u"12345678z"_s
        << u"password"_s;
    QTest::newRow("another candidate's journal")
        << u"journal"_s << u"EXAMEN-87654321X.diario"_s << u"12345678Z"_s << u"starts"_s;
    QTest::newRow("no-break space after the D.N.I.")
        << u"results"_s << u"EXAMEN-12345678Z.txt"_s << u"12345678Z\u00a0"_s
        << u"El D.N.I. no puede contener espacios especiales ni caracteres invisibles."_s;
}

void TestResultsFolder::oneCandidateWhateverTheForm()
{
    QFETCH(QString, planted);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, outcome);
    ExamWindow v(m_hash);
    const QString path = v.results(name);
    if (planted == u"results") {
        fixture::writeFile(path, "anterior\r\n");
    } else {
        cutOffJournal(path, planted.endsWith(u"no workstation"_s));
    }

    const bool started = v.start(typed);
    QCOMPARE(started, outcome == u"starts");
    QCOMPARE(v.win->seam.passwordPrompts.size(), outcome == u"password" ? 1 : 0);
    if (outcome == u"password") {
        QVERIFY2(
            v.win->seam.passwordPrompts.front().second.contains(QDir::toNativeSeparators(path)),
            qPrintable(v.win->seam.passwordPrompts.front().second));
        QCOMPARE(v.messagesStartingWith(kStartRefused).size(), 1);
    } else if (!started) {
        QCOMPARE(v.messagesStartingWith(outcome).size(), 1);
    }
}

QTEST_MAIN(TestResultsFolder)
// The evidence server's setting: absent, the window is as it always was; a connection
// string in it (the program takes only a connection's name), the administrator is told
// and nothing is sent; a sending program that cannot start, the footer tells the
// administrator why, but not while an exam test is armed or running.
void TestResultsFolder::serverStatusIsForTheAdministrator_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no server") << QString() << QString() << QString();
    QTest::newRow("connection string in the settings")
        << u"host=127.0.0.1 dbname=x user=p sslmode=verify-full sslrootcert=/dev/null "
           "password=secreto"_s
        << u"debe ser el nombre de una conexión"_s << QString();
    QTest::newRow("no sending program")
        << u"aula-1"_s << QString() << u"Servidor de actas: no se envía nada."_s;
}

void TestResultsFolder::serverStatusIsForTheAdministrator()
{
    QFETCH(QString, server);
    QFETCH(QString, told);
    QFETCH(QString, shown);
    QStringList settings{u"entrenamiento=false"_s, u"tiempo=1"_s,
                         u"clave_administracion="_s + m_hash};
    if (!server.isEmpty()) {
        settings.append(u"servidor="_s + server);
    }
    fixture::ProgramDir dir(settings);
    fixture::Window win(dir);
    auto *status = win.child<QLabel>("serverStatus");
    QVERIFY(status);
    QTRY_COMPARE(status->isVisible() && status->text().contains(shown), !shown.isEmpty());
    const QString messages = win.seam.messageTexts().join(u'\n');
    QCOMPARE(messages.contains(u"no se enviarán al servidor de actas"_s), !told.isEmpty());
    QVERIFY(messages.contains(told));
    QVERIFY(!messages.contains(u"secreto"_s));

    win.child<QLineEdit>("dni")->setText(u"12345678Z"_s);
    win.child<QLineEdit>("name")->setText(u"Ana Pérez"_s);
    win.w->editor().showText(u"abc"_s);
    win.child<QPushButton>("startButton")->click();
    auto *box = win.child<TypingBox>("typingBox");
    QVERIFY(box->isEnabled());
    QVERIFY(!status->isVisible());
    QTest::keyClick(box, Qt::Key_A);
    win.seconds(30);
    QVERIFY(!status->isVisible());
    win.seconds(31);
    QVERIFY(!box->isEnabled());
    QCOMPARE(status->isVisible(), !shown.isEmpty());
}

#include "tst_results_folder.moc"

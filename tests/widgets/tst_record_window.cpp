// SPDX-License-Identifier: GPL-3.0-or-later
// The record's window offscreen: folders chosen through the fake dialogs, the table
// sorted by its columns, the problems listed apart, the exports written where the
// fake save dialog says and refused inside a room's folder, and the print.
#include "widgets/record/record_dialogs.h"
#include "widgets/record/record_window.h"
#include "widgets/record/tribunal_dialogs.h"

#include "fake_seam.h"
#include "results_factory.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Outcome has to be a registered metatype so that prints_data() can store it in a QTest column and
// prints() can read it back with QFETCH.
Q_DECLARE_METATYPE(Outcome)

namespace {

// Test double for the window's dialogs: each method gives back an answer set beforehand, and
// records what the window asked, so tests can check both sides without opening a real dialog.
class FakeRecordDialogs : public RecordDialogs
{
public:
    // chooseFolder() takes these answers from the front, one per call; once the list is empty it
    // returns an empty QString, which loadsAFolderAndSorts() uses as a cancelled dialog.
    QStringList folders; // answers, in order
    QStringList folderTitles;
    // Counts every call to printPages(), cancelled ones included, so prints() can check the dialog
    // was asked exactly once.
    int prints = 0;
    QByteArray printed;                       // the pages, painted on a PDF
    Outcome printAnswer = Outcome::success(); // what the print dialog and the printer say
    std::optional<tribunal_file::Particulars> particulars; // the edited particulars
    std::optional<Settlement> settlement;                  // the tribunal's answer on a case
    QStringList offered;                                   // the results the case offered

    // Every title asked for is kept in order, so a test can check the caption the window used.
    QString chooseFolder(const QString &title, const QString &) override
    {
        folderTitles.append(title);
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    // The window passes a paint callback. Unless the answer is a cancel, the callback draws into a
    // PDF writer over an in-memory buffer on `printed`, so prints() can find the "%PDF-" header. A
    // cancel returns before any painting, so `printed` stays empty.
    Outcome printPages(const std::function<void(QPagedPaintDevice &)> &paint) override
    {
        ++prints;
        if (printAnswer.isCancelled()) {
            return printAnswer;
        }
        QBuffer buffer(&printed);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        paint(writer);
        return printAnswer;
    }
    // The particulars the window passes in are ignored; the answer is whatever the test set, which
    // by default is no value.
    std::optional<tribunal_file::Particulars>
    editParticulars(const tribunal_file::Particulars &) override
    {
        return particulars;
    }
    // The results offered are kept, so the test can check which files were put before the tribunal
    // and in what order.
    std::optional<Settlement> settleCase(const QString &, const QStringList &results) override
    {
        offered = results;
        return settlement;
    }
};

// Member order matters. `room` is built from `dir`, so `dir` must come first. `window` holds the
// seam and dialogs, so they are declared before it and are destroyed after it.
struct Fixture
{
    QTemporaryDir dir;
    QString room = dir.filePath(u"aula"_s);
    FakeSeam seam;
    FakeRecordDialogs dialogs;
    RecordWindow window{seam, dialogs};

    // Fills the room with three result files written out of ID order, and one malformed file. The
    // third argument is the hits figure, as the table's column 4 later shows (1500, 600, 1700).
    Fixture()
    {
        QDir().mkdir(room);
        using results_factory::document;
        results_factory::write(room, document(u"30000000A"_s, u"Carmen Ruiz"_s, 1500, 10, 300));
        results_factory::write(room, document(u"10000000B"_s, u"Alba Díaz"_s, 600, 100, 300));
        results_factory::write(room, document(u"20000000C"_s, u"Berta Gómez"_s, 1700, 5, 300));
        // A text with no results header yields the malformed-file problem that
        // loadsAFolderAndSorts() expects first in the problems list.
        QFile broken(QDir(room).filePath(u"EXAMEN-X.txt"_s));
        broken.open(QIODevice::WriteOnly);
        broken.write("no es un resultado\r\n");
    }

    // Reads column `c` of every row through the table's own model, so the list follows the order
    // the view sorts into.
    QStringList column(int c) const
    {
        QStringList texts;
        const QAbstractItemModel *model = window.table()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            texts.append(model->index(r, c).data().toString());
        }
        return texts;
    }
};

} // namespace

class TestRecordWindow : public QObject
{
    Q_OBJECT

private slots:
    void loadsAFolderAndSorts();
    void exports();
    void refusesAnOutput_data();
    void refusesAnOutput();
    void prints_data();
    void prints();
    void particularsAndDecisionsInTheTribunalsFile();
    void refusesATribunalFile_data();
    void refusesATribunalFile();
    void dialogsAcceptOnlyWhatCanBeKept();
    void theTribunalNamesTheExam();
};

void TestRecordWindow::loadsAFolderAndSorts()
{
    Fixture f;
    // The window is shown and exposed so the header has real geometry for the mouse click further
    // down.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // One queued answer: the addFolder() call below consumes it. The later addFolder() then finds
    // the queue empty.
    f.dialogs.folders = {f.room};
    f.window.addFolder();
    QCOMPARE(f.dialogs.folderTitles, QStringList{u"Carpeta de resultados"_s});
    QCOMPARE(f.window.folders(), QStringList{f.room});

    // Rows start in ID order. Column 0 is the rank by final grade: Berta (8,89) is 1, Carmen
    // (8,09) is 2 and Alba (0,00) is 3, hence 3, 1, 2.
    QCOMPARE(f.column(1), (QStringList{u"10000000B"_s, u"20000000C"_s, u"30000000A"_s}));
    QCOMPARE(f.column(2), (QStringList{u"Alba Díaz"_s, u"Berta Gómez"_s, u"Carmen Ruiz"_s}));
    QCOMPARE(f.column(10), (QStringList{u"0,00"_s, u"8,89"_s, u"8,09"_s}));
    QCOMPARE(f.column(0), (QStringList{u"3"_s, u"1"_s, u"2"_s}));
    // Only Alba's 0,00 fails, which gives the "No" in the first row.
    QCOMPARE(f.column(11), (QStringList{u"No"_s, u"Sí"_s, u"Sí"_s}));
    // The fixture writes no journals, so each file reads "Sin diario".
    QCOMPARE(f.column(12), (QStringList{u"Sin diario"_s, u"Sin diario"_s, u"Sin diario"_s}));
    QCOMPARE(f.column(13), (QStringList{QString(), QString(), QString()}));
    QCOMPARE(f.column(14), (QStringList{u"14/05/2024"_s, u"14/05/2024"_s, u"14/05/2024"_s}));

    // A click on the hits' header sorts by the number, not by the text ("600" after
    // "1700"); a second click turns the order round.
    QHeaderView *header = f.window.table()->horizontalHeader();
    // sectionViewportPosition() gives the left edge of section 4 in viewport coordinates. Five
    // pixels right of it, at half the header's height, falls inside the hits header.
    const QPoint hits(header->sectionViewportPosition(4) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, hits);
    const QStringList first = f.column(4);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, hits);
    const QStringList second = f.column(4);
    // QStringList compares element by element as text, and "1700" < "600". So the minimum is the
    // descending order and the maximum is the ascending one, whichever order the first click gave.
    // A text sort would give 1500, 1700, 600, which matches neither.
    QCOMPARE(std::min(first, second), (QStringList{u"1700"_s, u"1500"_s, u"600"_s}));
    QCOMPARE(std::max(first, second), (QStringList{u"600"_s, u"1500"_s, u"1700"_s}));
    QVERIFY(first != second);

    // Four problems: the one malformed file plus the three files that each lack a journal.
    QCOMPARE(f.window.problems()->count(), 4);
    // The broken file before the files that only lack their journal.
    QVERIFY(f.window.problems()->item(3)->text().startsWith(u"Fichero sin diario: «"_s));
    QCOMPARE(
        f.window.problems()->item(0)->text(),
        u"Fichero mal formado: «%1»: Línea 1 (línea vacía): se esperaba una línea vacía "
        "(CR CR LF) y hay «no es un resultado»."_s.arg(QDir(f.room).filePath(u"EXAMEN-X.txt"_s)));
    // Three candidates, two passed and one failed, matching column 11.
    QVERIFY(f.window.summary()->text().contains(
        u"Candidatos: 3; aprobados: 2; suspensos: 1; pendientes: 0."_s));

    // A cancelled dialog changes nothing.
    f.window.addFolder();
    QCOMPARE(f.window.folders(), QStringList{f.room});
}

void TestRecordWindow::exports()
{
    Fixture f;
    // setFolders() loads the room directly, with no folder dialog.
    f.window.setFolders({f.room});
    f.window.orderBox()->setCurrentIndex(1); // by final grade
    // The path has no suffix. The file checked below is acta.csv, the name with the save dialog's
    // default suffix "csv" added.
    const QString csv = f.dir.filePath(u"acta"_s);
    // Two save answers are queued, one for the CSV and one for the PDF. The third export below
    // finds the queue empty.
    f.seam.saveFiles.enqueue(csv);
    f.seam.saveFiles.enqueue(f.dir.filePath(u"acta.pdf"_s));
    QVERIFY(f.window.exportCsv());
    QCOMPARE(f.seam.saveDialogs.front().defaultSuffix, u"csv"_s);
    QFile written(csv + u".csv"_s);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Five pieces. Ordered by final grade, the row at index 1 is Berta (rank 1) and the row at
    // index 3 is Alba (rank 3), with fields separated by ';'.
    const QList<QByteArray> lines = written.readAll().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(1).startsWith("1;20000000C;"));
    QVERIFY(lines.at(3).startsWith("3;10000000B;"));

    QVERIFY(f.window.exportPdf());
    QFile pdf(f.dir.filePath(u"acta.pdf"_s));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Every PDF file begins with the "%PDF-" signature.
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(f.seam.messages.isEmpty());

    // Cancelled: nothing asked again, nothing written.
    QVERIFY(!f.window.exportCsv());
    QVERIFY(f.seam.messages.isEmpty());
}

// An output inside a room's folder, or one that would go anywhere but into a regular
// file (through a link, into a pipe), is refused with why, and nothing is written.
void TestRecordWindow::refusesAnOutput_data()
{
    // The kind is "inside", "link" or "fifo" and picks how refusesAnOutput() builds the output
    // path.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // %1 the output, %2 the room

    QTest::newRow("inside the folder")
        << u"inside"_s
        << u"No se escribe en las carpetas de resultados: «%1» está dentro de «%2». Elija otro "
           "sitio para el fichero."_s;
    QTest::newRow("a link beside it that leads into it")
        << u"link"_s
        << u"No se escribe en «%1»: es un enlace simbólico, y no se escribe a través de un "
           "enlace. Elija otro fichero."_s;
    QTest::newRow("a pipe") << u"fifo"_s
                            << u"No se escribe en «%1»: no es un archivo normal, sino un "
                               "dispositivo, una tubería o un socket. Elija otro fichero."_s;
}

// Each case must fail with a single critical box. The file inside the room must never appear,
// whether aimed at directly or through the link.
void TestRecordWindow::refusesAnOutput()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Fixture f;
    f.window.setFolders({f.room});
    // The link case points at this same file, so the check that it does not exist also shows
    // nothing was written through the link.
    const QString inside = QDir(f.room).filePath(u"acta.csv"_s);
    QString output = inside;
    if (kind == u"link") {
        output = f.dir.filePath(u"enlace.csv"_s);
        // QFile::link(target, name) creates enlace.csv outside the room, pointing into it. Only
        // the link rule can refuse this path.
        QVERIFY(QFile::link(inside, output));
    } else if (kind == u"fifo") {
        output = f.dir.filePath(u"tuberia.csv"_s);
        // A named pipe with no reader. Under POSIX, opening it for writing would block until a
        // reader came.
        QCOMPARE(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
    }
    f.seam.saveFiles.enqueue(output);
    QVERIFY(!f.window.exportCsv());
    QVERIFY(!QFile::exists(inside));
    QCOMPARE(f.seam.messages.size(), 1);
    QCOMPARE(f.seam.messages.front().icon, MessageIcon::Critical);
    // Only the "inside" message has a %2, which is the room.
    QCOMPARE(f.seam.messages.front().text,
             message.contains(u"%2"_s) ? message.arg(output, f.room) : message.arg(output));
}

// A cancelled print dialog is not an error: nothing is said. A printer that refuses
// the job is.
void TestRecordWindow::prints_data()
{
    // The Outcome column relies on the metatype declared at the top.
    QTest::addColumn<Outcome>("answer");
    QTest::addColumn<QString>("message"); // empty: no box

    QTest::newRow("printed") << Outcome::success() << QString();
    QTest::newRow("dialog cancelled") << Outcome::cancelled() << QString();
    QTest::newRow("printer refuses")
        << Outcome::failure(u"La impresora rechazó el trabajo."_s)
        << u"No se pudo imprimir el acta: La impresora rechazó el trabajo."_s;
}

void TestRecordWindow::prints()
{
    QFETCH(Outcome, answer);
    QFETCH(QString, message);
    Fixture f;
    f.window.setFolders({f.room});
    f.dialogs.printAnswer = answer;

    // The print dialog is asked once even when cancelled. Only a non-cancelled answer leaves a
    // painted PDF behind.
    QCOMPARE(f.window.printRecord(), answer.ok());
    QCOMPARE(f.dialogs.prints, 1);
    QCOMPARE(f.dialogs.printed.startsWith("%PDF-"), !answer.isCancelled());
    QCOMPARE(f.seam.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(f.seam.messages.front().icon, MessageIcon::Critical);
        QCOMPARE(f.seam.messages.front().text, message);
    }
}

// The secretary edits the particulars and settles a pending case in the window: both
// go to the tribunal's file (asked for once, outside the rooms), the table shows the
// decision, undoing it makes the case pending again, and another window reading the
// same file sees the same record. The results files are never touched.
void TestRecordWindow::particularsAndDecisionsInTheTribunalsFile()
{
    Fixture f;
    // A second room holding another result for 20000000C (1400 hits). Two results for one ID make
    // a case the tribunal must settle, which is the one undecided case below.
    const QString other = f.dir.filePath(u"aula2"_s);
    QDir().mkdir(other);
    const QString second = results_factory::write(
        other, results_factory::document(u"20000000C"_s, u"Berta Gómez"_s, 1400, 5, 300));
    // The second file's bytes are kept, to prove at the end that settling and undoing never
    // rewrote it.
    const QByteArray secondBytes = [&] {
        QFile file(second);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    f.window.setFolders({f.room, other});
    QCOMPARE(f.window.currentRecord().summary().undecided, 1);

    tribunal_file::Particulars p;
    p.call = u"Convocatoria 2025"_s;
    p.date = u"03/01/2025"_s;
    p.place = u"Torvena"_s;
    p.members = {{u"Presidenta"_s, u"Rosa Vidal"_s}};
    f.dialogs.particulars = p;
    // The save dialog's answer for the tribunal file, placed outside both rooms and asked for when
    // the particulars are first kept.
    const QString file = f.dir.filePath(u"prueba.tribunal"_s);
    f.seam.saveFiles.enqueue(file);
    QVERIFY(f.window.editParticulars());
    QCOMPARE(f.window.tribunalPath(), file);
    QVERIFY(f.window.summary()->text().contains(u"Convocatoria: Convocatoria 2025"_s));

    // Finds the row of 20000000C whose folder column (16) matches the folder in native separators.
    // Returns -1 when there is none.
    const auto rowOf = [&](const QString &folder) {
        for (int r = 0; r < f.window.table()->model()->rowCount(); ++r) {
            if (f.window.table()->model()->index(r, 16).data().toString() ==
                    QDir::toNativeSeparators(folder) &&
                f.window.table()->model()->index(r, 1).data().toString() == u"20000000C"_s) {
                return r;
            }
        }
        return -1;
    };
    const auto passed = [&](const QString &folder) {
        return f.window.table()->model()->index(rowOf(folder), 11).data().toString();
    };
    QCOMPARE(passed(f.room), u"Pendiente"_s);
    // The settlement applies to the case of the current row, here the copy in the second room.
    f.window.table()->setCurrentIndex(f.window.table()->model()->index(rowOf(other), 2));
    // Index 1 picks the second entry offered, which is the second room's result. So that one
    // stands and the first room's result does not.
    f.dialogs.settlement = Settlement{1, u"El primer puesto se averió"_s};
    QVERIFY(f.window.settleSelected());
    QCOMPARE(f.dialogs.offered.size(), 2);
    // The entry at index 1 names the second file and its final grade, 7,87.
    QVERIFY(f.dialogs.offered.at(1).startsWith(u"«%1», nota final 7,87"_s.arg(second)));
    QCOMPARE(passed(other), u"Sí (decisión del tribunal)"_s);
    QCOMPARE(passed(f.room), u"No vale (decisión del tribunal)"_s);
    QCOMPARE(f.window.table()->model()->index(rowOf(other), 15).data().toString(),
             u"Vale este resultado: El primer puesto se averió"_s);
    QCOMPARE(f.window.currentRecord().summary().undecided, 0);

    // Another window on the same file sees the decision; undoing it there is kept too.
    FakeSeam seam;
    FakeRecordDialogs dialogs;
    RecordWindow again(seam, dialogs);
    again.setFolders({f.room, other});
    QVERIFY(again.setTribunalFile(file));
    QCOMPARE(again.tribunal(), f.window.tribunal());
    QCOMPARE(again.currentRecord().summary().undecided, 0);
    // The loop leaves the current index on the last row with 20000000C. Either of that ID's rows
    // selects the same case.
    again.table()->setCurrentIndex(again.table()->model()->index(0, 1));
    for (int r = 0; r < again.table()->model()->rowCount(); ++r) {
        if (again.table()->model()->index(r, 1).data().toString() == u"20000000C"_s) {
            again.table()->setCurrentIndex(again.table()->model()->index(r, 1));
        }
    }
    QVERIFY(again.undoSelected());
    QCOMPARE(again.currentRecord().summary().undecided, 1);
    // After one settlement and one undo, the file holds two decisions. The case still reads as
    // pending.
    QCOMPARE(again.tribunal().decisions.size(), 2u);
    // Reloading the file in the first window shows the undo made in the other window.
    QVERIFY(f.window.setTribunalFile(file));
    QCOMPARE(passed(f.room), u"Pendiente"_s);
    QCOMPARE(passed(other), u"Pendiente"_s);

    QFile kept(second);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), secondBytes);
    QVERIFY(seam.messages.isEmpty());
    QVERIFY(f.seam.messages.isEmpty());
}

// A tribunal's file that cannot be trusted or read is refused with why, at once.
void TestRecordWindow::refusesATribunalFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");

    QTest::newRow("inside a room") << u"inside"_s << u"está dentro de la carpeta de resultados «"_s;
    QTest::newRow("a link") << u"link"_s << u"es un enlace simbólico"_s;
    QTest::newRow("a pipe") << u"fifo"_s << u"no es un archivo normal"_s;
    // 300 KiB of '#' (see refusesATribunalFile()) passes the 256 KiB limit.
    QTest::newRow("huge") << u"huge"_s << u"es demasiado grande: pasa de 256 KiB"_s;
    QTest::newRow("forged line") << u"forged"_s
                                 << u"línea 2: «=cmd» no es un dato del fichero del tribunal"_s;
    // The lone byte after "Le" is not a valid UTF-8 sequence.
    QTest::newRow("not UTF-8") << u"latin1"_s << u"no está escrito en UTF-8"_s;
    QTest::newRow("bad date") << u"date"_s
                              << u"línea 1: la fecha «31/02/2025» no es una fecha "
                                 "dd/mm/aaaa"_s;
    // The decision line's last field, the reason, is empty.
    QTest::newRow("decision without reason")
        << u"decision"_s << u"línea 1: falta el motivo de la decisión"_s;
}

void TestRecordWindow::refusesATribunalFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    Fixture f;
    f.window.setFolders({f.room});
    QString path = f.dir.filePath(u"prueba.tribunal"_s);
    // `path` is captured by reference, so each case can move the path before writing or after.
    const auto write = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The path is moved into the room before writing, so the file lies inside it.
    if (kind == u"inside") {
        path = QDir(f.room).filePath(u"prueba.tribunal"_s);
        write("convocatoria: X\n");
    } else if (kind == u"link") {
        write("convocatoria: X\n");
        QVERIFY(QFile::link(path, f.dir.filePath(u"enlace.tribunal"_s)));
        path = f.dir.filePath(u"enlace.tribunal"_s);
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"huge") {
        // 300 × 1024 bytes, just over the 256 KiB limit.
        write(QByteArray(300 * 1024, '#'));
    } else if (kind == u"forged") {
        write("convocatoria: X\n=cmd: y\n");
    } else if (kind == u"latin1") {
        write("sede: Le\xf3n\n");
    } else if (kind == u"date") {
        write("fecha: 31/02/2025\n");
    } else {
        write("decisión: 2025-01-03T10:00:00+01:00 | 20000000C | ninguno | \n");
    }
    // A refused file yields one box that names the path, and it leaves no tribunal path set.
    QVERIFY(!f.window.setTribunalFile(path));
    QCOMPARE(f.seam.messages.size(), 1);
    const QString text = f.seam.messages.front().text;
    QVERIFY2(text.startsWith(u"No se puede usar el fichero del tribunal «%1»: "_s.arg(path)),
             qPrintable(text));
    QVERIFY2(text.contains(why), qPrintable(text));
    QVERIFY(f.window.tribunalPath().isEmpty());
}

void TestRecordWindow::dialogsAcceptOnlyWhatCanBeKept()
{
    // The dialogs are built on their own, without a window, and are checked through their
    // accessors.
    ParticularsDialog particulars;
    tribunal_file::Particulars p;
    p.venue = u"IES Torvena"_s;
    particulars.setParticulars(p);
    // Without members, the form suggests the three roles; a role without a name is none.
    QCOMPARE(particulars.members()->rowCount(), 3);
    // The three suggested roles have no names, so none is kept, and the particulars come back
    // equal to p.
    QCOMPARE(particulars.particulars(), p);
    // The name in row 1 holds a ' | ' and a tab. The edited result keeps the pipe and turns the
    // tab into a space.
    particulars.members()->item(1, 1)->setText(u"Luis | Gil\tSanz"_s);
    particulars.field(u"fecha"_s)->setText(u"3/1/25"_s);
    QCOMPARE(particulars.problem(), u"La fecha «3/1/25» no es una fecha dd/mm/aaaa."_s);
    particulars.field(u"fecha"_s)->setText(u"03/01/2025"_s);
    particulars.field(u"hora"_s)->setText(u"25:00"_s);
    QCOMPARE(particulars.problem(), u"La hora «25:00» no es una hora hh:mm."_s);
    particulars.field(u"hora"_s)->setText(u"10:00"_s);
    QVERIFY(particulars.problem().isEmpty());
    const tribunal_file::Particulars edited = particulars.particulars();
    QCOMPARE(edited.members.size(), 1u);
    // Row 1 is the only role given a name, and its role is "Secretario/a".
    QCOMPARE(edited.members.front().role, u"Secretario/a"_s);
    QCOMPARE(edited.members.front().name, u"Luis | Gil Sanz"_s);
    // What the dialog gives is what the file gives back.
    const tribunal_file::TribunalFile file{edited, {}};
    // compose() then parse() must give back the same file, including a name with ' | ' in it.
    QCOMPARE(tribunal_file::parse(tribunal_file::compose(file)).file, file);

    SettleDialog settle(u"20000000C"_s, {u"«a», nota final 8,89"_s, u"«b», nota final 7,87"_s});
    // Nothing is chosen yet, so the dialog is not acceptable.
    QVERIFY(!settle.acceptable());
    settle.choose(2); // none stands
    QVERIFY(!settle.acceptable());
    // A reason made only of whitespace counts as none.
    settle.setReason(u"  \n "_s);
    QVERIFY(!settle.acceptable());
    settle.setReason(u"Los dos puestos\nfallaron"_s);
    QVERIFY(settle.acceptable());
    QCOMPARE(settle.settlement().stands, std::nullopt);
    // The newline in the reason comes back as a single space.
    QCOMPARE(settle.settlement().reason, u"Los dos puestos fallaron"_s);
    settle.choose(0);
    // Choosing index 0 makes the first result the one that stands.
    QCOMPARE(settle.settlement().stands, std::optional<int>(0));
}

// Folders that hold two exams: the record is of the one most files give, until the
// tribunal names the other in its particulars.
void TestRecordWindow::theTribunalNamesTheExam()
{
    Fixture f;
    // A fourth file with a different title. The other three files keep the fixture's exam.
    auto other = results_factory::document(u"40000000D"_s, u"Diana Soto"_s, 1500, 10, 300);
    other.title = u"PRUEBA DE ACCESO 2023"_s;
    results_factory::write(f.room, other);
    f.window.setFolders({f.room});
    // Three files against one, so the record still shows the exam most files give.
    QCOMPARE(f.column(1), (QStringList{u"10000000B"_s, u"20000000C"_s, u"30000000A"_s}));

    tribunal_file::Particulars p;
    p.exam = u"PRUEBA DE ACCESO 2023"_s;
    f.dialogs.particulars = p;
    f.seam.saveFiles.enqueue(f.dir.filePath(u"prueba.tribunal"_s));
    QVERIFY(f.window.editParticulars());
    // Once the tribunal names the other exam, only its one candidate remains.
    QCOMPARE(f.column(1), QStringList{u"40000000D"_s});
    // The three files of the exam not chosen are counted apart.
    QCOMPARE(f.window.currentRecord().otherExams, 3);
    QVERIFY(f.window.summary()->text().startsWith(u"PRUEBA DE ACCESO 2023 — "_s));
}

QTEST_MAIN(TestRecordWindow)
#include "tst_record_window.moc"

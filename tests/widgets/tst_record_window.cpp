// SPDX-License-Identifier: GPL-3.0-or-later
// The record's window offscreen: folders chosen through the fake dialogs, the table
// sorted by its columns, the problems listed apart, the exports written where the
// fake save dialog says and refused inside a room's folder, and the print.
#include "widgets/record/record_dialogs.h"
#include "widgets/record/record_window.h"

#include "fake_seam.h"
#include "results_factory.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Outcome)

namespace {

class FakeRecordDialogs : public RecordDialogs
{
public:
    QStringList folders; // answers, in order
    QStringList folderTitles;
    int prints = 0;
    QByteArray printed;                       // the pages, painted on a PDF
    Outcome printAnswer = Outcome::success(); // what the print dialog and the printer say

    QString chooseFolder(const QString &title, const QString &) override
    {
        folderTitles.append(title);
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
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
};

struct Fixture
{
    QTemporaryDir dir;
    QString room = dir.filePath(u"aula"_s);
    FakeSeam seam;
    FakeRecordDialogs dialogs;
    RecordWindow window{seam, dialogs};

    Fixture()
    {
        QDir().mkdir(room);
        using results_factory::document;
        results_factory::write(room, document(u"30000000A"_s, u"Carmen Ruiz"_s, 1500, 10, 300));
        results_factory::write(room, document(u"10000000B"_s, u"Alba Díaz"_s, 600, 100, 300));
        results_factory::write(room, document(u"20000000C"_s, u"Berta Gómez"_s, 1700, 5, 300));
        QFile broken(QDir(room).filePath(u"EXAMEN-X.txt"_s));
        broken.open(QIODevice::WriteOnly);
        broken.write("no es un resultado\r\n");
    }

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
};

void TestRecordWindow::loadsAFolderAndSorts()
{
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.dialogs.folders = {f.room};
    f.window.addFolder();
    QCOMPARE(f.dialogs.folderTitles, QStringList{u"Carpeta de resultados"_s});
    QCOMPARE(f.window.folders(), QStringList{f.room});

    QCOMPARE(f.column(0), (QStringList{u"10000000B"_s, u"20000000C"_s, u"30000000A"_s}));
    QCOMPARE(f.column(1), (QStringList{u"Alba Díaz"_s, u"Berta Gómez"_s, u"Carmen Ruiz"_s}));
    QCOMPARE(f.column(9), (QStringList{u"0,00"_s, u"8,89"_s, u"8,09"_s}));
    QCOMPARE(f.column(10), (QStringList{u"No"_s, u"Sí"_s, u"Sí"_s}));
    QCOMPARE(f.column(11), (QStringList{u"Sin diario"_s, u"Sin diario"_s, u"Sin diario"_s}));

    // A click on the hits' header sorts by the number, not by the text ("600" after
    // "1700"); a second click turns the order round.
    QHeaderView *header = f.window.table()->horizontalHeader();
    const QPoint hits(header->sectionViewportPosition(3) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, hits);
    const QStringList first = f.column(3);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, hits);
    const QStringList second = f.column(3);
    QCOMPARE(std::min(first, second), (QStringList{u"1700"_s, u"1500"_s, u"600"_s}));
    QCOMPARE(std::max(first, second), (QStringList{u"600"_s, u"1500"_s, u"1700"_s}));
    QVERIFY(first != second);

    QCOMPARE(f.window.problems()->count(), 4);
    // The broken file before the files that only lack their journal.
    QVERIFY(f.window.problems()->item(3)->text().startsWith(u"Fichero sin diario: «"_s));
    QCOMPARE(
        f.window.problems()->item(0)->text(),
        u"Fichero mal formado: «%1»: Línea 1 (línea vacía): se esperaba una línea vacía "
        "(CR CR LF) y hay «no es un resultado»."_s.arg(QDir(f.room).filePath(u"EXAMEN-X.txt"_s)));
    QVERIFY(f.window.summary()->text().contains(
        u"Candidatos: 3; aprobados: 2; suspensos: 1; pendientes: 0."_s));

    // A cancelled dialog changes nothing.
    f.window.addFolder();
    QCOMPARE(f.window.folders(), QStringList{f.room});
}

void TestRecordWindow::exports()
{
    Fixture f;
    f.window.setFolders({f.room});
    f.window.orderBox()->setCurrentIndex(1); // by final grade
    const QString csv = f.dir.filePath(u"acta"_s);
    f.seam.saveFiles.enqueue(csv);
    f.seam.saveFiles.enqueue(f.dir.filePath(u"acta.pdf"_s));
    QVERIFY(f.window.exportCsv());
    QCOMPARE(f.seam.saveDialogs.front().defaultSuffix, u"csv"_s);
    QFile written(csv + u".csv"_s);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(1).startsWith("20000000C;"));
    QVERIFY(lines.at(3).startsWith("10000000B;"));

    QVERIFY(f.window.exportPdf());
    QFile pdf(f.dir.filePath(u"acta.pdf"_s));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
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

void TestRecordWindow::refusesAnOutput()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Fixture f;
    f.window.setFolders({f.room});
    const QString inside = QDir(f.room).filePath(u"acta.csv"_s);
    QString output = inside;
    if (kind == u"link") {
        output = f.dir.filePath(u"enlace.csv"_s);
        QVERIFY(QFile::link(inside, output));
    } else if (kind == u"fifo") {
        output = f.dir.filePath(u"tuberia.csv"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
    }
    f.seam.saveFiles.enqueue(output);
    QVERIFY(!f.window.exportCsv());
    QVERIFY(!QFile::exists(inside));
    QCOMPARE(f.seam.messages.size(), 1);
    QCOMPARE(f.seam.messages.front().icon, MessageIcon::Critical);
    QCOMPARE(f.seam.messages.front().text,
             message.contains(u"%2"_s) ? message.arg(output, f.room) : message.arg(output));
}

// A cancelled print dialog is not an error: nothing is said. A printer that refuses
// the job is.
void TestRecordWindow::prints_data()
{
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

    QCOMPARE(f.window.printRecord(), answer.ok());
    QCOMPARE(f.dialogs.prints, 1);
    QCOMPARE(f.dialogs.printed.startsWith("%PDF-"), !answer.isCancelled());
    QCOMPARE(f.seam.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(f.seam.messages.front().icon, MessageIcon::Critical);
        QCOMPARE(f.seam.messages.front().text, message);
    }
}

QTEST_MAIN(TestRecordWindow)
#include "tst_record_window.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The review window offscreen, on journals written by the core's writer while an
// exam session ran: played at ×16 it ends with the typing box, the mark and the
// figures the test ended with; a seek shows the test as it stood at that time, a
// wrong key in red, and never as a test about to begin; it shows the test in the
// font the test used and lets the user choose among the tests of a journal; nothing
// typed reaches its boxes and it writes nothing; a journal that cannot be played is
// refused with a message box. The playback's clock is the test's: it moves only when
// the test moves it.
#include "core/ansi_codec.h"
#include "core/journal/journal_reader.h"
#include "core/scoring.h"
#include "fake_seam.h"
#include "journal_workstation.h"
#include "test_files.h"
#include "widgets/reference_view.h"
#include "widgets/replay_window.h"
#include "widgets/typing_box.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace journal_fixture;

namespace {

const QColor kWrongKeyBackground(255, 192, 192);

struct Review
{
    Workstation w;
    FakeSeam seam;
    qint64 clockMs = 0;
    std::unique_ptr<ReplayWindow> window;

    explicit Review(const Script &script)
    {
        w.run(script);
        w.writeResults();
        w.writer.close();
        window = ReplayWindow::open(seam, w.journalPath, [this] { return clockMs; });
    }

    QString typed() const { return ansi_codec::withCrLf(window->typingBox()->typedRawText()); }
    QString figure(const char *name) const
    {
        if (const auto *box = window->findChild<QLineEdit *>(QLatin1StringView(name))) {
            return box->text();
        }
        return window->findChild<QLabel *>(QLatin1StringView(name))->text();
    }
    QColor referenceBackground() const
    {
        return window->referenceView()->viewport()->palette().color(QPalette::Base);
    }
    // Lets the clock run `ms` in beats of 100 ms; the number of beats the playback took.
    int run(qint64 ms)
    {
        int beats = 0;
        for (; beats * 100 < ms && window->playing(); ++beats) {
            clockMs += 100;
            window->tick();
        }
        return beats;
    }
};

// The typed text's length in the reference view's document, a line break counting one.
int documentLength(const QString &typed)
{
    return int(typed.size() - typed.count(u"\r\n"_s));
}

} // namespace

class TestReplayWindow : public QObject
{
    Q_OBJECT

private slots:
    void playsToTheEndAtSixteenTimes_data();
    void playsToTheEndAtSixteenTimes();
    void seekShowsTheTestAtThatTime();
    void nothingCanBeEdited();
    void journalThatCannotBePlayed_data();
    void journalThatCannotBePlayed();
    void showsTheTestsFont_data();
    void showsTheTestsFont();
    void choosesAmongTheTests();
    void marksKeysNoHandTyped();
};

void TestReplayWindow::playsToTheEndAtSixteenTimes_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("ending");

    QTest::newRow("completed with a wrong key") << kCompleted << u"Texto completado"_s;
    QTest::newRow("stopped with error runs")
        << kStoppedWithErrorRuns << u"Detenido por el usuario."_s;
    QTest::newRow("time up on a late key")
        << Script{{Step::Type, 0, u"Es"_s}, {Step::Tick, 299000, {}}, {Step::Type, 301000, u"c"_s}}
        << u"Finalizó el tiempo"_s;
}

void TestReplayWindow::playsToTheEndAtSixteenTimes()
{
    QFETCH(Script, script);
    QFETCH(QString, ending);

    Review r(script);
    QVERIFY(r.window);
    QCOMPARE(r.window->windowTitle(), u"Revisión de la prueba — Ana Pérez (12345678Z)"_s);
    r.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(r.window.get()));
    const QStringList filesBefore = QDir(r.w.dir.path()).entryList(QDir::Files);
    QCOMPARE(r.typed(), QString());
    QCOMPARE(r.window->statusLabel()->text(), u"Antes de la primera tecla."_s);

    QTest::mouseClick(r.window->findChild<QPushButton *>(u"speed16"_s), Qt::LeftButton);
    QTest::keyClick(r.window.get(), Qt::Key_Space);
    QVERIFY(r.window->playing());
    QCOMPARE(r.window->playButton()->text(), u"Pausa"_s);
    const qint64 duration = r.window->player().duration();
    const int beats = r.run(duration); // far more than ×16 needs
    QVERIFY(!r.window->playing());
    QVERIFY2(beats == duration / 1600 + 1, qPrintable(QString::number(beats)));

    const ExamSession &test = r.w.session;
    QCOMPARE(r.typed(), test.typedText());
    QCOMPARE(r.window->referenceView()->markEnd(), documentLength(test.typedText()));
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const scoring::CounterTexts counters = scoring::counterTexts(test.scoringInputs(), spanish);
    const scoring::GradeTexts grades = scoring::gradeTexts(test.figures(), spanish);
    QCOMPARE(r.figure("hits"), counters.hits);
    QCOMPARE(r.figure("errors"), counters.errors);
    QCOMPARE(r.figure("minutes"), counters.minutes);
    QCOMPARE(r.figure("seconds"), counters.seconds);
    QCOMPARE(r.figure("hitsPerMinute"), counters.hitsPerMinute.value_or(QString()));
    QCOMPARE(r.figure("exactRate"), counters.exactRate);
    QCOMPARE(r.figure("speedGrade"), grades.speed);
    QCOMPARE(r.figure("accuracy"), grades.accuracyPercent);
    QCOMPARE(r.figure("accuracyGrade"), grades.accuracy);
    QCOMPARE(r.figure("finalGrade"), grades.total);
    QCOMPARE(r.window->statusLabel()->text(), ending);
    QCOMPARE(r.referenceBackground(), QColor(Qt::white));
    QCOMPARE(r.window->playButton()->text(), u"Reproducir"_s);
    QCOMPARE(r.window->timeSlider()->value(), r.window->timeSlider()->maximum());
    QCOMPARE(QDir(r.w.dir.path()).entryList(QDir::Files), filesBefore);

    // Play again from the end: from the start, at the speed chosen.
    r.window->play();
    QCOMPARE(r.typed(), QString());
    QCOMPARE(r.run(duration), beats);
    QCOMPARE(r.typed(), test.typedText());
}

void TestReplayWindow::seekShowsTheTestAtThatTime()
{
    // "Escribir a m" from 0 ms a key each 150 ms, the wrong "x" at 1900 ms, "á" at 2100.
    Review r(kCompleted);
    QVERIFY(r.window);
    r.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(r.window.get()));

    r.window->seekTo(2000);
    QCOMPARE(r.typed(), u"Escribir a m"_s);
    QCOMPARE(r.window->referenceView()->markEnd(), 12);
    QCOMPARE(r.figure("errors"), u"1"_s);
    QCOMPARE(r.window->statusLabel()->text(), u"¡¡¡ ERROR !!!"_s);
    QCOMPARE(r.referenceBackground(), kWrongKeyBackground);
    QCOMPARE(r.figure("finalGrade"), QString());

    // Playing on from there at ×1: the next key puts the colour back.
    r.window->play();
    r.run(150);
    QCOMPARE(r.typed(), u"Escribir a má"_s);
    QCOMPARE(r.referenceBackground(), QColor(Qt::white));
    QCOMPARE(r.window->statusLabel()->text(), QString());
    r.window->pause();

    // Back: a fresh session, nothing left of what was played.
    r.window->timeSlider()->setValue(1100);
    QCOMPARE(r.window->player().position(), 1100);
    QCOMPARE(r.typed(), u"Escribir"_s);
    QCOMPARE(r.figure("errors"), u"0"_s);
    QCOMPARE(r.referenceBackground(), QColor(Qt::white));
    QCOMPARE(r.window->timeLabel()->text(), u"0:01 / 0:06"_s);

    r.window->seekTo(r.window->player().duration());
    QCOMPARE(r.typed(), r.w.session.typedText());
    QCOMPARE(r.window->statusLabel()->text(), u"Texto completado"_s);

    // Back to the start: where the playback stands, not an invitation to type.
    r.window->seekTo(0);
    QCOMPARE(r.typed(), QString());
    QCOMPARE(r.window->statusLabel()->text(), u"Antes de la primera tecla."_s);
}

void TestReplayWindow::nothingCanBeEdited()
{
    Review r(kCompleted);
    QVERIFY(r.window);
    r.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(r.window.get()));
    r.window->seekTo(1100);
    const QString reference = r.window->referenceView()->toPlainText();

    for (QAbstractScrollArea *box : std::initializer_list<QAbstractScrollArea *>{
             r.window->typingBox(), r.window->referenceView()}) {
        QCOMPARE(box->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(box->viewport(), Qt::LeftButton);
        QTest::keyClicks(box, u"ibir a m"_s);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Backspace);
    }
    QCOMPARE(r.typed(), u"Escribir"_s);
    QCOMPARE(r.window->referenceView()->toPlainText(), reference);
    QCOMPARE(r.figure("hits"), u"9"_s);

    // Space plays and pauses wherever the focus is in the window.
    r.window->playButton()->setFocus();
    QTest::keyClick(r.window->playButton(), Qt::Key_Space);
    QVERIFY(r.window->playing());
    QTest::keyClick(r.window->timeSlider(), Qt::Key_Space);
    QVERIFY(!r.window->playing());
}

void TestReplayWindow::journalThatCannotBePlayed_data()
{
    QTest::addColumn<QString>("kind"); // "missing", "edited" or one of fixture::hostileFileRows
    QTest::addColumn<QString>("problem");

    QTest::newRow("missing") << u"missing"_s << u"No se pudo leer el diario «"_s;
    QTest::newRow("broken chain") << u"edited"_s << u", línea 6: el sello no corresponde"_s;
    // What a candidate can leave under a journal's name in the shared folder: refused at
    // once, never read to its end nor waited for.
    QTest::newRow("link to /dev/zero")
        << u"link to /dev/zero"_s << u"es un enlace a «/dev/zero», que no es un archivo normal"_s;
    QTest::newRow("pipe") << u"fifo"_s << u"no es un archivo normal, sino un dispositivo"_s;
}

void TestReplayWindow::journalThatCannotBePlayed()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);

    Workstation w;
    w.run(kCompleted);
    w.writer.close();
    QFile file(w.journalPath);
    if (kind != u"edited") {
        QVERIFY(file.remove());
        if (kind != u"missing") {
            fixture::plantHostileFile(kind, w.journalPath, journal::kMaxBytes);
        }
    } else {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes.replace("codigo=99", "codigo=98");
        file.seek(0);
        file.write(bytes);
        file.close();
    }

    FakeSeam seam;
    QVERIFY(!ReplayWindow::open(seam, w.journalPath));
    QCOMPARE(seam.messages.size(), 1);
    const MessageBoxRequest &box = seam.messages.front();
    QCOMPARE(box.caption, u"tecleaduras"_s);
    QCOMPARE(box.icon, MessageIcon::Critical);
    QVERIFY2(box.text.startsWith(u"No se puede revisar la prueba.\r\n\r\n"_s),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(w.journalPath)), qPrintable(box.text));
    QVERIFY2(box.text.contains(problem), qPrintable(box.text));
}

void TestReplayWindow::showsTheTestsFont_data()
{
    QTest::addColumn<QString>("recorded"); // the journal's font field; empty: none
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("textScale"); // granted by the tribunal
    QTest::addColumn<bool>("highContrast");

    QTest::newRow("large and bold") << u"DejaVu Sans Mono|20.5|negrita"_s << u"DejaVu Sans Mono"_s
                                    << 20.5 << true << 100 << false;
    QTest::newRow("the settings' default")
        << u"Courier New|14.25|normal"_s << u"Courier New"_s << 14.25 << false << 100 << false;
    // Journals written before the font was recorded were typed in the default one.
    QTest::newRow("not recorded") << QString() << u"Courier New"_s << 14.25 << false << 100
                                  << false;
    // As the candidate saw it: at the size and in the colours the tribunal granted.
    QTest::newRow("larger text and high contrast granted")
        << u"Courier New|14.25|normal"_s << u"Courier New"_s << 14.25 * 1.5 << false << 150 << true;
}

void TestReplayWindow::showsTheTestsFont()
{
    QFETCH(QString, recorded);
    QFETCH(QString, family);
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(int, textScale);
    QFETCH(bool, highContrast);

    const Adaptation granted{0, 0, std::int16_t(textScale), highContrast};
    Workstation w(kText, u"Ana Pérez"_s, ExamSession::Mode::Exam,
                  QString::fromLatin1(exam_settings::kDefaultPlace), recorded, {},
                  journal::Opening::Continue, nullptr, granted);
    w.run(kCompleted);
    w.writer.close();
    FakeSeam seam;
    const auto window = ReplayWindow::open(seam, w.journalPath);
    QVERIFY(window);
    for (const QWidget *box :
         std::initializer_list<const QWidget *>{window->referenceView(), window->typingBox()}) {
        QCOMPARE(box->font().family(), family);
        QCOMPARE(box->font().pointSizeF(), size);
        QCOMPARE(box->font().bold(), bold);
        QCOMPARE(box->palette().color(QPalette::Base),
                 highContrast ? QColor(Qt::black) : QColor(Qt::white));
    }
    const auto *adaptation = window->findChild<QLabel *>(u"adaptation"_s);
    QVERIFY(adaptation);
    QCOMPARE(adaptation->text(), granted.any() ? u"Adaptación concedida por el tribunal: texto al "
                                                 "150 %; alto contraste"_s
                                               : QString());
}

// A training journal holds every test of the day for one D.N.I.: the list offers them
// all, the last one first, and the one chosen is shown from its start, paused.
void TestReplayWindow::choosesAmongTheTests()
{
    Workstation w(kText, u"Ana Pérez"_s, ExamSession::Mode::Training);
    w.run(kCompleted);
    w.writeResults();
    const QString firstTyped = w.session.typedText();
    w.start(u"Otra prueba."_s, u"Ana Pérez Ruiz"_s);
    w.run({{Step::Type, 0, u"Ot"_s}, {Step::Stop, 4000, {}}});
    w.writer.close();
    FakeSeam seam;
    qint64 clockMs = 0;
    const auto window = ReplayWindow::open(seam, w.journalPath, [&clockMs] { return clockMs; });
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QComboBox *choice = window->testChoice();
    QVERIFY(choice->isVisible());
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->currentIndex(), 1);
    QVERIFY2(choice->itemText(0).startsWith(u"Prueba 1 de 2: "_s), qPrintable(choice->itemText(0)));
    QVERIFY2(choice->itemText(0).endsWith(u" — Ana Pérez (12345678Z)"_s),
             qPrintable(choice->itemText(0)));
    QCOMPARE(window->referenceView()->toPlainText().trimmed(), u"Otra prueba."_s);

    window->play();
    clockMs += 1000;
    window->tick();
    QVERIFY(window->playing());
    choice->activated(0);
    QVERIFY(!window->playing());
    QCOMPARE(choice->currentIndex(), 0);
    QCOMPARE(window->windowTitle(), u"Revisión de la prueba — Ana Pérez (12345678Z)"_s);
    QVERIFY(window->referenceView()->toPlainText().startsWith(u"Escribir a máquina"_s));
    QCOMPARE(window->typingBox()->typedRawText(), QString());
    QCOMPARE(window->timeSlider()->maximum(), int(window->player().duration()));

    window->seekTo(window->player().duration());
    QCOMPARE(ansi_codec::withCrLf(window->typingBox()->typedRawText()), firstTyped);
    QCOMPARE(window->statusLabel()->text(), u"Texto completado"_s);

    // One test: nothing to choose.
    Review single(kCompleted);
    QVERIFY(single.window);
    single.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(single.window.get()));
    QVERIFY(!single.window->testChoice()->isVisible());
}

// The spans of keys that no hand typed are marked in red under the time slider, where
// the time of their keys lies, and said in words; a test without any shows neither.
void TestReplayWindow::marksKeysNoHandTyped()
{
    Workstation w(kText, u"Ana Pérez"_s, ExamSession::Mode::Training);
    w.source = key_source::Source::Keyboard;
    w.run(kCompleted);
    w.writeResults();
    w.start(u"Otra prueba."_s);
    w.source = key_source::Source::Injected;
    w.run({{Step::Type, 0, u"Ot"_s}});
    w.source = key_source::Source::Keyboard;
    w.run({{Step::Type, 3000, u"ra prueba."_s}, {Step::Stop, 4500, {}}});
    w.writer.close();
    FakeSeam seam;
    const auto window = ReplayWindow::open(seam, w.journalPath, [] { return qint64(0); });
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QWidget *timeline = window->findingsTimeline();
    QVERIFY(timeline->isVisible());
    QVERIFY(window->findingsLabel()->isVisible());
    QVERIFY2(window->findingsLabel()->text().endsWith(
                 u"2 teclas inyectadas por un programa, no por un teclado: teclas 1 a 2 "
                 "(de 0.0 s a 0.1 s)"_s),
             qPrintable(window->findingsLabel()->text()));
    // The keys at 0 and 150 ms of a test of 4.5 s: red at its start, not in its middle.
    const QImage image = timeline->grab().toImage();
    const int margin = timeline->style()->pixelMetric(QStyle::PM_SliderLength) / 2;
    const int y = image.height() / 2;
    QCOMPARE(image.pixelColor(margin + 1, y), QColor(0xc0, 0, 0));
    QVERIFY(image.pixelColor(image.width() / 2, y) != QColor(0xc0, 0, 0));

    window->testChoice()->activated(0);
    QVERIFY(!timeline->isVisible());
    QVERIFY(!window->findingsLabel()->isVisible());
}

QTEST_MAIN(TestReplayWindow)
#include "tst_replay_window.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The training statistics: the recorder's cost per key (32K keys judged by a session
// alone and by one with the recorder listening, a wrong key before every eighth
// correct one), and the time from opening the statistics window with a history of
// 1,000 tests to its first frame (the database opened, the history read, the test's
// statistics shown, the first paint pass over). Prints figures; passes or fails
// nothing. With --historial the history page (its chart of every test) is the one
// shown first; with --demo it fills the window the same way and leaves it open.
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/history/history_store.h"
#include "core/statistics/test_statistics.h"
#include "first_frame.h"
#include "platform/seam.h"
#include "widgets/statistics/statistics_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Nothing modal in a benchmark: every dialog is cancelled, every box answered Ok.
class SilentSeam : public Seam
{
public:
    MessageAnswer showMessage(const MessageBoxRequest &) override { return MessageAnswer::Ok; }
    std::optional<QString> askPassword(const QString &, const QString &) override { return {}; }
    std::optional<Adaptation> askAdaptation(const QString &, const Adaptation &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askText(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString getOpenFileName(const FileDialogRequest &) override { return {}; }
    QString getSaveFileName(const FileDialogRequest &) override { return {}; }
    Outcome printText(const QString &) override { return Outcome::success(); }
    void beep() override {}
    void clearClipboard() override {}
};

ExamSession::StartInputs inputs(const QString &text)
{
    ExamSession::StartInputs in;
    in.dni = QStringLiteral("12345678Z");
    in.text = text;
    in.time = QStringLiteral("99");
    in.minimumToScore = QStringLiteral("100");
    in.minimumToPass = QStringLiteral("250");
    in.maximum = QStringLiteral("400");
    in.accuracyToPass = QStringLiteral("92");
    return in;
}

QString sampleText(int size)
{
    QString text;
    while (text.size() < size) {
        text += QStringLiteral("Escribir a máquina es un oficio antiguo; ¿quién lo duda? ");
    }
    text.truncate(size);
    return text;
}

// Types `text` into `session`: a key every `stepMs`, a wrong one before every eighth.
template <typename PerKey>
void typeAll(ExamSession &session, const QString &text, qint64 stepMs, PerKey perKey)
{
    qint64 ms = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (i % 8 == 0) {
            perKey([&] { session.judgeKey({int('#'), false, false}, ms += stepMs); });
        }
        const int code = ansi_codec::codeOf(text[i]);
        perKey([&] { session.judgeKey({code, false, false}, ms += stepMs); });
    }
}

void perKeyCost()
{
    constexpr int kKeys = 32 * 1024;
    const QString text = sampleText(kKeys);
    for (const bool withRecorder : {false, true}) {
        ExamSession session(ExamSession::Mode::Training);
        statistics::Recorder recorder;
        if (withRecorder) {
            session.addListener(&recorder);
        }
        if (!session.start(inputs(text)).ok()) {
            return;
        }
        std::vector<qint64> ns;
        ns.reserve(kKeys * 9 / 8 + 8);
        QElapsedTimer clock;
        typeAll(session, text, 30, [&](auto judge) {
            clock.start();
            judge();
            ns.push_back(clock.nsecsElapsed());
        });
        std::sort(ns.begin(), ns.end());
        const auto at = [&](double q) {
            return double(ns[std::size_t(q * double(ns.size() - 1))]) / 1e3;
        };
        std::printf("%s, per key over %zu keys: p50 %.2f us, p99 %.2f us\n",
                    withRecorder ? "session with the statistics" : "session alone", ns.size(),
                    at(0.5), at(0.99));
    }
}

// A history of `count` training tests over the last days, and one test just ended.
statistics::TestStatistics fillHistory(history::Store &store, int count)
{
    const QString text = sampleText(1500);
    ExamSession session(ExamSession::Mode::Training);
    statistics::Recorder recorder;
    session.addListener(&recorder);
    if (!session.start(inputs(text)).ok()) {
        return {};
    }
    typeAll(session, text, 180, [](auto judge) { judge(); });
    session.stop(300'000);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        history::Record r = history::Record::fromTest(
            recorder.statistics(), session.figures(), QStringLiteral("12345678Z"),
            QStringLiteral("Texto %1").arg(i % 7), now.addSecs(-qint64(count - i) * 4 * 3600));
        r.figures.exactPerMinute = 150 + (i % 40) + i / 10.0;
        r.figures.accuracyPercent = 90 + (i % 10);
        if (!store.save(r).ok()) {
            break;
        }
    }
    return recorder.statistics();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const bool demo = app.arguments().contains(QStringLiteral("--demo"));
    // The history page in front: its chart of every test is drawn in the first frame.
    const bool historyPage = app.arguments().contains(QStringLiteral("--historial"));
    if (!demo && !historyPage) {
        perKeyCost();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("historial.sqlite"));
    statistics::TestStatistics last;
    {
        history::Store store;
        if (const Outcome opened = store.open(path); !opened.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
            return 1;
        }
        last = fillHistory(store, 1000);
    }
    ExamLimits limits;
    limits.minimumToScore = 100;
    limits.minimumToPass = 250;
    limits.maximum = 400;

    SilentSeam seam;
    const qint64 t0 = bench::monotonicNs();
    history::Store store;
    if (!store.open(path).ok()) {
        return 1;
    }
    StatisticsWindow window(seam);
    window.showStatistics(last, limits);
    window.showHistory(&store, QStringLiteral("12345678Z"), {250, 92});
    if (historyPage) {
        window.tabs()->setCurrentIndex(2);
    }
    if (demo) {
        window.show();
        return app.exec();
    }
    bench::FirstFrame frame(&window, [&] {
        std::printf("statistics window with %lld tests of history%s: first frame %.1f ms\n",
                    qlonglong(window.historyRecords().size()), historyPage ? " (history page)" : "",
                    double(bench::monotonicNs() - t0) / 1e6);
        std::fflush(stdout);
        app.quit();
    });
    window.show();
    return app.exec();
}

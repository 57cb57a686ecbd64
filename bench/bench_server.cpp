// SPDX-License-Identifier: GPL-3.0-or-later
// The evidence server under a room's load, on a throwaway PostgreSQL of this machine
// (tests/server/throwaway_server.py): 200 workstations, each with the program's own
// sender and connection, send a test at 400 keys per minute (a key line each 150 ms
// and a clock line each second) for the seconds given (60 unless said; a 10-minute
// test is 600). Prints the lines per second the server took and the 99th percentile
// from a line handed to the sender to the server's confirmation. Then the same senders
// send as fast as they can: the server's ceiling. Then the tribunal's record of 10,000
// candidates (short tests, each with its journal) read from the server, beside the
// same record read from the folders. It passes or fails nothing.
//
//     bench_server [SECONDS] [CANDIDATES]
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/journal/journal_writer.h"
#include "core/record/record.h"
#include "core/results_document.h"
#include "core/scoring.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_record.h"
#include "storage/server/server_schema.h"
#include "storage/server/server_sender.h"
#include "throwaway_server.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWorkstations = 200;
constexpr int kKeyMs = 150; // 400 keys a minute

using Clock = std::chrono::steady_clock;

// A line as long as the program's key lines.
QByteArray keyLine(qint64 n)
{
    return "tecla\tms=" + QByteArray::number(n * kKeyMs) +
           "\tcodigo=101\tv=ok\tpeso=1\t#"
           "0f3c9a7e5b2d4c6a8e1f3b5d7c9a0e2f4b6d8c1a3e5f7b9d0c2e4a6b8d1f3c5e\n";
}

// One simulated workstation: its sender, and when each of its lines was handed over
// (room for all of them is made first: a watching thread reads them meanwhile).
struct Station
{
    std::unique_ptr<server::Sender> sender;
    std::vector<Clock::time_point> handed;
    std::atomic<qint64> handedCount{0};
    std::vector<double> latencyMs;
    qint64 measured = 0; // lines whose confirmation has been seen

    void hand(qint64 number, const QByteArray &line)
    {
        handed[std::size_t(handedCount.load())] = Clock::now();
        handedCount.fetch_add(1);
        sender->lineWritten(number, line);
    }
};

double percentile(std::vector<double> values, double q)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::size_t(q * double(values.size() - 1))];
}

// Notes the confirmation time of every line a sender has confirmed since last looked.
void collectConfirmations(std::vector<Station> &stations)
{
    for (Station &s : stations) {
        const qint64 confirmed = s.sender->status().confirmed;
        const qint64 handed = s.handedCount.load();
        const Clock::time_point now = Clock::now();
        for (; s.measured < confirmed && s.measured < handed; ++s.measured) {
            s.latencyMs.push_back(
                std::chrono::duration<double, std::milli>(now - s.handed[std::size_t(s.measured)])
                    .count());
        }
    }
}

void roomLoad(ThrowawayServer &server, int seconds)
{
    std::vector<Station> stations(kWorkstations);
    for (int i = 0; i < kWorkstations; ++i) {
        const QString role = u"puesto%1"_s.arg(i + 1, 3, 10, QChar(u'0'));
        stations[std::size_t(i)].sender =
            std::make_unique<server::Sender>(server.addRole(role, server::kWorkstationRole));
    }
    const qint64 keys = qint64(seconds) * 1000 / kKeyMs;
    for (Station &s : stations) {
        s.handed.resize(std::size_t(keys + seconds + 8));
    }
    // Every workstation starts its journal (the journal's row, then its header) and
    // connects: the load is measured from then on.
    const Clock::time_point connecting = Clock::now();
    for (std::size_t i = 0; i < stations.size(); ++i) {
        Station &s = stations[i];
        s.sender->journalOpened(u"/aula/EXAMEN-%1.diario"_s.arg(i), {});
        s.handed[0] = Clock::now();
        s.handedCount.store(1);
        s.hand(1, "diario\tformato=1\tpuesto=" + QByteArray::number(qint64(i)) + "\t#00\n");
    }
    for (Station &s : stations) {
        s.sender->waitSent(600000);
        s.measured = s.handedCount.load();
    }
    std::printf("%d workstations connected (TLS, password) and their journals begun in %.1f s\n",
                kWorkstations, std::chrono::duration<double>(Clock::now() - connecting).count());
    std::fflush(stdout);
    // A thread notes each confirmation as it comes, every millisecond; keys and clock
    // lines come at their pace, the workstations spread over each 150 ms.
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        while (watching.load()) {
            collectConfirmations(stations);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        collectConfirmations(stations);
    });
    const Clock::time_point start = Clock::now();
    std::vector<qint64> next(stations.size(), 2);
    for (qint64 k = 0; k < keys; ++k) {
        const Clock::time_point due = start + std::chrono::milliseconds(k * kKeyMs);
        for (std::size_t i = 0; i < stations.size(); ++i) {
            std::this_thread::sleep_until(
                due + std::chrono::microseconds(qint64(i) * kKeyMs * 1000 / kWorkstations));
            Station &s = stations[i];
            s.hand(next[i]++, keyLine(k));
            if ((k + 1) * kKeyMs % 1000 < kKeyMs) {
                s.hand(next[i]++, "tiempo\tms=" + QByteArray::number(k * kKeyMs) + "\ts=1\t#00\n");
            }
        }
    }
    for (Station &s : stations) {
        s.sender->waitSent(600000);
    }
    watching.store(false);
    watcher.join();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    qint64 lines = 0;
    std::vector<double> all;
    for (const Station &s : stations) {
        lines += s.handedCount.load() - 2; // the journal's row and header came before
        all.insert(all.end(), s.latencyMs.begin(), s.latencyMs.end());
    }
    std::printf("%d workstations at 400 keys/min for %d s: %lld lines in %.1f s, %.0f lines/s; "
                "from a line handed over to the server's confirmation: p50 %.1f ms, p99 %.1f ms, "
                "max %.1f ms\n",
                kWorkstations, seconds, static_cast<long long>(lines), wall, double(lines) / wall,
                percentile(all, 0.5), percentile(all, 0.99), percentile(all, 1.0));
    std::fflush(stdout);

    // As fast as they can: every workstation hands over its next 2,000 lines at once.
    constexpr qint64 kBurst = 2000;
    const Clock::time_point burst = Clock::now();
    for (std::size_t i = 0; i < stations.size(); ++i) {
        for (qint64 k = 0; k < kBurst; ++k) {
            stations[i].sender->lineWritten(next[i]++, keyLine(keys + k));
        }
    }
    for (Station &s : stations) {
        s.sender->waitSent(600000);
    }
    const double burstWall = std::chrono::duration<double>(Clock::now() - burst).count();
    std::printf("the same %d workstations sending %lld lines each at once: %.1f s, %.0f lines/s\n",
                kWorkstations, static_cast<long long>(kBurst), burstWall,
                double(kBurst * kWorkstations) / burstWall);
    std::fflush(stdout);
}

// The tests of `candidates` candidates, each a session with its journal sending to the
// server, written into ten rooms' folders.
bool sendCandidates(ThrowawayServer &server, const QString &root, int candidates,
                    QStringList &folders)
{
    constexpr int kRooms = 10;
    std::vector<std::unique_ptr<server::Sender>> senders;
    for (int r = 0; r < kRooms; ++r) {
        senders.push_back(std::make_unique<server::Sender>(
            server.addRole(u"aula%1"_s.arg(r + 1), server::kWorkstationRole)));
        folders.append(QDir(root).filePath(u"aula%1"_s.arg(r + 1)));
        QDir().mkpath(folders.back());
    }
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QString text = u"Escribir a máquina es un oficio antiguo."_s;
    for (int c = 0; c < candidates; ++c) {
        const int room = c % kRooms;
        const QString dni = u"%1"_s.arg(10000000 + c * 37, 8, 10, QChar(u'0')) + u'X';
        const QString results = results_document::path(folders[room], u"EXAMEN-"_s, dni);
        ExamSession session(ExamSession::Mode::Exam);
        journal::Writer writer(ExamSession::Mode::Exam);
        writer.setTap(senders[std::size_t(room)].get());
        if (!writer.open(journal::pathFor(results),
                         {u"EXAMEN DE MECANOGRAFÍA"_s, u"es_ES"_s, results, false},
                         journal::Opening::New)) {
            return false;
        }
        session.addListener(&writer);
        ExamSession::StartInputs in;
        in.dni = dni;
        in.name = u"Candidata Número %1 Pérez"_s.arg(c);
        in.text = text;
        in.time = u"05"_s;
        in.minimumToScore = u"100"_s;
        in.minimumToPass = u"250"_s;
        in.maximum = u"400"_s;
        in.accuracyToPass = u"92"_s;
        if (!session.start(in).ok()) {
            return false;
        }
        const int typed = 10 + c % 25;
        for (int k = 0; k < typed; ++k) {
            session.judgeKey({ansi_codec::codeOf(text.at(k)), false, false}, qint64(k) * 200);
        }
        session.readTime(300000);
        results_document::Document d;
        d.title = u"EXAMEN DE MECANOGRAFÍA"_s;
        d.dni = session.dni();
        d.name = session.name();
        results_document::setFigures(d, scoring::counterTexts(session.scoringInputs(), spanish),
                                     scoring::gradeTexts(session.figures(), spanish));
        d.typedLines = {session.typedText()};
        d.gradeValues = results_document::gradeValues(4.99, 5, 10, spanish);
        d.time = u"05"_s;
        d.limitTexts = u"100;250;400"_s;
        d.minimumAccuracy = u"92"_s;
        d.place = u"Torvena"_s;
        d.date = results_document::longDate(QDate(2026, 5, 4), spanish);
        session.recordResultsWritten(
            results, results_document::write(folders[room], results, results_document::compose(d)));
    }
    for (const auto &sender : senders) {
        if (!sender->waitSent(600000)) {
            return false;
        }
    }
    return true;
}

void recordOfCandidates(ThrowawayServer &server, int candidates)
{
    QTemporaryDir root;
    QStringList folders;
    QElapsedTimer clock;
    clock.start();
    if (!sendCandidates(server, root.path(), candidates, folders)) {
        std::fprintf(stderr, "the candidates could not be written or sent\n");
        return;
    }
    std::printf("%d candidates' tests written and sent in %.1f s\n", candidates,
                double(clock.nsecsElapsed()) / 1e9);
    std::fflush(stdout);

    clock.restart();
    const record::Record fromFolders = record::collect(folders);
    const double folderSeconds = double(clock.nsecsElapsed()) / 1e9;

    server::Connection tribunal;
    if (const Outcome opened = tribunal.open(server.addRole(u"tribunal1"_s, server::kTribunalRole));
        !opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
        return;
    }
    clock.restart();
    const server::ServerRecord fromServer = server::collect(tribunal, {});
    const double serverSeconds = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    const server::ServerRecord compared = server::collect(tribunal, folders);
    const double comparedSeconds = double(clock.nsecsElapsed()) / 1e9;
    if (!fromServer.outcome || !compared.outcome) {
        std::fprintf(stderr, "%s\n", qPrintable(fromServer.outcome.error()));
        return;
    }
    std::printf("record of %d candidates: from the folders %.2f s; from the server %.2f s; from "
                "the server compared with the folders %.2f s (%zu and %zu candidates, the CSVs "
                "%s)\n",
                candidates, folderSeconds, serverSeconds, comparedSeconds,
                fromFolders.candidates.size(), fromServer.record.candidates.size(),
                record::csv(fromFolders.candidates) == record::csv(fromServer.record.candidates)
                    ? "equal"
                    : "DIFFERENT");
}

} // namespace

int main(int argc, char *argv[])
{
    // The senders' own words about the server go nowhere: the figures are the output.
    qputenv("QT_LOGGING_RULES", "tecleaduras.servidor=false");
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int candidates = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    ThrowawayServer server(kWorkstations + 30);
    if (!server.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.failure()));
        return 1;
    }
    server::Connection admin;
    if (!admin.open(server.adminConninfo()) || !server::prepare(admin)) {
        std::fprintf(stderr, "the server could not be prepared\n");
        return 1;
    }
    roomLoad(server, seconds);
    recordOfCandidates(server, candidates);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Per-key cost of the keystroke journal: a session judging 32K keys with the journal
// listening, each key timed from the call to the line handed to the operating system.
// With the evidence server's sending as well, the key also costs its line a frame in the
// pipe to the sending program (the server is never waited for: here the far end of the
// pipe reads and drops, so the program's side stands alone; the pipe is written at each
// second's tick, outside the key's time, as the window's event loop does).
// Prints the median and the 99th percentile; it passes or fails nothing. Then the
// look for unfinished tests that a start in exam mode makes, in a folder holding the
// journals of a whole exam room.
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_writer.h"
#include "storage/server/server_sender_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int kKeys = 32 * 1024;
    QString text;
    text.reserve(kKeys + 8);
    while (text.size() < kKeys) {
        text += QStringLiteral("Escribir a máquina es un oficio antiguo. ");
    }
    text.truncate(kKeys);

    ExamSession::StartInputs in;
    in.dni = QStringLiteral("12345678Z");
    in.name = QStringLiteral("Ana");
    in.text = text;
    in.time = QStringLiteral("99");
    in.minimumToScore = QStringLiteral("100");
    in.minimumToPass = QStringLiteral("250");
    in.maximum = QStringLiteral("400");
    in.accuracyToPass = QStringLiteral("92");

    // The same keys judged by a session alone, by one with the journal listening and by
    // one whose journal also queues each line for the server: each difference is the
    // journal's, then the queue's.
    QTemporaryDir dir;
    enum class Listening
    {
        Nothing,
        Journal,
        JournalAndServer
    };
    for (const Listening listening :
         {Listening::Nothing, Listening::Journal, Listening::JournalAndServer}) {
        const bool withJournal = listening != Listening::Nothing;
        ExamSession session(ExamSession::Mode::Exam);
        std::unique_ptr<server::SenderProcess> sender;
        journal::Writer writer(ExamSession::Mode::Exam);
        if (listening == Listening::JournalAndServer) {
            sender = std::make_unique<server::SenderProcess>(
                QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), QStringLiteral("exec cat >/dev/null")});
            writer.setTap(sender.get());
        }
        if (withJournal) {
            QFile::remove(dir.filePath(QStringLiteral("EXAMEN-1.diario")));
            const Outcome opened =
                writer.open(dir.filePath(QStringLiteral("EXAMEN-1.diario")),
                            {QStringLiteral("EXAMEN"), QStringLiteral("es_ES"),
                             dir.filePath(QStringLiteral("EXAMEN-1.txt")), false});
            if (!opened) {
                std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
                return 1;
            }
            session.addListener(&writer);
        }
        if (!session.start(in).ok()) {
            return 1;
        }
        std::vector<qint64> ns;
        ns.reserve(kKeys);
        QElapsedTimer clock;
        for (int i = 0; i < kKeys - 1; ++i) {
            const qint64 ms = qint64(i) * 60;
            if (i % 16 == 0) {
                session.readTime(ms); // a tick each second: it syncs, and is not a key
                QCoreApplication::processEvents();
            }
            const int code = ansi_codec::codeOf(text[i]);
            clock.start();
            session.judgeKey({code, false, false}, ms);
            ns.push_back(clock.nsecsElapsed());
        }
        std::sort(ns.begin(), ns.end());
        const auto at = [&](double q) {
            return double(ns[std::size_t(q * double(ns.size() - 1))]) / 1e6;
        };
        std::printf("%s, per key over %zu keys: p50 %.4f ms, p99 %.4f ms\n",
                    listening == Listening::Nothing ? "session alone"
                    : listening == Listening::Journal
                        ? "session with the journal"
                        : "session with the journal and the pipe to the "
                          "sending program",
                    ns.size(), at(0.5), at(0.99));
        if (!writer.status()) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.status().error()));
            return 1;
        }
    }

    // A room of 200 candidates, each with a five-minute test of 1,500 keys: ended and
    // written, or cut off by a kill.
    constexpr int kRoom = 200;
    constexpr int kRoomKeys = 1500;
    in.text = text.left(kRoomKeys);
    for (const bool cut : {false, true}) {
        QTemporaryDir room;
        for (int c = 0; c < kRoom; ++c) {
            ExamSession session(ExamSession::Mode::Exam);
            journal::Writer writer(ExamSession::Mode::Exam);
            in.dni = QStringLiteral("%1A").arg(10000000 + c);
            const QString results = room.filePath(QStringLiteral("EXAMEN-%1.txt").arg(in.dni));
            if (!writer.open(room.filePath(QStringLiteral("EXAMEN-%1.diario").arg(in.dni)),
                             {QStringLiteral("EXAMEN"), QStringLiteral("es_ES"), results, false})) {
                return 1;
            }
            session.addListener(&writer);
            session.start(in);
            for (int i = 0; i < kRoomKeys - 1; ++i) {
                if (i % 5 == 0) {
                    session.readTime(qint64(i) * 200);
                }
                session.judgeKey({ansi_codec::codeOf(in.text[i]), false, false}, qint64(i) * 200);
            }
            if (!cut) {
                session.stop(kRoomKeys * 200);
                QFile file(results);
                if (!file.open(QIODevice::WriteOnly) || file.write("resultados") < 0) {
                    return 1;
                }
                file.close();
                session.recordResultsWritten(results, Outcome::success());
            }
        }
        for (const bool sameHost : {false, true}) {
            QElapsedTimer clock;
            clock.start();
            const auto found = journal::findUnfinished(room.path(), QStringLiteral("EXAMEN-"),
                                                       sameHost ? QSysInfo::machineHostName()
                                                                : QStringLiteral("otro-equipo"),
                                                       [](qint64) { return false; });
            std::printf("look for unfinished tests among %d journals of %d keys, %s, written %s: "
                        "%.1f ms (%zu found)\n",
                        kRoom, kRoomKeys, cut ? "all cut off" : "all ended",
                        sameHost ? "on this workstation" : "on others",
                        double(clock.nsecsElapsed()) / 1e6, found.unfinished.size());
        }
    }
    return 0;
}

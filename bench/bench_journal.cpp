// SPDX-License-Identifier: GPL-3.0-or-later
// Per-key cost of the keystroke journal: a session judging 32K keys with the journal
// listening, each key timed from the call to the line handed to the operating system.
// Prints the median and the 99th percentile; it passes or fails nothing.
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/journal/journal_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

    // The same keys judged by a session alone and by one with the journal listening:
    // the difference is the journal's.
    QTemporaryDir dir;
    for (const bool withJournal : {false, true}) {
        ExamSession session(ExamSession::Mode::Exam);
        journal::Writer writer(ExamSession::Mode::Exam);
        if (withJournal) {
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
                    withJournal ? "session with the journal" : "session alone", ns.size(), at(0.5),
                    at(0.99));
        if (!writer.status()) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.status().error()));
            return 1;
        }
    }
    return 0;
}

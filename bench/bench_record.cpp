// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's record at the size of a large exam: results files made by the
// program's own writer with varied figures, then read and checked, written as CSV and
// as PDF. Prints the seconds of each step for 1,000 and 10,000 files (or the counts
// given as arguments); it never passes or fails. With "--carpeta DIR N" it only
// writes the files.
#include "core/record/record.h"
#include "widgets/record/record_pages.h"

#include "results_factory.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// A spread of candidates: fast and slow, careful and careless, a few who stopped.
void makeFolder(const QString &folder, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        const int hits = 200 + (i * 7919) % 2200;
        const int errors = (i * 104729) % 60;
        const int seconds = i % 23 == 0 ? 60 + i % 240 : 300;
        const QString dni = u"%1"_s.arg(10000000 + i * 37, 8, 10, QChar(u'0')) + u'X';
        QStringList typed;
        for (int line = 0; line < 12; ++line) {
            typed.append(
                u"Línea %1 del texto que copió el candidato número %2, con acentos."_s.arg(line)
                    .arg(i));
        }
        results_factory::write(folder,
                               results_factory::document(dni, u"Candidata Número %1 Pérez"_s.arg(i),
                                                         hits, errors, seconds, typed));
    }
}

void measure(int count)
{
    QTemporaryDir dir;
    const QString roomA = dir.filePath(u"aula1"_s);
    const QString roomB = dir.filePath(u"aula2"_s);
    QDir().mkdir(roomA);
    QDir().mkdir(roomB);
    makeFolder(roomA, 0, count / 2);
    makeFolder(roomB, count / 2, count - count / 2);

    // Wall-clock and processor time: on a shared machine the second tells the cost
    // when other builds take the processors.
    QElapsedTimer clock;
    const std::clock_t cpuStart = std::clock();
    clock.start();
    const record::Record r = record::collect({roomA, roomB});
    const double read = clock.nsecsElapsed() / 1e9;
    clock.restart();
    std::vector<record::Candidate> sorted = r.candidates;
    record::sort(sorted, record::Order::Dni);
    const QByteArray csv = record::csv(sorted);
    const double csvSeconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    const QByteArray pdf = record_pages::pdf(r, record::Order::Dni);
    const double pdfSeconds = clock.nsecsElapsed() / 1e9;
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf(
        "%6d files: read and check %6.3f s, CSV %6.3f s (%lld KiB), PDF %6.3f s (%lld KiB), "
        "total %6.3f s (processor %6.3f s); %zu candidates, %zu problems\n",
        count, read, csvSeconds, static_cast<long long>(csv.size() / 1024), pdfSeconds,
        static_cast<long long>(pdf.size() / 1024), read + csvSeconds + pdfSeconds, cpuSeconds,
        r.candidates.size(), r.issues.size());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // "--carpeta DIR N": only writes N results files into DIR, to try the record by hand.
    if (argc == 4 && QByteArray(argv[1]) == "--carpeta") {
        makeFolder(QString::fromLocal8Bit(argv[2]), 0, QByteArray(argv[3]).toInt());
        return 0;
    }
    QList<int> counts = {1000, 10000};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i) {
            counts.append(QByteArray(argv[i]).toInt());
        }
    }
    for (const int count : counts) {
        measure(count);
    }
    return 0;
}

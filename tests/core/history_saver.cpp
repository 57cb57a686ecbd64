// SPDX-License-Identifier: GPL-3.0-or-later
// Helper of the history test: saves training tests into the database given as its
// argument, one after another without end, and prints "saved N" after each commit,
// until it is killed. Every test it saves has 40 characters and says so in its hits,
// so whoever opens the database afterwards can tell a whole test from half of one.
#include "core/history/history_store.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: history_saver BASE_DE_DATOS\n");
        return 2;
    }
    history::Store store;
    if (const Outcome opened = store.open(QString::fromLocal8Bit(argv[1])); !opened.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
        return 1;
    }
    for (int n = 1;; ++n) {
        history::Record r;
        r.takenAt = QDateTime::currentDateTime();
        r.dni = QStringLiteral("12345678Z");
        r.textTitle = QStringLiteral("Prueba %1").arg(n);
        r.textSha256 = QString(64, u'0');
        r.figures.hits = 40;
        for (int c = 0; c < 40; ++c) {
            statistics::CharacterCounts &counts = r.characters[QChar(char16_t(u'A' + c))];
            counts.expected = n;
            counts.correct = n;
            counts.wrong = 1;
        }
        if (const Outcome saved = store.save(r); !saved.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.error()));
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}

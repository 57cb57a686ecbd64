// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the start-up and memory figures of bench_typing: the smallest Qt
// Widgets program, one window with one label, built with the same flags. It prints
// the milliseconds from its start to its first frame and its peak resident size in
// kB, then quits.
#include "first_frame.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("tecleaduras"));
    window.resize(1280, 700);
    const bench::FirstFrame watch(&window, bench::printStartupAndQuit);
    window.show();
    return QApplication::exec();
}

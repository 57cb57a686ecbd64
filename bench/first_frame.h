// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the start-up benchmark and its baseline window: the moment the first
// frame of a top-level widget has been painted, measured from the moment the
// parent process started this one (BENCH_T0_NS, CLOCK_MONOTONIC nanoseconds), and
// the peak resident size of the process.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace bench {

inline qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A field of /proc/self/status in kB (VmHWM: peak resident size, VmRSS: resident now).
inline long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Calls `done` once the first paint of `window` and everything painted with it in
// the same pass (its children, the flush) is over: the zero timer runs only after
// the paint pass returns to the event loop.
class FirstFrame : public QObject
{
public:
    FirstFrame(QWidget *window, std::function<void()> done) : m_done(std::move(done))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { m_done(); });
        }
        return false;
    }

private:
    std::function<void()> m_done;
    bool m_seen = false;
};

// Milliseconds since the parent started this process, or -1 without BENCH_T0_NS.
inline double msSinceProcessStart()
{
    const char *t0 = std::getenv("BENCH_T0_NS");
    if (!t0) {
        return -1;
    }
    return double(monotonicNs() - std::atoll(t0)) / 1e6;
}

// What a start-up child prints for its parent at its first frame, before it quits.
inline void printStartupAndQuit()
{
    std::printf("first-frame-ms %.3f\npeak-kb %ld\n", msSinceProcessStart(), statusKb("VmHWM"));
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace bench

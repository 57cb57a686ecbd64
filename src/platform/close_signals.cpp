// SPDX-License-Identifier: GPL-3.0-or-later
// The self-pipe of CloseSignals: the handler writes one byte per signal, the
// notifier reads them on the user-interface thread.
#include "platform/close_signals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// The warnings for a missing pipe or handler go to the tecleaduras.signals category.
Q_LOGGING_CATEGORY(lcCloseSignals, "tecleaduras.signals")

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
// Read end, write end; -1 while no instance exists.
int g_pipe[2] = {-1, -1};

// Saves errno and restores it because write may change errno, and the code the signal interrupted
// may still be about to read it. The write end is non-blocking, so when the pipe is full write
// fails at once instead of hanging inside the handler.
extern "C" void onCloseSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds requests enough; the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

CloseSignals::CloseSignals(QObject *parent) : QObject(parent)
{
    // A second instance finds the pipe already open and leaves the handlers as they are.
    // O_NONBLOCK keeps both the handler and readPending from blocking, and O_CLOEXEC keeps the
    // pipe out of any child process.
    if (g_pipe[0] != -1 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcCloseSignals, "no pipe for the close signals: they keep their default");
        return;
    }
    // The notifier is in place before any handler is installed, so a signal that arrives straight
    // away is read rather than left unnoticed.
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseSignals::readPending);

    struct sigaction action = {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls that the signal interrupts are restarted instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    // Starts true, and any signal that fails makes it false; the other signals keep the handler
    // they did get.
    m_installed = true;
    for (const int s : kSignals) {
        if (::sigaction(s, &action, nullptr) != 0) {
            qCWarning(lcCloseSignals, "signal %d keeps its default handling", s);
            m_installed = false;
        }
    }
}

// A null notifier means the constructor stopped early, so this instance installed nothing and owns
// no pipe.
CloseSignals::~CloseSignals()
{
    if (!m_notifier) {
        return;
    }
    // Default handling comes back before the pipe is closed, so the handler cannot write to a
    // closed or reused descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals) {
        ::sigaction(s, &action, nullptr);
    }
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    // Resetting the ends lets a later instance create its own pipe.
    g_pipe[0] = g_pipe[1] = -1;
}

// Drains the pipe in 16-byte reads until read returns 0 or fails (it fails once the pipe is empty,
// because the read end is non-blocking). Each byte is one signal, so two SIGTERMs yield two
// closeRequested emissions.
void CloseSignals::readPending()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
        if (n <= 0) {
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            emit closeRequested(bytes[i]);
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP turned into close requests of the window. The signal
// handler only writes the signal's number into a pipe (all it may safely do); the
// event loop reads it and emits closeRequested, so that the window's close guard
// decides, as for the close button. One instance per process.
#pragma once

#include <QObject>

class QSocketNotifier;

class CloseSignals : public QObject
{
    Q_OBJECT

public:
    explicit CloseSignals(QObject *parent = nullptr);
    // Puts the system's default handling back.
    ~CloseSignals() override;

    // False when the pipe or a handler could not be set up; the signals then keep
    // their default handling.
    bool installed() const { return m_installed; }

signals:
    void closeRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>

class QSocketNotifier;

/// Turns SIGTERM, SIGINT and SIGHUP (a desktop log-out, `kill`, a closed terminal) into the same
/// orderly quit as closing the window: the main loop ends with exit code 0 and the application's
/// aboutToQuit runs the shutdown. Only the first signal quits; one that comes while the
/// application is already quitting is logged and changes nothing, so the shutdown is not cut short.
///
/// Threads: the handler runs on whichever thread the kernel interrupts and only writes the
/// signal's number to a non-blocking pipe (write(2) is async-signal-safe). Everything else runs
/// on the GUI thread, where a socket notifier reads the pipe.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    /// Installs the handlers, once per process; a signal that comes before a QuitSignals exists
    /// waits in the pipe. False when the pipe or a handler could not be set up.
    static bool install();

    /// Watches the pipe: call it once the main loop is about to run.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    /// A signal was taken from the pipe (before any quit it causes).
    void received(int signal);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
    bool m_quitting = false;
};

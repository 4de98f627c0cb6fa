// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QSocketNotifier;
class QTimer;

/// The restart into an updated version, without a gap and without two clients at once for long.
/// The running client starts the new one (through the launcher) with one end of a socket pair as
/// descriptor 3 (named by "--handover-fd 3"); the new one says "up" on it once its window has
/// loaded with its services and it has run for a few seconds, and takes the single-instance socket
/// once the old one has exited (its end closes). The old one quits only on "up"; a new one that
/// exits, closes its end or stays silent past the time limit has failed and is killed, with
/// everything in the session it was started in.
///
/// Threads: the old side lives on the GUI thread (a socket notifier and a timer there); so does the
/// new side's watch for the old one's exit.
class RestartHandover : public QObject
{
    Q_OBJECT
public:
    static inline const QString kDescriptorArgument = QStringLiteral("--handover-fd");
    static constexpr int kChildDescriptor = 3;

    explicit RestartHandover(QObject* parent = nullptr);
    /// Kills a new client that has not reported yet.
    ~RestartHandover() override;

    /// Old side: starts `program` with `arguments` and the descriptor argument, in a session of
    /// its own, and reports once, up() or failed(), never from within this call.
    void start(const QString& program, const QStringList& arguments, int timeoutMs);

    /// Whether a failed() reason is the new version's own doing (it exited, said something else or
    /// stayed silent), not this machine's (it could not be started at all).
    static bool newVersionAtFault(const QString& reason);

    /// New side: the descriptor the arguments name, or -1.
    static int descriptorFromArguments(const QStringList& arguments);
    /// New side: tells the old client this one is up. False when the old one is already gone.
    static bool reportUp(int fd);
    /// How long a client runs before it reports that it is up: `defaultMs`, or ORVIX_UP_AFTER_MS.
    static int upAfterMs(int defaultMs);
    /// New side: once `delayMs` have passed says "up" on `fd`, then calls `gone` when the old
    /// client has exited and closes `fd`; `context` ends both.
    static void reportUpAfter(int fd, int delayMs, QObject* context, std::function<void()> gone);

signals:
    void up();
    void failed(const QString& reason);

private:
    void onReadable();
    void fail(const QString& reason);
    void finish();

    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_limit;
    QByteArray m_received;
    int m_fd = -1;
    qint64 m_pid = -1;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QStringList>

class QSocketNotifier;
class QTimer;

/// The restart into an updated version, without a gap and without two clients at once. The
/// running client starts the new one with one end of a socket pair as descriptor 3 (named by
/// "--handover-fd 3"); the new one says "up" on it once it has got as far as loading its window's
/// QML, then waits until the old one has exited (its end closes) before it starts any service. The
/// old one quits only on "up"; a new one that exits, closes its end or stays silent past the time
/// limit has failed and is killed.
///
/// Threads: the old side lives on the GUI thread (a socket notifier and a timer there); the new
/// side's two calls block the thread that makes them, before the application's services exist.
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

    /// New side: the descriptor the arguments name, or -1.
    static int descriptorFromArguments(const QStringList& arguments);
    /// New side: tells the old client this one is up. False when the old one is already gone.
    static bool reportUp(int fd);
    /// New side: blocks until the old client has exited, then closes `fd`.
    static void waitForPredecessor(int fd);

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

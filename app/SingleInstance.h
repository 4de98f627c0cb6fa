// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QTimer;

/// Keeps one running instance per user: a later process hands its number (or "FOCUS", or
/// "REFUSED" for a link that held none) to the running one over a local socket and exits. The
/// message is the bytes the later process writes before it closes the connection: no length, no
/// terminator, so the running one reads until the close however many pieces it comes in. The
/// running one takes a message by the rules of a link's number (TelArgument::wholeNumber): a
/// whole number, or a refusal the agent is told of.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static inline const QString kSocketName = QStringLiteral("OrvixDialerQt_singleton");
    static constexpr int kWaitMs = 300;
    /// Sent for a refused "tel:" link. Letters only: an older running instance reads it as a
    /// number that normalises to nothing, so it only comes to the front.
    static inline const QByteArray kRefusedPayload = QByteArrayLiteral("REFUSED");
    /// A message still open after this long, or longer than this, is refused; a connection that
    /// sent nothing in that time only brings the window up.
    static constexpr int kReadMs = 5000;
    static constexpr int kMaxPayload = 1024;

    /// The longest socket path that listens: a socket address holds 108 bytes with its NUL, and
    /// the server first binds in a private directory beside the socket whose name is 8 bytes longer.
    static constexpr int kMaxPathBytes = 99;

    /// Where the socket lives: the user's runtime directory when it is theirs alone, else a
    /// directory of their own (0700) under their cache; where either would make the path too long
    /// for a socket address, /run/user/<uid> when it is theirs alone, else a short one of their own
    /// (0700) in the temporary directory, made for it: the first of a few names (a link, or one of
    /// another user, is passed over). Never a shared directory itself. Empty when none can be had:
    /// nothing is handed over then and every start runs on its own.
    static QString socketPath();
    /// Test seam: where the system keeps users' runtime directories (/run/user).
    static void setSystemRuntimeBase(const QString& base);
    /// Beside the socket: held (flock) by the instance that listens, for its whole life.
    static inline const QString kLockSuffix = QStringLiteral(".lock");

    /// Client side: hands `number` (or "FOCUS" when empty, or the refusal when `linkRefused`) to a
    /// running instance. True when one accepted the connection; the write itself is not checked.
    /// Nothing is sent unless the socket belongs to this user and lies in a directory nobody else
    /// may write to. Blocks for at most 2 × 300 ms.
    static bool handOff(const QString& number, bool linkRefused = false);

    /// The argument with which an updated client is restarted: the pid of the process it replaces.
    static inline const QString kWaitPidArgument = QStringLiteral("--wait-pid");
    static constexpr int kPredecessorWaitMs = 15000;

    /// For a client restarted with "--wait-pid <pid>": blocks until that process has exited (or
    /// `timeoutMs` passed), so the old instance's socket is gone before this one hands off or
    /// listens. True at once without the argument; false on a time-out. Call before handOff().
    static bool waitForPredecessor(const QStringList& arguments, int timeoutMs = kPredecessorWaitMs);

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Server side: replaces a stale server entry and listens for later instances. A socket whose
    /// lock another instance holds is left to it. A failure is logged and tried again after 5 s,
    /// doubling to 5 minutes (ORVIX_LISTEN_RETRY_MS shortens the first wait), until it listens.
    bool listen();

signals:
    /// A later instance sent a whole number: its digits in ASCII, with at most a "+" in front.
    void dialRequested(const QString& number);
    /// A later instance sent a refused link, or a message that is not a whole number.
    void dialRefused();
    /// A later instance sent anything at all: the window should come to the front.
    void raiseRequested();

private:
    void onNewConnection();
    void listenLater();
    /// Takes the lock beside the socket at `path` unless another instance holds it; never waits.
    bool holdsTheLock(const QString& path);

    QLocalServer* m_server;
    QTimer* m_retry;
    int m_failures = 0;
    int m_lockFd = -1;
    QString m_lockPath;
};

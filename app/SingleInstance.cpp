// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "RetryDelays.h"
#include "TelArgument.h"

namespace {
// A directory of this user alone: nobody else can plant or replace a socket in it.
bool isPrivateDirectory(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool fits(const QString& path)
{
    return QFile::encodeName(path).size() <= SingleInstance::kMaxPathBytes;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// `dir`, made for this user alone when it is missing; empty when it is not theirs alone.
QString ownDirectory(const QString& dir)
{
    if (!QDir().mkdir(dir, kOwnerOnly)) {
        struct stat st;
        // One of theirs that others may write to is made theirs alone; anything else is left be.
        if (::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == ::getuid())
            QFile::setPermissions(dir, kOwnerOnly);
    }
    return isPrivateDirectory(dir) ? dir : QString();
}

QString g_systemRuntimeBase = QStringLiteral("/run/user");

// How many names in the temporary directory are tried when another user holds the first.
constexpr int kTemporaryNames = 8;

bool isOwnSocket(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode)
        && st.st_uid == ::getuid() && isPrivateDirectory(QFileInfo(path).absolutePath());
}
// Gone, or only a zombie waiting for its parent: either way it no longer holds the socket.
bool hasExited(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) == "Z";
}
} // namespace

bool SingleInstance::waitForPredecessor(const QStringList& arguments, int timeoutMs)
{
    const int at = arguments.indexOf(kWaitPidArgument);
    if (at < 0 || at + 1 >= arguments.size())
        return true;
    bool ok = false;
    const qint64 pid = arguments.at(at + 1).toLongLong(&ok);
    if (!ok || pid <= 1 || pid == QCoreApplication::applicationPid())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    while (!hasExited(pid)) {
        if (deadline.hasExpired()) {
            qWarning("[App] the previous instance is still running — starting anyway");
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

QString SingleInstance::socketPath()
{
    // Never a shared directory such as /tmp: another user could listen there and take the numbers.
    const QString name = QLatin1Char('/') + kSocketName;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateDirectory(runtime)
        && fits(runtime + name))
        return runtime + name;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && fits(cache + QStringLiteral("/orvix-dialer") + name)) {
        QDir().mkpath(cache);
        const QString dir = ownDirectory(cache + QStringLiteral("/orvix-dialer"));
        return dir.isEmpty() ? QString() : dir + name;
    }
    // A home too deep for a socket address: the system's runtime directory of this user, when it
    // is theirs alone.
    const QString systemRuntime = g_systemRuntimeBase + QStringLiteral("/%1").arg(::getuid());
    if (isPrivateDirectory(systemRuntime) && fits(systemRuntime + name))
        return systemRuntime + name;
    // Else a short directory of this user's own in /tmp (or in TMPDIR when that is short too).
    // Another user may have made the first name: the next ones are tried in the same order, so
    // every start of this user finds the same one.
    const QString own = QStringLiteral("/orvix-dialer-%1").arg(::getuid());
    const QString temp = fits(QDir::tempPath() + own + QStringLiteral("-0") + name) ? QDir::tempPath()
                                                                                    : QStringLiteral("/tmp");
    for (int i = 0; i < kTemporaryNames; ++i) {
        const QString candidate = temp + own + (i == 0 ? QString() : QStringLiteral("-%1").arg(i));
        if (!ownDirectory(candidate).isEmpty())
            return candidate + name;
        qWarning().noquote() << "[App] the single-instance directory" << candidate
                             << "is not this user's own — trying another";
    }
    return QString();
}

void SingleInstance::setSystemRuntimeBase(const QString& base)
{
    g_systemRuntimeBase = base;
}

bool SingleInstance::handOff(const QString& number, bool linkRefused)
{
    const QString path = socketPath();
    // The number goes only to a socket of this user in a directory of theirs alone.
    if (path.isEmpty() || !isOwnSocket(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    const QByteArray payload = linkRefused ? kRefusedPayload
        : number.isEmpty()                 ? QByteArrayLiteral("FOCUS")
                                           : number.toUtf8();
    socket.write(payload);
    // The close ends the message: it follows the last byte written.
    const QDeadlineTimer deadline(kWaitMs);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(deadline.remainingTime()))) { }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(deadline.remainingTime()));
    return true;
}

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_retry(new QTimer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &SingleInstance::listen);
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::holdsTheLock(const QString& path)
{
    if (m_lockFd >= 0 && m_lockPath == path)
        return true;
    if (m_lockFd >= 0)
        ::close(std::exchange(m_lockFd, -1));
    const int fd = ::open(
        QFile::encodeName(path + kLockSuffix).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // Never waits: taken now, or held by the instance that listens.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    m_lockPath = path;
    return true;
}

bool SingleInstance::listen()
{
    m_retry->stop();
    const QString path = socketPath();
    if (path.isEmpty()) {
        qWarning("[App] no private directory for the single-instance socket — later starts run on their own");
        listenLater();
        return false;
    }
    // Another instance that listens keeps its socket: one that started while this one could not
    // listen took it over.
    if (!holdsTheLock(path)) {
        qWarning("[App] another instance listens for later starts — this one tries again later");
        listenLater();
        return false;
    }
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qWarning().noquote() << "[App] cannot listen for later starts:" << m_server->errorString()
                             << QStringLiteral("(a path of %1 bytes)").arg(QFile::encodeName(path).size())
                             << "— they run on their own meanwhile";
        listenLater();
        return false;
    }
    if (m_failures > 0)
        qInfo("[App] listening for later starts");
    m_failures = 0;
    return true;
}

void SingleInstance::listenLater()
{
    const RetryDelays delays = RetryDelays::fromEnvironment("ORVIX_LISTEN_RETRY_MS", 5000, 5 * 60 * 1000);
    const int delay = delays.delayAfter(++m_failures);
    qInfo().noquote() << "[App] listening for later starts again in" << delay << "ms";
    m_retry->start(delay);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The message is whole only once the writer closes: a piece is never a number. The socket
        // holds what has come so far.
        auto done = std::make_shared<bool>(false);
        auto* timer = new QTimer(socket);
        auto finish = [this, socket, done](bool whole) {
            if (*done)
                return;
            *done = true;
            const QByteArray payload = socket->readAll();
            // A later start that wrote nothing, or no link, only brings the window up, closed or
            // not; anything else is a number by the rules of a link, or refused and said so.
            if (payload.size() > kMaxPayload) {
                qWarning("[App] a later start's hand-over was longer than any number — nothing filled");
                emit dialRefused();
            } else if (!whole) {
                qWarning("[App] a later start's hand-over did not complete — nothing filled");
                if (!payload.isEmpty())
                    emit dialRefused();
            } else if (!payload.isEmpty() && payload != "FOCUS") {
                const QString number = payload == kRefusedPayload
                    ? QString()
                    : TelArgument::wholeNumber(QString::fromUtf8(payload));
                if (number.isEmpty())
                    emit dialRefused();
                else
                    emit dialRequested(number);
            }
            emit raiseRequested();
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::readyRead, socket, [socket, finish] {
            if (socket->bytesAvailable() > kMaxPayload)
                finish(false);
        });
        connect(socket, &QLocalSocket::disconnected, socket, [finish] { finish(true); });
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [finish] { finish(false); });
        timer->start(kReadMs);
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish(true);
    }
}

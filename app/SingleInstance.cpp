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
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "TelArgument.h"

namespace {
// A directory of this user alone: nobody else can plant or replace a socket in it.
bool isPrivateDirectory(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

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
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !isPrivateDirectory(dir)) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (cache.isEmpty())
            return QString();
        dir = cache + QStringLiteral("/orvix-dialer");
        QDir().mkpath(cache);
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (!QDir().mkdir(dir, ownerOnly))
            QFile::setPermissions(dir, ownerOnly);
        if (!isPrivateDirectory(dir))
            return QString();
    }
    return dir + QLatin1Char('/') + kSocketName;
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
{
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

bool SingleInstance::listen()
{
    const QString path = socketPath();
    if (path.isEmpty()) {
        qWarning("[App] no private directory for the single-instance socket — later starts run on their own");
        return false;
    }
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    return m_server->listen(path);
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

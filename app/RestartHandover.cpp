// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RestartHandover.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {
const QString kNotUpInTime = QStringLiteral("not up in time");
const QString kUnexpectedMessage = QStringLiteral("unexpected message");
const QString kExitedBeforeUp = QStringLiteral("exited before it was up");

const QByteArray kUp = QByteArrayLiteral("up");

// Kills every process of session `sid` (the launcher puts a version in a process group of its
// own there). The session's id stays ours while its leader, our child, is not reaped.
void killSession(pid_t sid)
{
    // A process may start another while it is being killed: a few rounds, until none is left, each
    // a moment after the last so that what was killed has ended by then rather than being found
    // again (nine pauses of 20 ms at most, on this thread, and only when a new version failed).
    for (int round = 0; round < 10; ++round) {
        if (round > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bool found = false;
        for (const QString& name :
            QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isPid = false;
            const pid_t pid = pid_t(name.toInt(&isPid));
            QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
            if (!isPid || !stat.open(QIODevice::ReadOnly))
                continue;
            // After the name in brackets: state, parent, process group, session.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 3 && fields.at(0) != "Z" && fields.at(3).toInt() == sid) {
                ::kill(pid, SIGKILL);
                found = true;
            }
        }
        if (!found)
            return;
    }
}

// The new client is our child, or the launcher's in the session we started: the whole session is
// killed and our child reaped, so no zombie, no second instance and no holder of the socket stay.
void killAndReap(qint64 pid)
{
    ::kill(-pid_t(pid), SIGKILL);
    ::kill(pid_t(pid), SIGKILL);
    killSession(pid_t(pid));
    while (::waitpid(pid_t(pid), nullptr, 0) < 0 && errno == EINTR) { }
}
} // namespace

RestartHandover::RestartHandover(QObject* parent)
    : QObject(parent)
    , m_limit(new QTimer(this))
{
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this] { fail(kNotUpInTime); });
}

RestartHandover::~RestartHandover()
{
    if (m_pid > 0)
        killAndReap(m_pid);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RestartHandover::newVersionAtFault(const QString& reason)
{
    return reason == kNotUpInTime || reason == kUnexpectedMessage || reason == kExitedBeforeUp;
}

void RestartHandover::start(const QString& program, const QStringList& arguments, int timeoutMs)
{
    const auto failLater = [this](const QString& reason) {
        QMetaObject::invokeMethod(
            this, [this, reason] { fail(reason); }, Qt::QueuedConnection);
    };
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return failLater(QStringLiteral("no socket pair"));
    // Moved off 3 first: dup2 onto the same number would keep its close-on-exec flag.
    const int childEnd = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
    ::close(pair[1]);
    if (childEnd < 0) {
        ::close(pair[0]);
        return failLater(QStringLiteral("no socket pair"));
    }

    std::vector<QByteArray> args { QFile::encodeName(program) };
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    args.push_back(kDescriptorArgument.toLatin1());
    args.push_back(QByteArray::number(kChildDescriptor));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, kChildDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session, as a detached start; signals as a fresh process has them.
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : { SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD })
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    if (error != 0) {
        ::close(pair[0]);
        return failLater(QStringLiteral("cannot start: ") + QString::fromLocal8Bit(::strerror(error)));
    }

    m_pid = pid;
    m_fd = pair[0];
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RestartHandover::onReadable);
    m_limit->start(timeoutMs);
}

void RestartHandover::onReadable()
{
    char buffer[16];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_received.append(buffer, int(n));
            if (m_received.startsWith(kUp))
                return finish();
            if (!kUp.startsWith(m_received))
                return fail(kUnexpectedMessage);
            continue;
        }
        if (n == 0)
            return fail(kExitedBeforeUp);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            fail(QStringLiteral("connection lost"));
        return;
    }
}

void RestartHandover::fail(const QString& reason)
{
    m_limit->stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_pid > 0)
        killAndReap(std::exchange(m_pid, -1));
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    emit failed(reason);
}

void RestartHandover::finish()
{
    m_limit->stop();
    delete m_notifier;
    m_notifier = nullptr;
    // Left open on purpose: the new client goes on once this process has exited and the kernel
    // has closed it. The new client is no longer ours to kill.
    m_fd = -1;
    m_pid = -1;
    emit up();
}

int RestartHandover::descriptorFromArguments(const QStringList& arguments)
{
    const int at = arguments.indexOf(kDescriptorArgument);
    if (at < 0 || at + 1 >= arguments.size())
        return -1;
    bool ok = false;
    const int fd = arguments.at(at + 1).toInt(&ok);
    struct stat st;
    if (!ok || fd <= STDERR_FILENO || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return -1;
    // Nothing this client starts later holds the old one's connection.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

bool RestartHandover::reportUp(int fd)
{
    ssize_t n;
    do
        n = ::send(fd, kUp.constData(), size_t(kUp.size()), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n == kUp.size();
}

int RestartHandover::upAfterMs(int defaultMs)
{
    bool ok = false;
    const int fromEnv = qEnvironmentVariableIntValue("ORVIX_UP_AFTER_MS", &ok);
    return ok && fromEnv >= 0 ? fromEnv : defaultMs;
}

void RestartHandover::reportUpAfter(int fd, int delayMs, QObject* context, std::function<void()> gone)
{
    QTimer::singleShot(delayMs, context, [fd, context, gone = std::move(gone)] {
        if (!reportUp(fd)) {
            // The old client is gone already.
            ::close(fd);
            gone();
            return;
        }
        qInfo("[App] up — the previous version quits now");
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, context);
        QObject::connect(notifier, &QSocketNotifier::activated, context, [fd, notifier, gone] {
            char buffer[16];
            ssize_t n;
            do
                n = ::read(fd, buffer, sizeof buffer);
            while (n > 0 || (n < 0 && errno == EINTR));
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(fd);
            gone();
        });
    });
}

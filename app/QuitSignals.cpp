// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

// Both ends are set once, before any handler is installed, and never change.
int s_readFd = -1;
int s_writeFd = -1;

extern "C" void onQuitSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a quit request; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(s_writeFd, &byte, 1);
    errno = savedErrno;
}

bool setFlags(int fd)
{
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0
        && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

const char* nameOf(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal";
    }
}
} // namespace

bool QuitSignals::install()
{
    if (s_writeFd >= 0)
        return true;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    if (!setFlags(fds[0]) || !setFlags(fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    s_readFd = fds[0];
    s_writeFd = fds[1];

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int s : kSignals)
        ok = ::sigaction(s, &action, nullptr) == 0 && ok;
    if (!ok)
        qWarning("[App] could not take over the quit signals");
    return ok;
}

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    if (s_readFd < 0)
        return;
    m_notifier = new QSocketNotifier(s_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::onReadable);
    // A window closed first has already started the shutdown.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
}

QuitSignals::~QuitSignals() = default;

void QuitSignals::onReadable()
{
    unsigned char byte = 0;
    while (::read(s_readFd, &byte, 1) == 1) {
        const int signal = byte;
        emit received(signal);
        if (m_quitting) {
            qInfo().noquote() << "[App]" << nameOf(signal) << "received while quitting — ignored";
            continue;
        }
        qInfo().noquote() << "[App]" << nameOf(signal) << "received — quitting";
        m_quitting = true;
        // exit(), not quit(): a window cannot veto a quit the system asked for.
        QCoreApplication::exit(0);
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ScreenReaderStandIn.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestWaits.h"

ScreenReaderStandIn::~ScreenReaderStandIn()
{
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        ::waitpid(static_cast<pid_t>(m_pid), nullptr, 0);
    }
}

bool ScreenReaderStandIn::startBus(QString* error)
{
    // A child of ours that dies with us, whatever way we end; it prints its address once it
    // listens. No event loop is needed yet.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        *error = QStringLiteral("cannot make a pipe for dbus-daemon");
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // We may have ended before the line above took effect.
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        ::execlp("dbus-daemon", "dbus-daemon", "--config-file=" ORVIX_READER_BUS_CONFIG, "--nofork",
            "--print-address=1", nullptr);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        *error = QStringLiteral("cannot start dbus-daemon");
        return false;
    }
    m_pid = pid;
    // The address, or nothing once the ceiling has passed or the daemon has gone.
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    pollfd ready { pipeFds[0], POLLIN, 0 };
    char c = 0;
    while (waited.elapsed() < TestWaits::kCeilingMs
        && ::poll(&ready, 1, static_cast<int>(TestWaits::kCeilingMs - waited.elapsed())) == 1
        && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipeFds[0]);
    m_address = QString::fromLocal8Bit(line).trimmed();
    if (m_address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
    // The bridge asks the bus's status only to learn whether a reader listens: one always does.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return true;
}

bool ScreenReaderStandIn::switchOn(QString* error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()
        || !bus.registerObject(QStringLiteral("/org/a11y/bus"), this, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.a11y.Bus"))) {
        *error = QStringLiteral("cannot answer for the accessibility bus on the private bus");
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!QAccessible::isActive() && waited.elapsed() < TestWaits::kCeilingMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!QAccessible::isActive()) {
        *error = QStringLiteral("accessibility did not switch on (the platform has no AT-SPI bridge?)");
        return false;
    }
    return true;
}

QString ScreenReaderStandIn::GetAddress() const
{
    return m_address;
}

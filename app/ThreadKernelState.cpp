// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ThreadKernelState.h"

#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Describes one thread by parsing its files under /proc/self/task and reading its CPU clock. Each
// query reads afresh through path() and readProc() or the clock, and nothing is cached, so two
// queries describe two moments. syscall() also uses two tables: this one names a call, and
// takesDescriptor() says whether its first argument can be looked up as a descriptor. Both are
// tied to x86-64 call numbers; elsewhere a call appears by number alone.
QByteArray syscallName(long number)
{
#if defined(__x86_64__)
    switch (number) {
    case SYS_read:
        return "read";
    case SYS_write:
        return "write";
    case SYS_open:
        return "open";
    case SYS_openat:
        return "openat";
    case SYS_pread64:
        return "pread64";
    case SYS_pwrite64:
        return "pwrite64";
    case SYS_readv:
        return "readv";
    case SYS_writev:
        return "writev";
    case SYS_poll:
        return "poll";
    case SYS_ppoll:
        return "ppoll";
    case SYS_select:
        return "select";
    case SYS_pselect6:
        return "pselect6";
    case SYS_epoll_wait:
        return "epoll_wait";
    case SYS_epoll_pwait:
        return "epoll_pwait";
    case SYS_futex:
        return "futex";
    case SYS_nanosleep:
        return "nanosleep";
    case SYS_clock_nanosleep:
        return "clock_nanosleep";
    case SYS_wait4:
        return "wait4";
    case SYS_waitid:
        return "waitid";
    case SYS_flock:
        return "flock";
    case SYS_fcntl:
        return "fcntl";
    case SYS_fsync:
        return "fsync";
    case SYS_fdatasync:
        return "fdatasync";
    case SYS_connect:
        return "connect";
    case SYS_accept:
        return "accept";
    case SYS_accept4:
        return "accept4";
    case SYS_recvfrom:
        return "recvfrom";
    case SYS_recvmsg:
        return "recvmsg";
    case SYS_sendto:
        return "sendto";
    case SYS_sendmsg:
        return "sendmsg";
    case SYS_ioctl:
        return "ioctl";
    case SYS_rename:
        return "rename";
    case SYS_renameat2:
        return "renameat2";
    case SYS_unlink:
        return "unlink";
    case SYS_getdents64:
        return "getdents64";
    case SYS_newfstatat:
        return "newfstatat";
    case SYS_statx:
        return "statx";
    default:
        break;
    }
#endif
    // Covers numbers outside the table and, on other processors, every number, because the same
    // number means another call there. 500 becomes "syscall 500".
    return "syscall " + QByteArray::number(qlonglong(number));
}

// Lists calls whose first argument is an open descriptor. A call such as poll or futex must stay
// out, or syscall() would take a pointer for a descriptor number. An entry added here needs its
// name in syscallName() as well.
bool takesDescriptor(long number)
{
#if defined(__x86_64__)
    switch (number) {
    case SYS_read:
    case SYS_write:
    case SYS_pread64:
    case SYS_pwrite64:
    case SYS_readv:
    case SYS_writev:
    case SYS_flock:
    case SYS_fcntl:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_connect:
    case SYS_accept:
    case SYS_accept4:
    case SYS_recvfrom:
    case SYS_recvmsg:
    case SYS_sendto:
    case SYS_sendmsg:
    case SYS_ioctl:
    case SYS_getdents64:
        return true;
    default:
        break;
    }
#endif
    Q_UNUSED(number);
    return false;
}

} // namespace

ThreadKernelState::ThreadKernelState(pid_t tid, clockid_t cpuClock)
    : m_tid(tid)
    , m_cpuClock(cpuClock)
{
}

QByteArray ThreadKernelState::readProc(const QByteArray& path)
{
    // Close-on-exec keeps this descriptor out of a program that another thread may start
    // meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    QByteArray text;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and any other error both stop the loop, and the text gathered so far is
        // returned.
        if (n <= 0)
            break;
        text.append(buffer, int(n));
    }
    ::close(fd);
    return text;
}

qint64 ThreadKernelState::clockNs(clockid_t clock)
{
    timespec ts {};
    if (clock_gettime(clock, &ts) != 0)
        return 0;
    // Widened before the multiplication: 5 seconds are already 5000000000 ns, more than 32 bits
    // hold.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QByteArray ThreadKernelState::path(const char* leaf) const
{
    return QByteArray("/proc/self/task/") + QByteArray::number(m_tid) + '/' + leaf;
}

ThreadKernelState::Times ThreadKernelState::times() const
{
    Times t;
    t.runNs = clockNs(m_cpuClock);
    // The fields are time on a CPU, time waiting for one, and number of turns: "1000 250 7" gives
    // a wait of 250. An unreadable file yields a single empty field, so waitNs stays 0.
    const QList<QByteArray> fields = readProc(path("schedstat")).simplified().split(' ');
    if (fields.size() >= 2)
        t.waitNs = fields.at(1).toLongLong();
    return t;
}

QByteArray ThreadKernelState::state() const
{
    const QByteArray stat = readProc(path("stat"));
    // The thread's name stands in parentheses and may itself hold blanks or ")", so only the last
    // ")" is a sure mark. In "7 (a) b) S 1" it is at 7, and the letter at 9 is "S".
    const int close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.mid(close + 2, 1) : QByteArray();
}

qint64 ThreadKernelState::sleeps() const
{
    // The leading newline ties the key to a line start; without it the search could match inside
    // "nonvoluntary_ctxt_switches:".
    static const QByteArray key = "\nvoluntary_ctxt_switches:";
    const QByteArray status = readProc(path("status"));
    const int at = status.indexOf(key);
    if (at < 0)
        return -1;
    // Searching starts one past the match, because the match itself begins with a newline.
    const int end = status.indexOf('\n', at + 1);
    bool ok = false;
    const qint64 n
        = status.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

QByteArray ThreadKernelState::wchan() const
{
    return readProc(path("wchan")).trimmed();
}

QByteArray ThreadKernelState::syscall() const
{
    const QList<QByteArray> fields = readProc(path("syscall")).simplified().split(' ');
    if (fields.isEmpty() || fields.first().isEmpty())
        return {};
    bool ok = false;
    const long number = fields.first().toLong(&ok);
    // A thread on a CPU has the word "running" here instead of a number.
    if (!ok)
        return fields.first(); // "running"
    // The kernel writes -1 for a thread that is blocked outside any system call.
    if (number < 0)
        return "none";
    QByteArray text = syscallName(number);
    if (takesDescriptor(number) && fields.size() > 1) {
        // Arguments are written in hexadecimal: "0 0xc …" is call 0, "read", on descriptor 12.
        const int fd = int(fields.at(1).toLongLong(&ok, 16));
        if (ok) {
            char target[512];
            const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
            // readlink() adds no terminator, so the text is cut by its returned length. If the
            // descriptor has been closed meanwhile, only its number is shown.
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            text += "(fd " + QByteArray::number(fd);
            if (n > 0)
                text += ": " + QByteArray(target, int(n));
            text += ')';
        }
    }
    return text;
}

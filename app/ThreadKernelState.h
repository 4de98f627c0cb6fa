// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <sys/types.h>
#include <time.h>

/// What the kernel says of one thread of this process, read from /proc/self/task/<tid>: its CPU
/// time, its wait for a CPU, its state, where it sleeps and the system call it is in. Reads a few
/// small files of /proc, which never wait on the thread; any thread may ask.
class ThreadKernelState
{
public:
    struct Times
    {
        qint64 runNs = 0; ///< on a CPU
        qint64 waitNs = 0; ///< runnable, waiting for a CPU; counted once it gets one
    };

    /// `cpuClock`: the thread's CPU clock (pthread_getcpuclockid).
    ThreadKernelState(pid_t tid, clockid_t cpuClock);

    /// Without the scheduler's statistics, no wait: that time then counts as blocked.
    Times times() const;
    /// The state letter (R, S, D…); empty when it cannot be read.
    QByteArray state() const;
    /// How many times it has gone to sleep (its voluntary switches); -1 when it cannot be read.
    qint64 sleeps() const;
    /// Where in the kernel it sleeps.
    QByteArray wchan() const;
    /// The call it is in, a descriptor's target named ("read(fd 12: /path)"), "running", or "none".
    QByteArray syscall() const;

    /// A small file of /proc, whole; empty when it cannot be read.
    static QByteArray readProc(const QByteArray& path);
    /// A clock's time in nanoseconds; 0 when it cannot be read.
    static qint64 clockNs(clockid_t clock);

private:
    QByteArray path(const char* leaf) const;

    pid_t m_tid;
    clockid_t m_cpuClock;
};

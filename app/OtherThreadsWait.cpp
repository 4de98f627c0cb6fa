// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "OtherThreadsWait.h"

#include <QList>
#include <algorithm>
#include <dirent.h>
#include <functional>
#include <time.h>

#include "ThreadKernelState.h"

namespace {

// A thread's CPU clock by its id, as pthread_getcpuclockid makes it: read exactly, while it runs.
clockid_t cpuClockOf(pid_t tid)
{
    return clockid_t((~clockid_t(tid) << 3) | 6);
}

void forEachThread(const std::function<void(pid_t)>& each)
{
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t tid = pid_t(::atoi(entry->d_name));
        if (tid > 0)
            each(tid);
    }
    ::closedir(dir);
}

} // namespace

OtherThreadsWait::OtherThreadsWait(pid_t excluded)
    : m_excluded({ excluded })
{
}

void OtherThreadsWait::start()
{
    QHash<pid_t, Account> threads;
    forEachThread([&](pid_t tid) {
        if (m_excluded.contains(tid))
            return;
        Account a;
        a.startWaitNs = a.waitNs = ThreadKernelState(tid, cpuClockOf(tid)).times().waitNs;
        threads.insert(tid, a);
    });
    m_threads.swap(threads);
    m_longestNs = 0;
}

qint64 OtherThreadsWait::longestNs()
{
    for (Account& a : m_threads)
        a.seen = false;
    forEachThread([&](pid_t tid) {
        if (m_excluded.contains(tid))
            return;
        const ThreadKernelState kernel(tid, cpuClockOf(tid));
        const qint64 at = ThreadKernelState::clockNs(CLOCK_MONOTONIC);
        const ThreadKernelState::Times times = kernel.times();
        const bool runnable = kernel.state() == "R";
        const qint64 sleeps = runnable ? kernel.sleeps() : -1;
        auto it = m_threads.find(tid);
        if (it == m_threads.end())
            it = m_threads.insert(tid, Account {}); // made since start(): all its wait is the span's
        Account& a = *it;
        // Runnable at both looks, and never asleep between: what it did not run, it waited.
        if (runnable && a.runnable && sleeps >= 0 && sleeps == a.sleeps)
            a.seenWaitingNs += std::max<qint64>(0, (at - a.lookedAt) - (times.runNs - a.runNs));
        a.waitNs = std::max(a.waitNs, times.waitNs);
        a.lookedAt = at;
        a.runNs = times.runNs;
        a.runnable = runnable;
        a.sleeps = sleeps;
        a.seen = true;
        m_longestNs = std::max(m_longestNs, std::max(a.waitNs - a.startWaitNs, a.seenWaitingNs));
    });
    // An ended thread's wait stays in the figure; its id may be taken by a new one.
    m_threads.removeIf([](const QHash<pid_t, Account>::iterator it) { return !it->seen; });
    return m_longestNs;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QSet>
#include <QtGlobal>
#include <sys/types.h>

/// How long the other threads of this process waited for a CPU over a span: a thread that waits
/// on one of them (Qt's pool drawing its share of a frame, a worker it handed a job) is held as
/// long as that thread waits, however early a sleeping control thread is woken. Over a span, each
/// thread's wait is the kernel's run-queue account (/proc/self/task/<tid>/schedstat), or, where
/// more, the time it was seen runnable at two looks in a row without sleeping between and not
/// running: the kernel counts a wait only once the thread gets a CPU. The longest of them is the
/// figure; a thread made during the span counts from its start.
///
/// Reads a few small files of /proc per thread (three for a runnable one), never waiting on a
/// thread. StallWatch's watcher owns it (StallWatch.h has the threads' contract).
class OtherThreadsWait
{
public:
    /// `excluded`: the watched thread, whose own wait is counted apart.
    explicit OtherThreadsWait(pid_t excluded);

    /// Leaves `tid` out too (the watch's own threads).
    void exclude(pid_t tid) { m_excluded.insert(tid); }

    /// A span starts: each thread's account is marked.
    void start();
    /// Looks at each thread, and returns the longest wait of one since start().
    qint64 longestNs();

private:
    struct Account
    {
        qint64 startWaitNs = 0; // the kernel's count at start()
        qint64 waitNs = 0; // its count at the last look
        qint64 lookedAt = 0;
        qint64 runNs = 0;
        qint64 sleeps = -1;
        bool runnable = false;
        qint64 seenWaitingNs = 0;
        bool seen = false; // at this pass
    };

    QSet<pid_t> m_excluded;
    QHash<pid_t, Account> m_threads;
    qint64 m_longestNs = 0;
};

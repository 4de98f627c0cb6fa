// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

/// Watches the thread it is made on (the window's thread) for stalls, and says where that thread
/// was while it stalled. A debugging aid: the client makes one only when ORVIX_STALL_WATCH names a
/// report file (fromEnvironment); tests make their own. Off, it costs nothing.
///
/// How it measures: every period a watcher thread posts a heartbeat event to the watched thread,
/// and a control thread sleeps on the same period. The time judged runs from the thread's answer
/// to the last heartbeat (a stall may start right after it, a period before the next is posted),
/// with the thread's CPU time, run-queue wait and the control thread's lateness marked there;
/// so a stall of the limit is always caught, and one up to a period shorter may be. An answer the
/// watcher itself saw more than two periods late (starved, held) leaves the time after it unknown
/// (the thread may have idled in its loop): that span starts at the next heartbeat's posting. It is a stall
/// when, of that time, what the watched thread spent running or blocked reaches the limit: the
/// time it waited for a CPU (the kernel's run-queue account of that thread, or, where more, the
/// time the watcher saw it runnable and not running: the kernel counts a wait only once the
/// thread gets a CPU, and misses the wait of a thread woken while its dequeue was delayed; until
/// it answers, a runnable thread is judged by what it ran) does not count, nor does the machine's
/// lateness meanwhile: the time the control thread overslept or, where longer, the longest wait for
/// a CPU of another thread of this process but the watch's own (OtherThreadsWait, read by the watcher at each look and
/// at a long answer), since the watched thread may be waiting on that one (Qt's pool drawing its
/// share of a frame) while a sleeping control thread is woken on time. So a machine
/// whose cores are all busy cannot make a stall of a healthy thread, while a thread that runs for the limit
/// (a loop, a parse, a hash) or is blocked for it (a read of a FIFO, a wait, a lock) is caught on a quiet
/// machine, and a thread that ran for the limit on its own is caught on any machine. Before mainLoopRunning()
/// the start-up limit applies: the services are built and the window loaded then.
///
/// Where: as a stall is judged, the watched thread's kernel state, wait channel and system call
/// are read from /proc, and a signal to that thread has its handler record the thread's frames
/// (backtrace() into a buffer made beforehand); each frame is kept as its module and offset (named
/// later with addr2line, tests/support/StallReport.h, tests/e2e/stalls.py).
///
/// The report: one JSON object a line, appended as it happens: "watching" (the limits), "stall"
/// (as it is judged, with "frames", "state", "wchan", "syscall"), "stall-end" (its whole length),
/// "late" (a heartbeat over the limit that was no stall: the machine was starved), "running" (the
/// main loop started) and "summary" (at the end: heartbeats, stalls, late ones, and the worst
/// answer and the worst time the thread itself held one up, once the main loop ran). Times ("at") are
/// CLOCK_MONOTONIC seconds, the clock Python's time.monotonic() reads; lengths are milliseconds.
///
/// Threads: made, told mainLoopRunning() and destroyed on the watched thread, which needs an
/// event loop to answer (each answer reads the thread's account from /proc, a few microseconds); the
/// destructor stops and joins the watcher and the control thread (each wakes within its period). stalls() and
/// heartbeats() may be called from any thread. The signal handler runs on the watched thread and only calls
/// backtrace() into the buffer and stores a flag. One watch at a time per process.
class StallWatch
{
public:
    struct Options
    {
        /// A heartbeat later than this is looked at.
        int limitMs = 250;
        /// The limit until mainLoopRunning(); 0: the loop runs already.
        int startLimitMs = 0;
        int periodMs = 20;
        /// Where the report goes; empty: kept in memory only.
        QString reportPath;
    };

    struct Stall
    {
        double at = 0; ///< CLOCK_MONOTONIC seconds, when it was judged
        bool startUp = false; ///< before the main loop ran
        bool ended = false;
        qint64 ms = 0; ///< how long the thread has not answered (so far, while it goes on)
        qint64 runMs = 0; ///< of which the watched thread ran
        qint64 queuedMs = 0; ///< waited for a CPU
        qint64 blockedMs = 0; ///< neither: blocked in the kernel
        qint64 controlLateMs = 0; ///< the control thread overslept meanwhile
        qint64 othersQueuedMs = 0; ///< the longest another thread of the process waited for a CPU meanwhile
        qint64 watcherLateMs
            = 0; ///< the longest the watcher overslept a look meanwhile: no frames if it missed the stall
        QByteArray state; ///< the kernel's state letter of the thread (R, S, D…)
        QByteArray wchan; ///< where in the kernel it sleeps
        QByteArray syscall; ///< the system call it is in, with a descriptor's target
        QStringList frames; ///< "<module>+0x<offset>", the innermost first
    };

    explicit StallWatch(const Options& options);
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    /// The client's switch: a watch when ORVIX_STALL_WATCH names a report file (limits from
    /// ORVIX_STALL_LIMIT_MS, default 250, and ORVIX_STALL_START_MS, default 20000), else none.
    static std::unique_ptr<StallWatch> fromEnvironment();

    /// The main loop runs: the ordinary limit applies from the next heartbeat on.
    void mainLoopRunning();

    /// Stalls judged so far.
    QList<Stall> stalls() const;
    /// Heartbeats answered so far: the watch ran.
    int heartbeats() const;
    /// One stall as text: its figures, then its frames as given.
    static QString describe(const Stall& stall, const QStringList& frames = {});

    struct Private;

private:
    std::unique_ptr<Private> d;
};

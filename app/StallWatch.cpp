// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StallWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include "OtherThreadsWait.h"
#include "StackCapture.h"
#include "StallLog.h"
#include "ThreadKernelState.h"

namespace {

constexpr qint64 kNsPerMs = 1000000;

qint64 monotonicNs()
{
    return ThreadKernelState::clockNs(CLOCK_MONOTONIC);
}

void sleepUntil(qint64 ns)
{
    timespec ts { time_t(ns / 1000000000), long(ns % 1000000000) };
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) { }
}

double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

} // namespace

// What the watch's private part holds, with a name of its own: the library is built in batches.
namespace StallWatchParts {

QEvent::Type beatType()
{
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

class BeatEvent : public QEvent
{
public:
    explicit BeatEvent(int seq)
        : QEvent(beatType())
        , seq(seq)
    {
    }
    const int seq;
};

// The watched thread's account at one moment: what a heartbeat's figures are counted from.
struct Mark
{
    qint64 at = 0;
    ThreadKernelState::Times times;
    qint64 controlLateNs = 0; // the control thread's oversleep in all
};

// Lives on the watched thread: answering a heartbeat is all it does, marking the thread's
// account then (a read of /proc, a few microseconds), so that what it ran, waited for and the
// machine's lateness after the answer are not the heartbeat's.
class BeatReceiver : public QObject
{
public:
    explicit BeatReceiver(std::function<Mark()> mark)
        : m_mark(std::move(mark))
    {
    }

    std::atomic<int> answered { 0 };

    Mark answer() const
    {
        return { m_at.load(std::memory_order_relaxed),
            { m_runNs.load(std::memory_order_relaxed), m_waitNs.load(std::memory_order_relaxed) },
            m_lateNs.load(std::memory_order_relaxed) };
    }

    bool event(QEvent* e) override
    {
        if (e->type() != beatType())
            return QObject::event(e);
        const Mark m = m_mark();
        m_at.store(m.at, std::memory_order_relaxed);
        m_runNs.store(m.times.runNs, std::memory_order_relaxed);
        m_waitNs.store(m.times.waitNs, std::memory_order_relaxed);
        m_lateNs.store(m.controlLateNs, std::memory_order_relaxed);
        answered.store(static_cast<BeatEvent*>(e)->seq, std::memory_order_release);
        return true;
    }

private:
    const std::function<Mark()> m_mark;
    std::atomic<qint64> m_at { 0 };
    std::atomic<qint64> m_runNs { 0 };
    std::atomic<qint64> m_waitNs { 0 };
    std::atomic<qint64> m_lateNs { 0 };
};

} // namespace StallWatchParts

using namespace StallWatchParts;

struct StallWatch::Private
{
    Private(const Options& o, pid_t tid, clockid_t cpuClock)
        : options(o)
        , tid(tid)
        , kernel(tid, cpuClock)
        , others(tid)
        , log(o.reportPath)
    {
    }

    const Options options;
    const pid_t tid;
    const ThreadKernelState kernel;
    OtherThreadsWait others; // the watcher's
    StallLog log;
    std::unique_ptr<StackCapture> frames; // none while another watch takes them
    BeatReceiver* receiver = nullptr;
    std::thread watcher;
    std::thread control;
    std::atomic<bool> stop { false };
    std::atomic<bool> mainLoop { false };
    // The control thread's oversleep in all, and the time it is due to wake next.
    std::atomic<qint64> controlLateNs { 0 };
    std::atomic<qint64> controlDueNs { 0 };
    std::atomic<int> beats { 0 };
    std::atomic<pid_t> controlTid { 0 };
    mutable std::mutex mutex;
    QList<Stall> stalls;

    // The watcher's own: the heartbeat on its way.
    struct Beat
    {
        int seq = 0;
        qint64 postedNs = 0;
        // Since when the thread has not been seen free: its answer to the last heartbeat (the
        // next is posted up to a period later), else this one's posting.
        Mark since;
        // The last look at it, and the time it was seen runnable but not running since `since`:
        // the kernel counts a wait only once the thread gets a CPU, and not at all for a thread
        // woken while its dequeue was delayed (kernels since 6.12).
        Mark seen;
        qint64 seenWaitingNs = 0;
        // The longest the watcher itself overslept a look meanwhile: frames are taken only at a look.
        qint64 watcherLateNs = 0;
        bool startUp = false;
        bool captured = false;
        int stall = -1; // its index in stalls once judged
        Stall where; // state and frames, once captured
    };
    Beat beat;
    int lateBeats = 0;
    qint64 worstNs = 0;
    qint64 worstOwnNs = 0;

    struct Figures
    {
        qint64 ageNs = 0;
        qint64 runNs = 0;
        qint64 queuedNs = 0;
        qint64 lateNs = 0;
        qint64 othersNs = 0;
        qint64 blockedNs() const { return std::max<qint64>(0, ageNs - runNs - queuedNs); }
        // What the thread itself held up: neither waiting for a CPU nor starved with the machine,
        // whose lateness is the control thread's or that of a thread it may have waited on.
        qint64 ownNs() const { return std::max(runNs, ageNs - queuedNs - std::max(lateNs, othersNs)); }
    };

    qint64 controlLateAt(qint64 now) const
    {
        return controlLateNs.load(std::memory_order_relaxed)
            + std::max<qint64>(0, now - controlDueNs.load(std::memory_order_relaxed));
    }

    Mark markNow() const
    {
        const qint64 now = monotonicNs();
        return { now, kernel.times(), controlLateAt(now) };
    }

    // The heartbeat's figures up to `end`: now, or its answer; `othersNs`: the other threads'
    // longest wait for a CPU meanwhile.
    Figures figures(const Mark& end, qint64 othersNs) const
    {
        const Mark& from = beat.since;
        Figures f;
        f.ageNs = std::max<qint64>(0, end.at - from.at);
        f.runNs = std::clamp<qint64>(end.times.runNs - from.times.runNs, 0, f.ageNs);
        const qint64 counted = end.times.waitNs - from.times.waitNs;
        f.queuedNs = std::clamp<qint64>(std::max(counted, beat.seenWaitingNs), 0, f.ageNs - f.runNs);
        f.lateNs = std::max<qint64>(0, end.controlLateNs - from.controlLateNs);
        f.othersNs = othersNs;
        return f;
    }

    qint64 limitNs(const Beat& b) const
    {
        return qint64(b.startUp ? options.startLimitMs : options.limitMs) * kNsPerMs;
    }

    void fill(Stall& s, const Figures& f) const
    {
        s.watcherLateMs = beat.watcherLateNs / kNsPerMs;
        s.ms = f.ageNs / kNsPerMs;
        s.runMs = f.runNs / kNsPerMs;
        s.queuedMs = f.queuedNs / kNsPerMs;
        s.blockedMs = f.blockedNs() / kNsPerMs;
        s.controlLateMs = f.lateNs / kNsPerMs;
        s.othersQueuedMs = f.othersNs / kNsPerMs;
    }

    // `answered`: the thread's account at its answer to the last heartbeat; none for the first.
    void post(const Mark* answered = nullptr)
    {
        Beat next;
        next.seq = beat.seq + 1;
        next.postedNs = monotonicNs();
        // An answer the watcher saw late (itself starved or held) leaves the time after it
        // unknown: the thread may have idled in its loop, so the span starts at this post.
        const qint64 prompt = 2 * qint64(options.periodMs) * kNsPerMs;
        next.since = answered && next.postedNs - answered->at <= prompt ? *answered : markNow();
        next.seen = next.since;
        next.startUp = options.startLimitMs > 0 && !mainLoop.load(std::memory_order_acquire);
        beat = next;
        if (const pid_t control = controlTid.exchange(-1); control > 0)
            others.exclude(control);
        others.start();
        QCoreApplication::postEvent(receiver, new BeatEvent(beat.seq));
    }

    // Where the thread is: its kernel state first (the signal wakes it), then its frames.
    Stall capture()
    {
        Stall where;
        where.state = kernel.state();
        where.wchan = kernel.wchan();
        where.syscall = kernel.syscall();
        if (frames)
            where.frames = frames->take(tid, stop);
        return where;
    }

    void judge(const Figures& f, qint64 now)
    {
        Stall s = beat.where;
        s.at = seconds(now);
        s.startUp = beat.startUp;
        fill(s, f);
        log.stall(s, limitNs(beat) / kNsPerMs);
        std::lock_guard<std::mutex> lock(mutex);
        beat.stall = int(stalls.size());
        stalls << s;
    }

    // A heartbeat still on its way, looked at every period.
    void look(qint64 now)
    {
        const qint64 limit = limitNs(beat);
        const qint64 age = now - beat.since.at;
        // Runnable now: what it did not run since the last look, it waited for a CPU.
        const Mark m = markNow();
        const bool runnable = kernel.state() == "R";
        if (runnable)
            beat.seenWaitingNs
                += std::max<qint64>(0, (m.at - beat.seen.at) - (m.times.runNs - beat.seen.times.runNs));
        beat.seen = m;
        // Every look: a thread's wait not yet counted by the kernel is seen only at two in a row.
        const qint64 othersNs = others.longestNs();
        // The frames are taken a little before the limit, so a stall that ends just past it still
        // has them; they are reported only if it is judged one.
        const qint64 early = std::max(limit / 2, limit - 3 * qint64(options.periodMs) * kNsPerMs);
        if (age < early || beat.stall >= 0)
            return;
        const Figures f = figures(m, othersNs);
        if (!beat.captured && f.ownNs() >= early) {
            beat.where = capture();
            beat.captured = true;
        }
        // A runnable thread's wait for a CPU is not yet all counted: until it answers, only what
        // it ran is known to be its own.
        if (age >= limit && (runnable ? f.runNs : f.ownNs()) >= limit)
            judge(f, now);
    }

    void answered(const Mark& answer, qint64 now)
    {
        beats.fetch_add(1, std::memory_order_relaxed);
        const qint64 answeredNs = answer.at;
        const qint64 age = std::max<qint64>(0, answeredNs - beat.since.at);
        // The summary speaks of the main loop: the start has a limit of its own.
        if (!beat.startUp)
            worstNs = std::max(worstNs, answeredNs - beat.postedNs);
        const qint64 limit = limitNs(beat);
        // Short answers are the rule: the figures are read only for the longer ones.
        if (age < limit / 5 && beat.stall < 0)
            return;
        // Read now, up to a period after the answer: a little more of their wait may count.
        const Figures f = figures(answer, others.longestNs());
        if (!beat.startUp)
            worstOwnNs = std::max(worstOwnNs, f.ownNs());
        if (beat.stall < 0 && age >= limit && f.ownNs() >= limit)
            judge(f, now);
        Stall figures;
        fill(figures, f);
        if (beat.stall >= 0) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                fill(stalls[beat.stall], f);
                stalls[beat.stall].ended = true;
            }
            log.stallEnd(seconds(answeredNs), figures);
        } else if (age >= limit) {
            ++lateBeats;
            log.late(seconds(answeredNs), figures);
        }
    }

    void watch()
    {
        // Named, so a look from outside the process finds the watch's own threads.
        ::prctl(PR_SET_NAME, "StallWatch");
        // The watch's own threads are never waited on by the watched one: their wait is no excuse.
        others.exclude(::gettid());
        const qint64 period = qint64(options.periodMs) * kNsPerMs;
        qint64 next = monotonicNs();
        post();
        while (!stop.load(std::memory_order_relaxed)) {
            next += period;
            sleepUntil(next);
            const qint64 now = monotonicNs();
            beat.watcherLateNs = std::max(beat.watcherLateNs, now - next);
            if (now - next > period)
                next = now;
            if (receiver->answered.load(std::memory_order_acquire) >= beat.seq) {
                const Mark answer = receiver->answer();
                answered(answer, now);
                post(&answer);
            } else {
                look(now);
            }
        }
    }

    void keepTime()
    {
        ::prctl(PR_SET_NAME, "StallControl");
        controlTid.store(::gettid());
        const qint64 period = qint64(options.periodMs) * kNsPerMs;
        qint64 due = monotonicNs();
        while (!stop.load(std::memory_order_relaxed)) {
            due += period;
            controlDueNs.store(due, std::memory_order_relaxed);
            sleepUntil(due);
            const qint64 now = monotonicNs();
            controlLateNs.fetch_add(now - due, std::memory_order_relaxed);
            if (now - due > period)
                due = now;
        }
    }
};

StallWatch::StallWatch(const Options& options)
{
    Options o = options;
    o.periodMs = std::max(1, options.periodMs);
    clockid_t cpuClock = CLOCK_THREAD_CPUTIME_ID;
    pthread_getcpuclockid(pthread_self(), &cpuClock);
    d = std::make_unique<Private>(o, ::gettid(), cpuClock);
    d->receiver = new BeatReceiver([p = d.get()] { return p->markNow(); });
    d->frames = StackCapture::claim();
    if (!d->frames)
        qWarning("[Watch] another watch takes frames already: this one reports none");
    d->log.watching(seconds(monotonicNs()), d->options);
    d->controlDueNs.store(monotonicNs());
    d->control = std::thread([p = d.get()] { p->keepTime(); });
    d->watcher = std::thread([p = d.get()] { p->watch(); });
}

StallWatch::~StallWatch()
{
    d->stop.store(true);
    d->watcher.join();
    d->control.join();
    d->log.summary(seconds(monotonicNs()),
        QJsonObject { { QStringLiteral("beats"), d->beats.load() },
            { QStringLiteral("stalls"), int(stalls().size()) }, { QStringLiteral("late"), d->lateBeats },
            { QStringLiteral("worst_ms"), d->worstNs / kNsPerMs },
            { QStringLiteral("worst_own_ms"), d->worstOwnNs / kNsPerMs } });
    delete d->receiver;
}

std::unique_ptr<StallWatch> StallWatch::fromEnvironment()
{
    const QString path = qEnvironmentVariable("ORVIX_STALL_WATCH");
    if (path.isEmpty())
        return nullptr;
    Options options;
    options.reportPath = path;
    bool ok = false;
    const int limit = qEnvironmentVariableIntValue("ORVIX_STALL_LIMIT_MS", &ok);
    if (ok && limit > 0)
        options.limitMs = limit;
    const int start = qEnvironmentVariableIntValue("ORVIX_STALL_START_MS", &ok);
    options.startLimitMs = ok && start > 0 ? start : 20000;
    return std::make_unique<StallWatch>(options);
}

void StallWatch::mainLoopRunning()
{
    if (!d->mainLoop.exchange(true))
        d->log.running(seconds(monotonicNs()));
}

QList<StallWatch::Stall> StallWatch::stalls() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->stalls;
}

int StallWatch::heartbeats() const
{
    return d->beats.load();
}

QString StallWatch::describe(const Stall& stall, const QStringList& frames)
{
    QString text = QStringLiteral(
        "%1 ms%2 (ran %3 ms, waited for a CPU %4 ms, blocked %5 ms, control late "
        "%6 ms, another thread waited for a CPU %7 ms, the watch late %8 ms; state %9, in %10, wchan %11)")
                       .arg(stall.ms)
                       .arg(stall.ended ? QString() : QStringLiteral(" and on"))
                       .arg(stall.runMs)
                       .arg(stall.queuedMs)
                       .arg(stall.blockedMs)
                       .arg(stall.controlLateMs)
                       .arg(stall.othersQueuedMs)
                       .arg(stall.watcherLateMs)
                       .arg(QString::fromLatin1(stall.state), QString::fromLocal8Bit(stall.syscall),
                           QString::fromLatin1(stall.wchan));
    for (const QString& frame : frames.isEmpty() ? stall.frames : frames)
        text += QStringLiteral("\n    ") + frame;
    return text;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StallWatch.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

// What the watch's private part holds, with a name of its own: the library is built in batches.
namespace StallWatchParts {

struct Sched
{
    qint64 runNs = 0;
    qint64 waitNs = 0;
};

} // namespace StallWatchParts

using namespace StallWatchParts;

namespace {

constexpr int kMaxFrames = 64;
constexpr qint64 kNsPerMs = 1000000;
// How long the watcher waits for the handler: a thread in an uninterruptible sleep takes the
// signal only when it leaves it, and its kernel state says where it is meanwhile.
constexpr qint64 kHandlerWaitNs = 300 * kNsPerMs;

// Written by the handler on the watched thread, read by the watcher once gDone says so.
void* gFrames[kMaxFrames];
std::atomic<int> gFrameCount { 0 };
std::atomic<quintptr> gInterruptedAt { 0 };
std::atomic<int> gAsked { 0 };
std::atomic<int> gDone { 0 };
std::atomic<int> gSignal { 0 };
std::atomic<bool> gWatching { false };

void onSignal(int, siginfo_t*, void* context)
{
    const int saved = errno;
    const int asked = gAsked.load(std::memory_order_acquire);
    if (asked != gDone.load(std::memory_order_relaxed)) {
        quintptr pc = 0;
#if defined(__x86_64__)
        pc = quintptr(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
        pc = quintptr(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
        Q_UNUSED(context);
#endif
        gInterruptedAt.store(pc, std::memory_order_relaxed);
        gFrameCount.store(backtrace(gFrames, kMaxFrames), std::memory_order_relaxed);
        gDone.store(asked, std::memory_order_release);
    }
    errno = saved;
}

// A real-time signal nobody else handles, installed once for the process's life: a signal still
// on its way after a watch ends must find the handler, whose default would end the process.
int installHandler()
{
    static const int chosen = [] {
        // backtrace() loads its unwinder on first use, which the handler must not do.
        void* warm[2];
        backtrace(warm, 2);
        for (int sig = SIGRTMIN + 8; sig <= SIGRTMAX; ++sig) {
            struct sigaction old = {};
            if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action = {};
            action.sa_sigaction = onSignal;
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&action.sa_mask);
            if (sigaction(sig, &action, nullptr) == 0)
                return sig;
        }
        return 0;
    }();
    return chosen;
}

qint64 monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void sleepUntil(qint64 ns)
{
    timespec ts { time_t(ns / 1000000000), long(ns % 1000000000) };
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) { }
}

// A small file of /proc, whole; empty when it cannot be read.
QByteArray readProc(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    QByteArray text;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, int(n));
    }
    ::close(fd);
    return text;
}

QByteArray taskPath(pid_t tid, const char* leaf)
{
    return QByteArray("/proc/self/task/") + QByteArray::number(tid) + '/' + leaf;
}

qint64 cpuNs(clockid_t clock)
{
    timespec ts {};
    if (clock_gettime(clock, &ts) != 0)
        return 0;
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The kernel's account of the thread: time on a CPU, and time runnable but waiting for one
// (without the scheduler's statistics, none: that time then counts as blocked).
Sched readSched(pid_t tid, clockid_t cpuClock)
{
    Sched s;
    s.runNs = cpuNs(cpuClock);
    const QList<QByteArray> fields = readProc(taskPath(tid, "schedstat")).simplified().split(' ');
    if (fields.size() >= 2)
        s.waitNs = fields.at(1).toLongLong();
    return s;
}

// The kernel's state letter of the thread (R, S, D…).
QByteArray readState(pid_t tid)
{
    const QByteArray stat = readProc(taskPath(tid, "stat"));
    const int close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.mid(close + 2, 1) : QByteArray();
}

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
    return "syscall " + QByteArray::number(qlonglong(number));
}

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

// "read(fd 12: /path)": the call the thread is in, from /proc/self/task/<tid>/syscall.
QByteArray describeSyscall(const QByteArray& raw)
{
    const QList<QByteArray> fields = raw.simplified().split(' ');
    if (fields.isEmpty() || fields.first().isEmpty())
        return {};
    bool ok = false;
    const long number = fields.first().toLong(&ok);
    if (!ok)
        return fields.first(); // "running"
    if (number < 0)
        return "none";
    QByteArray text = syscallName(number);
    if (takesDescriptor(number) && fields.size() > 1) {
        const int fd = int(fields.at(1).toLongLong(&ok, 16));
        if (ok) {
            char target[512];
            const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            text += "(fd " + QByteArray::number(fd);
            if (n > 0)
                text += ": " + QByteArray(target, int(n));
            text += ')';
        }
    }
    return text;
}

struct Mapping
{
    quintptr start = 0;
    quintptr end = 0;
    quintptr base = 0; // where the module's offset 0 lies
    QString path;
};

QList<Mapping> readMappings()
{
    QList<Mapping> maps;
    QHash<QString, quintptr> bases;
    for (const QByteArray& line : readProc("/proc/self/maps").split('\n')) {
        // start-end perms offset dev inode path
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || !f.at(5).startsWith('/'))
            continue;
        const QList<QByteArray> range = f.at(0).split('-');
        if (range.size() != 2)
            continue;
        Mapping m;
        m.start = quintptr(range.at(0).toULongLong(nullptr, 16));
        m.end = quintptr(range.at(1).toULongLong(nullptr, 16));
        m.path = QString::fromLocal8Bit(f.mid(5).join(' '));
        const quintptr offset = quintptr(f.at(2).toULongLong(nullptr, 16));
        if (offset == 0 && !bases.contains(m.path))
            bases.insert(m.path, m.start);
        maps << m;
    }
    for (Mapping& m : maps)
        m.base = bases.value(m.path, m.start);
    return maps;
}

QString frameText(quintptr address, const QList<Mapping>& maps)
{
    for (const Mapping& m : maps) {
        if (address >= m.start && address < m.end)
            return m.path + QStringLiteral("+0x") + QString::number(qulonglong(address - m.base), 16);
    }
    return QStringLiteral("0x") + QString::number(qulonglong(address), 16);
}

double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

} // namespace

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

// Lives on the watched thread: answering a heartbeat is all it does.
class BeatReceiver : public QObject
{
public:
    std::atomic<int> answered { 0 };
    std::atomic<qint64> answeredNs { 0 };
    // The thread's CPU time then: what it ran after answering is not the heartbeat's.
    std::atomic<qint64> answeredCpuNs { 0 };

    bool event(QEvent* e) override
    {
        if (e->type() != beatType())
            return QObject::event(e);
        answeredCpuNs.store(cpuNs(CLOCK_THREAD_CPUTIME_ID), std::memory_order_relaxed);
        answeredNs.store(monotonicNs(), std::memory_order_relaxed);
        answered.store(static_cast<BeatEvent*>(e)->seq, std::memory_order_release);
        return true;
    }
};

} // namespace StallWatchParts

struct StallWatch::Private
{
    Options options;
    pid_t tid = 0;
    clockid_t cpuClock = CLOCK_THREAD_CPUTIME_ID;
    BeatReceiver* receiver = nullptr;
    std::thread watcher;
    std::thread control;
    std::atomic<bool> stop { false };
    std::atomic<bool> mainLoop { false };
    // The control thread's oversleep in all, and the time it is due to wake next.
    std::atomic<qint64> controlLateNs { 0 };
    std::atomic<qint64> controlDueNs { 0 };
    std::atomic<int> beats { 0 };
    bool ownsSignal = false; // the one watch of the process that takes frames
    mutable std::mutex mutex;
    QList<Stall> stalls;
    int reportFd = -1;

    // The watcher's own: the heartbeat on its way.
    struct Beat
    {
        int seq = 0;
        qint64 postedNs = 0;
        // Since when the thread has not been seen free: its answer to the last heartbeat (the
        // next is posted up to a period later), else this one's posting.
        qint64 sinceNs = 0;
        Sched sched;
        qint64 controlLateNs = 0;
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
        qint64 blockedNs() const { return std::max<qint64>(0, ageNs - runNs - queuedNs); }
        // What the thread itself held up: neither waiting for a CPU nor starved with the machine.
        qint64 ownNs() const { return std::max(runNs, ageNs - queuedNs - lateNs); }
    };

    qint64 controlLateAt(qint64 now) const
    {
        return controlLateNs.load(std::memory_order_relaxed)
            + std::max<qint64>(0, now - controlDueNs.load(std::memory_order_relaxed));
    }

    // `cpuAtEnd`: the thread's CPU time when it answered; 0 while it has not.
    Figures figures(qint64 ageNs, qint64 now, qint64 cpuAtEnd = 0) const
    {
        Sched s = readSched(tid, cpuClock);
        if (cpuAtEnd > 0)
            s.runNs = cpuAtEnd;
        Figures f;
        f.ageNs = ageNs;
        f.runNs = std::clamp<qint64>(s.runNs - beat.sched.runNs, 0, ageNs);
        f.queuedNs = std::clamp<qint64>(s.waitNs - beat.sched.waitNs, 0, ageNs - f.runNs);
        f.lateNs = std::max<qint64>(0, controlLateAt(now) - beat.controlLateNs);
        return f;
    }

    qint64 limitNs(const Beat& b) const
    {
        return qint64(b.startUp ? options.startLimitMs : options.limitMs) * kNsPerMs;
    }

    void write(const QJsonObject& line)
    {
        if (reportFd < 0)
            return;
        const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        const char* p = text.constData();
        qsizetype left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(reportFd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            p += n;
            left -= n;
        }
    }

    static void fill(QJsonObject& o, const Figures& f)
    {
        o.insert(QStringLiteral("ms"), f.ageNs / kNsPerMs);
        o.insert(QStringLiteral("run_ms"), f.runNs / kNsPerMs);
        o.insert(QStringLiteral("queued_ms"), f.queuedNs / kNsPerMs);
        o.insert(QStringLiteral("blocked_ms"), f.blockedNs() / kNsPerMs);
        o.insert(QStringLiteral("control_late_ms"), f.lateNs / kNsPerMs);
    }

    static void fill(Stall& s, const Figures& f)
    {
        s.ms = f.ageNs / kNsPerMs;
        s.runMs = f.runNs / kNsPerMs;
        s.queuedMs = f.queuedNs / kNsPerMs;
        s.blockedMs = f.blockedNs() / kNsPerMs;
        s.controlLateMs = f.lateNs / kNsPerMs;
    }

    // `answeredNs`, `answeredCpuNs`: when the last heartbeat was answered, and the thread's CPU
    // time then; 0 for none.
    void post(qint64 answeredNs = 0, qint64 answeredCpuNs = 0)
    {
        Beat next;
        next.seq = beat.seq + 1;
        next.postedNs = monotonicNs();
        next.sinceNs = answeredNs > 0 ? answeredNs : next.postedNs;
        next.sched = readSched(tid, cpuClock);
        if (answeredCpuNs > 0)
            next.sched.runNs = answeredCpuNs;
        next.controlLateNs = controlLateAt(next.postedNs);
        next.startUp = options.startLimitMs > 0 && !mainLoop.load(std::memory_order_acquire);
        beat = next;
        QCoreApplication::postEvent(receiver, new BeatEvent(beat.seq));
    }

    // Where the thread is: its kernel state first (the signal wakes it), then its frames.
    Stall capture()
    {
        Stall where;
        where.state = readState(tid);
        where.wchan = readProc(taskPath(tid, "wchan")).trimmed();
        where.syscall = describeSyscall(readProc(taskPath(tid, "syscall")));
        const int sig = ownsSignal ? gSignal.load() : 0;
        if (sig == 0)
            return where;
        const int asked = gAsked.load(std::memory_order_relaxed);
        // One capture at a time: a handler still owed (a thread in an uninterruptible sleep) is
        // waited for first.
        if (gDone.load(std::memory_order_acquire) != asked)
            return where;
        gAsked.store(asked + 1, std::memory_order_release);
        if (syscall(SYS_tgkill, ::getpid(), tid, sig) != 0) {
            // Not sent (the queue of signals is full): no handler is owed.
            gAsked.store(asked, std::memory_order_release);
            return where;
        }
        const qint64 until = monotonicNs() + kHandlerWaitNs;
        while (gDone.load(std::memory_order_acquire) != asked + 1) {
            if (monotonicNs() > until || stop.load())
                return where;
            sleepUntil(monotonicNs() + kNsPerMs);
        }
        const int count = gFrameCount.load(std::memory_order_relaxed);
        const quintptr pc = gInterruptedAt.load(std::memory_order_relaxed);
        // The handler's own frames and the signal's trampoline go: the first kept is the
        // interrupted instruction.
        int first = 0;
        for (int i = 0; i < count; ++i) {
            if (quintptr(gFrames[i]) == pc) {
                first = i;
                break;
            }
        }
        const QList<Mapping> maps = readMappings();
        for (int i = first; i < count; ++i)
            where.frames << frameText(quintptr(gFrames[i]), maps);
        return where;
    }

    void judge(const Figures& f, qint64 now)
    {
        Stall s = beat.where;
        s.at = seconds(now);
        s.startUp = beat.startUp;
        fill(s, f);
        QJsonObject o { { QStringLiteral("event"), QStringLiteral("stall") }, { QStringLiteral("at"), s.at },
            { QStringLiteral("phase"), s.startUp ? QStringLiteral("start") : QStringLiteral("running") },
            { QStringLiteral("limit_ms"), limitNs(beat) / kNsPerMs },
            { QStringLiteral("state"), QString::fromLatin1(s.state) },
            { QStringLiteral("wchan"), QString::fromLatin1(s.wchan) },
            { QStringLiteral("syscall"), QString::fromLocal8Bit(s.syscall) },
            { QStringLiteral("frames"), QJsonArray::fromStringList(s.frames) } };
        fill(o, f);
        write(o);
        {
            std::lock_guard<std::mutex> lock(mutex);
            beat.stall = int(stalls.size());
            stalls << s;
        }
        // The call by its name alone: a descriptor's target is a path, which may name anything.
        const QByteArray call = s.syscall.left(s.syscall.indexOf('('));
        qWarning().noquote() << "[Watch] the window's thread has not answered for" << s.ms << "ms: it ran"
                             << s.runMs << "ms and was blocked" << s.blockedMs << "ms ("
                             << QString::fromLatin1(s.state) << QString::fromLatin1(call) << ")";
    }

    // A heartbeat still on its way, looked at every period.
    void look(qint64 now)
    {
        const qint64 limit = limitNs(beat);
        const qint64 age = now - beat.sinceNs;
        // The frames are taken a little before the limit, so a stall that ends just past it still
        // has them; they are reported only if it is judged one.
        const qint64 early = std::max(limit / 2, limit - 3 * qint64(options.periodMs) * kNsPerMs);
        if (age < early || beat.stall >= 0)
            return;
        const Figures f = figures(age, now);
        if (!beat.captured && f.ownNs() >= early) {
            beat.where = capture();
            beat.captured = true;
        }
        // A runnable thread's wait for a CPU is counted only once it gets one: until then only
        // what it ran is known to be its own.
        const bool runnable = readState(tid) == "R";
        if (age >= limit && (runnable ? f.runNs : f.ownNs()) >= limit)
            judge(f, now);
    }

    void answered(qint64 answeredNs, qint64 cpuAtEnd, qint64 now)
    {
        beats.fetch_add(1, std::memory_order_relaxed);
        const qint64 age = std::max<qint64>(0, answeredNs - beat.sinceNs);
        // The summary speaks of the main loop: the start has a limit of its own.
        if (!beat.startUp)
            worstNs = std::max(worstNs, answeredNs - beat.postedNs);
        const qint64 limit = limitNs(beat);
        // Short answers are the rule: the figures are read only for the longer ones.
        if (age < limit / 5 && beat.stall < 0)
            return;
        Figures f = figures(age, now, cpuAtEnd);
        if (!beat.startUp)
            worstOwnNs = std::max(worstOwnNs, f.ownNs());
        if (beat.stall < 0 && age >= limit && f.ownNs() >= limit)
            judge(f, now);
        if (beat.stall >= 0) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                fill(stalls[beat.stall], f);
                stalls[beat.stall].ended = true;
            }
            QJsonObject o { { QStringLiteral("event"), QStringLiteral("stall-end") },
                { QStringLiteral("at"), seconds(answeredNs) } };
            fill(o, f);
            write(o);
        } else if (age >= limit) {
            ++lateBeats;
            QJsonObject o { { QStringLiteral("event"), QStringLiteral("late") },
                { QStringLiteral("at"), seconds(answeredNs) } };
            fill(o, f);
            write(o);
        }
    }

    void watch()
    {
        const qint64 period = qint64(options.periodMs) * kNsPerMs;
        qint64 next = monotonicNs();
        post();
        while (!stop.load(std::memory_order_relaxed)) {
            next += period;
            sleepUntil(next);
            const qint64 now = monotonicNs();
            if (now - next > period)
                next = now;
            if (receiver->answered.load(std::memory_order_acquire) >= beat.seq) {
                const qint64 answeredNs = receiver->answeredNs.load(std::memory_order_relaxed);
                const qint64 answeredCpuNs = receiver->answeredCpuNs.load(std::memory_order_relaxed);
                answered(answeredNs, answeredCpuNs, now);
                post(answeredNs, answeredCpuNs);
            } else {
                look(now);
            }
        }
    }

    void keepTime()
    {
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
    : d(std::make_unique<Private>())
{
    d->options = options;
    d->options.periodMs = std::max(1, options.periodMs);
    d->tid = ::gettid();
    pthread_getcpuclockid(pthread_self(), &d->cpuClock);
    d->receiver = new BeatReceiver;
    d->ownsSignal = !gWatching.exchange(true);
    if (d->ownsSignal)
        gSignal.store(installHandler());
    else
        qWarning("[Watch] another watch runs already: this one reports no frames");
    if (!options.reportPath.isEmpty()) {
        d->reportFd = ::open(QFile::encodeName(options.reportPath).constData(),
            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (d->reportFd < 0)
            qWarning("[Watch] the report file could not be opened");
    }
    d->write(QJsonObject { { QStringLiteral("event"), QStringLiteral("watching") },
        { QStringLiteral("at"), seconds(monotonicNs()) }, { QStringLiteral("limit_ms"), d->options.limitMs },
        { QStringLiteral("start_limit_ms"), d->options.startLimitMs },
        { QStringLiteral("period_ms"), d->options.periodMs },
        { QStringLiteral("pid"), qint64(::getpid()) } });
    qInfo().noquote() << "[Watch] watching the window's thread: limit" << d->options.limitMs << "ms";
    d->controlDueNs.store(monotonicNs());
    d->control = std::thread([p = d.get()] { p->keepTime(); });
    d->watcher = std::thread([p = d.get()] { p->watch(); });
}

StallWatch::~StallWatch()
{
    d->stop.store(true);
    d->watcher.join();
    d->control.join();
    const int judged = int(stalls().size());
    d->write(QJsonObject { { QStringLiteral("event"), QStringLiteral("summary") },
        { QStringLiteral("at"), seconds(monotonicNs()) }, { QStringLiteral("beats"), d->beats.load() },
        { QStringLiteral("stalls"), judged }, { QStringLiteral("late"), d->lateBeats },
        { QStringLiteral("worst_ms"), d->worstNs / kNsPerMs },
        { QStringLiteral("worst_own_ms"), d->worstOwnNs / kNsPerMs } });
    if (d->reportFd >= 0)
        ::close(d->reportFd);
    delete d->receiver;
    if (d->ownsSignal)
        gWatching.store(false);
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
    if (d->mainLoop.exchange(true))
        return;
    d->write(QJsonObject { { QStringLiteral("event"), QStringLiteral("running") },
        { QStringLiteral("at"), seconds(monotonicNs()) } });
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
    QString text = QStringLiteral("%1 ms%2 (ran %3 ms, waited for a CPU %4 ms, blocked %5 ms, control late "
                                  "%6 ms; state %7, in %8, wchan %9)")
                       .arg(stall.ms)
                       .arg(stall.ended ? QString() : QStringLiteral(" and on"))
                       .arg(stall.runMs)
                       .arg(stall.queuedMs)
                       .arg(stall.blockedMs)
                       .arg(stall.controlLateMs)
                       .arg(QString::fromLatin1(stall.state), QString::fromLocal8Bit(stall.syscall),
                           QString::fromLatin1(stall.wchan));
    for (const QString& frame : frames.isEmpty() ? stall.frames : frames)
        text += QStringLiteral("\n    ") + frame;
    return text;
}

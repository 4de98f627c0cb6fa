// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StackCapture.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <execinfo.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "ThreadKernelState.h"

namespace {

constexpr int kMaxFrames = 64;
// How long a capture waits for the handler: a thread in an uninterruptible sleep takes the signal
// only when it leaves it, and its kernel state says where it is meanwhile.
constexpr qint64 kHandlerWaitNs = 300LL * 1000 * 1000;

// Written by the handler on the captured thread, read by the capturing one once gDone says so.
void* gFrames[kMaxFrames];
std::atomic<int> gFrameCount { 0 };
std::atomic<quintptr> gInterruptedAt { 0 };
std::atomic<int> gAsked { 0 };
std::atomic<int> gDone { 0 };
std::atomic<pid_t> gAskedOf { 0 }; // the thread the last signal went to
std::atomic<bool> gClaimed { false };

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

// A real-time signal nobody else handles, installed once for the process's life; 0 for none.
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
    for (const QByteArray& line : ThreadKernelState::readProc("/proc/self/maps").split('\n')) {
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

} // namespace

std::unique_ptr<StackCapture> StackCapture::claim()
{
    if (gClaimed.exchange(true))
        return nullptr;
    const int signal = installHandler();
    if (signal == 0) {
        gClaimed.store(false);
        return nullptr;
    }
    return std::unique_ptr<StackCapture>(new StackCapture(signal));
}

StackCapture::StackCapture(int signal)
    : m_signal(signal)
{
}

StackCapture::~StackCapture()
{
    gClaimed.store(false);
}

QStringList StackCapture::take(pid_t tid, const std::atomic<bool>& stop)
{
    const int asked = gAsked.load(std::memory_order_relaxed);
    if (gDone.load(std::memory_order_acquire) != asked) {
        // A thread that ended owing the handler took its signal with it; one alive may run it yet.
        const pid_t owing = gAskedOf.load(std::memory_order_relaxed);
        if (syscall(SYS_tgkill, ::getpid(), owing, 0) == 0 || errno != ESRCH)
            return {};
        gDone.store(asked, std::memory_order_release);
    }
    gAskedOf.store(tid, std::memory_order_relaxed);
    gAsked.store(asked + 1, std::memory_order_release);
    if (syscall(SYS_tgkill, ::getpid(), tid, m_signal) != 0) {
        // Not sent (the queue of signals is full): no handler is owed.
        gAsked.store(asked, std::memory_order_release);
        return {};
    }
    const qint64 until = ThreadKernelState::clockNs(CLOCK_MONOTONIC) + kHandlerWaitNs;
    const timespec pause { 0, 1000 * 1000 };
    while (gDone.load(std::memory_order_acquire) != asked + 1) {
        if (ThreadKernelState::clockNs(CLOCK_MONOTONIC) > until || stop.load())
            return {};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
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
    QStringList frames;
    for (int i = first; i < count; ++i)
        frames << frameText(quintptr(gFrames[i]), maps);
    return frames;
}

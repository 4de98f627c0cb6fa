// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CrashReport.h"

#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kFaults[] = { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL };

// Everything the handler needs is ready before a fault: it may neither allocate nor lock.
char g_gdb[4096];
char g_pid[24];
// The handler runs on a stack of its own, so that a stack overflow is reported too.
alignas(16) char g_altStack[1 << 16];

void say(const char* text)
{
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    Q_UNUSED(written)
}

void sayNumber(int n)
{
    char digits[16];
    int at = sizeof digits;
    digits[--at] = '\0';
    do {
        digits[--at] = char('0' + n % 10);
        n /= 10;
    } while (n > 0 && at > 0);
    say(digits + at);
}

// gdb attached to this process: every thread's frames with file and line.
bool gdbBacktrace()
{
    if (!g_gdb[0])
        return false;
    const pid_t child = fork();
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execl(g_gdb, "gdb", "-nx", "-batch", "-p", g_pid, "-ex", "thread apply all bt",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void onFault(int signal)
{
    say("\n=== the test process received signal ");
    sayNumber(signal);
    say(" (SIG");
    say(sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    say("), backtrace:\n");
    if (!gdbBacktrace()) {
        void* frames[128];
        backtrace_symbols_fd(frames, backtrace(frames, 128), STDERR_FILENO);
    }
    say("=== end of backtrace ===\n");
    // The handler was reset on entry: once this returns, the signal ends the process.
    raise(signal);
}

} // namespace

void CrashReport::install()
{
    const QByteArray gdb = QStandardPaths::findExecutable(QStringLiteral("gdb")).toLocal8Bit();
    if (size_t(gdb.size()) < sizeof g_gdb)
        std::memcpy(g_gdb, gdb.constData(), size_t(gdb.size()) + 1);
    const QByteArray pid = QByteArray::number(qint64(getpid()));
    std::memcpy(g_pid, pid.constData(), size_t(pid.size()) + 1);
    // Where a debugger may only attach to its own descendants, let ours attach to us.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // The first backtrace() loads its unwinder, which allocates: not inside the handler.
    void* frame[1];
    backtrace(frame, 1);

    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action
    {
    };
    action.sa_handler = &onFault;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFaults)
        sigaction(signal, &action, nullptr);
}

QString CrashReport::describe(int signal)
{
    const char* name = sigabbrev_np(signal);
    return QStringLiteral("signal %1 (SIG%2)").arg(signal).arg(QLatin1String(name ? name : "?"));
}

QString CrashReport::childEnded(int signal)
{
    for (const int fault : kFaults) {
        if (signal == fault)
            return QStringLiteral("the test process crashed: %1; its backtrace is above")
                .arg(describe(signal));
    }
    if (signal == SIGKILL)
        return QStringLiteral("the test process was killed: %1, sent from outside (out of memory, a time "
                              "limit or a kill by name); no backtrace can be taken")
            .arg(describe(signal));
    return QStringLiteral("the test process ended by %1, sent from outside").arg(describe(signal));
}

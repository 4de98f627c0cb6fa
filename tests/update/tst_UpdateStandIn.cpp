// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A stand-in for the client in update packages: it reports the version it was built as, passes or
// fails the start-up check (or passes it and removes its own binary, so that the launcher finds
// the version no longer installed properly), and when restarted into says "up", exits first
// (alone, or leaving a child that holds what it inherited), never answers, or crashes soon after
// it said "up" (ORVIX_STANDIN_CRASH_AFTER_MS, 2000 by default), or once the launcher has taken it
// as good (ORVIX_STANDIN_CRASH_ONCE_GOOD set: `good` names it; a minute at most). Otherwise, and
// when started by hand (no handover), it runs until it is ended. It leaves the launcher's "up"
// mark as the client does. With ORVIX_STANDIN_HOLD_CHECK naming a file, its start-up check writes
// its pid to that name with ".held" added and waits until the file exists (ten minutes at most).
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "LinuxInstaller.h"
#include "RestartHandover.h"
#include "TrialMarks.h"

// What this stand-in was built as: each stand-in program links this file with a line of its own
// that defines them, so the file compiles once for all of them.
extern const char* const standinVersion;
extern const int standinMode;

namespace {
enum Mode { Good, FailsCheck, ExitsBeforeUp, NeverUp, CrashesAfterUp, ExitsLeavingAChild, LosesItsBinary };

// Whether the launcher has taken this version as the one that ran well.
bool isGood(const QString& root)
{
    QFile good(root + QStringLiteral("/good"));
    return good.open(QIODevice::ReadOnly) && good.readAll().trimmed() == standinVersion;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(standinVersion);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--self-check") == 0) {
        const QString hold = qEnvironmentVariable("ORVIX_STANDIN_HOLD_CHECK");
        if (!hold.isEmpty()) {
            // Whole when it appears.
            QFile held(hold + QStringLiteral(".held.part"));
            if (held.open(QIODevice::WriteOnly))
                held.write(QByteArray::number(qint64(::getpid())));
            held.close();
            held.rename(hold + QStringLiteral(".held"));
            for (int i = 0; i < 30000 && !QFile::exists(hold); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (standinMode == LosesItsBinary)
            QFile::remove(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
        return standinMode == FailsCheck ? 1 : 0;
    }
    const QString root = LinuxInstaller::rootForExecutable(QStringLiteral("/proc/self/exe"));
    TrialMarks::take([&] { return root; });
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const int fd = RestartHandover::descriptorFromArguments(arguments);
    if (standinMode == ExitsBeforeUp)
        return 1;
    if (standinMode == ExitsLeavingAChild) {
        // The child keeps the handover socket, as a helper forked without exec would.
        if (::fork() == 0) {
            ::pause();
            ::_exit(0);
        }
        return 1;
    }
    if (standinMode == NeverUp) {
        ::pause();
        return 1;
    }
    if (fd >= 0 && !RestartHandover::reportUp(fd))
        return 1;
    TrialMarks::markUp();
    if (fd >= 0 && standinMode == CrashesAfterUp) {
        if (qEnvironmentVariableIsSet("ORVIX_STANDIN_CRASH_ONCE_GOOD")) {
            for (int i = 0; i < 600 && !isGood(root); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            const QByteArray after = qgetenv("ORVIX_STANDIN_CRASH_AFTER_MS");
            std::this_thread::sleep_for(std::chrono::milliseconds(after.isEmpty() ? 2000 : after.toInt()));
        }
        const struct rlimit noCore = { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::raise(SIGSEGV);
    }
    ::pause();
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A stand-in for the client in update packages: it reports the version it was built as, passes or
// fails the start-up check, and when restarted into says "up", exits first, never answers, or
// crashes soon after it said "up". Started by hand (no handover) it runs until it is ended.
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include "RestartHandover.h"

namespace {
enum Mode { Good, FailsCheck, ExitsBeforeUp, NeverUp, CrashesAfterUp };
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(ORVIX_STANDIN_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--self-check") == 0)
        return ORVIX_STANDIN_MODE == FailsCheck ? 1 : 0;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const int fd = RestartHandover::descriptorFromArguments(arguments);
    if (ORVIX_STANDIN_MODE == ExitsBeforeUp)
        return 1;
    if (fd < 0 || ORVIX_STANDIN_MODE == NeverUp) {
        ::pause();
        return 1;
    }
    if (!RestartHandover::reportUp(fd))
        return 1;
    if (ORVIX_STANDIN_MODE == CrashesAfterUp) {
        ::sleep(2);
        const struct rlimit noCore = { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::raise(SIGSEGV);
    }
    return 0;
}

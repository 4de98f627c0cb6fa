// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A sandbox test whose child dies by the signal its test function names: the fixture of
// tst_SandboxTestMain, which reads what the wrapper says about it.
#include <QCoreApplication>
#include <csignal>
#include <cstdlib>

#include "SandboxTestMain.h"

namespace {
volatile int* g_nowhere = nullptr;

// Not inlined, so that a backtrace holds a frame of this name.
[[gnu::noinline]] void crashWith(int signal)
{
    if (signal == SIGSEGV)
        *g_nowhere = 1;
    else if (signal == SIGABRT)
        std::abort();
    else
        std::raise(signal);
}
} // namespace

class CrashingChild : public QObject
{
    Q_OBJECT

public:
    // Before Qt Test puts its own handler in place.
    CrashingChild()
    {
        if (QCoreApplication::arguments().contains(QLatin1String("faultsBeforeTheTests")))
            crashWith(SIGSEGV);
    }

private slots:
    void faults() { crashWith(SIGSEGV); }
    void aborts() { crashWith(SIGABRT); }
    void isKilled() { crashWith(SIGKILL); }
    void faultsBeforeTheTests() { }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, CrashingChild)
#include "CrashingChild.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QTest>
#include <functional>

#include "Sandbox.h"
#include "TestMain.h"

/// The endpoints are read once, before main runs, so a test that talks to the sandbox runs in a
/// child process started with the sandbox's ORVIX_* environment. The parent starts the sandbox,
/// runs the child, stops the sandbox and returns the child's exit code. A child that dies by a
/// signal prints its backtrace (CrashReport) and the parent names the signal (exit code 128 plus
/// the signal), so that a crash is never silent and can be told from a kill.
///
/// ORVIX_TEST_PRODUCTION_GQL=1 points ORVIX_GQL at the sandbox's production-named path, so that
/// sign-in takes the captcha route.
namespace SandboxTestMain {
int run(int argc, char** argv, const std::function<int(int, char**)>& runTests);
/// In the child: the sandbox the parent started.
Sandbox& sandbox();
} // namespace SandboxTestMain

#define ORVIX_TEST_MAIN_WITH_SANDBOX(AppClass, TestObject)                                                   \
    static int orvixRun_##TestObject(int argc, char** argv)                                                  \
    {                                                                                                        \
        return SandboxTestMain::run(argc, argv, [](int c, char** v) {                                        \
            AppClass app(c, v);                                                                              \
            TestObject tc;                                                                                   \
            return QTest::qExec(&tc, c, v);                                                                  \
        });                                                                                                  \
    }                                                                                                        \
    ORVIX_REGISTER_TEST(TestObject)

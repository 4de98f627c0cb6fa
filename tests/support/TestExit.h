// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QTest>

#include "TestMain.h"

#include <cstdio>
#include <cstdlib>

// Ends a test process without running static destructors. Qt Multimedia's PulseAudio backend
// stops its main loop from a static destructor while that loop may still be dispatching, and
// libpulse then aborts the process after every test has passed.
[[noreturn]] inline void endTestProcess(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

// QTEST_GUILESS_MAIN for tests that open audio devices.
#define ORVIX_AUDIO_TEST_MAIN(TestObject)                                                                     \
    static int orvixRun_##TestObject(int argc, char** argv)                                                  \
    {                                                                                                        \
        int code = 0;                                                                                        \
        {                                                                                                    \
            QCoreApplication app(argc, argv);                                                                \
            QTEST_SET_MAIN_SOURCE_PATH                                                                       \
            TestObject tc;                                                                                   \
            code = QTest::qExec(&tc, argc, argv);                                                            \
        }                                                                                                    \
        endTestProcess(code);                                                                                \
    }                                                                                                        \
    ORVIX_REGISTER_TEST(TestObject)

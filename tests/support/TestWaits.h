// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>

/// How long a test waits for something it expects to happen. A ceiling, never a speed
/// assertion: the suite runs on a busy two-core machine beside other work, where a reply that
/// takes 100 ms alone may take ten seconds. A wait for something that must not happen stays short
/// and first proves that the thing could happen.
namespace TestWaits {
inline constexpr int kCeilingMs = 20000;

/// As QTest::qWaitFor, but awake at every event rather than every 10 ms: a table that waits for
/// thousands of answers spends its time on them, not on sleeping past them.
template<typename Predicate> bool until(Predicate done, int ms = kCeilingMs)
{
    const QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.setSingleShot(true);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return done();
        // A predicate that no event changes is looked at again within 20 ms.
        wake.start(int(std::min<qint64>(left, 20)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
} // namespace TestWaits

// Qt 6.4's QTRY_* without a timeout wait 5 s; every test here waits the ceiling instead (the test
// programs' precompiled header includes this file after <QTest>).
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWaits::kCeilingMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestWaits::kCeilingMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestWaits::kCeilingMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, TestWaits::kCeilingMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, TestWaits::kCeilingMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, TestWaits::kCeilingMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, TestWaits::kCeilingMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, TestWaits::kCeilingMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, TestWaits::kCeilingMs)

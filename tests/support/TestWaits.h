// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QTest>

/// How long a test waits for something it expects to happen. A ceiling, never a speed
/// assertion: the suite runs on a busy two-core machine beside other work, where a reply that
/// takes 100 ms alone may take ten seconds. A wait for something that must not happen stays short
/// and first proves that the thing could happen.
namespace TestWaits {
inline constexpr int kCeilingMs = 20000;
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

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RetryDelays.h"

#include <QtGlobal>
#include <algorithm>

// Turns a count of failures in a row into a wait, keeping no count itself: with 1000 first and
// 5000 at most, failures 1 to 4 give 1000, 2000, 4000 and 5000.
RetryDelays::RetryDelays(int firstMs, int capMs)
    : m_firstMs(firstMs)
    , m_capMs(capMs)
{
}

RetryDelays RetryDelays::fromEnvironment(const char* name, int defaultFirstMs, int capMs)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(name, &ok);
    return RetryDelays(ok && ms > 0 ? ms : defaultFirstMs, capMs);
}

int RetryDelays::delayAfter(int failures) const
{
    qint64 delay = m_firstMs;
    // Stopping at the cap also keeps a large count from overflowing the doubled value.
    for (int n = 1; n < failures && delay < m_capMs; ++n)
        delay *= 2;
    return int(std::min<qint64>(delay, m_capMs));
}

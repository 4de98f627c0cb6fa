// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "EchoReferenceWatch.h"

namespace {
constexpr int kStarvedUnderruns = 5;
}

bool EchoReferenceWatch::onTick(int underrunsTotal)
{
    const int d = underrunsTotal - m_mark;
    m_mark = underrunsTotal;
    if (d >= kStarvedUnderruns) {
        // From a mark of 0, totals of 5 then 10 set m_starved on the second tick.
        if (m_starvedSeconds++ >= 1)
            m_starved = true;
        return false;
    }
    // Two to four new underruns end the streak but keep m_starved, so the rebuild still waits.
    m_starvedSeconds = 0;
    if (d <= 1 && m_starved) {
        m_starved = false;
        m_mark = 0;
        return true;
    }
    return false;
}

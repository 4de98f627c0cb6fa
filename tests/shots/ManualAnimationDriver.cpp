// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ManualAnimationDriver.h"

// Keeps its own count of milliseconds, raised before advance() so that the animations read the new
// time.
ManualAnimationDriver::ManualAnimationDriver(QObject* parent)
    : QAnimationDriver(parent)
{
}

void ManualAnimationDriver::advanceBy(qint64 ms)
{
    m_elapsed += ms;
    advance();
}

qint64 ManualAnimationDriver::elapsed() const
{
    return m_elapsed;
}

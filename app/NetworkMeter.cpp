// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "NetworkMeter.h"

// Collects byte counts from the network code and publishes them as rates. Adding only raises the
// counters; a one-second timer turns them into rates, clears the second's share and announces
// changes.
NetworkMeter* NetworkMeter::instance()
{
    static NetworkMeter* meter = new NetworkMeter;
    return meter;
}

NetworkMeter::NetworkMeter()
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &NetworkMeter::sample);
    m_timer.start();
}

void NetworkMeter::addSent(qint64 bytes)
{
    if (bytes < 1)
        return;
    m_secondSent += bytes;
    m_totalSent += bytes;
}

void NetworkMeter::addRecv(qint64 bytes)
{
    if (bytes < 1)
        return;
    m_secondRecv += bytes;
    m_totalRecv += bytes;
}

void NetworkMeter::sample()
{
    // Bytes times 8 over 1000: 125000 bytes in a second give 1000 kbit/s.
    const double up = double(m_secondSent) * 0.008;
    const double down = double(m_secondRecv) * 0.008;
    // Two equally busy seconds have equal rates, so only the total shows the change.
    const qint64 total = m_totalSent + m_totalRecv;
    m_secondSent = 0;
    m_secondRecv = 0;
    // A quiet second repeats the last one: the bindings on the meter need not run again.
    if (up == m_upKbps && down == m_downKbps && total == m_announcedTotal)
        return;
    m_upKbps = up;
    m_downKbps = down;
    m_announcedTotal = total;
    emit changed();
}

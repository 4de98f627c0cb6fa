// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "NetworkMeter.h"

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
    m_upKbps = double(m_secondSent) * 0.008;
    m_downKbps = double(m_secondRecv) * 0.008;
    m_secondSent = 0;
    m_secondRecv = 0;
    emit changed();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RxTrace.h"

#include <QByteArray>
#include <QDebug>
#include <algorithm>
#include <cstdlib>

#include "RxDump.h"

// Passes received frames to the dump and logs the peak of the first ones, but only between start()
// and close(). The started flag, the frame count and the dump change under one mutex, so a frame
// is handled wholly before or wholly after a close.
RxTrace::RxTrace()
    : m_dump(std::make_unique<RxDump>())
{
}

RxTrace::~RxTrace() = default;

void RxTrace::start()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_started = true;
}

void RxTrace::close()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_started = false;
    m_framesLogged = 0;
    m_dump->close();
}

void RxTrace::frame(const int16_t* pcm, int samples, int rate)
{
    if (samples <= 0)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started)
        return;
    // The array wraps the caller's samples without copying, two bytes each, so they must stay
    // valid until write() returns.
    m_dump->write(QByteArray::fromRawData(reinterpret_cast<const char*>(pcm), qsizetype(samples) * 2), rate);
    if (m_framesLogged >= kFramesLogged)
        return;
    ++m_framesLogged;
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit 16 bits.
    for (int i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(int(pcm[i])));
    qInfo().noquote() << QStringLiteral("[Audio] rx frame %1 peak %2").arg(m_framesLogged, 2).arg(peak, 5);
}

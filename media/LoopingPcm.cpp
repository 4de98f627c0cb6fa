// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LoopingPcm.h"

#include <algorithm>
#include <cstring>

LoopingPcm::LoopingPcm(const QByteArray& pcm, QObject* parent)
    : QIODevice(parent)
    , m_pcm(pcm)
{
}

LoopingPcm::~LoopingPcm() = default;

qint64 LoopingPcm::bytesAvailable() const
{
    return m_pcm.size() + QIODevice::bytesAvailable();
}

qint64 LoopingPcm::readData(char* data, qint64 maxSize)
{
    const qint64 size = m_pcm.size();
    if (size == 0 || maxSize <= 0)
        return 0;
    // Plain copies only: the audio layer calls this while it plays.
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 n = std::min(maxSize - done, size - m_pos);
        std::memcpy(data + done, m_pcm.constData() + m_pos, size_t(n));
        done += n;
        m_pos = (m_pos + n) % size;
    }
    return maxSize;
}

qint64 LoopingPcm::writeData(const char*, qint64)
{
    return -1;
}

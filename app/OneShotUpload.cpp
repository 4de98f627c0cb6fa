// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "OneShotUpload.h"

#include <cstring>

OneShotUpload::OneShotUpload(const QByteArray& data, QObject* parent)
    : QIODevice(parent)
    , m_data(data)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 OneShotUpload::bytesAvailable() const
{
    return m_data.size() - m_read + QIODevice::bytesAvailable();
}

qint64 OneShotUpload::readData(char* data, qint64 maxSize)
{
    const qint64 left = m_data.size() - m_read;
    // A sequential device tells its end by -1; 0 would mean "more to come".
    if (left <= 0)
        return -1;
    const qint64 n = qMin(left, maxSize);
    std::memcpy(data, m_data.constData() + m_read, size_t(n));
    m_read += n;
    return n;
}

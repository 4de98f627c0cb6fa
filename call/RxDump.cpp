// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RxDump.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>
#include <cstring>

namespace {
constexpr int kHeaderBytes = 44;

QByteArray header(int rate)
{
    QByteArray h(kHeaderBytes, '\0');
    auto* p = reinterpret_cast<uchar*>(h.data());
    std::memcpy(p, "RIFF", 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20); // PCM
    qToLittleEndian<quint16>(1, p + 22); // mono
    qToLittleEndian<quint32>(quint32(rate), p + 24);
    qToLittleEndian<quint32>(quint32(rate) * 2, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    return h;
}
} // namespace

RxDump::RxDump() = default;
RxDump::~RxDump()
{
    close();
}

QString RxDump::configuredPath()
{
    static const QString path = qEnvironmentVariable("ORVIX_DUMP_RX");
    return path;
}

void RxDump::write(const QByteArray& pcm, int rate)
{
    const QString path = configuredPath();
    if (path.isEmpty())
        return;
    if (!m_file) {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qWarning().noquote() << "[Audio] cannot open RX dump" << path << ":" << file->errorString();
            return;
        }
        file->write(header(rate));
        qInfo().noquote() << "[Audio] RX dump ->" << path << "(" << rate << "Hz mono s16)";
        m_file = std::move(file);
    }
    m_file->write(pcm);
}

void RxDump::close()
{
    if (!m_file)
        return;
    qint64 size = m_file->size();
    if (size < kHeaderBytes + 1)
        size = kHeaderBytes;
    uchar field[4];
    qToLittleEndian<quint32>(quint32(size - 8), field);
    m_file->seek(4);
    m_file->write(reinterpret_cast<const char*>(field), 4);
    qToLittleEndian<quint32>(quint32(size - kHeaderBytes), field);
    m_file->seek(40);
    m_file->write(reinterpret_cast<const char*>(field), 4);
    m_file->close();
    qInfo().noquote() << "[Audio] RX dump closed —" << (size - kHeaderBytes) / 2 << "samples";
    m_file.reset();
}

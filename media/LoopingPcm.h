// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QIODevice>

/// A read-only sequential device that plays a byte array over and over and never runs dry:
/// every read is filled completely, wrapping to the start without a gap. Writing is refused.
class LoopingPcm : public QIODevice
{
    Q_OBJECT
public:
    explicit LoopingPcm(const QByteArray& pcm, QObject* parent = nullptr);
    ~LoopingPcm() override;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_pcm;
    qint64 m_pos = 0;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QIODevice>

/// A request body that can be read once and never rewound. Qt sends a request again (after a
/// kept-alive connection closed under it) only once it has rewound the body, so a request sent
/// with this body, with buffering of the upload switched off, reaches the server at most once:
/// where Qt would repeat it, the reply fails with QNetworkReply::ContentReSendError instead.
/// Read on the thread that owns it.
class OneShotUpload : public QIODevice
{
public:
    explicit OneShotUpload(const QByteArray& data, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    /// Never: what was read has gone.
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

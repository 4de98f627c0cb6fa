// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QNetworkAccessManager>

/// A network access manager whose replies report their upload and download progress to the
/// process-wide NetworkMeter.
class MeteredNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(
        Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;
};

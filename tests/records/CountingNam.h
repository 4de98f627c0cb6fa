// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

/// Counts the requests it starts, so a test can wait until every one has been answered.
class CountingNam : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    int started = 0;
    int finishedCount = 0;
    bool idle() const { return finishedCount == started; }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& req, QIODevice* data) override
    {
        ++started;
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, req, data);
        connect(reply, &QNetworkReply::finished, this, [this] { ++finishedCount; });
        return reply;
    }
};

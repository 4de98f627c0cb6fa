// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MeteredNetworkAccessManager.h"

#include <QNetworkReply>
#include <memory>

#include "NetworkMeter.h"

QNetworkReply* MeteredNetworkAccessManager::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    if (!reply)
        return nullptr;
    // Progress is cumulative per reply: only the growth beyond the highest value seen counts.
    auto lastUp = std::make_shared<qint64>(0);
    auto lastDown = std::make_shared<qint64>(0);
    connect(reply, &QNetworkReply::uploadProgress, reply, [lastUp](qint64 sent, qint64) {
        if (sent > *lastUp) {
            NetworkMeter::instance()->addSent(sent - *lastUp);
            *lastUp = sent;
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [lastDown](qint64 received, qint64) {
        if (received > *lastDown) {
            NetworkMeter::instance()->addRecv(received - *lastDown);
            *lastDown = received;
        }
    });
    return reply;
}

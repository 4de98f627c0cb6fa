// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MeteredNetworkAccessManager.h"

#include <QNetworkReply>
#include <memory>

#include "NetworkMeter.h"

// Feeds the traffic of each reply into the shared NetworkMeter and counts the replies still
// running. Every request passes through createRequest(), which first narrows its redirect policy,
// then lets Qt create the reply and attaches the counting to its signals.
MeteredNetworkAccessManager::MeteredNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
    setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QNetworkReply* MeteredNetworkAccessManager::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    QNetworkRequest req = request;
    const QVariant policy = req.attribute(QNetworkRequest::RedirectPolicyAttribute);
    // Only this explicit policy is replaced; a request that sets none falls under the manager's
    // own, set in the constructor.
    if (policy.isValid() && policy.toInt() == QNetworkRequest::NoLessSafeRedirectPolicy)
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, req, outgoingData);
    if (!reply)
        return nullptr;
    ++m_pending;
    connect(reply, &QNetworkReply::finished, this, [this] { --m_pending; });
    // Progress is cumulative per reply: only the growth beyond the highest value seen counts.
    auto lastUp = std::make_shared<qint64>(0);
    // Shared pointers give each reply its own mark, which the lambda can update between signals.
    auto lastDown = std::make_shared<qint64>(0);
    connect(reply, &QNetworkReply::uploadProgress, reply, [lastUp](qint64 sent, qint64) {
        if (sent > *lastUp) {
            NetworkMeter::instance()->addSent(sent - *lastUp);
            *lastUp = sent;
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [lastDown](qint64 received, qint64) {
        // Progress of 1000, 1500 and 1500 bytes adds 1000, then 500, then nothing.
        if (received > *lastDown) {
            NetworkMeter::instance()->addRecv(received - *lastDown);
            *lastDown = received;
        }
    });
    return reply;
}

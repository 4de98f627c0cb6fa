// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QNetworkAccessManager>

/// A network access manager whose replies report their upload and download progress to the
/// process-wide NetworkMeter.
///
/// Redirects are followed only within the same origin (scheme, host and port): the bearer token
/// and the routing API key ride in the request headers and must never reach another host. A
/// request may still ask to handle redirects itself; it cannot ask for more.
class MeteredNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit MeteredNetworkAccessManager(QObject* parent = nullptr);

    /// Replies created and not yet finished.
    int pendingReplies() const { return m_pending; }

protected:
    QNetworkReply* createRequest(
        Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    int m_pending = 0;
};

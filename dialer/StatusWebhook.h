// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QObject>

class GraphQLClient;

/// Delivers call control's call-status reports to the call-control service, without a token.
/// A failed send is retried three times, 500, 1000 and 1500 ms after each failure; then the
/// report is dropped silently. Pending retries die with this object. GUI thread only.
class StatusWebhook : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetries = 3;
    static constexpr int kRetryStepMs = 500;

    StatusWebhook(GraphQLClient* gql, const QString& url, QObject* parent = nullptr);

    /// Sends {"input": {"request": record}}.
    void send(const QJsonObject& record);

private:
    void attempt(const QJsonObject& body, int n);

    GraphQLClient* m_gql;
    QString m_url;
};

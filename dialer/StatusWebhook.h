// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

class GraphQLClient;

/// Delivers call control's call-status reports to the call-control service, without a token.
/// A send fails only on an error of the transport or an HTTP error status; any answer the
/// service gave takes it, whatever its body (an empty one, a plain "OK"). Each failed try is logged and
/// retried three times, 500, 1000 and 1500 ms after each failure; then the report is dropped. One call's
/// reports go one at a time, in the order given: a later one is sent once the earlier one is answered or
/// given up, so the service's last word is the call's last state. Reports of different calls do not wait for
/// each other. Pending reports and retries die with this object. GUI thread only.
class StatusWebhook : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetries = 3;
    static constexpr int kRetryStepMs = 500;

    StatusWebhook(GraphQLClient* gql, const QString& url, QObject* parent = nullptr);

    /// Sends {"input": {"request": record}}, after the reports of the same "call_id" sent before.
    void send(const QJsonObject& record);

private:
    void attempt(const QString& callId, int n);
    void settled(const QString& callId);

    GraphQLClient* m_gql;
    QString m_url;
    /// Bodies waiting per call; the first one is being sent.
    QHash<QString, QList<QJsonObject>> m_queues;
};

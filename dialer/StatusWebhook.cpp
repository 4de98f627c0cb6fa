// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StatusWebhook.h"

#include <QPointer>
#include <QTimer>

#include "GraphQLClient.h"
#include "LogRedact.h"
#include "ReplyShows.h"

StatusWebhook::StatusWebhook(GraphQLClient* gql, const QString& url, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
    , m_url(url)
{
}

void StatusWebhook::send(const QJsonObject& record)
{
    const QString callId = record.value(QStringLiteral("call_id")).toString();
    QList<QJsonObject>& queue = m_queues[callId];
    queue.append(
        QJsonObject { { QStringLiteral("input"), QJsonObject { { QStringLiteral("request"), record } } } });
    // Sent side by side, a delayed "in-progress" could land after "completed" and stand as the
    // call's final state.
    if (queue.size() == 1)
        attempt(callId, 0);
}

void StatusWebhook::attempt(const QString& callId, int n)
{
    QPointer<StatusWebhook> self(this);
    const QJsonObject body = m_queues.value(callId).constFirst();
    m_gql->postJson(
        m_url, body, QString(),
        [self, callId, n](const QJsonObject& data, const QString& replyError) {
            if (!self)
                return;
            // Whatever its body, an answer the service gave is the report taken.
            const QString error = ReplyShows::check(u"status webhook", data, replyError);
            if (!error.isEmpty())
                qWarning().noquote() << "[Dialer] status report of" << logId(callId) << "not taken (try"
                                     << n + 1 << "):" << logError(error);
            if (error.isEmpty() || n >= kRetries) {
                self->settled(callId);
                return;
            }
            // Counted from the failure's arrival, so a slow failure does not shorten the pause.
            QTimer::singleShot((n + 1) * kRetryStepMs, Qt::PreciseTimer, self.data(),
                [self, callId, n] { self->attempt(callId, n + 1); });
        },
        GraphQLClient::Resend::Allowed, GraphQLClient::Body::Unread);
}

void StatusWebhook::settled(const QString& callId)
{
    auto it = m_queues.find(callId);
    if (it == m_queues.end())
        return;
    it->removeFirst();
    if (it->isEmpty()) {
        m_queues.erase(it);
        return;
    }
    attempt(callId, 0);
}

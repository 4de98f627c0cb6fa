// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StatusWebhook.h"

#include <QPointer>
#include <QTimer>

#include "GraphQLClient.h"

StatusWebhook::StatusWebhook(GraphQLClient* gql, const QString& url, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
    , m_url(url)
{
}

void StatusWebhook::send(const QJsonObject& record)
{
    attempt(
        QJsonObject { { QStringLiteral("input"), QJsonObject { { QStringLiteral("request"), record } } } },
        0);
}

void StatusWebhook::attempt(const QJsonObject& body, int n)
{
    QPointer<StatusWebhook> self(this);
    m_gql->postJson(m_url, body, QString(), [self, body, n](const QJsonObject&, const QString& error) {
        if (!self || error.isEmpty() || n >= kRetries)
            return;
        // Counted from the failure's arrival, so a slow failure does not shorten the pause.
        QTimer::singleShot((n + 1) * kRetryStepMs, Qt::PreciseTimer, self.data(),
            [self, body, n] { self->attempt(body, n + 1); });
    });
}

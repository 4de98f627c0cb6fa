// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KestrinClient.h"

#include <QDebug>
#include <QUrl>
#include <QUrlQuery>
#include <utility>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "Guarded.h"
#include "Store.h"

namespace {
// Read once, before main runs; the base is joined to the paths as text.
const QString kBase = qEnvironmentVariableIsSet("ORVIX_KESTRIN") ? qEnvironmentVariable("ORVIX_KESTRIN")
                                                                 : Endpoints::DefaultKestrinBase;
const QString kApiKeyOverride = qEnvironmentVariable("ORVIX_KESTRIN_API_KEY");

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

KestrinClient::KestrinClient(GraphQLClient* graphql, Store* store, QObject* parent)
    : QObject(parent)
    , m_graphql(graphql)
    , m_store(store)
{
}

QString KestrinClient::baseUrl()
{
    return kBase;
}

QString KestrinClient::setAvailabilityUrl()
{
    return kBase + QStringLiteral("/set_availability");
}

QString KestrinClient::heartbeatAckUrl()
{
    return kBase + QStringLiteral("/heartbeat_ack");
}

QString KestrinClient::apiKey(const Store* store)
{
    if (!kApiKeyOverride.isEmpty())
        return kApiKeyOverride;
    return store ? store->kestrinApiKey() : QString();
}

void KestrinClient::pushReadiness(bool ready, const QString& mode)
{
    const QString userId = m_store->userId();
    if (userId.isEmpty())
        return;
    const QString deviceId = m_store->deviceId();
    if (deviceId.isEmpty())
        return;
    const Push push { ready, mode, userId, deviceId };
    // An earlier push still on its way must not land after this one; the latest waiting state
    // replaces any other that waits with it.
    if (m_inFlight) {
        m_waiting = push;
        return;
    }
    send(push);
}

void KestrinClient::send(const Push& push)
{
    m_inFlight = true;
    QUrl url(setAvailabilityUrl(), QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), push.userId);
    query.addQueryItem(QStringLiteral("device_id"), push.deviceId);
    query.addQueryItem(QStringLiteral("ready"), flag(push.ready));
    if (!push.mode.isEmpty())
        query.addQueryItem(QStringLiteral("mode"), push.mode);
    url.setQuery(query);
    m_graphql->postWithApiKey(url.toString(QUrl::FullyEncoded), apiKey(m_store),
        guardedBy(this, [this, push](const QJsonObject&, const QString& error) {
            if (error.isEmpty())
                qInfo().noquote() << "[Availability] Kestrin set_availability ready=" << flag(push.ready)
                                  << "OK for clientId=" << push.userId << "deviceId=" << push.deviceId;
            else
                qWarning().noquote() << "[Availability] Kestrin set_availability(ready=" << flag(push.ready)
                                     << ") FAILED for clientId=" << push.userId
                                     << "deviceId=" << push.deviceId << ":" << error;
            m_inFlight = false;
            if (m_waiting)
                send(*std::exchange(m_waiting, std::nullopt));
        }));
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KestrinClient.h"

#include <QDebug>
#include <QUrl>
#include <QUrlQuery>
#include <utility>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Read once, before main runs; the base is joined to the paths as text.
const QString& kBase = Endpoints::Kestrin;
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
    return kBase + Endpoints::SetAvailabilityPath;
}

QString KestrinClient::heartbeatAckUrl()
{
    return kBase + Endpoints::HeartbeatAckPath;
}

QString KestrinClient::apiKey(const Store* store)
{
    if (!kApiKeyOverride.isEmpty())
        return kApiKeyOverride;
    return store ? store->kestrinApiKey() : QString();
}

std::optional<KestrinClient::Push> KestrinClient::pushFor(bool ready, const QString& mode) const
{
    const QString userId = m_store->userId();
    const QString deviceId = m_store->deviceId();
    if (userId.isEmpty() || deviceId.isEmpty())
        return std::nullopt;
    return Push { ready, mode, userId, deviceId };
}

void KestrinClient::pushReadiness(bool ready, const QString& mode)
{
    if (m_closed)
        return;
    const std::optional<Push> push = pushFor(ready, mode);
    if (!push)
        return;
    // An earlier push still on its way must not land after this one; the latest waiting state
    // replaces any other that waits with it.
    if (m_inFlight) {
        m_waiting = push;
        return;
    }
    send(*push);
}

void KestrinClient::close()
{
    m_closed = true;
    m_waiting.reset();
}

void KestrinClient::pushLast(bool ready, const QString& mode)
{
    if (m_closed)
        return;
    close();
    const std::optional<Push> push = pushFor(ready, mode);
    if (!push)
        return;
    // Left in flight, an earlier report could be applied after this one.
    if (m_reply) {
        qInfo("[Availability] Kestrin set_availability in flight abandoned for the last report");
        ++m_sent; // its reply, even one delivered by the abort itself, is no longer awaited
        m_inFlight = false;
        QNetworkReply* earlier = m_reply;
        m_reply = nullptr;
        earlier->abort();
    }
    send(*push);
}

void KestrinClient::send(const Push& push)
{
    m_inFlight = true;
    const quint64 number = ++m_sent;
    QUrl url(setAvailabilityUrl(), QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), push.userId);
    query.addQueryItem(QStringLiteral("device_id"), push.deviceId);
    query.addQueryItem(QStringLiteral("ready"), flag(push.ready));
    if (!push.mode.isEmpty())
        query.addQueryItem(QStringLiteral("mode"), push.mode);
    url.setQuery(query);
    m_reply = m_graphql->postWithApiKey(url.toString(QUrl::FullyEncoded), apiKey(m_store),
        guardedBy(this, [this, push, number, url](const QJsonObject& data, const QString& replyError) {
            // An abandoned report.
            if (number != m_sent)
                return;
            // Its body says nothing to read; only one that says the push was not taken fails.
            const QString error = ReplyShows::check(u"readiness push", data, replyError);
            if (error.isEmpty())
                qInfo().noquote() << "[Availability] Kestrin set_availability ready=" << flag(push.ready)
                                  << "OK for clientId=" << logId(push.userId) << "deviceId=" << push.deviceId;
            else
                qWarning().noquote() << "[Availability] Kestrin set_availability(ready=" << flag(push.ready)
                                     << ") FAILED for clientId=" << logId(push.userId)
                                     << "deviceId=" << push.deviceId << ":" << logError(error, url);
            m_inFlight = false;
            m_reply = nullptr;
            if (m_waiting)
                send(*std::exchange(m_waiting, std::nullopt));
        }));
}

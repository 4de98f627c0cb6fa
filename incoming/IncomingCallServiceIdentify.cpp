// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Caller identification: the owner's token, the call's metadata and the prospect's name, then
// the one notification of a waiting call.
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

#include "CallController.h"
#include "CallStatusWords.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "IncomingCallService.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "Store.h"

namespace {
const QString kSignedAuth = QStringLiteral(
    "mutation GetSignedAuth($mapped_id: uuid = \"\", $user_id: uuid = \"\") {"
    " getSignedAuth_v3(request: {mapped_id: $mapped_id, user_id: $user_id})"
    " { auth_token id refresh_token status } }");
const QString kCallMetadata = QStringLiteral(
    "query GetCallMetadata($id: uuid!) { orvix_calls_by_pk(id: $id)"
    " { client_id phone_from phone_to call_status type agent_id agent { name } } }");
const QString kProspectName = QStringLiteral(
    "query GetProspectName($client_id: uuid!, $phones: [String!]!) {"
    " orvix_prospects(where: {client_id: {_eq: $client_id}, phone: {_in: $phones}},"
    " order_by: {created_at: desc}, limit: 1) { name } }");

const QStringList kDirections { QStringLiteral("inbound"), QStringLiteral("outbound") };

bool isEnded(const QString& status)
{
    static const QStringList ended { QStringLiteral("completed"), QStringLiteral("failed"),
        QStringLiteral("cancelled"), QStringLiteral("no-answer"), QStringLiteral("busy") };
    return ended.contains(status.toLower());
}

struct Metadata
{
    QString clientId, status, type, phoneFrom, agentId, agentName, customer;
};

Metadata readMetadata(const QJsonObject& data)
{
    const QJsonObject row = data.value(QLatin1String("orvix_calls_by_pk")).toObject();
    Metadata m;
    m.clientId = row.value(QLatin1String("client_id")).toString();
    m.status = row.value(QLatin1String("call_status")).toString();
    m.type = row.value(QLatin1String("type")).toString();
    m.phoneFrom = row.value(QLatin1String("phone_from")).toString();
    m.agentId = row.value(QLatin1String("agent_id")).toString();
    m.agentName = IncomingCall::cleanName(row.value(QLatin1String("agent")).toObject().value(QLatin1String("name")).toString());
    const QString raw = m.type == QLatin1String("outbound") ? row.value(QLatin1String("phone_to")).toString() : m.phoneFrom;
    m.customer = IncomingCall::cleanNumber(raw);
    return m;
}
} // namespace

QString IncomingCallService::effectiveToken() const
{
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

QString IncomingCallService::effectiveOwner() const
{
    return m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
}

void IncomingCallService::mintOwnerToken(const QString& owner, TokenCallback done)
{
    if (owner.isEmpty() || owner == m_store->userId() || owner == effectiveOwner()) {
        done(effectiveToken());
        return;
    }
    const QJsonObject vars { { QStringLiteral("mapped_id"), owner }, { QStringLiteral("user_id"), m_store->userId() } };
    m_graphql->request(Endpoints::Zephel, kSignedAuth, vars, m_store->authToken(),
        current([this, owner, done](const QJsonObject& data, const QString& error) {
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Incoming] mintOwnerToken FAILED for" << logId(owner) << ":"
                                     << logError(error);
                done(effectiveToken());
                return;
            }
            const QString token = data.value(QLatin1String("getSignedAuth_v3"))
                                      .toObject()
                                      .value(QLatin1String("auth_token"))
                                      .toString();
            if (token.isEmpty()) {
                qWarning().noquote() << "[Incoming] mintOwnerToken: empty token for" << logId(owner);
                done(effectiveToken());
                return;
            }
            qInfo().noquote() << "[Incoming] owner token minted for tenant" << logId(owner);
            done(token);
        }));
}

void IncomingCallService::enrichCallMetadata(const QString& callId, const QString& token)
{
    m_graphql->request(Endpoints::Orvix, kCallMetadata, { { QStringLiteral("id"), callId } }, token,
        current([this, callId, token](const QJsonObject& data, const QString& error) {
            const int i = indexOf(callId);
            if (i < 0) {
                // Answered before its details came: they go to the call in hand.
                if (!error.isEmpty() || callId != m_callController->callId())
                    return;
                const Metadata m = readMetadata(data);
                qInfo().noquote() << "[Incoming] metadata after answer: agentId=" << logId(m.agentId)
                                  << "customer=" << logPhone(m.customer);
                m_callController->adoptInboundDetails(callId, m.agentId, m.agentName, m.customer, token);
                return;
            }
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Incoming] metadata fetch failed (still ringing):"
                                     << logError(error);
                notifyOnce(callId);
                return;
            }
            const Metadata m = readMetadata(data);
            qInfo().noquote() << "[Incoming] metadata status=" << logKnown(m.status, CallStatusWords::known())
                              << "type=" << logKnown(m.type, kDirections)
                              << "phoneFrom=" << logPhone(m.phoneFrom) << "agentId=" << logId(m.agentId);
            if (isEnded(m.status)) {
                qInfo().noquote() << "[Incoming] call already terminal — dismissing" << callId;
                removeCall(callId);
                return;
            }
            IncomingCall& call = m_calls[i];
            if (!m.customer.isEmpty())
                call.number = m.customer;
            if (call.name.isEmpty() && !m.agentName.isEmpty())
                call.name = m.agentName;
            call.agentId = m.agentId;
            call.agentName = m.agentName;
            call.language = m.agentId.isEmpty() ? QStringLiteral("hi") : QStringLiteral("en");
            if (!m.clientId.isEmpty())
                call.ownerClientId = m.clientId;
            const QString owner = call.ownerClientId;
            emit changed();
            resolveProspectName(owner, m.customer, callId);
        }));
}

void IncomingCallService::resolveProspectName(const QString& clientId, const QString& phone, const QString& callId)
{
    if (clientId.isEmpty() || phone.isEmpty()) {
        notifyOnce(callId);
        return;
    }
    const IncomingCall* call = find(callId);
    const QString token = call && !call->ownerToken.isEmpty() ? call->ownerToken : effectiveToken();
    const QJsonObject vars { { QStringLiteral("client_id"), clientId },
        { QStringLiteral("phones"), QJsonArray::fromStringList(phoneLookupVariants(phone)) } };
    m_graphql->request(Endpoints::Orvix, kProspectName, vars, token,
        current([this, callId](const QJsonObject& data, const QString& error) {
            const int i = indexOf(callId);
            if (i < 0)
                return;
            if (error.isEmpty()) {
                const QJsonArray rows = data.value(QLatin1String("orvix_prospects")).toArray();
                const QString name = IncomingCall::cleanName(
                    rows.isEmpty() ? QString() : rows.first().toObject().value(QLatin1String("name")).toString());
                if (!name.isEmpty()) {
                    m_calls[i].name = name;
                    emit changed();
                }
            }
            notifyOnce(callId);
        }));
}

void IncomingCallService::notifyOnce(const QString& callId)
{
    const int i = indexOf(callId);
    if (i < 0 || m_calls.at(i).notified)
        return;
    m_calls[i].notified = true;
    if (!isIdle()) {
        qInfo().noquote() << "[Incoming] on a call — queued silently (no OS notification) for" << callId;
        return;
    }
    const IncomingCall& call = m_calls.at(i);
    emit ringStarted(call.number, call.name.isEmpty() ? QStringLiteral("Incoming") : call.name);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Ringing and missed calls: the ringtone, the ring-status poll of waiting calls and the records
// of a call nobody took.
#include <QDebug>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include "CallController.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "IncomingCallService.h"
#include "IncomingRingtone.h"
#include "LogRedact.h"
#include "Store.h"

namespace {
const QString kRingStatus = QStringLiteral(
    "query RingStatus($id: uuid!) { orvix_calls_by_pk(id: $id) { call_status }"
    " orvix_notified_calls(where: {call_id: {_eq: $id}, status: {_eq: \"picked\"}}) { client_id } }");
const QString kUpsertNotified = QStringLiteral(
    "mutation UpsertNotifiedCallStatus($call_id: uuid!, $client_id: uuid!, $status: String!) {"
    " insert_orvix_notified_calls(objects: [{call_id: $call_id, client_id: $client_id, status: $status}],"
    " on_conflict: {constraint: notified_calls_call_id_client_id_key, update_columns: [status]})"
    " { affected_rows } }");

bool callerEnded(const QString& status)
{
    static const QStringList ended { QStringLiteral("busy"), QStringLiteral("failed"), QStringLiteral("missed"),
        QStringLiteral("hangup"), QStringLiteral("canceled"), QStringLiteral("rejected"), QStringLiteral("completed"),
        QStringLiteral("cancelled"), QStringLiteral("no-answer"), QStringLiteral("disconnected") };
    return ended.contains(status.toLower());
}

bool isDnd(const Store* store)
{
    return store->presenceMode() == QLatin1String("dnd");
}
} // namespace

bool IncomingCallService::ringtonePlaying() const
{
    return m_ringtone->isPlaying();
}

void IncomingCallService::startRing()
{
    if (m_ringtone->isSounding())
        return;
    if (!isIdle()) {
        qInfo("[Incoming] on a call — queuing new call silently (no ring)");
        return;
    }
    m_ringtone->start();
}

void IncomingCallService::stopRing()
{
    m_ringtone->stop();
}

QString IncomingCallService::ringStatusToken(const IncomingCall& call) const
{
    if (!call.ownerToken.isEmpty())
        return call.ownerToken;
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

void IncomingCallService::pollRingStatus()
{
    if (m_calls.isEmpty()) {
        m_ringPollTimer->stop();
        return;
    }
    QStringList ids;
    for (const IncomingCall& c : std::as_const(m_calls))
        ids << c.callId;
    for (const QString& id : std::as_const(ids)) {
        const int i = indexOf(id);
        if (i < 0)
            continue;
        const int polls = m_calls[i].pollCount++;
        if (polls < m_ringPollLimit) {
            queryRingStatus(id, false);
        } else if (polls == m_ringPollLimit) {
            // One last look before giving up: a pickup elsewhere is never a missed call here.
            qInfo().noquote() << "[Incoming] ring timed out (no pickup) — missed" << id;
            queryRingStatus(id, true);
        }
    }
}

void IncomingCallService::queryRingStatus(const QString& callId, bool last)
{
    const IncomingCall* call = find(callId);
    m_graphql->request(Endpoints::Orvix, kRingStatus, { { QStringLiteral("id"), callId } }, ringStatusToken(*call),
        current([this, callId, last](const QJsonObject& data, const QString& error) {
            onRingStatus(callId, last, data, error);
        }));
}

void IncomingCallService::onRingStatus(const QString& callId, bool last, const QJsonObject& data, const QString& error)
{
    if (indexOf(callId) < 0)
        return;
    const bool picked = error.isEmpty() && !data.value(QLatin1String("orvix_notified_calls")).toArray().isEmpty();
    // The pickup is read before the status: a call someone took ends too, and is not missed.
    if (picked) {
        qInfo().noquote() << "[Incoming] another agent picked — dismissing" << callId;
        removeCall(callId);
        return;
    }
    if (last) {
        giveUpAsMissed(callId);
        return;
    }
    if (!error.isEmpty())
        return;
    const QString status = data.value(QLatin1String("orvix_calls_by_pk"))
                               .toObject()
                               .value(QLatin1String("call_status"))
                               .toString()
                               .toLower();
    if (callerEnded(status)) {
        qInfo().noquote() << "[Incoming] caller ended before pickup (status=" << status << ") — missed, dismissing"
                          << callId;
        giveUpAsMissed(callId);
    }
}

void IncomingCallService::giveUpAsMissed(const QString& callId)
{
    markNotified(callId, QStringLiteral("missed"));
    logMissedCall(callId);
    removeCall(callId);
}

void IncomingCallService::markNotified(const QString& callId, const QString& status)
{
    if (callId.isEmpty())
        return;
    if (status == QLatin1String("missed") && isDnd(m_store)) {
        qInfo().noquote() << "[Incoming] agent is DND — not recording missed notified_calls for" << callId;
        return;
    }
    const QJsonObject vars { { QStringLiteral("call_id"), callId }, { QStringLiteral("client_id"), m_store->userId() },
        { QStringLiteral("status"), status } };
    m_graphql->request(Endpoints::Orvix, kUpsertNotified, vars, m_store->authToken(),
        current([status](const QJsonObject&, const QString& error) {
            if (!error.isEmpty())
                qWarning().noquote() << "[Incoming] markNotified" << status << "failed:" << logError(error);
            else
                qInfo().noquote() << "[Incoming] marked notified_calls =" << status;
        }));
}

void IncomingCallService::markPicked(const QString& callId, const QString& ownerToken)
{
    const QJsonObject vars { { QStringLiteral("call_id"), callId }, { QStringLiteral("client_id"), m_store->userId() },
        { QStringLiteral("status"), QStringLiteral("picked") } };
    m_graphql->request(Endpoints::Orvix, kUpsertNotified, vars, m_store->authToken(),
        current([](const QJsonObject&, const QString& error) {
            if (!error.isEmpty())
                qWarning().noquote() << "[Incoming] pickup upsert failed:" << logError(error);
        }));
    IncomingCall owner;
    owner.ownerToken = ownerToken;
    m_graphql->request(Endpoints::Orvix, kRingStatus, { { QStringLiteral("id"), callId } }, ringStatusToken(owner),
        current([this, callId](const QJsonObject& data, const QString& error) {
            if (!error.isEmpty())
                return;
            const QString me = m_store->userId();
            for (const QJsonValue& row : data.value(QLatin1String("orvix_notified_calls")).toArray()) {
                const QString client = row.toObject().value(QLatin1String("client_id")).toString();
                if (!client.isEmpty() && client != me) {
                    qInfo().noquote()
                        << "[Incoming] notified_calls: client" << logId(client) << "also claimed" << callId
                        << "— informational; the offer's outcome decides";
                    break;
                }
            }
        }));
}

void IncomingCallService::logMissedCall(const QString& callId)
{
    if (callId.isEmpty())
        return;
    if (isDnd(m_store)) {
        qInfo().noquote() << "[Incoming] agent is DND — not logging missed call to history for" << callId;
        return;
    }
    const IncomingCall* call = find(callId);
    QJsonObject entry {
        { QStringLiteral("id"), callId },
        { QStringLiteral("number"), call ? call->number : QString() },
        { QStringLiteral("type"), QStringLiteral("inbound") },
        { QStringLiteral("status"), QStringLiteral("missed") },
        { QStringLiteral("duration"), 0 },
        { QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) },
        { QStringLiteral("agentName"), call ? call->name : QString() },
        { QStringLiteral("transcript"), QJsonArray() },
        { QStringLiteral("data"), QJsonArray() },
    };
    m_store->appendCallLog(entry);
    qInfo().noquote() << "[Incoming] logged missed inbound call to history:" << callId;
    emit missedLogged();
}

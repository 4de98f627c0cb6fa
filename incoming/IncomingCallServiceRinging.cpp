// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Ringing and missed calls: the ringtone, the ring-status poll of waiting calls and the records
// of a call nobody took.
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <utility>

#include "CallController.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "Guarded.h"
#include "IncomingCallService.h"
#include "IncomingRingtone.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Sounds the ringtone, polls the waiting calls and settles those that nobody here took. A timer
// tick sends at most one query per waiting call, with a token of the account that owns it. The
// reply is judged in a fixed order: picked up elsewhere, last look used up, ended by the caller.
// The first only dismisses the call, while the other two record it as missed, except that presence
// mode "dnd" suppresses both missed records. The "picked" row of an accepted call is written here
// as well.
bool callerEnded(const QString& status)
{
    static const QStringList ended { QStringLiteral("busy"), QStringLiteral("failed"), QStringLiteral("missed"),
        QStringLiteral("hangup"), QStringLiteral("canceled"), QStringLiteral("rejected"), QStringLiteral("completed"),
        QStringLiteral("cancelled"), QStringLiteral("no-answer"), QStringLiteral("disconnected") };
    return ended.contains(status.toLower());
}

// An upsert of the notified-calls row is done only when it says it wrote the row.
QString notifiedError(const QJsonObject& data, const QString& replyError)
{
    return ReplyShows::check(u"UpsertNotifiedCallStatus", data, replyError);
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
    // A ringtone that already sounds is left running, so a second waiting call does not restart
    // it.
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

void IncomingCallService::pollRingStatus()
{
    // The poll ends itself on the first tick that finds nothing waiting.
    if (m_calls.isEmpty()) {
        m_ringPollTimer->stop();
        return;
    }
    QStringList ids;
    // The ids are gathered first because handling one call may remove it from m_calls, which must
    // not happen under a loop over that list. Each id is therefore looked up again below.
    for (const IncomingCall& c : std::as_const(m_calls))
        ids << c.callId;
    for (const QString& id : std::as_const(ids)) {
        const int i = indexOf(id);
        if (i < 0)
            continue;
        // The count before the increment decides. With the default limit of 20, counts 0 to 19
        // send ordinary queries and count 20 sends the last one. From 21 on nothing is sent, so
        // the last look is not repeated while its reply is awaited. At 3000 ms per tick it falls
        // 60 seconds after the first query.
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
    // The id must be queued when this is called, since the owner is read from the record straight
    // away. pollRingStatus() looks it up just before.
    const IncomingCall* call = find(callId);
    const quint64 session = m_session;
    m_callController->tokens()->withToken(DialerDocuments::RingStatus, call->ownerClientId,
        guardedBy(this, [this, session, callId, last](const QString& token) {
            // The call may have been accepted, declined or dismissed while the token was awaited;
            // then no query is worth sending.
            if (session != m_session || indexOf(callId) < 0)
                return;
            // No token of the call's account: the poll reads nothing, and counts as one.
            if (token.isEmpty()) {
                onRingStatus(callId, last, {}, QStringLiteral("no token of the call's account"));
                return;
            }
            m_graphql->request(Endpoints::Orvix, DialerDocuments::RingStatus,
                { { QStringLiteral("id"), callId } }, token,
                current([this, callId, last](const QJsonObject& data, const QString& error) {
                    onRingStatus(callId, last, data, error);
                }));
        }));
}

void IncomingCallService::onRingStatus(const QString& callId, bool last, const QJsonObject& data, const QString& error)
{
    const int i = indexOf(callId);
    if (i < 0)
        return;
    // Each part is read for itself: what one does not show is not known, never "nobody" or "ringing".
    // A call not there has no status yet.
    const QString pickedError = ReplyShows::check(u"RingStatus", data, error, u"orvix_notified_calls");
    const QString statusError = ReplyShows::check(u"RingStatus", data, error, u"orvix_calls_by_pk");
    // The exchange runs only when a part is unreadable, and it sets the flag as it reads it. The
    // first failure of a call is thus logged, and later ticks stay quiet.
    if ((!pickedError.isEmpty() || !statusError.isEmpty())
        && !std::exchange(m_calls[i].ringUnreadLogged, true))
        qWarning().noquote() << "[Incoming] ring status unreadable for" << logId(callId)
                             << "(said once for the call):"
                             << logError(pickedError.isEmpty() ? statusError : pickedError);
    // Any returned row counts as a pickup; its fields are not examined here. An unreadable part
    // counts as no pickup, so the call is not dismissed on a guess.
    const bool picked
        = pickedError.isEmpty() && !data.value(QLatin1String("orvix_notified_calls")).toArray().isEmpty();
    // The pickup is read before the status: a call someone took ends too, and is not missed.
    if (picked) {
        qInfo().noquote() << "[Incoming] another agent picked — dismissing" << callId;
        removeCall(callId);
        return;
    }
    // The last look settles the call even when nothing could be read, so a call without a usable
    // token does not stay queued for good.
    if (last) {
        giveUpAsMissed(callId);
        return;
    }
    // An unreadable status leaves the call waiting, and the next tick asks again.
    if (!statusError.isEmpty())
        return;
    // A missing row or field gives an empty string, which is not among the ended words, so the
    // call goes on waiting.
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

// The removal has to come last, because logMissedCall() takes the number and name from the queued
// record. The upsert's reply is not awaited, so a failed write does not hold the call in the
// queue.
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
    // Only "missed" is held back in this mode; another status would still be written.
    if (status == QLatin1String("missed") && isDnd(m_store)) {
        qInfo().noquote() << "[Incoming] agent is DND — not recording missed notified_calls for" << callId;
        return;
    }
    const QJsonObject vars { { QStringLiteral("call_id"), callId }, { QStringLiteral("client_id"), m_store->userId() },
        { QStringLiteral("status"), status } };
    // Uses a token already known, looked up without an owner, whereas markPicked() looks one up
    // for the call's owner. The outcome is only logged.
    m_graphql->request(Endpoints::Orvix, DialerDocuments::UpsertNotifiedCallStatus, vars,
        m_callController->tokens()->known(DialerDocuments::UpsertNotifiedCallStatus, {}),
        current([status](const QJsonObject& data, const QString& replyError) {
            const QString error = notifiedError(data, replyError);
            if (!error.isEmpty())
                qWarning().noquote() << "[Incoming] markNotified" << status << "failed:" << logError(error);
            else
                qInfo().noquote() << "[Incoming] marked notified_calls =" << status;
        }));
}

// Sends the upsert and then the check for other claims without waiting for the first reply, so the
// check may or may not already see this user's row. Neither result changes the accepted call; both
// only reach the log.
void IncomingCallService::markPicked(const QString& callId, const QString& owner)
{
    CallTokens* tokens = m_callController->tokens();
    const QJsonObject vars { { QStringLiteral("call_id"), callId }, { QStringLiteral("client_id"), m_store->userId() },
        { QStringLiteral("status"), QStringLiteral("picked") } };
    m_graphql->request(Endpoints::Orvix, DialerDocuments::UpsertNotifiedCallStatus, vars,
        tokens->known(DialerDocuments::UpsertNotifiedCallStatus, owner),
        current([](const QJsonObject& data, const QString& replyError) {
            const QString error = notifiedError(data, replyError);
            if (!error.isEmpty())
                qWarning().noquote() << "[Incoming] pickup upsert failed:" << logError(error);
        }));
    // Only the owner's token may read who else claimed the call; without it nothing is asked.
    const quint64 session = m_session;
    tokens->withToken(
        DialerDocuments::RingStatus, owner, guardedBy(this, [this, session, callId](const QString& token) {
            if (session != m_session || token.isEmpty())
                return;
            m_graphql->request(Endpoints::Orvix, DialerDocuments::RingStatus,
                { { QStringLiteral("id"), callId } }, token,
                current([this, callId](const QJsonObject& data, const QString& error) {
                    if (!error.isEmpty())
                        return;
                    const QString me = m_store->userId();
                    for (const QJsonValue& row :
                        data.value(QLatin1String("orvix_notified_calls")).toArray()) {
                        const QString client = row.toObject().value(QLatin1String("client_id")).toString();
                        // The user's own row and rows without a client are passed over. One other
                        // claimant is enough for the log line, so the loop ends there.
                        if (!client.isEmpty() && client != me) {
                            qInfo().noquote()
                                << "[Incoming] notified_calls: client" << logId(client) << "also claimed"
                                << callId << "— informational; the offer's outcome decides";
                            break;
                        }
                    }
                }));
        }));
}

void IncomingCallService::logMissedCall(const QString& callId)
{
    if (callId.isEmpty())
        return;
    // Tested here as well as in markNotified(), because the local history and the server row are
    // separate records and both must stay free of the missed call.
    if (isDnd(m_store)) {
        qInfo().noquote() << "[Incoming] agent is DND — not logging missed call to history for" << callId;
        return;
    }
    const IncomingCall* call = find(callId);
    // Without a queued record the entry is still written, with an empty number and name. The
    // creation time is the moment of logging in UTC, not the time the call was queued, and
    // agentName carries the queued call's display name.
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
    // Emitted after the append, so a listener that reads the store's history finds the new entry
    // there.
    emit missedLogged();
}

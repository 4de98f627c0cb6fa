// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Caller identification: the owner's token, the call's metadata and the prospect's name, then
// the one notification of a waiting call.
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

#include "CallController.h"
#include "CallStatusWords.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "Guarded.h"
#include "IncomingCallService.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Finds out who is calling and raises the one announcement of a waiting call. The metadata reply
// updates the queued record, and its owner and customer number then drive the search for the
// prospect's name. Failed lookups still end in notifyOnce(), so a call is announced with whatever
// is known. Without a token of the owning account the call is marked unread, and readUnread()
// fetches its details again when one comes. Replies find their call again by id, since the queue
// may have changed while they were on their way.
const QStringList kDirections { QStringLiteral("inbound"), QStringLiteral("outbound") };

// Compares in lower case, so "Completed" counts as ended. An empty or unlisted status does not,
// and such a call stays in the queue.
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

// Absent fields, or a reply without the row, give empty strings rather than an error, so users of
// the result test each field for emptiness before overwriting what they hold.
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
    // The customer is the far end of the call: with type "outbound", from 100 to 200, it is 200.
    // Any other type, an empty one included, takes phone_from, here 100.
    const QString raw = m.type == QLatin1String("outbound") ? row.value(QLatin1String("phone_to")).toString() : m.phoneFrom;
    m.customer = IncomingCall::cleanNumber(raw);
    return m;
}
} // namespace

// The account that owns the call decides the token of its lookups: the agent's own for the own
// account, the session's for the account worked in, else one asked for that account.
void IncomingCallService::mintOwnerToken(const QString& owner, TokenCallback done)
{
    CallTokens* tokens = m_callController->tokens();
    const QString known = tokens->known(DialerDocuments::GetCallMetadata, owner);
    // A token already at hand is passed on at once, so done may run before this method returns.
    if (!known.isEmpty()) {
        done(known);
        return;
    }
    const quint64 session = m_session;
    tokens->ask(
        owner, guardedBy(this, [this, session, owner, done](const QString& token, const WriteResult& result) {
            // After a stop() done is not called at all, not even with an empty token, so no caller
            // may count on it for cleanup.
            if (session != m_session)
                return;
            if (token.isEmpty()) {
                qWarning().noquote() << "[Incoming] mintOwnerToken FAILED for" << logId(owner) << ":"
                                     << logError(result.error);
                done({});
                return;
            }
            qInfo().noquote() << "[Incoming] owner token minted for tenant" << logId(owner);
            done(token);
        }));
}

void IncomingCallService::enrichCallMetadata(const QString& callId, const QString& token)
{
    m_graphql->request(Endpoints::Orvix, DialerDocuments::GetCallMetadata,
        { { QStringLiteral("id"), callId } }, token,
        current([this, callId, token](const QJsonObject& data, const QString& replyError) {
            // A call not there has empty details, as one that holds none.
            const QString error = ReplyShows::check(u"GetCallMetadata", data, replyError);
            // The index is taken only now, because the position at the time of the request may
            // since belong to another call. A negative one means the call was answered or
            // dismissed meanwhile.
            const int i = indexOf(callId);
            if (i < 0) {
                // Answered before its details came: they go to the call in hand.
                if (!error.isEmpty() || callId != m_callController->callId())
                    return;
                const Metadata m = readMetadata(data);
                qInfo().noquote() << "[Incoming] metadata after answer: agentId=" << logId(m.agentId)
                                  << "customer=" << logPhone(m.customer);
                m_callController->adoptInboundDetails(callId, m.agentId, m.agentName, m.customer);
                return;
            }
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Incoming] metadata fetch failed (still ringing):"
                                     << logError(error);
                // A failed read must not keep the call silent: it is announced with the number and
                // name it already has.
                notifyOnce(callId);
                return;
            }
            const Metadata m = readMetadata(data);
            qInfo().noquote() << "[Incoming] metadata status=" << logKnown(m.status, CallStatusWords::known())
                              << "type=" << logKnown(m.type, kDirections)
                              << "phoneFrom=" << logPhone(m.phoneFrom) << "agentId=" << logId(m.agentId);
            // This check comes before the record is touched or announced, so a call that ended
            // before its details arrived is not presented as ringing.
            if (isEnded(m.status)) {
                qInfo().noquote() << "[Incoming] call already terminal — dismissing" << callId;
                removeCall(callId);
                return;
            }
            IncomingCall& call = m_calls[i];
            // With the details read, readUnread() passes over this call from now on.
            call.unread = false;
            if (!m.customer.isEmpty())
                call.number = m.customer;
            // The agent's name only fills a gap. A prospect's name found later by
            // resolveProspectName() replaces it, while a name already held is kept.
            if (call.name.isEmpty() && !m.agentName.isEmpty())
                call.name = m.agentName;
            call.agentId = m.agentId;
            call.agentName = m.agentName;
            // The choice rests only on whether an agent is set: "hi" without one, "en" with one.
            // accept() and reject() later pass this value on.
            call.language = m.agentId.isEmpty() ? QStringLiteral("hi") : QStringLiteral("en");
            if (!m.clientId.isEmpty())
                call.ownerClientId = m.clientId;
            // Copied before changed() is emitted: a slot may alter the queue, after which the
            // reference into m_calls could no longer be used.
            const QString owner = call.ownerClientId;
            emit changed();
            resolveProspectName(owner, m.customer, callId);
        }));
}

void IncomingCallService::resolveProspectName(const QString& clientId, const QString& phone, const QString& callId)
{
    // With no account or no number there is nothing to search by, so the chain ends here and the
    // call is announced as it stands.
    if (clientId.isEmpty() || phone.isEmpty()) {
        notifyOnce(callId);
        return;
    }
    // The prospect is looked for in the account that owns the call, with its token.
    const quint64 session = m_session;
    m_callController->tokens()->withToken(DialerDocuments::GetProspectName, clientId,
        guardedBy(this, [this, session, clientId, phone, callId](const QString& token) {
            if (session != m_session)
                return;
            // markUnread() also announces the call, so this branch needs no notifyOnce() of its
            // own.
            if (token.isEmpty()) {
                markUnread(callId, clientId);
                return;
            }
            const QJsonObject vars { { QStringLiteral("client_id"), clientId },
                { QStringLiteral("phones"), QJsonArray::fromStringList(phoneLookupVariants(phone)) } };
            m_graphql->request(Endpoints::Orvix, DialerDocuments::GetProspectName, vars, token,
                current([this, callId](const QJsonObject& data, const QString& replyError) {
                    const int i = indexOf(callId);
                    if (i < 0)
                        return;
                    const QString error = ReplyShows::check(u"GetProspectName", data, replyError);
                    if (!error.isEmpty())
                        qWarning().noquote() << "[Incoming] caller name lookup failed:" << logError(error);
                    if (error.isEmpty()) {
                        const QJsonArray rows = data.value(QLatin1String("orvix_prospects")).toArray();
                        // The first row wins. With no rows, or a name that cleans to nothing, the
                        // name already held stays.
                        const QString name = IncomingCall::cleanName(rows.isEmpty()
                                ? QString()
                                : rows.first().toObject().value(QLatin1String("name")).toString());
                        if (!name.isEmpty()) {
                            m_calls[i].name = name;
                            emit changed();
                        }
                    }
                    // Reached whether a name was found, none was found or the lookup failed. It
                    // goes by id again, since a slot of changed() may have altered the queue.
                    notifyOnce(callId);
                }));
        }));
}

void IncomingCallService::markUnread(const QString& callId, const QString& owner)
{
    const int i = indexOf(callId);
    if (i < 0) {
        // Answered before: its details go to the call in hand once they can be read.
        if (callId == m_callController->callId()) {
            m_unreadAnswered = callId;
            m_unreadAnsweredOwner = owner;
        }
        return;
    }
    qWarning().noquote() << "[Incoming] caller details of" << logId(callId)
                         << "could not be read: no token of the account that owns the call";
    // The flag guards the signal: marking the same call again does not emit changed() a second
    // time.
    if (!m_calls.at(i).unread) {
        m_calls[i].unread = true;
        emit changed();
    }
    notifyOnce(callId);
}

void IncomingCallService::readUnread(const QString& account)
{
    // Only looks up a token already held and asks for none, so a call made too early does nothing
    // and leaves the unread marks in place for the next one.
    const QString token = m_callController->tokens()->known(DialerDocuments::GetCallMetadata, account);
    if (token.isEmpty())
        return;
    for (const IncomingCall& call : std::as_const(m_calls)) {
        if (call.unread && call.ownerClientId == account)
            enrichCallMetadata(call.callId, token);
    }
    if (m_unreadAnswered.isEmpty() || m_unreadAnsweredOwner != account)
        return;
    // The details are of use only while that call is still the one in hand.
    if (m_unreadAnswered == m_callController->callId())
        enrichCallMetadata(m_unreadAnswered, token);
    // Forgotten in both cases: an ended call needs no details, and a later token of the account
    // must not start the same read again.
    m_unreadAnswered.clear();
    m_unreadAnsweredOwner.clear();
}

void IncomingCallService::notifyOnce(const QString& callId)
{
    const int i = indexOf(callId);
    if (i < 0 || m_calls.at(i).notified)
        return;
    // Set before the idle check, so a call that arrives during another one has used up its
    // announcement. Later calls of this method for it return early, even once the agent is idle.
    m_calls[i].notified = true;
    if (!isIdle()) {
        qInfo().noquote() << "[Incoming] on a call — queued silently (no OS notification) for" << callId;
        return;
    }
    const IncomingCall& call = m_calls.at(i);
    emit ringStarted(call.number, call.name.isEmpty() ? QStringLiteral("Incoming") : call.name);
}

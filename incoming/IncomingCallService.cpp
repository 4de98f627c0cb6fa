// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The queue: arrival of a notification, removal, and the rules that pick up waiting calls.
#include "IncomingCallService.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "AvailabilityService.h"
#include "CallController.h"
#include "CallTokens.h"
#include "DebugMode.h"
#include "GraphQLClient.h"
#include "GrpcWebNotificationClient.h"
#include "IncomingRingtone.h"
#include "LogRedact.h"
#include "Store.h"

namespace {
const QString kAvailable = QStringLiteral("available");
const QString kAway = QStringLiteral("away");
} // namespace

IncomingCallService::IncomingCallService(
    QNetworkAccessManager* nam, GraphQLClient* gql, Store* store, CallController* call, QObject* parent)
    : QObject(parent)
    , m_network(nam)
    , m_graphql(gql)
    , m_notifier(new GrpcWebNotificationClient(nam, this))
    , m_store(store)
    , m_callController(call)
    , m_ringPollTimer(new QTimer(this))
    , m_registrationTimer(new QTimer(this))
    , m_ringtone(new IncomingRingtone(this))
{
    // Set before a stream can open: the notifier sends no heartbeat acknowledgement while its
    // ackUrl is empty.
    m_notifier->ackUrl = AvailabilityService::heartbeatAckUrl();
    m_notifier->apiKey = AvailabilityService::kestrinApiKey(store);
    connect(m_notifier, &GrpcWebNotificationClient::notificationReceived, this, &IncomingCallService::onNotification);
    connect(m_notifier, &GrpcWebNotificationClient::connectedOk, this, &IncomingCallService::onConnectedOk);
    connect(m_notifier, &GrpcWebNotificationClient::streamError, this, &IncomingCallService::onStreamError);
    connect(m_callController, &CallController::stateChanged, this, &IncomingCallService::onCallStateChanged);
    // A token that arrives later gives calls marked unread another chance to have their details
    // read.
    connect(m_callController->tokens(), &CallTokens::tokenCame, this, &IncomingCallService::readUnread);
    m_ringPollTimer->setInterval(kRingPollMs);
    connect(m_ringPollTimer, &QTimer::timeout, this, &IncomingCallService::pollRingStatus);
    m_registrationTimer->setInterval(kRegistrationMs);
    connect(m_registrationTimer, &QTimer::timeout, this, &IncomingCallService::reRegister);
}

IncomingCallService::~IncomingCallService() = default;

// A snapshot by value for the interface. It does not follow the queue, so it has to be fetched
// again after changed().
QVariantList IncomingCallService::incomingCalls() const
{
    QVariantList list;
    for (const IncomingCall& c : m_calls)
        list.append(QVariantMap { { QStringLiteral("callId"), c.callId }, { QStringLiteral("number"), c.number },
            { QStringLiteral("name"), c.name }, { QStringLiteral("queuedAt"), c.queuedAtMs },
            { QStringLiteral("unread"), c.unread } });
    return list;
}

// The pointer leads into m_calls and holds only until the queue is next changed; it is null for a
// call that is not queued.
const IncomingCall* IncomingCallService::find(const QString& callId) const
{
    const int i = indexOf(callId);
    return i < 0 ? nullptr : &m_calls.at(i);
}

int IncomingCallService::indexOf(const QString& callId) const
{
    for (int i = 0; i < m_calls.size(); ++i) {
        if (m_calls.at(i).callId == callId)
            return i;
    }
    return -1;
}

bool IncomingCallService::isIdle() const
{
    return m_callController->state() == QLatin1String("idle");
}

// Runs fn after ms unless the session has changed by then, so work planned for one session does
// not act on the next. The timer has this object as its context and is dropped with it.
void IncomingCallService::later(int ms, std::function<void()> fn)
{
    QTimer::singleShot(ms, this, [this, session = m_session, fn = std::move(fn)] {
        if (session == m_session)
            fn();
    });
}

// Wraps a reply handler so that it runs only for the session that asked. The QPointer is tested
// first, because the wrapper may be held elsewhere and outlive this service, and reading m_session
// would then touch freed memory.
std::function<void(const QJsonObject&, const QString&)> IncomingCallService::current(
    std::function<void(const QJsonObject&, const QString&)> fn)
{
    return [alive = QPointer<IncomingCallService>(this), session = m_session, fn = std::move(fn)](
               const QJsonObject& data, const QString& error) {
        if (alive && alive->m_session == session)
            fn(data, error);
    };
}

// A delay of 0 still goes through the event loop, so the code that decided to answer finishes its
// own changes and signals before accept() starts.
void IncomingCallService::acceptLater(const QString& callId)
{
    later(0, [this, callId] { accept(callId); });
}

void IncomingCallService::onNotification(
    const QString& callId, const QString& clientId, const QString& type, const QString& extraDetails)
{
    Q_UNUSED(type)
    if (callId.isEmpty())
        return;
    // The id goes into backend queries and the bridge's URL: nothing but a UUID is taken.
    if (!IncomingCall::isCallId(callId)) {
        qWarning("[Incoming] notification with a malformed call id — ignored");
        return;
    }
    if (indexOf(callId) >= 0) {
        qInfo().noquote() << "[Incoming] duplicate notification, ignoring" << callId;
        return;
    }
    // A call that was already removed may be announced again; without this memory it would ring or
    // be answered a second time.
    if (m_finished.contains(callId)) {
        qInfo().noquote() << "[Incoming] notification for a finished call, ignoring" << callId;
        return;
    }
    // The dropped id is not remembered as finished, so a repeated notification can still get in
    // once there is room.
    if (m_calls.size() >= kMaxQueued) {
        qWarning().noquote() << "[Incoming] queue full (" << kMaxQueued << "calls) — dropping" << callId;
        return;
    }
    qInfo().noquote() << "[Incoming] onNotification new callId=" << callId << "queue size now=" << m_calls.size() + 1;
    QJsonObject details;
    // Text that is not a JSON object gives an empty one: the call is still queued, with the
    // placeholder number and no name.
    if (!extraDetails.isEmpty())
        details = QJsonDocument::fromJson(extraDetails.toUtf8()).object();
    // The details carry the caller's number and name: only their keys reach the log, and a key
    // this client does not read only as its length, as the gateway may name one after anyone.
    QStringList keys;
    for (const QString& key : details.keys())
        keys << logKnown(key, IncomingCall::detailKeys());
    qInfo().noquote() << "[Incoming] extraDetails=" << keys.join(QLatin1Char(','));

    IncomingCall call = IncomingCall::fromDetails(callId, details);
    // The owner named by the notification comes first, then the tenant, then the signed-in user.
    // It decides whose token is requested below.
    if (!clientId.isEmpty())
        call.ownerClientId = clientId;
    else if (!m_store->tenantId.isEmpty())
        call.ownerClientId = m_store->tenantId;
    else
        call.ownerClientId = m_store->userId();
    call.queuedAtMs = QDateTime::currentMSecsSinceEpoch();
    m_calls.append(call);
    if (!m_ringPollTimer->isActive())
        m_ringPollTimer->start();

    // Settled before changed() goes out, so that a slot reacting to the signal cannot alter the
    // decision for this call.
    const bool available = m_store->presenceMode() == kAvailable;
    const bool queued = details.value(QLatin1String("queued")).toBool(false);
    // A call the gateway marks as queued waits even when the agent is free, and so does one that
    // arrives during another call.
    const bool answerNow = available && !queued && isIdle();
    if (!available)
        startRing();
    // Only the first waiting call warms the network; removeCall cools it when the queue has
    // emptied.
    if (m_calls.size() == 1)
        m_callController->warmNetwork();
    emit changed();

    if (answerNow) {
        qInfo().noquote() << "[Incoming] AVAILABLE status — auto-answering callId=" << callId;
        acceptLater(callId);
    } else if (available) {
        qInfo().noquote() << "[Incoming] AVAILABLE, queuing (not auto-answering) callId=" << callId
                          << "queued=" << (queued ? "true" : "false") << "queue size=" << m_calls.size();
        if (gDebugMode)
            qInfo().noquote() << "[DEBUG] inbound queued (queued-flag=" << queued << ", queue size=" << m_calls.size()
                              << ") — shown as waiting, not auto-answered. This is the concurrent-call queue working.";
    } else {
        qInfo().noquote() << "[Incoming] AWAY status — RINGING + notifying, callId=" << callId
                          << "caller=" << logPhone(call.number);
        // The wait leaves time for a better name or number to arrive before the notification is
        // shown. The call is looked up by id then, not held, as it may be gone.
        later(kNotifyDelayMs, [this, callId] { notifyOnce(callId); });
    }

    mintOwnerToken(call.ownerClientId, [this, callId, owner = call.ownerClientId](const QString& token) {
        // Without the owner's token nothing of the call is read, under no other account: the
        // waiting call says its details could not be read; an answered one, its record.
        if (token.isEmpty())
            markUnread(callId, owner);
        else if (indexOf(callId) >= 0 || callId == m_callController->callId())
            enrichCallMetadata(callId, token);
    });
}

// Keeps the newest kRememberedFinished ids. The set answers lookups and the list holds the order
// of arrival, so the oldest id leaves both. The check for a known id keeps it from entering the
// list twice, where dropping the first entry would make the set forget it too early.
void IncomingCallService::rememberFinished(const QString& callId)
{
    if (m_finished.contains(callId))
        return;
    m_finished.insert(callId);
    m_finishedOrder.append(callId);
    while (m_finishedOrder.size() > kRememberedFinished)
        m_finished.remove(m_finishedOrder.takeFirst());
}

// An unknown id changes nothing and emits nothing, so removing a call twice is harmless.
void IncomingCallService::removeCall(const QString& callId)
{
    const int i = indexOf(callId);
    if (i < 0)
        return;
    m_calls.removeAt(i);
    // Done before changed() and the next answer, so a notification repeated from there on is
    // already recognised as finished.
    rememberFinished(callId);
    m_callController->cancelPrewarm(callId);
    if (m_calls.isEmpty()) {
        m_callController->coolNetwork();
        m_ringPollTimer->stop();
        stopRing();
    }
    emit changed();
    // Comes last, when the list no longer holds the removed call and first() is the one that has
    // waited longest.
    autoAnswerNextIfIdle();
}

void IncomingCallService::autoAnswerNextIfIdle()
{
    if (m_calls.isEmpty() || !isIdle() || m_store->presenceMode() != kAvailable)
        return;
    acceptLater(m_calls.first().callId);
}

void IncomingCallService::clearAll()
{
    // Timer and ring stop even with an empty queue; only the signal is spared when nothing was
    // removed.
    m_ringPollTimer->stop();
    stopRing();
    if (m_calls.isEmpty())
        return;
    // Remembered before the list is emptied, since the ids are gone afterwards. No next call is
    // picked, unlike in removeCall.
    for (const IncomingCall& c : std::as_const(m_calls))
        rememberFinished(c.callId);
    m_calls.clear();
    emit changed();
}

void IncomingCallService::onCallStateChanged()
{
    // A call that has begun silences the ring, whoever started it. Back at idle, the longest
    // waiting call gets its turn.
    if (!isIdle())
        stopRing();
    else if (!m_calls.isEmpty())
        processQueuedCalls();
}

// Takes the head of the queue only: calls are appended on arrival, so that is the oldest. In a
// mode other than Away or Available it stays waiting.
void IncomingCallService::processQueuedCalls()
{
    if (m_calls.isEmpty() || !isIdle())
        return;
    const QString id = m_calls.first().callId;
    const QString mode = m_store->presenceMode();
    if (mode == kAway) {
        qInfo().noquote() << "[Incoming] processing queued call (Away) — ringing" << id;
        startRing();
        notifyOnce(id);
    } else if (mode == kAvailable) {
        qInfo().noquote() << "[Incoming] processing queued call (Available) — auto-answering" << id;
        // Goes through the event loop, as this runs inside the call controller's stateChanged
        // signal and accept() should not start in the middle of it.
        acceptLater(id);
    }
}

// Acts on Away alone. A call that was waiting silently under Available has not rung yet, so the
// oldest one starts to ring and notify now.
void IncomingCallService::onPresenceChanged()
{
    if (m_calls.isEmpty() || m_store->presenceMode() != kAway)
        return;
    const QString id = m_calls.first().callId;
    qInfo().noquote() << "[Incoming] presence left Available — ringing queued call" << id;
    startRing();
    notifyOnce(id);
}

void IncomingCallService::setRingPoll(int intervalMs, int limit)
{
    // On a running timer Qt starts the new interval from this moment; the limit is a plain member
    // and holds from its next reading.
    m_ringPollTimer->setInterval(intervalMs);
    m_ringPollLimit = limit;
}

void IncomingCallService::setRegistrationIntervalMs(int ms)
{
    m_registrationTimer->setInterval(ms);
}

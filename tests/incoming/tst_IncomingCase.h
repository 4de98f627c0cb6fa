// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <memory>

#include "AgentSession.h"
#include "AppIdentity.h"
#include "CallController.h"
#include "CallDataOutbox.h"
#include "DialerService.h"
#include "GrpcWebNotificationClient.h"
#include "HangUpRetry.h"
#include "IncomingCallService.h"
#include "IncomingRingtone.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"

/// What the inbound-call tests share: the signed-in agent, a fresh call controller and service
/// per case, notifications delivered straight from the service's notifier, and the sandbox's
/// inbound admin.
namespace IncomingTest {
using namespace SandboxHelpers;

// Default caller for ringRow, arrive and makeBusy; the cases that expect a prospect's name ring
// from another number.
inline const QString kCaller = QStringLiteral("+919876501234");

/// An inbound call row owned by the administrator's account, as the sandbox rings it.
struct Ring
{
    QString callId, owner, ownerToken;
};

// With notify left false, the sandbox only makes the row and the case delivers the notification
// itself. The owner is taken from the sandbox's answer, so pass Ring.owner on rather than assume
// it.
inline Ring ringRow(const QString& caller = kCaller, bool notify = false, const QJsonObject& details = {},
    const QString& agentId = QString())
{
    QJsonObject body { { "owner", kNorthwind }, { "caller", caller }, { "notify", notify }, { "details", details } };
    if (!agentId.isEmpty())
        body.insert("agent_id", agentId);
    const QJsonObject r = sandbox().admin("POST", QStringLiteral("incoming/ring"), body);
    // A key absent from the answer reads as an empty string, so a refused ring shows up as an
    // empty callId.
    return { r.value("call_id").toString(), r.value("owner_client_id").toString(), r.value("owner_token").toString() };
}

inline void setStatus(const QString& callId, const QString& status)
{
    sandbox().admin("POST", QStringLiteral("incoming/status"), { { "call_id", callId }, { "status", status } });
}

// Leaves the call's status alone. A case that needs both calls this before setStatus, or a poll in
// between could see an ended call nobody had picked and record it as missed.
inline void pickedBy(const QString& callId, const QString& clientId)
{
    sandbox().admin("POST", QStringLiteral("incoming/picked"), { { "call_id", callId }, { "client_id", clientId } });
}

/// Notified-calls rows of a call.
inline QJsonArray notifiedRows(const QString& callId)
{
    return sandbox()
        .admin("GET", QStringLiteral("incoming/notified?call_id=") + callId)
        .value(QStringLiteral("rows"))
        .toArray();
}

// Counts the requests sent for one operation whose variable `key` equals `value`, so polls for
// another call don't add to the number.
inline int countFor(const QString& op, const QString& key, const QString& value)
{
    int n = 0;
    for (const Sent& s : sent(op)) {
        if (s.variables().value(key).toString() == value)
            ++n;
    }
    return n;
}

class IncomingCase : public QObject
{
    Q_OBJECT
protected:
    Store* store() const { return m_session->store(); }
    CallController& call() { return *m_call; }
    IncomingCallService& service() { return *m_service; }

    /// Delivers a notification as the stream would.
    void notify(const QString& callId, const QJsonObject& details = {}, const QString& clientId = kNorthwind)
    {
        // Empty details travel as an empty string, not as "{}".
        const QString extra = details.isEmpty()
            ? QString()
            : QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
        emit m_service->notifier()->notificationReceived(callId, clientId, QStringLiteral("inbound"), extra);
    }
    /// A ringing row and its notification; the case's presence decides what follows.
    Ring arrive(const QJsonObject& details = {}, const QString& caller = kCaller)
    {
        // The row is made without the gateway's own notification, so the call is delivered once,
        // by the notify below.
        const Ring r = ringRow(caller);
        QJsonObject d = details;
        // A caller_number in the case's own details wins over `caller`, which lets the row and the
        // notification differ.
        if (!d.contains("caller_number"))
            d.insert("caller_number", caller);
        notify(r.callId, d, r.owner);
        return r;
    }
    /// The controller busy with another inbound call ("connecting" at once).
    void makeBusy()
    {
        const Ring other = ringRow();
        // A failed QVERIFY returns from this helper only; the calling case carries on.
        QVERIFY(m_call->answerInbound(
            other.callId, QStringLiteral("hi"), kCaller, QString(), QString(), other.owner));
        QVERIFY(m_call->state() != QLatin1String("idle"));
    }
    void newService()
    {
        // The old service must go first: assigning directly would build the new one while the old
        // still lived. Spies and pointers taken from the earlier service don't carry over.
        m_service.reset();
        m_service = std::make_unique<IncomingCallService>(&m_nam, m_session->gql(), store(), m_call.get());
    }

    std::unique_ptr<AgentSession> m_session;
    MeteredNetworkAccessManager m_nam;
    std::unique_ptr<DialerService> m_dialer;
    std::unique_ptr<CallController> m_call;
    std::unique_ptr<IncomingCallService> m_service;

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }
    void init()
    {
        QVERIFY(m_session->restart());
        // What an earlier case left unconfirmed or unstored is not this case's.
        QFile::remove(CallDataOutbox::pathFor(store()));
        QFile::remove(HangUpRetry::pathFor(store()));
        sandbox().admin("POST", QStringLiteral("bridge/ws/script"), { { "call_id", "*" }, { "audio", "none" } });
        m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
        m_call = std::make_unique<CallController>(m_dialer.get(), store());
        // In "away" a call rings and waits; a case wanting it answered at once, or dropped without
        // a record, sets another mode before notifying.
        store()->setPresenceMode(QStringLiteral("away"));
        // Cases count log entries by call id and read the first one, so each starts with the
        // stored log removed.
        QSettings(AppIdentity::organizationName, AppIdentity::settingsApplicationName).remove(store()->callLogKey());
        newService();
    }
    void cleanup()
    {
        // Teardown runs against the order of construction, since the service was given the
        // controller's raw pointer and the controller the dialer's.
        m_service.reset();
        if (m_call)
            m_call->reset();
        m_call.reset();
        m_dialer.reset();
    }
};

} // namespace IncomingTest

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AgentSession.h"
#include "AppIdentity.h"
#include "CallController.h"
#include "CallDataOutbox.h"
#include "DialerService.h"
#include "HangUpRetry.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

/// What the call-control tests share: the signed-in agent, a fresh dialer service and call
/// controller per case, and the sandbox bridge's and call table's scripting.
namespace CallTest {
using namespace SandboxHelpers;

/// A calling number of the sandbox's fixtures and a customer to call.
inline const QString kToken = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
inline const QString kCustomer = QStringLiteral("+919812345678");
inline const QString kWebhookPath = QStringLiteral("/callctl/orvix/sip-direct-webhook");

/// Scripts the bridge's media sockets ("*": every session opened after this).
inline QJsonObject scriptBridge(QJsonObject script, const QString& callId = QStringLiteral("*"))
{
    script.insert(QStringLiteral("call_id"), callId);
    return sandbox().admin("POST", QStringLiteral("bridge/ws/script"), script);
}

/// Sends one event to the live media socket(s) of a call.
inline void bridgeSend(const QString& callId, const QJsonObject& event)
{
    sandbox().admin("POST", QStringLiteral("bridge/ws/send"),
        { { QStringLiteral("call_id"), callId }, { QStringLiteral("event"), event } });
}

inline void bridgeDrop(const QString& callId)
{
    sandbox().admin("POST", QStringLiteral("bridge/ws/drop"), { { QStringLiteral("call_id"), callId } });
}

/// The bridge's media sessions (of one call, when given), in the order their handlers began:
/// on a busy machine not always the order the client opened them.
inline QJsonArray bridgeSessions(const QString& callId = {})
{
    return sandbox()
        .admin("GET",
            callId.isEmpty() ? QStringLiteral("bridge/ws/sessions")
                             : QStringLiteral("bridge/ws/sessions?call_id=") + callId)
        .value(QStringLiteral("sessions"))
        .toArray();
}

/// Scripts the call table ("*": every call created after this).
inline void scriptCalls(QJsonObject script, const QString& callId = QStringLiteral("*"))
{
    script.insert(QStringLiteral("call_id"), callId);
    sandbox().admin("POST", QStringLiteral("calls/script"), script);
}

/// A status timeline that never gets past "ringing".
inline QJsonArray ringingForever()
{
    return QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } } };
}

/// Backend hang-ups sent for a call.
inline int hangUpsFor(const QString& callId)
{
    int n = 0;
    for (const Sent& s : sent(QStringLiteral("HangUpCall"))) {
        if (s.variables().value(QStringLiteral("call_id")).toString() == callId)
            ++n;
    }
    return n;
}

/// The status reports sent for a call.
inline QList<QJsonObject> reportsFor(const QString& callId)
{
    QList<QJsonObject> out;
    for (const Sent& s : sent(kWebhookPath)) {
        const QJsonObject r = s.body.value("input").toObject().value("request").toObject();
        if (r.value(QStringLiteral("call_id")).toString() == callId)
            out << r;
    }
    return out;
}

/// A case with the agent signed in afresh and a new dialer service and call controller.
class CallCase : public QObject
{
    Q_OBJECT
protected:
    Store* store() const { return m_session->store(); }
    DialerService& dialer() { return *m_dialer; }
    CallController& call() { return *m_call; }

    /// Dials the test customer on the test calling number.
    void dial(const QString& agentId = QString())
    {
        m_call->dial(kCustomer, kToken, agentId, QStringLiteral("Priya"));
    }
    bool waitForState(const QString& state, int ms = TestWaits::kCeilingMs)
    {
        return QTest::qWaitFor([&] { return m_call->state() == state; }, ms);
    }
    /// Dials and waits until the call rings on the bridge (never answered unless a test says so).
    bool ringing()
    {
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge(
            { { "opening", QJsonArray { QJsonObject { { "event", "ringback" }, { "active", true } } } },
                { "audio", "none" } });
        dial();
        return waitForState(QStringLiteral("ringing"));
    }
    /// A call that rings and is then answered by the far end joining.
    bool inProgress()
    {
        if (!ringing())
            return false;
        bridgeSend(m_call->callId(), { { "event", "peerJoined" }, { "client_id", "pstn" } });
        return waitForState(QStringLiteral("in-progress"));
    }

    /// Ends the case's controller before its dialer service (a suite with its own cleanup()
    /// calls this).
    void tearDownCall()
    {
        m_call.reset();
        m_dialer.reset();
    }

    std::unique_ptr<AgentSession> m_session;
    std::unique_ptr<DialerService> m_dialer;
    std::unique_ptr<CallController> m_call;

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }

    void init()
    {
        QVERIFY(m_session->restart());
        // Writes an earlier case left unstored are not this case's.
        QFile::remove(CallDataOutbox::pathFor(store()));
        QFile::remove(HangUpRetry::pathFor(store()));
        m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
        m_call = std::make_unique<CallController>(m_dialer.get(), store());
        store()->setWrapupSeconds(20);
        // Each case reads only its own calls in the log.
        QSettings(AppIdentity::organizationName, AppIdentity::settingsApplicationName)
            .remove(store()->callLogKey());
        QCOMPARE(store()->callLog().size(), 0);
    }

    void cleanup() { tearDownCall(); }
};

} // namespace CallTest

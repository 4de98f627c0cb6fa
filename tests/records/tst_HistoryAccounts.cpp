// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The local call log of an agent who works under several accounts, against the sandbox: a call
// dialled under the agent's own account and filed after a switch to another, an inbound call
// answered while working under the other account, one missed under the own account, and an entry
// written before entries named their account. Each account's history lists the local calls made
// under it, and no other.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>
#include <memory>

#include "AgentSession.h"
#include "AppIdentity.h"
#include "CallController.h"
#include "DialerService.h"
#include "GraphQLClient.h"
#include "GrpcWebNotificationClient.h"
#include "HistoryService.h"
#include "IncomingCallService.h"
#include "MeteredNetworkAccessManager.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

namespace {
const QString kToken = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
const QString kCustomer = QStringLiteral("+919812345678");
const QString kCaller = QStringLiteral("+919876501234");

struct Ring
{
    QString callId, owner, ownerToken;
};

/// An inbound call of the administrator's account, ringing.
Ring ringRow(const QString& caller)
{
    const QJsonObject r = sandbox().admin("POST", QStringLiteral("incoming/ring"),
        { { "owner", kNorthwind }, { "caller", caller }, { "notify", false } });
    return { r.value("call_id").toString(), r.value("owner_client_id").toString(),
        r.value("owner_token").toString() };
}
} // namespace

class TestHistoryAccounts : public QObject
{
    Q_OBJECT
    std::unique_ptr<AgentSession> m_session;
    MeteredNetworkAccessManager m_nam;
    std::unique_ptr<DialerService> m_dialer;
    std::unique_ptr<CallController> m_call;
    std::unique_ptr<IncomingCallService> m_incoming;

    Store* store() const { return m_session->store(); }
    bool waitForState(const QString& state)
    {
        return QTest::qWaitFor([&] { return m_call->state() == state; }, TestWaits::kCeilingMs);
    }
    /// Works under `account` (empty: the agent's own), as the account pill leaves the store.
    bool workUnder(const QString& account)
    {
        store()->tenantId = account.isEmpty() ? store()->userId() : account;
        store()->tenantToken.clear();
        if (account.isEmpty())
            return true;
        QString token;
        bool done = false;
        m_session->gql()->request(sandbox().url("gql"),
            QStringLiteral("mutation RbacSwitchToAdmin($target_admin_id: uuid!) { rbac_switch_to_admin("
                           "request: { target_admin_id: $target_admin_id }) { auth_token id } }"),
            { { "target_admin_id", account } }, m_session->ownToken(),
            [&](const QJsonObject& data, const QString&) {
                token = data.value("rbac_switch_to_admin").toObject().value("auth_token").toString();
                done = true;
            });
        store()->tenantToken
            = QTest::qWaitFor([&] { return done; }, TestWaits::kCeilingMs) ? token : QString();
        return !store()->tenantToken.isEmpty();
    }
    /// The ids of the local rows a history listing shows under the current account.
    static QStringList localRows(HistoryService& h)
    {
        h.refresh();
        if (!QTest::qWaitFor([&] { return !h.loadingCalls(); }, TestWaits::kCeilingMs))
            return { QStringLiteral("(still loading)") };
        QStringList out;
        for (const QVariant& v : h.calls()) {
            if (v.toMap().value("local").toBool())
                out << v.toMap().value("id").toString();
        }
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }

    void init()
    {
        QVERIFY(m_session->restart());
        sandbox().admin("POST", QStringLiteral("bridge/ws/script"), { { "call_id", "*" }, { "audio", "none" } });
        m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
        m_call = std::make_unique<CallController>(m_dialer.get(), store());
        m_incoming = std::make_unique<IncomingCallService>(&m_nam, m_session->gql(), store(), m_call.get());
        store()->setPresenceMode(QStringLiteral("away"));
        QSettings(AppIdentity::organizationName, AppIdentity::settingsApplicationName).remove(store()->callLogKey());
    }

    void cleanup()
    {
        m_incoming.reset();
        if (m_call)
            m_call->reset();
        m_call.reset();
        m_dialer.reset();
    }

    void eachAccountListsOnlyTheCallsMadeUnderIt_data()
    {
        QTest::addColumn<QString>("account"); // empty: the agent's own
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("own account") << QString() << QStringList { "dialled", "legacy-1", "missed" };
        QTest::newRow("administrator's account") << kNorthwind << QStringList { "answered" };
    }
    void eachAccountListsOnlyTheCallsMadeUnderIt()
    {
        QFETCH(QString, account);
        QFETCH(QStringList, listed);
        QVERIFY(workUnder(QString()));

        // Written before entries named their account: the agent's own.
        QSettings(AppIdentity::organizationName, AppIdentity::settingsApplicationName)
            .setValue(store()->callLogKey(),
                QStringLiteral(R"([{"id":"legacy-1","number":"+919811111111","type":"outbound",)"
                               R"("status":"completed","duration":5,"createdAt":"2024-05-01T09:00:00.000Z",)"
                               R"("agentName":"All Agents","transcript":[],"data":[]}])"));
        QCOMPARE(store()->callLog().size(), 1);

        // Dialled under the own account; the agent switches before the wrap-up files it.
        sandbox().admin("POST", QStringLiteral("calls/script"),
            { { "call_id", "*" }, { "statuses", QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } } } } });
        m_call->dial(kCustomer, kToken, QString(), QStringLiteral("Priya"));
        QVERIFY(waitForState(QStringLiteral("ringing")));
        const QString dialled = m_call->callId();
        m_call->hangup();
        QVERIFY(waitForState(QStringLiteral("completed")));
        QVERIFY(workUnder(kNorthwind));
        m_call->finishWrapup();
        QVERIFY(workUnder(QString()));

        // A call answered while the agent works under the administrator's account.
        QVERIFY(workUnder(kNorthwind));
        const Ring in = ringRow(kCaller);
        sandbox().admin("POST", QStringLiteral("bridge/ws/script"), { { "call_id", "*" }, { "audio", "tone" } });
        QVERIFY(
            m_call->answerInbound(in.callId, QStringLiteral("hi"), kCaller, QString(), QString(), in.owner));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        m_call->hangup();
        QVERIFY(waitForState(QStringLiteral("completed")));
        m_call->finishWrapup();
        QVERIFY(workUnder(QString()));

        // And one that rang out unanswered, under the own account.
        m_incoming->setRingPoll(100, 3);
        const Ring missed = ringRow(QStringLiteral("+919876505678"));
        emit m_incoming->notifier()->notificationReceived(missed.callId, missed.owner, QStringLiteral("inbound"),
            QStringLiteral(R"({"caller_number":"+919876505678"})"));
        QTRY_COMPARE(store()->callLog().size(), 4);

        const QMap<QString, QString> names { { dialled, "dialled" }, { in.callId, "answered" },
            { missed.callId, "missed" }, { "legacy-1", "legacy-1" } };
        QVERIFY(workUnder(account));
        HistoryService h(m_session->gql(), store());
        QStringList shown;
        for (const QString& id : localRows(h))
            shown << names.value(id, id);
        shown.sort();
        QCOMPARE(shown, listed);
        // The other account's call is not opened from the local log either: the backend is asked.
        h.openCall(account.isEmpty() ? in.callId : dialled);
        QVERIFY(h.loadingDetail());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestHistoryAccounts)
#include "tst_HistoryAccounts.moc"

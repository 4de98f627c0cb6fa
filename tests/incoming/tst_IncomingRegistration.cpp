// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Registration for inbound calls, the stream's connected state, and sign-out with requests of
// the ended session still on their way.
#include "tst_IncomingCase.h"

using namespace IncomingTest;

class TestIncomingRegistration : public IncomingCase
{
    Q_OBJECT

    QStringList registeredClients() const
    {
        QStringList out;
        for (const Sent& s : sent(QStringLiteral("InsertCallFcmToken")))
            out << s.variables().value("client_id").toString();
        return out;
    }

private slots:
    void registersOwnAndAdministratorAccount()
    {
        service().setRegistrationIntervalMs(200);
        service().start();
        service().registerForClient(kNorthwind);
        // Each round registers both; the next may come before a look at the first.
        QTRY_VERIFY(registeredClients().size() >= 4);
        QCOMPARE(registeredClients().mid(0, 2), QStringList({ kAgentId, kNorthwind }));
        QCOMPARE(registeredClients().mid(2, 2), QStringList({ kAgentId, kNorthwind }));
        const Sent first = sent(QStringLiteral("InsertCallFcmToken")).first();
        QCOMPARE(first.bearer(), m_session->ownToken());
        QCOMPARE(first.variables().value("token").toString(), QStringLiteral("desktop-grpc-") + store()->deviceId());
        QCOMPARE(first.variables().value("type").toString(), QStringLiteral("website"));

        // After a restart only the agent's own account until the other is registered again.
        service().stop();
        sandbox().admin("POST", QStringLiteral("reset"));
        service().start();
        QTRY_VERIFY(registeredClients().size() >= 3);
        QVERIFY(!registeredClients().contains(kNorthwind));
        service().stop();
    }

    void connectedFollowsTheStream()
    {
        QSignalSpy spy(&service(), &IncomingCallService::connectedChanged);
        emit service().notifier()->streamError(QStringLiteral("down"));
        QCOMPARE(spy.size(), 0);
        emit service().notifier()->connectedOk();
        emit service().notifier()->connectedOk();
        QCOMPARE(spy.size(), 1);
        QVERIFY(service().connected());
        arrive();
        emit service().notifier()->streamError(QStringLiteral("down"));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(service().count(), 1);
        QSignalSpy changed(&service(), &IncomingCallService::changed);
        service().stop();
        QCOMPARE(service().count(), 0);
        QCOMPARE(changed.size(), 1);
        service().stop();
        QCOMPARE(changed.size(), 1);
    }

    void startNeedsCredentials()
    {
        store()->clearAuth();
        service().start();
        QTest::qWait(200);
        QCOMPARE(count(QStringLiteral("InsertCallFcmToken")), 0);
    }

    // Sign-out while each request is on its way: nothing of the ended session lands.
    void signOutWithRequestsInFlight_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("owner token") << "GetSignedAuth";
        QTest::newRow("metadata") << "GetCallMetadata";
        QTest::newRow("prospect") << "GetProspectName";
        QTest::newRow("ring status") << "RingStatus";
    }
    void signOutWithRequestsInFlight()
    {
        QFETCH(QString, op);
        service().setRingPoll(50, 1000);
        hold(op, QStringLiteral("in flight"));
        QSignalSpy changed(&service(), &IncomingCallService::changed);
        QSignalSpy started(&service(), &IncomingCallService::ringStarted);
        const Ring r = ringRow(QStringLiteral("+919876543210"));
        notify(r.callId, { { "caller_number", "+919876543210" } }, r.owner);
        QTRY_VERIFY(count(op) >= 1);
        service().stop();
        changed.clear();
        started.clear();
        // What went out before the stop lands first: every request but the held one is answered.
        QTRY_COMPARE(m_session->pendingRequests(), 1);
        const int sentBefore = sent().size();
        release(QStringLiteral("in flight"));
        QTRY_COMPARE(m_session->pendingRequests(), 0);
        QTest::qWait(600);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(started.size(), 0);
        QCOMPARE(service().count(), 0);
        // The delayed reply would have led to the next step of the chain (or a poll).
        for (const Sent& s : sent().mid(sentBefore))
            QVERIFY2(s.op.isEmpty(), qPrintable(s.op));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIncomingRegistration)
#include "tst_IncomingRegistration.moc"

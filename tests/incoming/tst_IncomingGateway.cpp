// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// End to end: the sandbox rings a call through its notification gateway, and the started
// service queues, identifies and rings it.
#include "tst_IncomingCase.h"

using namespace IncomingTest;

class TestIncomingGateway : public IncomingCase
{
    Q_OBJECT

    /// The stream of the newest registration, the `n`th, is open.
    static bool streamOpen(int n)
    {
        const QJsonArray all
            = sandbox().admin("GET", QStringLiteral("grpc/connections")).value("connections").toArray();
        return all.size() == n && all.last().toObject().value("streams").toInt() > 0;
    }

    /// Open streams over every registration, as the sandbox's gateway counts them.
    static int openStreams()
    {
        int open = 0;
        const QJsonArray all
            = sandbox().admin("GET", QStringLiteral("grpc/connections")).value("connections").toArray();
        for (const QJsonValue& c : all)
            open += c.toObject().value("streams").toInt();
        return open;
    }

private slots:
    // A call rings on a fresh stream, and on the one reopened at once after a silent gateway
    // let the first go stale.
    void ringThroughTheGateway_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("fresh stream") << false;
        QTest::newRow("after a stale stream") << true;
    }
    void ringThroughTheGateway()
    {
        QFETCH(bool, stale);
        QSignalSpy connected(&service(), &IncomingCallService::connectedChanged);
        GrpcWebNotificationClient* notifier = service().notifier();
        QSignalSpy reconnects(notifier, &GrpcWebNotificationClient::reconnectScheduled);
        if (stale) {
            sandbox().admin("POST", QStringLiteral("grpc/heartbeats"), { { "every_ms", 0 } });
            notifier->setStaleTimeoutMs(1000);
        }
        service().start();
        QTRY_VERIFY(service().connected());
        QSignalSpy started(&service(), &IncomingCallService::ringStarted);
        // The stream opens just after the connection is registered.
        QTRY_VERIFY(streamOpen(1));
        if (stale) {
            QTRY_COMPARE(reconnects.size(), 1);
            notifier->setStaleTimeoutMs(60000);
            QCOMPARE(reconnects[0].at(0).toInt(), 0);
            QTRY_VERIFY(streamOpen(2));
            // The gateway notices a closed stream on its next poll, which a loaded machine can
            // delay past the new stream's opening: the ring goes out once only the new one is open.
            QTRY_COMPARE(openStreams(), 1);
            QTRY_VERIFY(service().connected());
        }
        const QJsonObject r = sandbox().admin(
            "POST", QStringLiteral("incoming/ring"), { { "owner", kNorthwind }, { "caller", "+919876543210" } });
        QVERIFY2(r.value("delivered").toInt() == 1, QJsonDocument(r).toJson().constData());
        QTRY_COMPARE(service().count(), 1);
        QCOMPARE(service().incomingCalls().first().toMap().value("callId").toString(), r.value("call_id").toString());
        QVERIFY(service().ringtonePlaying());
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(1).toString(), QStringLiteral("Vikram Rao"));
        service().stop();
        QVERIFY(!service().connected());
        QCOMPARE(connected.size(), stale ? 4 : 2);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIncomingGateway)
#include "tst_IncomingGateway.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// End to end: the sandbox rings a call through its notification gateway, and the started
// service queues, identifies and rings it.
#include "tst_IncomingCase.h"

using namespace IncomingTest;

class TestIncomingGateway : public IncomingCase
{
    Q_OBJECT

    static bool streamOpen()
    {
        const QJsonObject c = sandbox().admin("GET", QStringLiteral("grpc/connections"));
        for (const QJsonValue& v : c.value("connections").toArray()) {
            if (v.toObject().value("streams").toInt() > 0)
                return true;
        }
        return false;
    }

private slots:
    void ringThroughTheGateway()
    {
        QSignalSpy connected(&service(), &IncomingCallService::connectedChanged);
        service().start();
        QTRY_VERIFY_WITH_TIMEOUT(service().connected(), 10000);
        QSignalSpy started(&service(), &IncomingCallService::ringStarted);
        // The stream opens just after the connection is registered.
        QTRY_VERIFY(streamOpen());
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
        QCOMPARE(connected.size(), 2);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIncomingGateway)
#include "tst_IncomingGateway.moc"

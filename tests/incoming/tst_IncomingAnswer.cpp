// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Accepting and declining: the "picked" row of a call the controller takes, nothing for one it
// refuses, and a decline's one short media socket, which ends even when the bridge stays silent.
#include <QTcpServer>
#include <QTcpSocket>

#include "TestWaits.h"
#include "tst_IncomingCase.h"

using namespace IncomingTest;

namespace {
QJsonArray sessionsOf(const QString& callId)
{
    return sandbox()
        .admin("GET", QStringLiteral("bridge/ws/sessions?call_id=") + callId)
        .value(QStringLiteral("sessions"))
        .toArray();
}
} // namespace

class TestIncomingAnswer : public IncomingCase
{
    Q_OBJECT
private slots:
    void acceptWritesPicked()
    {
        const Ring r = arrive();
        QVERIFY(service().ringtonePlaying());
        QSignalSpy changed(&service(), &IncomingCallService::changed);
        service().accept();
        QCOMPARE(call().callId(), r.callId);
        QCOMPARE(service().count(), 0);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!service().ringtonePlaying());
        QTRY_COMPARE(notifiedRows(r.callId).size(), 1);
        const QJsonObject row = notifiedRows(r.callId).at(0).toObject();
        QCOMPARE(row.value("client_id").toString(), kAgentId);
        QCOMPARE(row.value("status").toString(), QStringLiteral("picked"));
        QTRY_COMPARE(countFor(QStringLiteral("RingStatus"), QStringLiteral("id"), r.callId) >= 1, true);
    }

    void acceptRefusedWhileBusy()
    {
        const Ring r = arrive();
        makeBusy();
        service().accept(r.callId);
        QCOMPARE(service().count(), 1);
        QVERIFY(!service().ringtonePlaying());
        QTest::qWait(300);
        QCOMPARE(countFor(QStringLiteral("UpsertNotifiedCallStatus"), QStringLiteral("call_id"), r.callId), 0);
        // Not queued: nothing at all.
        service().accept(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QCOMPARE(service().count(), 1);
    }

    // One socket to the bridge, opened with the call's id and language and closed by us.
    void rejectOpensAndClosesOneSocket()
    {
        const Ring r = arrive();
        service().reject();
        QCOMPARE(service().count(), 0);
        QTRY_VERIFY(!sessionsOf(r.callId).isEmpty() && !sessionsOf(r.callId).at(0).toObject().value("open").toBool()
            && !sessionsOf(r.callId).at(0).toObject().value("closed_by").toString().isEmpty());
        const QJsonArray sessions = sessionsOf(r.callId);
        QCOMPARE(sessions.size(), 1);
        const QJsonObject s = sessions.at(0).toObject();
        QCOMPARE(s.value("closed_by").toString(), QStringLiteral("client"));
        QCOMPARE(s.value("close_code").toInt(), 1000);
        const QJsonObject query = s.value("query").toObject();
        QCOMPARE(query.value("callId").toString(), r.callId);
        QCOMPARE(query.value("sampleRate").toString(), QStringLiteral("8000"));
        QCOMPARE(query.value("transcriptionLanguage").toString(), QStringLiteral("hi"));
        QVERIFY(!query.contains("role"));
        QCOMPARE(countFor(QStringLiteral("UpsertNotifiedCallStatus"), QStringLiteral("call_id"), r.callId), 0);
    }

    // A bridge that accepts the connection and never answers: the decline gives up on its own.
    void declineSocketHasATimeLimit()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        qputenv("ORVIX_VANTOR_BASE", QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort()).toUtf8());
        service().setDeclineTimeoutMs(300);
        QTest::ignoreMessage(QtWarningMsg, "[Incoming] decline socket timed out — abandoned");
        const Ring r = arrive();
        service().reject(r.callId);
        QCOMPARE(service().count(), 0);
        // The decline's own connection, told by its request: other clients may use the same base.
        QList<QTcpSocket*> peers;
        const auto decline = [&]() -> QTcpSocket* {
            while (silent.hasPendingConnections())
                peers << silent.nextPendingConnection();
            for (QTcpSocket* p : std::as_const(peers))
                if (p->peek(4096).contains(r.callId.toUtf8()))
                    return p;
            return nullptr;
        };
        QTRY_VERIFY(decline());
        // The state, not a signal: the limit may have ended the connection before we look at it.
        QTRY_COMPARE(decline()->state(), QAbstractSocket::UnconnectedState);
        qunsetenv("ORVIX_VANTOR_BASE");
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIncomingAnswer)
#include "tst_IncomingAnswer.moc"

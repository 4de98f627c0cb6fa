// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include "MeteredNetworkAccessManager.h"
#include "NetworkMeter.h"
#include "Sandbox.h"
#include "TestEnv.h"
#include "TestWaits.h"

// Checks the shared byte meter in two ways: real transfers through the metered manager must add
// exactly their body sizes to the totals, and bytes fed in by hand must give exact rates, session
// size and change signals. The tests share one NetworkMeter::instance(), so they compare
// differences or first sample away what came before. The rate tests call sample() themselves, in
// place of the meter's own timer.
class TestNetworkMeter : public QObject
{
    Q_OBJECT
    Sandbox m_sandbox;

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        QVERIFY(m_sandbox.start());
    }

    void countsTheBytesOfRealTransfers()
    {
        NetworkMeter* meter = NetworkMeter::instance();
        MeteredNetworkAccessManager nam;
        const qint64 recvBefore = meter->totalReceived();
        const qint64 sentBefore = meter->totalSent();

        QNetworkReply* down
            = nam.get(QNetworkRequest(QUrl(m_sandbox.url(QStringLiteral("admin")) + "bytes/300000")));
        QSignalSpy downDone(down, &QNetworkReply::finished);
        QVERIFY(downDone.wait(TestWaits::kCeilingMs));
        QCOMPARE(down->error(), QNetworkReply::NoError);
        // The totals count body bytes alone: headers would push the difference above 300000.
        QCOMPARE(meter->totalReceived() - recvBefore, 300000);

        QNetworkRequest upReq(QUrl(m_sandbox.url(QStringLiteral("base")) + "/upload"));
        upReq.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        QNetworkReply* up = nam.post(upReq, QByteArray(120000, 'u'));
        QSignalSpy upDone(up, &QNetworkReply::finished);
        QVERIFY(upDone.wait(TestWaits::kCeilingMs));
        QCOMPARE(meter->totalSent() - sentBefore, 120000);
        delete down;
        delete up;
    }

    void ratesCoverTheLastSecond()
    {
        NetworkMeter* meter = NetworkMeter::instance();
        // Clears bytes still pending from earlier transfers. No event loop runs in this function,
        // so the timer cannot sample between the calls below.
        meter->sample();
        const double mbBefore = meter->sessionMB();
        QSignalSpy changed(meter, &NetworkMeter::changed);
        meter->addRecv(1250);
        meter->addSent(500);
        meter->addSent(0);
        // Zero and negative amounts must leave the counts alone; a counted -5 would give 1245
        // bytes and 9.96 instead of 10.
        meter->addRecv(-5);
        meter->sample();
        QCOMPARE(changed.count(), 1);
        // Kilobits of 1000 bits: 1250 bytes * 8 / 1000 = 10, and 500 * 8 / 1000 = 4.
        QCOMPARE(meter->downKbps(), 10.0);
        QCOMPARE(meter->upKbps(), 4.0);
        QCOMPARE(meter->totalKbps(), 14.0);
        QCOMPARE(meter->sessionMB() - mbBefore, 1750.0 / 1048576.0);
        meter->sample();
        QCOMPARE(meter->totalKbps(), 0.0);
    }

    // The timer samples by itself; a second like the one before announces nothing.
    void announcesOnlyRealChanges()
    {
        NetworkMeter* meter = NetworkMeter::instance();
        QSignalSpy changed(meter, &NetworkMeter::changed);
        meter->addRecv(1000);
        QVERIFY(changed.wait(TestWaits::kCeilingMs)); // the once-a-second tick, with traffic: announced
        // The first call brings the rate down to 0, the second settles it there, so the spy is
        // cleared on a steady state.
        meter->sample();
        meter->sample();
        changed.clear();

        meter->sample(); // an unchanged second: rates and total as before
        QCOMPARE(changed.count(), 0);
        meter->addRecv(125); // traffic: new rate and total
        meter->sample();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(meter->downKbps(), 1.0);
        meter->sample(); // quiet again: the rate drops to 0, a change
        QCOMPARE(changed.count(), 2);
        meter->sample();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(meter->totalKbps(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestNetworkMeter)
#include "tst_NetworkMeter.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include "LiveBridge.h"
#include "LogCapture.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"
#include "WebRtcTransport.h"
#include "rtc/Global.h"
#include "rtc/PeerConnection.h"

// Opening and closing a session against the sandbox's aiortc bridge, in a network namespace with
// only loopback: an offer made late still goes, nothing stays in flight after a close, and the
// bridge hears of the close at once.
class TestWebRtcTransportClose : public QObject
{
    Q_OBJECT
    QNetworkAccessManager* m_nam = nullptr;

private slots:
    void initTestCase()
    {
        m_nam = new QNetworkAccessManager(this);
        rtc::Preload();
    }

    void init() { SandboxTestMain::sandbox().reset(); }

    void cleanupTestCase() { rtc::Cleanup(); }

    // On a busy machine the offer can be made after gathering's 2 s limit has passed.
    void lateOfferStillGoes()
    {
        const QString offerPath = QStringLiteral("/webrtc/offer");
        const int before = SandboxTestMain::sandbox().requests(offerPath).size();
        LogCapture log(LogCapture::Output::PassedOn);
        rtc::PeerConnection::holdOffersForTesting(true);
        auto release = qScopeGuard([] { rtc::PeerConnection::holdOffersForTesting(false); });
        WebRtcTransport t(m_nam);
        QSignalSpy connected(&t, &WebRtcTransport::connected);
        QSignalSpy failed(&t, &WebRtcTransport::errorOccurred);
        t.connectToCall(LiveBridge::url(offerPath), QStringLiteral("call-1"), {});
        QTRY_VERIFY(log.contains(QStringLiteral("[webrtc] gathering not complete after")));
        QCOMPARE(SandboxTestMain::sandbox().requests(offerPath).size(), before);

        release.dismiss();
        rtc::PeerConnection::holdOffersForTesting(false);
        QVERIFY(connected.wait(TestWaits::kCeilingMs));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(SandboxTestMain::sandbox().requests(offerPath).size(), before + 1);
    }

    // An offer webrtcbin never makes fails the set-up by its own name, at the ICE watchdog's 20 s.
    void offerNeverMadeIsNamed()
    {
        constexpr int kWatchdogMs = 20000;
        rtc::PeerConnection::holdOffersForTesting(true);
        auto release = qScopeGuard([] { rtc::PeerConnection::holdOffersForTesting(false); });
        WebRtcTransport t(m_nam);
        QSignalSpy failed(&t, &WebRtcTransport::errorOccurred);
        t.connectToCall(LiveBridge::url(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), {});
        QVERIFY(failed.wait(kWatchdogMs + TestWaits::kCeilingMs));
        QCOMPARE(failed.constFirst().constFirst().toString(), QStringLiteral("no WebRTC offer made within 20s"));
    }

    void closeAbortsRequestsInFlight_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("ice fetch") << QStringLiteral("/webrtc/ice");
        QTest::newRow("offer post") << QStringLiteral("/webrtc/offer");
    }

    void closeAbortsRequestsInFlight()
    {
        QFETCH(QString, path);
        QNetworkAccessManager nam;
        LiveBridge::staleIceCache(&nam);
        const int before = SandboxTestMain::sandbox().requests(path).size();
        // The bridge takes the request and never answers.
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), path },
            { QStringLiteral("stall"), true }, { QStringLiteral("times"), 1 } });
        const auto running = [&nam] {
            int n = 0;
            for (const QNetworkReply* reply : nam.findChildren<QNetworkReply*>())
                n += reply->isRunning();
            return n;
        };
        WebRtcTransport t(&nam);
        t.connectToCall(LiveBridge::url(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), {});
        QTRY_COMPARE(SandboxTestMain::sandbox().requests(path).size(), before + 1);
        QCOMPARE(running(), 1);
        QCOMPARE(t.answerPending(), path == QLatin1String("/webrtc/offer"));

        t.close();
        QCOMPARE(running(), 0);
        QVERIFY(!t.answerPending());
        QTRY_VERIFY(nam.findChildren<QNetworkReply*>().isEmpty());
    }

    // aiortc keeps calling its connection "connected" until ICE consent runs out (~30 s), even
    // after DTLS's close_notify; what it does at once on close_notify is stop sending its media.
    void closeTellsTheBridgeAtOnce()
    {
        std::unique_ptr<WebRtcTransport> t(LiveBridge::connectLive(m_nam, this));
        QVERIFY(t);
        const auto rtpOut = [] { return LiveBridge::lastSession().value(QStringLiteral("rtp_out")).toInt(); };
        const auto sendsNothingFor = [&rtpOut](int ms) {
            const int sent = rtpOut();
            QTest::qWait(ms);
            return rtpOut() == sent;
        };
        QVERIFY(!sendsNothingFor(500)); // the bridge is sending to us
        QVERIFY(LiveBridge::lastSession().value(QStringLiteral("channel_open")).toBool());

        // Well before the ~30 s after which aiortc would stop on its own, also on a busy machine
        // (each look at the sending takes half a second: the ceiling is real time).
        constexpr int kWellBeforeConsentMs = 15000;
        t->close();
        QTRY_VERIFY_WITH_TIMEOUT(
            !LiveBridge::lastSession().value(QStringLiteral("channel_open")).toBool(), kWellBeforeConsentMs);
        QVERIFY(QTest::qWaitFor([&] { return sendsNothingFor(500); }, kWellBeforeConsentMs));
        QTRY_COMPARE_WITH_TIMEOUT(LiveBridge::lastSession().value(QStringLiteral("state")).toString(),
            QStringLiteral("closed"), kWellBeforeConsentMs);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestWebRtcTransportClose)
#include "tst_WebRtcTransportClose.moc"

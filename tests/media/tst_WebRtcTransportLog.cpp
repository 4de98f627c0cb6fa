// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "LiveBridge.h"
#include "LogCapture.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"
#include "WebRtcTransport.h"
#include "rtc/Global.h"

// What the transport writes to the log against the sandbox's bridge, with the WebRTC stack's
// debug log forwarded (ORVIX_WEBRTC_DEBUG=1 for the whole process), in a network namespace with
// only loopback.
class TestWebRtcTransportLog : public QObject
{
    Q_OBJECT
    QNetworkAccessManager* m_nam = nullptr;

private slots:
    void initTestCase()
    {
        QCOMPARE(qgetenv("ORVIX_WEBRTC_DEBUG"), QByteArray("1"));
        m_nam = new QNetworkAccessManager(this);
        rtc::Preload();
    }

    void init() { SandboxTestMain::sandbox().reset(); }

    void cleanupTestCase() { rtc::Cleanup(); }

    void debugLogHidesIcePasswords()
    {
        LogCapture log;
        std::unique_ptr<WebRtcTransport> t(LiveBridge::connectLive(m_nam, this));
        QVERIFY(t);
        const QJsonObject session = LiveBridge::lastSession();
        QStringList passwords; // ours, then the bridge's
        for (const char* sdp : { "offer_sdp", "answer_sdp" }) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("a=ice-pwd:(\\S+)"))
                                                  .match(session.value(QLatin1String(sdp)).toString());
            QVERIFY2(m.hasMatch(), sdp);
            passwords << m.captured(1);
        }
        t->close();
        rtc::Cleanup(); // the pipeline's shutdown logs too

        const QStringList lines = log.lines();
        // The stack does log both ends' credentials: those lines are there, without the passwords.
        QVERIFY(lines.filter(QStringLiteral("[ldc] ")).size() > 100);
        for (const char* side : { "local", "remote" })
            QVERIFY2(!lines
                          .filter(QRegularExpression(QStringLiteral(
                              "^\\[ldc\\] webrtcnice: Setting %1 ICE credentials .* pwd:<redacted>$")
                                                         .arg(QLatin1String(side))))
                          .isEmpty(),
                side);
        for (const QString& password : std::as_const(passwords))
            QVERIFY2(lines.filter(password).isEmpty(), qPrintable(lines.filter(password).value(0)));
    }

    // The offer URL's query may carry a token; failure lines name the URLs without it.
    void failureLinesCarryNoUrlQuery()
    {
        LogCapture log;
        QNetworkAccessManager nam;
        LiveBridge::staleIceCache(&nam);
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("/webrtc/ice") },
            { QStringLiteral("status"), 500 }, { QStringLiteral("times"), 1 } });
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("/webrtc/offer") },
            { QStringLiteral("status"), 503 }, { QStringLiteral("times"), 1 },
            { QStringLiteral("body"),
                QJsonObject { { QStringLiteral("error"), QStringLiteral("bridge busy") } } } });
        WebRtcTransport t(&nam);
        QSignalSpy errors(&t, &WebRtcTransport::errorOccurred);
        t.connectToCall(
            LiveBridge::url(QStringLiteral("/webrtc/offer?token=s3cret")), QStringLiteral("call-1"), {});
        QVERIFY(errors.wait(TestWaits::kCeilingMs));
        t.close();

        const QString error = errors[0][0].toString();
        QVERIFY2(error.startsWith(QLatin1String("signalling failed: "))
                && error.contains(QLatin1String("/webrtc/offer"))
                && error.endsWith(QStringLiteral(" (HTTP 503) — bridge busy")),
            qPrintable(error));
        const QStringList iceLines
            = log.lines().filter(QStringLiteral("[webrtc] could not fetch ICE servers:"));
        QCOMPARE(iceLines.size(), 1);
        QVERIFY2(iceLines[0].contains(QLatin1String("/webrtc/ice")), qPrintable(iceLines[0]));
        QVERIFY2(!error.contains(QLatin1String("s3cret")), qPrintable(error));
        QVERIFY2(log.lines().filter(QStringLiteral("s3cret")).isEmpty(),
            qPrintable(log.lines().filter(QStringLiteral("s3cret")).value(0)));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestWebRtcTransportLog)
#include "tst_WebRtcTransportLog.moc"

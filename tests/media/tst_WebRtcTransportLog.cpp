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

    // The offer URL's query may carry a token, and the bridge may say anything in its status
    // line and its error field: failure lines name the URLs without their query, and the
    // bridge's words only by their length unless they are a code.
    void failureLinesCarryNoUrlQuery_data()
    {
        // The reason phrase of both replies (empty: the status's own), the offer reply's "error".
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the bridge's words") << QString() << "bridge busy"
                                            << "server replied: Service Unavailable (HTTP 503) — <11 chars>";
        QTest::newRow("a name as the reason and as the error")
            << "Meenakshi Venkataraman"
            << "Meenakshi"
            << "server replied: <22 chars> (HTTP 503) — <9 chars>";
        QTest::newRow("a code") << QString() << "bridge_overloaded"
                                << "server replied: Service Unavailable (HTTP 503) — bridge_overloaded";
    }
    void failureLinesCarryNoUrlQuery()
    {
        QFETCH(QString, reason);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        LogCapture log;
        QNetworkAccessManager nam;
        LiveBridge::staleIceCache(&nam);
        QJsonObject ice { { QStringLiteral("match"), QStringLiteral("/webrtc/ice") },
            { QStringLiteral("status"), 500 }, { QStringLiteral("times"), 1 } };
        QJsonObject offer { { QStringLiteral("match"), QStringLiteral("/webrtc/offer") },
            { QStringLiteral("status"), 503 }, { QStringLiteral("times"), 1 },
            { QStringLiteral("body"), QJsonObject { { QStringLiteral("error"), error } } } };
        if (!reason.isEmpty()) {
            ice.insert(QStringLiteral("reason"), reason);
            offer.insert(QStringLiteral("reason"), reason);
        }
        SandboxTestMain::sandbox().fault(ice);
        SandboxTestMain::sandbox().fault(offer);
        WebRtcTransport t(&nam);
        QSignalSpy errors(&t, &WebRtcTransport::errorOccurred);
        t.connectToCall(
            LiveBridge::url(QStringLiteral("/webrtc/offer?token=s3cret")), QStringLiteral("call-1"), {});
        QVERIFY(errors.wait(TestWaits::kCeilingMs));
        t.close();

        const QString message = errors[0][0].toString();
        QVERIFY2(message.startsWith(QLatin1String("signalling failed: Error transferring "))
                && message.contains(QLatin1String("/webrtc/offer - ")) && message.endsWith(shown),
            qPrintable(message));
        const QStringList iceLines
            = log.lines().filter(QStringLiteral("[webrtc] could not fetch ICE servers:"));
        QCOMPARE(iceLines.size(), 1);
        QVERIFY2(
            iceLines[0].contains(QLatin1String("/webrtc/ice - server replied: ")), qPrintable(iceLines[0]));
        for (const QString& secret : { QStringLiteral("s3cret"), QStringLiteral("Meenakshi") }) {
            QVERIFY2(!message.contains(secret), qPrintable(message));
            QVERIFY2(log.lines().filter(secret).isEmpty(), qPrintable(log.lines().filter(secret).value(0)));
        }
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestWebRtcTransportLog)
#include "tst_WebRtcTransportLog.moc"

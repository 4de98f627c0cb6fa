// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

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
        QTest::newRow("a code") << QString() << "overloaded"
                                << "server replied: Service Unavailable (HTTP 503) — overloaded";
        QTest::newRow("a code the client does not know")
            << QString() << "bridge_overloaded"
            << "server replied: Service Unavailable (HTTP 503) — <17 chars>";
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

    // The ids of the bridge's reply and the targets of its redirects are the bridge's choice: a
    // customer's name, address, card or phone number planted in any of them reaches neither the
    // log nor the error in any form but a length or the last four digits.
    void serverChosenIdsAndAddressesStayOutOfTheLog_data()
    {
        // Where it is planted: a line of the answer's SDP, the reply's "client_id" or "line_id",
        // a redirect's path on the bridge's host, or another host a redirect names.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("planted");
        // How the log shows it, with %1 for the bridge's port.
        QTest::addColumn<QString>("shown");
        const QString name = QStringLiteral("meenakshi-venkataraman");
        const QString email = QStringLiteral("meenakshi.v@example.org");
        const QString card = QStringLiteral("4111111111111111");
        const QString phone = QStringLiteral("919812345670");
        const struct
        {
            const char* kind;
            QString value;
            QString asId;
        } kinds[] = { { "a name", name, "<22 chars>" }, { "an e-mail address", email, "<23 chars>" },
            { "card digits", card, "…1111" }, { "a phone number", phone, "…5670" } };
        for (const auto& k : kinds) {
            // A line of the answer that is no SDP: the error names its place only.
            QTest::addRow("answer, %s", k.kind) << "answer"
                                                << "Customer " + k.value << "bad answer: Invalid SDP line 2";
            QTest::addRow("client_id, %s", k.kind)
                << "client_id" << k.value << "[webrtc] server client_id for this offer: " + k.asId;
            QTest::addRow("line_id, %s", k.kind)
                << "line_id" << k.value << "[webrtc] server line_id: " + k.asId;
        }
        // The path the redirect chose shows as its length, in the line that follows it and in
        // the failure of the offer posted there.
        QTest::newRow("redirect path, a name") << "redirect"
                                               << "/webrtc/" + name << "http://127.0.0.1:%1/<29 chars>";
        QTest::newRow("redirect path, an e-mail address")
            << "redirect"
            << "/webrtc/" + email << "http://127.0.0.1:%1/<30 chars>";
        QTest::newRow("redirect path, card digits") << "redirect"
                                                    << "/webrtc/" + card << "http://127.0.0.1:%1/<23 chars>";
        QTest::newRow("redirect path, a phone number")
            << "redirect"
            << "/webrtc/" + phone << "http://127.0.0.1:%1/<19 chars>";
        QTest::newRow("another host, a name")
            << "off-host" << name + ".example"
            << "[webrtc] not re-posting the offer to http://<30 chars>:%1/webrtc/offer";
        QTest::newRow("another host, an e-mail address")
            << "off-host" << email
            << "[webrtc] not re-posting the offer to http://<11 chars>:%1/webrtc/offer";
        QTest::newRow("another host, card digits")
            << "off-host" << card + ".example"
            << "[webrtc] not re-posting the offer to http://<24 chars>:%1/webrtc/offer";
        QTest::newRow("another host, a phone number")
            << "off-host" << phone + ".example"
            << "[webrtc] not re-posting the offer to http://<20 chars>:%1/webrtc/offer";
        // An address is no more the client's own: its digits may be a number.
        QTest::newRow("another host, an IPv4 address of a phone number")
            << "off-host"
            << "91.98.123.45"
            << "[webrtc] not re-posting the offer to http://<12 chars>:%1/webrtc/offer";
        QTest::newRow("another host, an IPv6 address of a phone number")
            << "off-host"
            << "[9198:1234:5670::1]"
            << "[webrtc] not re-posting the offer to http://<17 chars>:%1/webrtc/offer";
    }
    void serverChosenIdsAndAddressesStayOutOfTheLog()
    {
        QFETCH(QString, where);
        QFETCH(QString, planted);
        QFETCH(QString, shown);
        const QString port = QString::number(QUrl(LiveBridge::url(QString())).port());
        QJsonObject fault { { QStringLiteral("match"), QStringLiteral("webrtc:offer") },
            { QStringLiteral("times"), 1 } };
        if (where == QLatin1String("answer")) {
            fault = {
                { QStringLiteral("match"), QStringLiteral("/webrtc/offer") }, { QStringLiteral("times"), 1 },
                { QStringLiteral("body"),
                    QJsonObject { { QStringLiteral("sdp"), QStringLiteral("v=0\r\n%1\r\n").arg(planted) } } }
            };
        } else if (where == QLatin1String("redirect")) {
            fault.insert(QStringLiteral("redirect"), planted);
        } else if (where == QLatin1String("off-host")) {
            fault.insert(
                QStringLiteral("redirect"), QStringLiteral("http://%1:%2/webrtc/offer").arg(planted, port));
        } else {
            fault.insert(QStringLiteral("reject"), QStringLiteral("busy"));
            fault.insert(QStringLiteral("status"), 503);
            fault.insert(where, planted);
        }
        LogCapture log;
        SandboxTestMain::sandbox().fault(fault);
        WebRtcTransport t(m_nam);
        QSignalSpy errors(&t, &WebRtcTransport::errorOccurred);
        t.connectToCall(LiveBridge::url(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), {});
        QVERIFY(errors.wait(TestWaits::kCeilingMs));
        t.close();

        const QString error = errors[0][0].toString();
        const QString lines = log.lines().join(u'\n');
        if (where == QLatin1String("redirect")) {
            const QString target = shown.arg(port);
            QVERIFY2(
                lines.contains("[webrtc] vantor placed this on " + target + " — re-posting the offer there"),
                qPrintable(lines));
            QCOMPARE(error,
                "signalling failed: Error transferring " + target
                    + " - server replied: Not Found (HTTP 404)");
        } else if (where == QLatin1String("answer")) {
            QCOMPARE(error, shown);
        } else {
            const QString line = where == QLatin1String("off-host") ? shown.arg(port) : shown;
            QVERIFY2(lines.contains(line), qPrintable(lines));
        }
        // Nothing more of it, however written.
        const QString text = lines + u'\n' + error;
        for (const QString& secret :
            { QStringLiteral("meenakshi"), QStringLiteral("venkataraman"), QStringLiteral("example.org") })
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(text));
        for (const QString& number : { QStringLiteral("4111111111111111"), QStringLiteral("919812345670") })
            QVERIFY2(!text.contains(number.left(7)), qPrintable(text));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestWebRtcTransportLog)
#include "tst_WebRtcTransportLog.moc"

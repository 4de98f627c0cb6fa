// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The notification stream client against the sandbox's gRPC-web gateway over real sockets:
// notifications, every way a stream ends, back-off, acknowledgements and stopping.
#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "GrpcWebCodec.h"
#include "GrpcWebNotificationClient.h"
#include "LogCapture.h"
#include "LogRedact.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"

namespace {
const QString kClient = QStringLiteral("3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10");
const QString kDevice = QStringLiteral("device-7");
const QString kCall = QStringLiteral("8d1f2c3a-4b5e-4f60-9a7b-0c1d2e3f4a5b");
const QString kApiKey = QStringLiteral("k7m2pq9xw4z"); // the sandbox's routing-service key
constexpr quint32 kSeed = 4242;

QJsonObject gateway(const QString& verb, const QJsonObject& body = {})
{
    return SandboxTestMain::sandbox().admin(verb == "connections" ? "GET" : "POST", "grpc/" + verb, body);
}

int gatewayRequests(const QString& method)
{
    int n = 0;
    for (const auto& r : gateway("connections").value("requests").toArray())
        n += r.toObject().value("path").toString().endsWith(method);
    return n;
}

QJsonObject connection()
{
    const QJsonArray all = gateway("connections").value("connections").toArray();
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

bool streamOpen()
{
    return QTest::qWaitFor([] { return connection().value("streams").toInt() > 0; }, TestWaits::kCeilingMs);
}

// Admin calls run a local event loop, so a signal may already have come by the time one returns.
bool waitFor(const QSignalSpy& spy, int count, int ms = TestWaits::kCeilingMs)
{
    return QTest::qWaitFor([&] { return spy.size() >= count; }, ms);
}

int ackRequests()
{
    return SandboxTestMain::sandbox().requests("/kestrin/heartbeat_ack").size();
}
} // namespace

class TestGrpcWebNotificationClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<GrpcWebNotificationClient> m_client;
    QRandomGenerator m_random { kSeed };
    QRandomGenerator m_twin { kSeed };

    // The delay the client has to choose for nominal back-off b, from the same seeded source.
    int expectedDelay(int b) { return b / 2 + int((quint64(m_twin.generate()) * quint64(b / 2 + 1)) >> 32); }

    GrpcWebNotificationClient& client() { return *m_client; }

    bool connectAndOpen()
    {
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        client().connectStream(kClient, kDevice, "tok-1");
        return waitFor(connected, 1) && streamOpen();
    }

private slots:
    void init()
    {
        SandboxTestMain::sandbox().reset();
        m_random.seed(kSeed);
        m_twin.seed(kSeed);
        m_network = std::make_unique<QNetworkAccessManager>();
        m_client = std::make_unique<GrpcWebNotificationClient>(m_network.get());
        m_client->setRandomSource([this] { return m_random.generate(); });
        m_client->ackUrl = SandboxTestMain::sandbox().url("kestrin") + "/heartbeat_ack";
        m_client->apiKey = kApiKey;
    }
    void cleanup()
    {
        m_client.reset();
        m_network.reset();
    }

    void registersAndStreamsWithTheGrpcWebHeaders()
    {
        QCOMPARE(GrpcWebNotificationClient::baseUrl(), SandboxTestMain::sandbox().url("base"));
        QVERIFY(connectAndOpen());
        const QJsonArray requests = gateway("connections").value("requests").toArray();
        QCOMPARE(requests.size(), 2);
        const QString connId = connection().value("connection_id").toString();
        const QByteArray expected[] = { GrpcWebCodec::frame(GrpcWebCodec::addConnectionRequest(kClient, kDevice)),
            GrpcWebCodec::frame(GrpcWebCodec::streamRequest(connId)) };
        for (int i = 0; i < 2; ++i) {
            const QJsonObject r = requests[i].toObject();
            QCOMPARE(r.value("problems").toArray(), QJsonArray());
            QCOMPARE(r.value("body_hex").toString().toLatin1(), expected[i].toHex());
            QCOMPARE(r.value("headers").toObject().value("Authorization").toString(), QStringLiteral("Bearer tok-1"));
            QCOMPARE(r.value("http_version").toString(), QStringLiteral("1.1"));
        }
    }

    void notificationsArriveAsSignalsWhateverTheChunking()
    {
        QVERIFY(connectAndOpen());
        QSignalSpy received(m_client.get(), &GrpcWebNotificationClient::notificationReceived);
        // No call id: dropped. Then one with every field.
        gateway("notify", { { "client_id", kClient }, { "fields", QJsonObject { { "type", "ring" } } } });
        gateway("notify", { { "client_id", kClient },
            { "fields", QJsonObject { { "call_id", "c-1" }, { "client_id", kClient }, { "type", "ring" }, { "extra", "{\"a\":1}" }, { "1", "t" } } } });
        QVERIFY(waitFor(received, 1));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0], (QVariantList { "c-1", kClient, "ring", "{\"a\":1}" }));

        // Two notifications, an empty frame and a trailer that ends nothing, cut into many chunks.
        QByteArray one, two;
        GrpcWebCodec::writeString(one, 6, "c-2");
        GrpcWebCodec::writeString(two, 6, "c-3");
        GrpcWebCodec::writeString(two, 9, "queued");
        const QByteArray raw = GrpcWebCodec::frame(one) + GrpcWebCodec::frame({}) + GrpcWebCodec::frame("grpc-status: 0", 0x80)
            + GrpcWebCodec::frame(two);
        QJsonArray cuts;
        for (int i = 1; i < raw.size(); i += 3)
            cuts.append(i);
        received.clear();
        gateway("notify", { { "raw_hex", QString::fromLatin1(raw.toHex()) }, { "split_at", cuts } });
        QVERIFY(QTest::qWaitFor([&] { return received.size() == 2; }, TestWaits::kCeilingMs));
        QCOMPARE(received[0].at(0).toString(), QStringLiteral("c-2"));
        QCOMPARE(received[1].at(0).toString(), QStringLiteral("c-3"));
        QCOMPARE(received[1].at(2).toString(), QStringLiteral("queued"));
        QCOMPARE(gatewayRequests("AddConnection"), 1); // the trailer did not end the stream
    }

    void eachEndingReconnectsWithBackOff_data()
    {
        QTest::addColumn<QJsonObject>("end");
        QTest::addColumn<bool>("live"); // data arrived before the end
        QTest::addColumn<bool>("error"); // the end is a network error
        QTest::newRow("trailer 0") << QJsonObject { { "how", "trailer" }, { "status", 0 } } << true << false;
        QTest::newRow("trailer 9") << QJsonObject { { "how", "trailer" }, { "status", 9 } } << true << false;
        QTest::newRow("trailer 14") << QJsonObject { { "how", "trailer" }, { "status", 14 } } << true << false;
        QTest::newRow("header 9") << QJsonObject { { "how", "header" }, { "status", 9 } } << false << false;
        QTest::newRow("header 13") << QJsonObject { { "how", "header" }, { "status", 13 } } << false << false;
        QTest::newRow("dropped") << QJsonObject { { "how", "drop" } } << true << true;
    }
    void eachEndingReconnectsWithBackOff()
    {
        QFETCH(QJsonObject, end);
        QFETCH(bool, live);
        QFETCH(bool, error);
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy errors(m_client.get(), &GrpcWebNotificationClient::streamError);
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        QVERIFY(connectAndOpen());
        if (live) {
            // A heartbeat makes the stream live; no ack URL, so nothing else happens.
            client().ackUrl.clear();
            QCOMPARE(gateway("heartbeat").value("sent").toInt(), 1);
        }
        QCOMPARE(gateway("end", end).value("ended").toInt(), 1);
        QVERIFY(waitFor(scheduled, 1));
        QCOMPARE(scheduled[0], (QVariantList { expectedDelay(2000), 2000 }));
        QCOMPARE(errors.isEmpty(), !error);
        QVERIFY(QTest::qWaitFor([&] { return connected.size() == 2; }, TestWaits::kCeilingMs));
        QVERIFY(streamOpen());
        QCOMPARE(gatewayRequests("AddConnection"), 2);
    }

    // A stream quiet past the silence limit: with the gateway's heartbeats it stays; without
    // them it is reopened at once, whether or not it ever carried data, the call notified next
    // arrives, and the back-off of a later failure starts from its base.
    void aQuietStreamIsKeptByHeartbeatsElseReopenedAtOnce_data()
    {
        QTest::addColumn<int>("heartbeatMs");
        QTest::addColumn<bool>("live"); // data arrived before the silence
        QTest::newRow("silent, never live") << 0 << false;
        QTest::newRow("silent after data") << 0 << true;
        QTest::newRow("heartbeats") << 250 << false;
    }
    void aQuietStreamIsKeptByHeartbeatsElseReopenedAtOnce()
    {
        QFETCH(int, heartbeatMs);
        QFETCH(bool, live);
        constexpr int kLimitMs = 1500;
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy errors(m_client.get(), &GrpcWebNotificationClient::streamError);
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        QSignalSpy received(m_client.get(), &GrpcWebNotificationClient::notificationReceived);
        gateway("heartbeats", { { "every_ms", heartbeatMs } });
        client().setStaleTimeoutMs(kLimitMs);
        QVERIFY(connectAndOpen());
        if (live) {
            client().ackUrl.clear();
            gateway("heartbeat");
        }

        if (heartbeatMs > 0) {
            // Three limits' worth of heartbeats, and the one stream still open.
            QVERIFY(QTest::qWaitFor(
                [&] { return connection().value("beats").toInt() * heartbeatMs >= 3 * kLimitMs; }, 20000));
            QVERIFY(scheduled.isEmpty() && errors.isEmpty());
            QCOMPARE(gatewayRequests("AddConnection"), 1);
            QCOMPARE(connection().value("streams").toInt(), 1);
        } else {
            QVERIFY(waitFor(scheduled, 1, 10000));
            client().setStaleTimeoutMs(60000); // the next stream is not cut by the short limit
            QCOMPARE(scheduled[0], (QVariantList { 0, 2000 }));
            QCOMPARE(errors.size(), 1);
            QVERIFY(waitFor(connected, 2) && streamOpen());
            QCOMPARE(gatewayRequests("AddConnection"), 2);
        }
        gateway(
            "notify", { { "client_id", kClient }, { "fields", QJsonObject { { "call_id", "c-after" } } } });
        QVERIFY(waitFor(received, 1));
        QCOMPARE(received[0].at(0).toString(), QStringLiteral("c-after"));

        scheduled.clear();
        gateway("end", { { "how", "trailer" }, { "status", 14 } });
        QVERIFY(waitFor(scheduled, 1));
        QCOMPARE(scheduled[0], (QVariantList { expectedDelay(2000), 2000 }));
    }

    // The reconnect is decided as the stream finishes (see the rows above), so once the error
    // is out, none was scheduled; a fresh connectStream connects again.
    void invalidArgumentStopsRetryingUntilConnectStream()
    {
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy errors(m_client.get(), &GrpcWebNotificationClient::streamError);
        QVERIFY(connectAndOpen());
        gateway("end", { { "how", "header" }, { "status", 3 } });
        QVERIFY(waitFor(errors, 1));
        QCOMPARE(errors[0].at(0).toString(), QStringLiteral("gRPC INVALID_ARGUMENT: empty connection_id"));
        QVERIFY(scheduled.isEmpty());
        QVERIFY(connectAndOpen());
    }

    // Two FAILED_PRECONDITION endings without data between them: the second backs off further.
    void repeatedFailedPreconditionBacksOff()
    {
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        LogCapture log;
        QVERIFY(connectAndOpen());
        gateway("end", { { "how", "header" }, { "status", 9 } });
        QVERIFY(waitFor(connected, 2) && streamOpen());
        gateway("end", { { "how", "header" }, { "status", 9 } });
        QVERIFY(waitFor(scheduled, 2));
        QCOMPARE(scheduled[0], (QVariantList { expectedDelay(2000), 2000 }));
        QCOMPARE(scheduled[1], (QVariantList { expectedDelay(4000), 4000 }));
        QVERIFY(log.contains("[grpc] FAILED_PRECONDITION — connection not registered; re-registering at base delay"));
        QVERIFY(log.contains("[grpc] FAILED_PRECONDITION x 2 — backing off"));
    }

    // Refused registrations back off 2000, 4000 ms nominal and use the token set meanwhile.
    void aFailingAddConnectionIsNotConnected()
    {
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        QSignalSpy errors(m_client.get(), &GrpcWebNotificationClient::streamError);
        gateway("refuse", { { "status", 14 }, { "message", "unavailable" }, { "times", 2 } });
        client().connectStream(kClient, kDevice, "tok-1");
        QVERIFY(waitFor(scheduled, 1));
        client().token = "tok-2";
        QVERIFY(waitFor(scheduled, 2));
        QCOMPARE(scheduled[0], (QVariantList { expectedDelay(2000), 2000 }));
        QCOMPARE(scheduled[1], (QVariantList { expectedDelay(4000), 4000 }));
        QCOMPARE(connected.size(), 0);
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[0].at(0).toString().startsWith("AddConnection failed: grpc-status 14"));
        QCOMPARE(gatewayRequests("StreamNotifications"), 0);
        // Once the gateway accepts, the same client connects.
        QVERIFY(waitFor(connected, 1, 6000));
        QVERIFY(streamOpen());
        const QJsonArray requests = gateway("connections").value("requests").toArray();
        QCOMPARE(requests[1].toObject().value("headers").toObject().value("Authorization").toString(), QStringLiteral("Bearer tok-2"));
    }

    void aFrameOverOneMebibyteAbortsAndReconnects()
    {
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy received(m_client.get(), &GrpcWebNotificationClient::notificationReceived);
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        QVERIFY(connectAndOpen());
        QByteArray before;
        GrpcWebCodec::writeString(before, 6, "c-ok");
        const quint32 huge = (1u << 20) + 1;
        QByteArray raw = GrpcWebCodec::frame(before);
        raw.append(char(0)).append(char(huge >> 24)).append(char(huge >> 16)).append(char(huge >> 8)).append(char(huge));
        raw.append(QByteArray(64, 'x'));
        gateway("notify", { { "raw_hex", QString::fromLatin1(raw.toHex()) } });
        QVERIFY(waitFor(scheduled, 1));
        QCOMPARE(received.size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return connected.size() == 2; }, TestWaits::kCeilingMs));
    }

    void heartbeatsAreAcknowledged()
    {
        QVERIFY(connectAndOpen());
        const QString connId = connection().value("connection_id").toString();
        gateway("heartbeat");
        QVERIFY(
            QTest::qWaitFor([] { return connection().value("acks").toInt() == 1; }, TestWaits::kCeilingMs));
        const QJsonObject ack = SandboxTestMain::sandbox().requests("/kestrin/heartbeat_ack").at(0).toObject();
        QCOMPARE(ack.value("query").toString(), "client_device=" + connId);
        QCOMPARE(ack.value("body").toString(), QStringLiteral("{}"));
        const QJsonObject headers = ack.value("headers").toObject();
        QCOMPARE(headers.value("X-API-KEY").toString(), kApiKey);
        QCOMPARE(headers.value("Content-Type").toString(), QStringLiteral("application/json"));
        QVERIFY(!headers.contains("Authorization"));
    }

    // A registration or an acknowledgement that the server takes and never answers, or answers
    // without end (a few MB a second, never read), is given up: the registration reconnects, and
    // the next heartbeat is acknowledged.
    void aStalledRequestIsGivenUp_data()
    {
        QTest::addColumn<QString>("stalled");
        QTest::addColumn<QJsonObject>("fault");
        const QJsonObject never { { "stall", true } };
        const QJsonObject endless { { "endless", true }, { "per_second", 4 * 1024 * 1024 } };
        QTest::newRow("registration") << "/notification.NotificationService/AddConnection" << never;
        QTest::newRow("acknowledgement") << "/kestrin/heartbeat_ack" << never;
        QTest::newRow("acknowledgement without end") << "/kestrin/heartbeat_ack" << endless;
    }
    void aStalledRequestIsGivenUp()
    {
        QFETCH(QString, stalled);
        QFETCH(QJsonObject, fault);
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        LogCapture log;
        SandboxHelpers::fault(fault, stalled);
        // The short limit only for the request that stalls: any other is answered, however slowly.
        if (stalled.endsWith(QLatin1String("AddConnection"))) {
            client().setRequestTimeoutMs(300);
            client().connectStream(kClient, kDevice, "tok-1");
            QVERIFY(waitFor(scheduled, 1));
            // The next try is answered, however slowly.
            client().setRequestTimeoutMs(TestWaits::kCeilingMs);
            QVERIFY(waitFor(connected, 1));
            QVERIFY(streamOpen());
            return;
        }
        QVERIFY(connectAndOpen());
        client().setRequestTimeoutMs(300);
        gateway("heartbeat");
        QVERIFY(QTest::qWaitFor(
            [&] { return log.contains("[grpc] heartbeat ack failed"); }, TestWaits::kCeilingMs));
        client().setRequestTimeoutMs(TestWaits::kCeilingMs);
        gateway("heartbeat");
        QVERIFY(
            QTest::qWaitFor([] { return connection().value("acks").toInt() == 1; }, TestWaits::kCeilingMs));
        QCOMPARE(ackRequests(), 2);
        QVERIFY(scheduled.isEmpty());
    }

    // The routing service no longer knows the connection: a new registration at once, no back-off.
    void anAcknowledgement404ReRegisters()
    {
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        LogCapture log;
        QVERIFY(connectAndOpen());
        const QString first = connection().value("connection_id").toString();
        gateway("forget");
        gateway("heartbeat");
        QVERIFY(QTest::qWaitFor([&] { return connected.size() == 2; }, TestWaits::kCeilingMs));
        QVERIFY(log.contains(
            "[grpc] heartbeat ack 404 — server dropped connection " + logId(first) + " ; re-registering"));
        QVERIFY(scheduled.isEmpty());
        QVERIFY(streamOpen());
        QVERIFY(connection().value("connection_id").toString() != first);
    }

    // The gateway chooses every text of a notification and of a trailer frame: a customer's
    // name, address, card or phone number planted in any of them reaches the log in no form but
    // a length or the last four digits.
    void serverChosenValuesStayOutOfTheLog_data()
    {
        // Where it is planted: the trailer frame's message, or the notification's field.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("shown");
        const QString line = QStringLiteral("[grpc] notification type= %1 callId= %2 clientId= %3");
        const struct
        {
            const char* kind;
            QString value;
            QString asWord; // as a type, which only the client's own words show
            QString asId;
        } kinds[] = { { "a name", "meenakshi-venkataraman", "<22 chars>", "<22 chars>" },
            { "an e-mail address", "meenakshi.v@example.org", "<23 chars>", "<23 chars>" },
            { "card digits", "4111111111111111", "<16 chars>", "…1111" },
            { "a phone number", "919812345670", "<12 chars>", "…5670" } };
        for (const auto& k : kinds) {
            const QString message = "Customer " + k.value;
            QTest::addRow("trailer, %s", k.kind)
                << "trailer" << message
                << QStringLiteral("[grpc] trailer frame: grpc-status:13 grpc-message:<%1 chars>")
                       .arg(message.size());
            QTest::addRow("type, %s", k.kind) << "type" << k.value << line.arg(k.asWord, kCall, kClient);
            QTest::addRow("call id, %s", k.kind)
                << "call_id" << k.value << line.arg(QStringLiteral("inbound"), k.asId, kClient);
            QTest::addRow("client id, %s", k.kind)
                << "client_id" << k.value << line.arg(QStringLiteral("inbound"), kCall, k.asId);
        }
    }
    void serverChosenValuesStayOutOfTheLog()
    {
        QFETCH(QString, where);
        QFETCH(QString, planted);
        QFETCH(QString, shown);
        LogCapture log;
        QVERIFY(connectAndOpen());
        if (where == QLatin1String("trailer")) {
            gateway("end", { { "how", "trailer" }, { "status", 13 }, { "message", planted } });
        } else {
            QJsonObject fields { { "call_id", kCall }, { "client_id", kClient }, { "type", "inbound" } };
            fields.insert(where, planted);
            gateway("notify", { { "client_id", kClient }, { "fields", fields } });
        }
        QVERIFY2(QTest::qWaitFor([&] { return log.contains(shown); }, TestWaits::kCeilingMs),
            qPrintable(log.lines().join(u'\n')));
        // The stream's end logs its headers too: the check below waits for that line.
        if (where == QLatin1String("trailer"))
            QVERIFY2(
                QTest::qWaitFor([&] { return log.contains("[grpc] StreamNotifications(finished) http="); },
                    TestWaits::kCeilingMs),
                qPrintable(log.lines().join(u'\n')));

        const QString text = log.lines().join(u'\n');
        for (const QString& secret :
            { QStringLiteral("meenakshi"), QStringLiteral("venkataraman"), QStringLiteral("example.org") })
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(text));
        for (const QString& number : { QStringLiteral("4111111111111111"), QStringLiteral("919812345670") })
            QVERIFY2(!text.contains(number.left(7)), qPrintable(text));
    }

    // A reply's body holds the gateway's ids and texts: its line keeps its fixed words and shows
    // the frames' headers in hexadecimal, their contents only as their lengths.
    void replyBodiesShowTheirFramesOnly()
    {
        LogCapture log;
        QVERIFY(connectAndOpen());
        const QString connId = connection().value("connection_id").toString();
        QByteArray reply;
        GrpcWebCodec::writeString(reply, 3, connId);
        const QString data = QString::fromLatin1(GrpcWebCodec::frame(reply).left(5).toHex(' '));
        const QString line = log.lines().filter("[grpc] AddConnection body(hex first 64): ").value(0);
        QVERIFY2(line.startsWith(QStringLiteral("[grpc] AddConnection body(hex first 64): %1 <%2 bytes>")
                                     .arg(data)
                                     .arg(reply.size())),
            qPrintable(log.lines().join(u'\n')));
        QVERIFY2(!line.contains(QString::fromLatin1(connId.toLatin1().toHex(' '))), qPrintable(line));
        QVERIFY2(!line.contains(QString::fromLatin1(connId.toLatin1().left(4).toHex(' '))), qPrintable(line));
    }

    // Stopping with each request in flight: nothing more is sent or emitted. Each row's request
    // would, unstopped, lead to another (see the rows above).
    void stopSendsNothingMore_data()
    {
        QTest::addColumn<QString>("inFlight");
        QTest::newRow("AddConnection") << "AddConnection";
        QTest::newRow("stream") << "stream";
        QTest::newRow("acknowledgement 404") << "ack";
        QTest::newRow("scheduled reconnect") << "reconnect";
    }
    void stopSendsNothingMore()
    {
        QFETCH(QString, inFlight);
        QSignalSpy connected(m_client.get(), &GrpcWebNotificationClient::connectedOk);
        QSignalSpy scheduled(m_client.get(), &GrpcWebNotificationClient::reconnectScheduled);
        QSignalSpy errors(m_client.get(), &GrpcWebNotificationClient::streamError);
        QSignalSpy received(m_client.get(), &GrpcWebNotificationClient::notificationReceived);
        int waitMs = 800;
        const QString addPath = QStringLiteral("/notification.NotificationService/AddConnection");
        if (inFlight == "AddConnection") {
            // Held until after the stop, however busy the machine; its late answer must then be
            // dropped.
            SandboxHelpers::hold(addPath, QStringLiteral("add"));
            client().connectStream(kClient, kDevice, "tok-1");
            QTRY_COMPARE(SandboxHelpers::count(addPath), 1);
        } else {
            QVERIFY(connectAndOpen());
        }
        if (inFlight == "ack") {
            SandboxTestMain::sandbox().fault({ { "match", "/kestrin/heartbeat_ack" }, { "delay_ms", 500 }, { "status", 404 } });
            gateway("heartbeat");
            QVERIFY(QTest::qWaitFor([] { return ackRequests() == 1; }, TestWaits::kCeilingMs));
        } else if (inFlight == "reconnect") {
            gateway("end", { { "how", "trailer" }, { "status", 0 } });
            QVERIFY(waitFor(scheduled, 1));
            waitMs = scheduled[0].at(0).toInt() + 500;
        }
        const int registrations = SandboxHelpers::count(addPath);
        const int streams = gatewayRequests("StreamNotifications");
        const int acks = ackRequests();
        connected.clear();
        errors.clear();
        client().disconnectStream();
        if (inFlight == "AddConnection") {
            SandboxHelpers::release(QStringLiteral("add"));
            QTRY_VERIFY(SandboxHelpers::sent(addPath).value(0).answered);
        }
        gateway("notify", { { "client_id", kClient }, { "fields", QJsonObject { { "call_id", "late" } } } });
        QTest::qWait(waitMs);
        QCOMPARE(SandboxHelpers::count(addPath), registrations);
        QCOMPARE(gatewayRequests("StreamNotifications"), streams);
        QCOMPARE(ackRequests(), acks);
        QVERIFY(connected.isEmpty() && errors.isEmpty() && received.isEmpty());
        // The gateway learns of the closed stream when its socket read fails, which a busy
        // machine can put after the wait above.
        QTRY_COMPARE(connection().value("streams").toInt(), 0);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestGrpcWebNotificationClient)
#include "tst_GrpcWebNotificationClient.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "MediaLine.h"
#include "SandboxTestMain.h"
#include "WebRtcTransport.h"

namespace {
const QString kPong = QStringLiteral(R"({"event":"pong"})");
const QString kPing = QStringLiteral(R"({"event":"ping"})");

// A line whose transports are never connected: the test plays their part by emitting their
// signals, and moves the clock and fires the line's timers by hand.
class ScriptedLine : public MediaLine
{
public:
    ScriptedLine(QNetworkAccessManager* nam)
        : MediaLine(nam, QStringLiteral("http://bridge.test"))
    {
    }

    qint64 now = 1000;
    bool relayed = false;
    QList<QVariantMap> offers; // extras of every connection attempt
    QStringList sent;
    int closed = 0;

    QTimer* timer(const char* name) const { return findChild<QTimer*>(QLatin1String(name)); }
    void fire(const char* name) { QMetaObject::invokeMethod(timer(name), "timeout"); }

    void connectNow() { emit transport()->connected(); }
    void pong() { emit transport()->controlMessageReceived(kPong); }
    void bringUp()
    {
        connectNow();
        pong();
    }

protected:
    void startTransport(WebRtcTransport*, const QString& url, const QVariantMap& extras) override
    {
        QCOMPARE(url, QStringLiteral("http://bridge.test/webrtc/line"));
        offers << extras;
    }
    void sendToTransport(WebRtcTransport*, const QString& json) override { sent << json; }
    bool transportRelayed(const WebRtcTransport*) const override { return relayed; }
    void closeTransport(WebRtcTransport*) override { ++closed; }
    qint64 nowMs() const override { return now; }
};

QJsonArray bridgeSessions()
{
    return SandboxTestMain::sandbox()
        .admin("GET", QStringLiteral("bridge/sessions"))
        .value(QStringLiteral("sessions"))
        .toArray();
}

// The bridge's record of the session a client id names; a busy machine may leave an abandoned
// first attempt before it, so the oldest session is not always the line's.
QJsonObject bridgeSession(const QString& clientId)
{
    for (const QJsonValue& session : bridgeSessions()) {
        if (session.toObject().value(QStringLiteral("client_id")).toString() == clientId)
            return session.toObject();
    }
    return {};
}
} // namespace

class TestMediaLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The line runs against the sandbox's bridge on loopback only.
        qputenv("ORVIX_WEBRTC_LOCAL_ADDRESS", "127.0.0.1");
        qputenv("ORVIX_FALLBACK_STUN", "127.0.0.1:9");
    }

    void enabled_data()
    {
        QTest::addColumn<QByteArray>("agentLine");
        QTest::addColumn<QByteArray>("webrtc");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("unset") << QByteArray() << QByteArray() << true;
        QTest::newRow("line off") << QByteArray("0") << QByteArray() << false;
        QTest::newRow("webrtc off") << QByteArray() << QByteArray("0") << false;
        QTest::newRow("false is not off") << QByteArray("false") << QByteArray("00") << true;
        QTest::newRow("empty is not off") << QByteArray("") << QByteArray(" 0") << true;
    }

    void enabled()
    {
        QFETCH(QByteArray, agentLine);
        QFETCH(QByteArray, webrtc);
        QFETCH(bool, enabled);
        agentLine.isNull() ? qunsetenv("ORVIX_AGENT_LINE") : qputenv("ORVIX_AGENT_LINE", agentLine);
        webrtc.isNull() ? qunsetenv("ORVIX_WEBRTC") : qputenv("ORVIX_WEBRTC", webrtc);
        QCOMPARE(MediaLine::enabled(), enabled);
        qunsetenv("ORVIX_AGENT_LINE");
        qunsetenv("ORVIX_WEBRTC");
    }

    void opensOnceAndBecomesReadyAtFirstPong()
    {
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        QSignalSpy ready(&line, &MediaLine::readyChanged);
        line.setUserId(QStringLiteral("u1"));
        QVERIFY(!line.transport()); // nothing opens before the line is wanted
        line.setWanted(true);
        line.setWanted(true);
        QCOMPARE(line.offers.size(), 1);
        QCOMPARE(line.offers[0], (QVariantMap { { "user_id", "u1" } }));

        line.now += 40;
        QTest::ignoreMessage(QtInfoMsg, "[line] connected in 40 ms (direct) — waiting for pong");
        line.connectNow();
        QCOMPARE(line.sent, QStringList { kPing });
        QVERIFY(line.timer("ping")->isActive());
        QCOMPARE(line.timer("ping")->interval(), 10000);
        QCOMPARE(line.timer("relayRefresh")->interval(), 240000);
        QVERIFY(ready.isEmpty());

        line.now += 5;
        QTest::ignoreMessage(QtInfoMsg, "[line] ready, 45 ms after opening");
        line.pong();
        line.pong();
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready[0][0].toBool(), true);
        QVERIFY(line.isReady());

        line.fire("ping");
        QCOMPARE(line.sent.size(), 2);
    }

    void controlTextsOtherThanPongPassThrough_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("call event") << R"({"event":"attached","callId":"c1"})";
        QTest::newRow("not json") << "hello";
        QTest::newRow("pong in another case") << R"({"event":"PONG"})";
        QTest::newRow("json array") << R"(["pong"])";
    }

    void controlTextsOtherThanPongPassThrough()
    {
        QFETCH(QString, text);
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        QSignalSpy messages(&line, &MediaLine::controlMessage);
        QSignalSpy ready(&line, &MediaLine::readyChanged);
        line.setWanted(true);
        line.connectNow();
        emit line.transport()->controlMessageReceived(text);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), text);
        QVERIFY(ready.isEmpty());
    }

    void backoffGrowsAndResetsOnPong()
    {
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        QSignalSpy lost(&line, &MediaLine::lost);
        line.setWanted(true);

        const QList<int> delays { 1000, 2000, 5000, 10000, 30000, 30000 };
        for (int i = 0; i < delays.size(); ++i) {
            const bool byError = i % 2 == 0;
            const QString reason
                = byError ? QStringLiteral("signalling failed: x") : QStringLiteral("disconnected");
            QTest::ignoreMessage(QtWarningMsg,
                qPrintable(
                    QStringLiteral("[line] down ( %1 ) — reopening in %2 ms").arg(reason).arg(delays[i])));
            if (byError)
                emit line.transport()->errorOccurred(reason);
            else
                emit line.transport()->disconnected();
            QCOMPARE(lost.size(), i + 1);
            QVERIFY(!line.transport());
            QVERIFY(line.timer("reconnect")->isActive());
            QCOMPARE(line.timer("reconnect")->interval(), delays[i]);
            line.fire("reconnect");
            QCOMPARE(line.offers.size(), i + 2);
        }

        // A pong on the new connection: the next failure waits one second again.
        line.bringUp();
        QTest::ignoreMessage(QtWarningMsg, "[line] down ( disconnected ) — reopening in 1000 ms");
        emit line.transport()->disconnected();
    }

    void pongTimeout_data()
    {
        QTest::addColumn<bool>("answeredBefore");
        QTest::addColumn<qint64>("silentMs");
        QTest::addColumn<QString>("reason"); // empty: the line keeps pinging
        QTest::newRow("25 s after the last pong") << true << qint64(25000) << QString();
        QTest::newRow("26 s after the last pong") << true << qint64(26000) << "no pong for 26 s";
        // The first pong never came: treated like a line that stopped answering.
        QTest::newRow("25 s without any pong") << false << qint64(25000) << QString();
        QTest::newRow("40 s without any pong") << false << qint64(40000) << "no pong for 40 s";
    }

    void pongTimeout()
    {
        QFETCH(bool, answeredBefore);
        QFETCH(qint64, silentMs);
        QFETCH(QString, reason);
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        line.setWanted(true);
        line.connectNow();
        if (answeredBefore)
            line.pong();
        QSignalSpy lost(&line, &MediaLine::lost);
        QSignalSpy ready(&line, &MediaLine::readyChanged);
        line.now += silentMs;
        if (!reason.isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg, qPrintable("[line] down ( " + reason + " ) — reopening in 1000 ms"));
        const int sentBefore = line.sent.size();
        line.fire("ping");
        if (reason.isEmpty()) {
            QCOMPARE(line.sent.size(), sentBefore + 1);
            QVERIFY(lost.isEmpty());
            return;
        }
        QCOMPARE(lost.size(), 1);
        QCOMPARE(ready.size(), answeredBefore ? 1 : 0);
        QCOMPARE(line.closed, 1);
        QVERIFY(!line.timer("ping")->isActive());
        QCOMPARE(line.sent.size(), sentBefore);
    }

    void closingWaitsForTheCall()
    {
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        line.setWanted(true);
        line.bringUp();
        WebRtcTransport* first = line.transport();
        line.setBusy(true);
        QSignalSpy ready(&line, &MediaLine::readyChanged);
        QSignalSpy lost(&line, &MediaLine::lost);

        QTest::ignoreMessage(QtInfoMsg, "[line] closing after the call on it ends");
        line.setWanted(false);
        QCOMPARE(line.transport(), first);
        QVERIFY(line.isReady());
        line.fire("ping"); // the call on it still has a live line
        QCOMPARE(line.sent.last(), kPing);

        line.setWanted(true); // back again before the call ended: the same connection
        line.setWanted(false);
        QCOMPARE(line.offers.size(), 1);

        line.setBusy(false);
        QVERIFY(!line.transport());
        QCOMPARE(line.closed, 1);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready[0][0].toBool(), false);
        QVERIFY(lost.isEmpty());
        QVERIFY(!line.timer("reconnect")->isActive());
    }

    void lossUnderACallThatIsClosingDoesNotReopen()
    {
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        line.setWanted(true);
        line.bringUp();
        line.setBusy(true);
        line.setWanted(false);
        QSignalSpy lost(&line, &MediaLine::lost);
        emit line.transport()->disconnected();
        QCOMPARE(lost.size(), 1);
        QVERIFY(!line.timer("reconnect")->isActive());
        QVERIFY(line.isBusy()); // call control ends the call on lost()
    }

    void userIdChange()
    {
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        line.setUserId(QStringLiteral("a"));
        line.setWanted(true);
        line.bringUp();
        QSignalSpy ready(&line, &MediaLine::readyChanged);

        line.setUserId(QStringLiteral("a"));
        QCOMPARE(line.offers.size(), 1);

        line.setUserId(QStringLiteral("b")); // idle: reconnects with the new id
        QCOMPARE(line.offers.size(), 2);
        QCOMPARE(line.offers[1].value("user_id").toString(), QStringLiteral("b"));
        QCOMPARE(ready.size(), 1);
        line.bringUp();
        QCOMPARE(ready.size(), 2);

        line.setBusy(true);
        line.setUserId(QStringLiteral("c")); // busy: kept for the next open
        QCOMPARE(line.offers.size(), 2);
        emit line.transport()->disconnected();
        line.fire("reconnect");
        QCOMPARE(line.offers.last().value("user_id").toString(), QStringLiteral("c"));
    }

    void relayRefresh_data()
    {
        QTest::addColumn<bool>("relayed");
        QTest::addColumn<bool>("busyAtTick");
        QTest::addColumn<qint64>("callEndsAtMs"); // after opening; 0: no call
        QTest::addColumn<bool>("replaced");
        QTest::newRow("relayed, idle") << true << false << qint64(0) << true;
        QTest::newRow("direct, idle") << false << false << qint64(0) << false;
        QTest::newRow("relayed, call ends after 240 s") << true << true << qint64(240001) << true;
        QTest::newRow("relayed, call ends at 240 s") << true << true << qint64(240000) << false;
        QTest::newRow("direct, call ends late") << false << true << qint64(900000) << false;
    }

    void relayRefresh()
    {
        QFETCH(bool, relayed);
        QFETCH(bool, busyAtTick);
        QFETCH(qint64, callEndsAtMs);
        QFETCH(bool, replaced);
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        line.relayed = relayed;
        const qint64 opened = line.now;
        line.setWanted(true);
        line.bringUp();
        QVERIFY(line.timer("relayRefresh")->isActive());
        QSignalSpy lost(&line, &MediaLine::lost);
        if (busyAtTick)
            line.setBusy(true);
        if (replaced)
            QTest::ignoreMessage(
                QtInfoMsg, "[line] replacing relayed line before its TURN credentials expire");

        line.now = opened + 240000;
        line.fire("relayRefresh");
        if (busyAtTick) {
            QCOMPARE(line.offers.size(), 1); // never under a call
            line.now = opened + callEndsAtMs;
            line.setBusy(false);
        }
        QCOMPARE(line.offers.size(), replaced ? 2 : 1);
        QCOMPARE(line.isReady(), !replaced);
        QVERIFY(lost.isEmpty());
    }

    void signalsOfAReplacedTransportAreIgnored()
    {
        QNetworkAccessManager nam;
        ScriptedLine line(&nam);
        line.setWanted(true);
        line.bringUp();
        QPointer<WebRtcTransport> old = line.transport();
        line.setUserId(QStringLiteral("new"));
        QVERIFY(old && old != line.transport());
        QSignalSpy lost(&line, &MediaLine::lost);
        QSignalSpy ready(&line, &MediaLine::readyChanged);
        emit old->controlMessageReceived(kPong);
        emit old->errorOccurred(QStringLiteral("late"));
        emit old->connected();
        QVERIFY(lost.isEmpty());
        QVERIFY(ready.isEmpty());
        QVERIFY(!line.timer("reconnect")->isActive());
        QTRY_VERIFY(!old); // deleted later
    }

    // Against the sandbox's bridge over real sockets.

    void liveLineAgainstTheBridge()
    {
        SandboxTestMain::sandbox().reset();
        QNetworkAccessManager nam;
        MediaLine line(&nam, SandboxTestMain::sandbox().url(QStringLiteral("base")));
        QSignalSpy ready(&line, &MediaLine::readyChanged);
        QSignalSpy messages(&line, &MediaLine::controlMessage);
        QSignalSpy lost(&line, &MediaLine::lost);
        line.setUserId(QStringLiteral("agent-7"));
        line.setWanted(true);
        QTRY_COMPARE(ready.size(), 1);
        QVERIFY(line.isReady());

        const QString firstClient = line.transport()->clientId();
        const QJsonObject session = bridgeSession(firstClient);
        QCOMPARE(session.value("kind").toString(), QStringLiteral("line"));
        QCOMPARE(session.value("fields").toObject().value("user_id").toString(), QStringLiteral("agent-7"));
        // The first ping goes on the line's own timer, after it is ready.
        QTRY_VERIFY(bridgeSession(firstClient).value("pongs").toInt() >= 1);

        const QString attached = QStringLiteral(R"({"event":"attached","callId":"c-1"})");
        SandboxTestMain::sandbox().admin("POST", QStringLiteral("bridge/send"), { { "text", attached } });
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), attached);

        // The bridge vanishes without a word: the line notices the silence, reports the loss and
        // is back on a new connection after the first back-off step.
        SandboxTestMain::sandbox().admin("POST", QStringLiteral("bridge/update"), { { "vanish", true } });
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 45000);
        QCOMPARE(ready.size(), 2);
        QCOMPARE(ready[1][0].toBool(), false);
        QTRY_COMPARE(ready.size(), 3);
        QVERIFY(line.transport()->clientId() != firstClient);
        QCOMPARE(
            bridgeSession(line.transport()->clientId()).value("kind").toString(), QStringLiteral("line"));

        line.setWanted(false);
        QVERIFY(!line.transport());
        QCOMPARE(ready.size(), 4);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestMediaLine)
#include "tst_MediaLine.moc"

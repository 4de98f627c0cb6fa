// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Which path carries a call's media, against the sandbox bridge in a private network namespace:
// per-call WebRTC, the agent's line and its attach outcomes, the fallback to the media WebSocket,
// and a call taken by another agent.
#include <algorithm>

#include <QCoreApplication>
#include <QUrlQuery>

#include "CallTestSupport.h"
#include "LogCapture.h"
#include "MediaLine.h"
#include "WebRtcTransport.h"

using namespace CallTest;

namespace {
struct InboundCall
{
    QString callId, ownerId, ownerToken;
};

QJsonArray webrtcSessions(const QString& callId = QString())
{
    return sandbox()
        .admin(
            "GET", QStringLiteral("bridge/sessions") + (callId.isEmpty() ? QString() : "?call_id=" + callId))
        .value(QStringLiteral("sessions"))
        .toArray();
}

bool received(const QJsonObject& session, const QString& event)
{
    for (const QJsonValue& t : session.value(QStringLiteral("text_in")).toArray()) {
        if (t.toObject().value(QStringLiteral("event")).toString() == event)
            return true;
    }
    return false;
}
} // namespace

class TestCallMediaPaths : public CallCase
{
    Q_OBJECT

    InboundCall inboundCall()
    {
        const QJsonObject r = sandbox().admin("POST", QStringLiteral("calls/inbound"),
            { { "owner", kNorthwind }, { "caller", "+919876501234" } });
        return { r.value("call_id").toString(), r.value("owner_client_id").toString(),
            r.value("owner_token").toString() };
    }

    bool answer(const InboundCall& in)
    {
        return call().answerInbound(in.callId, QStringLiteral("hi"), QStringLiteral("+919876501234"),
            QString(), QString(), in.ownerId);
    }

    bool lineUp()
    {
        call().setLineWanted(true, store()->userId());
        return QTest::qWaitFor(
            [&] { return call().line() && call().line()->isReady(); }, TestWaits::kCeilingMs);
    }

    /// ICE cannot succeed: each side ignores the other's candidates; the bridge still answers.
    void failWebRtcSessions()
    {
        qputenv("ORVIX_TEST_WEBRTC_FAIL", "1");
        fault({ { "strip_offer_candidates", true } }, QStringLiteral("webrtc:session"), 10);
    }

    bool mediaUp(int ms = TestWaits::kCeilingMs)
    {
        return QTest::qWaitFor([&] { return !call().mediaPath().isEmpty(); }, ms);
    }

private slots:
    void cleanup()
    {
        tearDownCall();
        qunsetenv("ORVIX_WEBRTC");
        qunsetenv("ORVIX_TEST_WEBRTC_FAIL");
    }

    void pathChoice_data()
    {
        QTest::addColumn<QString>("webrtc");
        QTest::addColumn<bool>("inbound");
        QTest::addColumn<bool>("line");
        QTest::addColumn<bool>("failWebRtc");
        QTest::addColumn<QString>("path");
        QTest::newRow("outbound") << "" << false << false << false << "WebRTC · direct";
        QTest::newRow("outbound, WebRTC off") << "0" << false << false << false << "WebSocket";
        QTest::newRow("outbound, only 0 turns it off")
            << "false" << false << false << false << "WebRTC · direct";
        QTest::newRow("outbound never uses the line") << "" << false << true << false << "WebRTC · direct";
        QTest::newRow("inbound on the line") << "" << true << true << false << "WebRTC · line · direct";
        QTest::newRow("inbound without a line") << "" << true << false << false << "WebRTC · direct";
        QTest::newRow("outbound, WebRTC fails") << "" << false << false << true << "WebSocket · fallback";
        QTest::newRow("inbound, WebRTC fails") << "" << true << false << true << "WebSocket · fallback";
    }
    void pathChoice()
    {
        QFETCH(QString, webrtc);
        QFETCH(bool, inbound);
        QFETCH(bool, line);
        QFETCH(bool, failWebRtc);
        QFETCH(QString, path);
        if (line)
            QVERIFY(lineUp());
        if (!webrtc.isEmpty())
            qputenv("ORVIX_WEBRTC", webrtc.toUtf8());
        // Failing WebRTC falls back after a short watchdog; working WebRTC gets the tests' wait
        // ceiling to connect, which on a busy machine may take longer than the watchdog.
        if (failWebRtc) {
            failWebRtcSessions();
            call().setWebRtcWatchdogMs(1500, 1500);
        } else {
            call().setWebRtcWatchdogMs(TestWaits::kCeilingMs, TestWaits::kCeilingMs);
        }
        // The bridge keeps the session open after the backend hang-up, so what reaches it is the
        // client's own hang-up message.
        scriptCalls({ { "statuses", ringingForever() }, { "ws_follows_status", false } });
        if (inbound) {
            QVERIFY(answer(inboundCall()));
        } else {
            dial();
        }
        QVERIFY(mediaUp());
        QCOMPARE(call().mediaPath(), path);
        QCOMPARE(call().wireRate(), 8000);
        QCOMPARE(call().frameSamples(), 160);
        // The agent's hang-up goes over whichever control channel is up (on a loaded machine the
        // data channel opens a little after the media).
        const QString id = call().callId();
        if (!path.startsWith(QLatin1String("WebSocket"))) {
            QTRY_VERIFY([&] {
                for (const QJsonValue& s : webrtcSessions(id))
                    if (s.toObject().value("channel_open").toBool())
                        return true;
                return false;
            }());
        } else {
            // The path is chosen before the socket is up: the client's first frame in shows it is.
            QTRY_VERIFY([&] {
                for (const QJsonValue& v : bridgeSessions(id)) {
                    const QJsonObject s = v.toObject();
                    if (s.value("binary_in").toInt() + s.value("json_media_in").toInt() > 0)
                        return true;
                }
                return false;
            }());
        }
        call().hangup();
        if (path.startsWith(QLatin1String("WebSocket"))) {
            // Any of the call's sockets: on a busy machine the one a fall-back replaces may be
            // recorded after the one that replaced it.
            QTRY_VERIFY([&] {
                for (const QJsonValue& s : bridgeSessions(id))
                    if (received(s.toObject(), QStringLiteral("hangup")))
                        return true;
                return false;
            }());
        } else {
            QTRY_VERIFY([&] {
                for (const QJsonValue& s : webrtcSessions(id))
                    if (received(s.toObject(), QStringLiteral("hangup")))
                        return true;
                return false;
            }());
        }
        call().finishWrapup();
        QVERIFY(call().mediaPath().isEmpty());
    }

    void fallbackReplaces_data()
    {
        QTest::addColumn<bool>("bridgeAnswers");
        QTest::newRow("the bridge answered") << true;
        QTest::newRow("the bridge never answered") << false;
    }
    void fallbackReplaces()
    {
        QFETCH(bool, bridgeAnswers);
        LogCapture log(LogCapture::Output::PassedOn);
        scriptCalls({ { "statuses", ringingForever() } });
        if (bridgeAnswers)
            failWebRtcSessions();
        else
            fault({ { "stall", true } }, QStringLiteral("/webrtc/offer"));
        // The watchdog runs out only once the offer has gone out, and where the bridge answers,
        // once the answer is in: a busy machine can take longer than any short watchdog to gather
        // and post the offer.
        call().setWebRtcWatchdogMs(TestWaits::kCeilingMs, TestWaits::kCeilingMs);
        dial();
        QTRY_VERIFY(log.contains(bridgeAnswers ? QStringLiteral("[webrtc] server client_id for this offer")
                                               : QStringLiteral("[webrtc] timing: posting offer")));
        call().setWebRtcWatchdogMs(1, 1);
        QVERIFY(mediaUp());
        QCOMPARE(call().mediaPath(), QStringLiteral("WebSocket · fallback"));
        // The socket this call opened last: the sandbox lists every call's in the order their
        // handlers began, which a busy machine can leave behind an earlier call's.
        const QJsonArray sockets = bridgeSessions(call().callId());
        QVERIFY(!sockets.isEmpty());
        const auto opened = [](const QJsonValue& s) { return s[QStringLiteral("opened_at_ms")].toDouble(-1); };
        const QJsonObject query = (*std::max_element(sockets.cbegin(), sockets.cend(),
                                       [&](const QJsonValue& a, const QJsonValue& b) { return opened(a) < opened(b); }))
                                      .toObject()
                                      .value("query")
                                      .toObject();
        QCOMPARE(query.contains("replaces"), bridgeAnswers);
        if (bridgeAnswers) {
            const QJsonArray offered = webrtcSessions(call().callId());
            QVERIFY(!offered.isEmpty());
            QCOMPARE(
                query.value("replaces").toString(), offered.first().toObject().value("client_id").toString());
        }
        call().hangup();
    }

    // reason: the bridge's for a refusal; said: how the fallback line names it (empty: none).
    void attachOutcomes_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("detaches");
        QTest::addColumn<QString>("said");
        QTest::newRow("attached") << "attach"
                                  << "busy"
                                  << "WebRTC · line · direct" << 0 << "";
        QTest::newRow("rejected") << "reject"
                                  << "busy"
                                  << "WebRTC · direct" << 1 << "( attach rejected: busy )";
        // Whatever the bridge puts there, only a code reaches the log.
        QTest::newRow("rejected, a name as the reason")
            << "reject"
            << "customer_Sunita_Iyer_dnc"
            << "WebRTC · direct" << 1 << "( attach rejected: <24 chars> )";
        QTest::newRow("no reply") << "silent"
                                  << "busy"
                                  << "WebRTC · direct" << 1 << "";
    }
    void attachOutcomes()
    {
        QFETCH(QString, reply);
        QFETCH(QString, reason);
        QFETCH(QString, path);
        QFETCH(int, detaches);
        QFETCH(QString, said);
        LogCapture log(LogCapture::Output::PassedOn);
        sandbox().admin(
            "POST", QStringLiteral("bridge/line/script"), { { "attach", reply }, { "reason", reason } });
        QVERIFY(lineUp());
        QVERIFY(answer(inboundCall()));
        QVERIFY(mediaUp());
        QCOMPARE(call().mediaPath(), path);
        if (!said.isEmpty()) {
            const QStringList lines = log.lines().filter(QStringLiteral("[line] cannot take call"));
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].contains(said), qPrintable(lines[0]));
        }
        QVERIFY(log.lines().filter(QStringLiteral("Sunita"), Qt::CaseInsensitive).isEmpty());
        QJsonObject line;
        for (const QJsonValue& s : webrtcSessions()) {
            if (s.toObject().value("kind").toString() == QLatin1String("line"))
                line = s.toObject();
        }
        QCOMPARE(line.value("attaches").toArray().size(), 1);
        QCOMPARE(line.value("detaches").toInt(), detaches);
        call().hangup();
        // The line outlives the call, free for the next one.
        QTRY_VERIFY(call().line()->isReady() && !call().line()->isBusy());
    }

    // The line carries audio all the time; until the bridge says "attached" none of it is the
    // call's, so it does not answer the call.
    void lineAudioAnswersOnlyOnceAttached()
    {
        // The attach is answered late, once the line's audio has been seen, but within the
        // client's wait for it.
        call().setAttachWaitMs(TestWaits::kCeilingMs);
        sandbox().admin(
            "POST", QStringLiteral("bridge/line/script"), { { "attach", "attach" }, { "hold", "attach" } });
        QVERIFY(lineUp());
        QVERIFY(call().line()->transport());
        const auto played = [&] { return call().line()->transport()->rxStats().played; };
        const auto attaches = [&] {
            for (const QJsonValue& s : webrtcSessions()) {
                if (s.toObject().value("kind").toString() == QLatin1String("line"))
                    return s.toObject().value("attaches").toArray().size();
            }
            return qsizetype(0);
        };
        const qint64 before = played();
        QVERIFY(answer(inboundCall()));
        QTRY_VERIFY(played() > before + 5); // audio flows on the line meanwhile
        QCOMPARE(call().state(), QStringLiteral("connecting"));
        // Released only once the sandbox holds the answer (a release that comes first frees nothing).
        QTRY_COMPARE(attaches(), 1);
        SandboxHelpers::release(QStringLiteral("attach"));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        QCOMPARE(call().mediaPath(), QStringLiteral("WebRTC · line · direct"));
        call().hangup();
    }

    void callEndedOnTheLine()
    {
        QVERIFY(lineUp());
        const InboundCall in = inboundCall();
        QVERIFY(answer(in));
        QVERIFY(mediaUp());
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        sandbox().admin("POST", QStringLiteral("bridge/line/call_ended"), { { "call_id", in.callId } });
        QVERIFY(waitForState(QStringLiteral("completed")));
        QCOMPARE(call().backendStatus(), QStringLiteral("customer-disconnected"));
        QCOMPARE(call().endReason(), QStringLiteral("Customer disconnected"));
        QVERIFY(call().line()->isReady());
        QVERIFY(!call().line()->isBusy());
    }

    // Media that fails says so: a WebRTC offer the bridge refuses, then a media socket whose
    // handshake never ends, fails the call within the socket's limit, hung up on the backend; a
    // WebRTC session dropped mid-call is a lost connection, not a customer who hung up.
    void mediaFailuresSayWhat_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("offer refused, socket stalls") << "stall"
                                                      << "audio-failed"
                                                      << "Audio could not connect";
        QTest::newRow("dropped mid-call") << "drop"
                                          << "connection-lost"
                                          << "Call ended — connection lost";
    }
    void mediaFailuresSayWhat()
    {
        QFETCH(QString, fault);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        scriptCalls({ { "statuses", ringingForever() } });
        if (fault == QLatin1String("stall")) {
            SandboxHelpers::fault({ { "status", 503 } }, QStringLiteral("/webrtc/offer"));
            scriptBridge({ { "handshake", "stall" } });
        }
        dial();
        QTRY_VERIFY(!call().callId().isEmpty());
        const QString id = call().callId();
        if (fault == QLatin1String("drop")) {
            QVERIFY(waitForState(QStringLiteral("ringing")));
            QCOMPARE(call().mediaPath(), QStringLiteral("WebRTC · direct"));
            for (const QJsonValue& s : webrtcSessions(id))
                sandbox().admin("POST", QStringLiteral("bridge/update"),
                    { { "client_id", s.toObject().value("client_id") }, { "close", true } });
        }
        QVERIFY(waitForState(QStringLiteral("completed"), CallController::kMediaConnectMs + 7000));
        QCOMPARE(call().backendStatus(), status);
        QCOMPARE(call().endReason(), reason);
        QTRY_COMPARE(hangUpsFor(id), 1);
    }

    // A call another agent took ends here and nothing about it goes to the backend.
    void answeredElsewhereWritesNothing_data()
    {
        QTest::addColumn<bool>("onLine");
        QTest::newRow("offer refused") << false;
        QTest::newRow("attach refused") << true;
    }
    void answeredElsewhereWritesNothing()
    {
        QFETCH(bool, onLine);
        if (onLine) {
            sandbox().admin("POST", QStringLiteral("bridge/line/script"),
                { { "attach", "reject" }, { "reason", "already_answered" } });
            QVERIFY(lineUp());
        } else {
            fault({ { "reject", "already_answered" } }, QStringLiteral("webrtc:offer"));
        }
        const InboundCall in = inboundCall();
        QSignalSpy elsewhere(&call(), &CallController::answeredElsewhere);
        QVERIFY(answer(in));
        QVERIFY(elsewhere.wait(TestWaits::kCeilingMs));
        QCOMPARE(call().state(), QStringLiteral("completed"));
        QCOMPARE(call().endReason(), QStringLiteral("Answered elsewhere"));
        QCOMPARE(call().wrapupRemaining(), 0);
        // No wrap-up countdown: idle well before the case's 20 s one would end.
        QVERIFY(waitForState(QStringLiteral("idle"), 10000));
        QTest::qWait(500);
        QCOMPARE(hangUpsFor(in.callId), 0);
        QCOMPARE(reportsFor(in.callId).size(), 0);
        QCOMPARE(count(QStringLiteral("SaveCallData")), 0);
        const QVariantList log = store()->callLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().toMap().value("status").toString(), QStringLiteral("answered-elsewhere"));
    }

    // Hold and checkpoint replies travel on the data channel when it carries the call.
    void controlOnTheDataChannel()
    {
        scriptCalls({ { "statuses", ringingForever() } });
        dial();
        QVERIFY(waitForState(QStringLiteral("ringing")));
        QCOMPARE(call().mediaPath(), QStringLiteral("WebRTC · direct"));
        const QString id = call().callId();
        QSignalSpy failed(&call(), &CallController::holdFailed);
        call().toggleHold();
        QVERIFY(call().holdPending());
        QTRY_VERIFY(call().othersHeld());
        sandbox().admin("POST", QStringLiteral("bridge/send"),
            { { "call_id", id }, { "event", QJsonObject { { "event", "checkpoint" } } } });
        QTRY_VERIFY(received(webrtcSessions(id).first().toObject(), "playedStream"));
        QVERIFY(received(webrtcSessions(id).first().toObject(), "hold"));
        QCOMPARE(failed.size(), 0);
        call().hangup();
    }

    // WebRTC carries 8 kHz frames even when the session URL names another rate.
    void webrtcWireIgnoresTheUrlRate()
    {
        scriptCalls({ { "statuses", ringingForever() }, { "sample_rate", 24000 } });
        dial();
        QVERIFY(waitForState(QStringLiteral("ringing")));
        QCOMPARE(call().mediaPath(), QStringLiteral("WebRTC · direct"));
        QCOMPARE(call().wireRate(), 8000);
        QCOMPARE(call().frameSamples(), 160);
        const QString id = call().callId();
        QTRY_VERIFY(webrtcSessions(id).first().toObject().value("rtp_out").toInt() > 0);
        call().hangup();
        // The same URL on the WebSocket keeps its own rate.
        qputenv("ORVIX_WEBRTC", "0");
        call().finishWrapup();
        dial();
        QVERIFY(waitForState(QStringLiteral("ringing")));
        QCOMPARE(call().wireRate(), 24000);
        QCOMPARE(call().frameSamples(), 320);
        call().hangup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallMediaPaths)
#include "tst_CallMediaPaths.moc"

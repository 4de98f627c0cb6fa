// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Inbound calls on the media WebSocket: answering (also during a wrap-up), the owner's token in
// the status poll and the writes to the call's record, details that arrive after the answer, the
// loop-back test, and keeping the path to the bridge warm.
#include <QCoreApplication>
#include <QSslSocket>
#include <QUrlQuery>

#include "BearerAccount.h"
#include "CallTestSupport.h"

using namespace CallTest;

namespace {
struct Inbound
{
    QString callId, ownerId, ownerToken;
};
} // namespace

class TestCallInbound : public CallCase
{
    Q_OBJECT

    /// An inbound call row owned by the administrator's account the agent is mapped into.
    Inbound inboundCall(const QString& lang = QStringLiteral("hi"))
    {
        const QJsonObject r = sandbox().admin("POST", QStringLiteral("calls/inbound"),
            { { "owner", kNorthwind }, { "caller", "+919876501234" }, { "lang", lang } });
        return { r.value("call_id").toString(), r.value("owner_client_id").toString(),
            r.value("owner_token").toString() };
    }

    bool answer(const Inbound& in, const QString& lang = QStringLiteral("hi"))
    {
        return call().answerInbound(
            in.callId, lang, QStringLiteral("+919876501234"), QString(), QString(), in.ownerId);
    }

private slots:
    // Only whole 16-bit audio of at most about a second is played; anything else is dropped
    // before it can answer the call, as a valid frame does right after.
    void malformedPlayAudioIsDropped_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::newRow("not base64") << QJsonValue("@@not base64@@");
        QTest::newRow("odd length") << QJsonValue(QString::fromLatin1(QByteArray(3, 'x').toBase64()));
        QTest::newRow("over a second")
            << QJsonValue(QString::fromLatin1(QByteArray(8000 * 2 * 12 / 10, '\x10').toBase64()));
        QTest::newRow("not a text") << QJsonValue(12345);
    }
    void malformedPlayAudioIsDropped()
    {
        QFETCH(QJsonValue, payload);
        scriptBridge({ { "audio", "none" } });
        const Inbound in = inboundCall();
        QVERIFY(answer(in));
        QTRY_VERIFY(!call().mediaPath().isEmpty());
        auto playAudio = [&](const QJsonValue& p) {
            bridgeSend(in.callId,
                { { "event", "playAudio" }, { "media", QJsonObject { { "payload", p } } } });
        };
        playAudio(payload);
        QTest::qWait(400);
        QVERIFY(call().state() != QLatin1String("in-progress"));
        playAudio(QString::fromLatin1(QByteArray(320, '\x10').toBase64()));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        call().hangup();
    }

    void answerInEveryState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("taken");
        QTest::newRow("idle") << "idle" << true;
        QTest::newRow("wrap-up") << "completed" << true;
        QTest::newRow("connecting") << "connecting" << false;
        QTest::newRow("ringing") << "ringing" << false;
        QTest::newRow("in-progress") << "in-progress" << false;
    }
    void answerInEveryState()
    {
        QFETCH(QString, state);
        QFETCH(bool, taken);
        if (state == QLatin1String("connecting")) {
            delay(QStringLiteral("MakeDirectCall"), 3000);
            dial();
        } else if (state == QLatin1String("ringing")) {
            QVERIFY(ringing());
        } else if (state != QLatin1String("idle")) {
            QVERIFY(inProgress());
            if (state == QLatin1String("completed"))
                call().hangup();
        }
        QCOMPARE(call().state(), state);
        const QString before = call().callId();
        scriptBridge({ { "audio", "tone" } }); // the caller is already talking
        const Inbound in = inboundCall();
        QCOMPARE(answer(in), taken);
        if (!taken) {
            QCOMPARE(call().state(), state);
            QCOMPARE(call().callId(), before);
            return;
        }
        QCOMPARE(call().state(), QStringLiteral("connecting"));
        QCOMPARE(call().direction(), QStringLiteral("inbound"));
        QCOMPARE(call().agentName(), QStringLiteral("Incoming call"));
        // The wrap-up's call was filed before the new one was taken.
        QCOMPARE(store()->callLog().size(), state == QLatin1String("completed") ? 1 : 0);
        // The far side is already there: its first audio answers the call.
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        call().hangup();
    }

    void pollUsesTheOwnersToken()
    {
        const Inbound in = inboundCall(QString());
        QVERIFY(answer(in, QString()));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= 1);
        QCOMPARE(actsFor(sent(QStringLiteral("CallStatus")).first().bearer()), in.ownerId);
        QTRY_COMPARE(call().backendStatus(), QStringLiteral("in-progress"));
        // An empty language joins in Hindi.
        const QJsonObject session = bridgeSessions().last().toObject();
        QCOMPARE(session.value("query").toObject().value("transcriptionLanguage").toString(),
            QStringLiteral("hi"));
        // The agent's hang-up goes out in the owner's name.
        call().hangup();
        QTRY_COMPARE(hangUpsFor(in.callId), 1);
        QCOMPARE(actsFor(sent(QStringLiteral("HangUpCall")).last().bearer()), in.ownerId);
    }

    // The caller is on the line from the start: the poll that runs while the media comes up does
    // not take that for the agent's answer. Media that never comes up ends the call here and on
    // the backend, in the owner's name.
    void stalledMediaEndsTheCall()
    {
        scriptBridge({ { "handshake", "stall" } });
        const Inbound in = inboundCall();
        QVERIFY(answer(in));
        QTRY_COMPARE(call().backendStatus(), QStringLiteral("in-progress"));
        QCOMPARE(call().state(), QStringLiteral("connecting"));
        QVERIFY(waitForState(QStringLiteral("completed"), CallController::kMediaConnectMs + 5000));
        QCOMPARE(call().endReason(), QStringLiteral("Audio could not connect"));
        QTRY_COMPARE(hangUpsFor(in.callId), 1);
        QCOMPARE(actsFor(sent(QStringLiteral("HangUpCall")).last().bearer()), in.ownerId);
    }

    // A call of another account is written in its owner's name, the last chance at filing too:
    // the agent's own token may not write it.
    void recordWrittenAsTheOwner_data()
    {
        QTest::addColumn<bool>("failFirst");
        QTest::addColumn<int>("writes");
        QTest::newRow("as the agent works") << false << 2;
        QTest::newRow("failed at filing, sent again") << true << 3;
    }
    void recordWrittenAsTheOwner()
    {
        QFETCH(bool, failFirst);
        QFETCH(int, writes);
        scriptBridge({ { "audio", "tone" } });
        const Inbound in = inboundCall();
        QVERIFY(in.ownerId != kAgentId);
        QVERIFY(answer(in));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        if (failFirst) // still in flight at filing
            fault({ { "delay_ms", 400 }, { "error", "database unavailable" }, { "status", 503 } },
                QStringLiteral("SaveCallData"));
        call().setDisposition(QStringLiteral("callback"));
        call().addDataField(QStringLiteral("k"));
        call().setDataValue(QStringLiteral("k"), QStringLiteral("v"));
        call().hangup();
        QVERIFY(waitForState(QStringLiteral("completed")));
        call().finishWrapup();
        QTRY_COMPARE(count(QStringLiteral("SaveCallData")), writes);
        for (const Sent& s : sent(QStringLiteral("SaveCallData")))
            QCOMPARE(actsFor(s.bearer()), in.ownerId);
        const auto stored = [&] {
            QStringList rows;
            const QJsonObject data = sandbox().admin("GET", QStringLiteral("calls/data?call_id=") + in.callId);
            for (const QJsonValue& row : data.value(QStringLiteral("data")).toArray())
                rows << row[QStringLiteral("key")].toString() + u'=' + row[QStringLiteral("value")].toString();
            rows.sort();
            return rows;
        };
        QTRY_COMPARE(stored(),
            (QStringList { "disposition=callback", "disposition_note=", "disposition_sub=", "k=v" }));
    }

    void adoptInboundDetails_data()
    {
        QTest::addColumn<bool>("sameCall");
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QString>("agentName");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("agent and name") << true << "a-1"
                                        << "Priya"
                                        << "Priya";
        QTest::newRow("name without agent") << true << ""
                                            << "Priya"
                                            << "Incoming call";
        QTest::newRow("another call") << false << "a-1"
                                      << "Priya"
                                      << "Incoming call";
    }
    void adoptInboundDetails()
    {
        QFETCH(bool, sameCall);
        QFETCH(QString, agentId);
        QFETCH(QString, agentName);
        QFETCH(QString, expectedName);
        const Inbound in = inboundCall();
        QVERIFY(call().answerInbound(in.callId, QStringLiteral("hi"), QStringLiteral("Incoming call"),
            QString(), QString(), in.ownerId));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        // The caller comes from the call record; a number adopted later does not replace it.
        QTRY_COMPARE(call().number(), QStringLiteral("+919876501234"));
        call().adoptInboundDetails(sameCall ? in.callId : QStringLiteral("other"), agentId, agentName,
            QStringLiteral("+919800000001"));
        QCOMPARE(call().agentName(), expectedName);
        QCOMPARE(call().number(), QStringLiteral("+919876501234"));
        if (sameCall && !agentId.isEmpty()) {
            // The bridge is told the agent at once.
            QTRY_VERIFY([&] {
                for (const QJsonValue& t : bridgeSessions().last().toObject().value("text_in").toArray()) {
                    if (t.toObject().value("event").toString() == QLatin1String("setAgent"))
                        return t.toObject().value("data").toObject().value("agent_id").toString() == agentId;
                }
                return false;
            }());
        }
        call().hangup();
    }

    // The loop-back test after a real call starts fresh: it can be hung up, and it files nothing.
    void loopbackTestAfterACall()
    {
        QVERIFY(inProgress());
        const QString realCall = call().callId();
        call().startAudioLoopbackTest(QStringLiteral("loop-1")); // busy: ignored
        QCOMPARE(call().callId() != QLatin1String("loop-1"), true);
        call().hangup();
        call().finishWrapup();
        QCOMPARE(store()->callLog().size(), 1);
        // The real call's last report leaves after its wrap-up: its answer and its end.
        QTRY_COMPARE(reportsFor(realCall).size(), 2);
        const int reports = sent(kWebhookPath).size();

        scriptBridge({ { "audio", "echo" } });
        call().startAudioLoopbackTest(QStringLiteral("loop-1"));
        QCOMPARE(call().state(), QStringLiteral("connecting"));
        QCOMPARE(call().number(), QStringLiteral("audio-test"));
        QVERIFY(waitForState(QStringLiteral("in-progress"))); // the echo session's audio answers it
        call().hangup();
        QCOMPARE(call().state(), QStringLiteral("completed"));
        call().finishWrapup();
        QCOMPARE(call().state(), QStringLiteral("idle"));
        QTest::qWait(300);
        QCOMPARE(store()->callLog().size(), 1);
        QCOMPARE(sent(kWebhookPath).size(), reports);
    }

    // The loop-back test joined to a real call's session leaves that call alone: no hang-up, on
    // the backend or the bridge, no write to its record, no report. The same checks see each of
    // them when the agent answers that call and hangs up.
    void loopbackTestLeavesTheCallAlone_data()
    {
        QTest::addColumn<bool>("loopback");
        QTest::newRow("the call answered") << false;
        QTest::newRow("a loop-back test on its session") << true;
    }
    void loopbackTestLeavesTheCallAlone()
    {
        QFETCH(bool, loopback);
        const Inbound in = inboundCall();
        if (loopback)
            call().startAudioLoopbackTest(in.callId);
        else
            QVERIFY(answer(in));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        call().setDisposition(QStringLiteral("callback"));
        call().hangup();
        QCOMPARE(call().state(), QStringLiteral("completed"));
        call().finishWrapup();
        QCOMPARE(call().state(), QStringLiteral("idle"));
        // All the end sent has been answered, and the session has closed.
        QTRY_COMPARE(m_session->pendingRequests(), 0);
        QTRY_VERIFY(!bridgeSessions().last().toObject().value("closed_at_ms").isNull());

        QCOMPARE(hangUpsFor(in.callId), loopback ? 0 : 1);
        int writes = 0;
        for (const Sent& s : sent(QStringLiteral("SaveCallData")))
            writes += s.variables().value(QStringLiteral("call_id")).toString() == in.callId;
        QCOMPARE(writes == 0, loopback);
        QCOMPARE(reportsFor(in.callId).isEmpty(), loopback);
        auto status = std::make_shared<QString>();
        dialer().fetchCallStatus(
            in.callId,
            [status](const QString& s, const QString&) { *status = s.isEmpty() ? QStringLiteral("-") : s; },
            in.ownerToken);
        QTRY_VERIFY(!status->isEmpty());
        QCOMPARE(*status == QLatin1String("in-progress"), loopback);
    }

    // The warm path uses the bridge's own port, plain for a ws bridge; one socket at a time.
    void warmNetworkKeepsOneConnection()
    {
        const QUrl bridge(qEnvironmentVariable("ORVIX_VANTOR_BASE"));
        QVERIFY(call().findChildren<QSslSocket*>().isEmpty());
        call().warmNetwork();
        call().warmNetwork();
        QCOMPARE(call().findChildren<QSslSocket*>().size(), 1);
        QSslSocket* warm = call().findChildren<QSslSocket*>().first();
        QTRY_COMPARE(warm->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(warm->peerPort(), quint16(bridge.port()));
        QVERIFY(!warm->isEncrypted());
        call().coolNetwork();
        call().coolNetwork();
        QTRY_VERIFY(call().findChildren<QSslSocket*>().isEmpty());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallInbound)
#include "tst_CallInbound.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The words and records of a call's end, and the media URL rewrites, as tables.
#include <QJsonArray>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include "CallOutcome.h"
#include "CallRecord.h"
#include "MediaSessionUrl.h"

class TestCallRecords : public QObject
{
    Q_OBJECT

private slots:
    void terminalStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("completed") << "completed" << true;
        QTest::newRow("capitals") << "BUSY" << true;
        QTest::newRow("no_answer") << "no_answer" << true;
        QTest::newRow("hung_up") << "hung_up" << true;
        QTest::newRow("ringing") << "ringing" << false;
        QTest::newRow("in-progress") << "In-Progress" << false;
        QTest::newRow("blanks around") << " busy" << false;
        QTest::newRow("empty") << "" << false;
    }
    void terminalStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, terminal);
        QCOMPARE(CallOutcome::isTerminalStatus(status), terminal);
    }

    void finalStatusAndReason_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("agent, answered") << "user" << true << "completed"
                                         << "Completed";
        QTest::newRow("agent, ringing") << "user" << false << "completed"
                                        << "Completed";
        QTest::newRow("remote, answered") << "remote" << true << "customer-disconnected"
                                          << "Customer disconnected";
        QTest::newRow("remote, unanswered") << "remote" << false << "no-answer"
                                            << "No answer";
        QTest::newRow("server, answered") << "server" << true << "customer-disconnected"
                                          << "Customer disconnected";
        QTest::newRow("error") << "error" << true << "failed"
                               << "Call failed";
        QTest::newRow("other, unanswered") << "odd" << false << "no-answer"
                                           << "No answer";
    }
    void finalStatusAndReason()
    {
        QFETCH(QString, source);
        QFETCH(bool, answered);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        QCOMPARE(CallOutcome::finalStatusFor(source, answered), status);
        QCOMPARE(CallOutcome::endReasonFor(status), reason);
    }

    void endReasonWords_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("busy") << "Busy"
                              << "Busy";
        QTest::newRow("cancelled") << "canceled"
                                   << "Cancelled";
        QTest::newRow("rejected") << "rejected"
                                  << "Rejected";
        QTest::newRow("answered elsewhere") << "answered-elsewhere"
                                            << "Answered elsewhere";
        QTest::newRow("missed") << "missed"
                                << "Missed";
        QTest::newRow("backend: hung up") << "hung_up"
                                          << "Customer disconnected";
        QTest::newRow("connection lost") << "connection-lost"
                                         << "Call ended — connection lost";
        QTest::newRow("audio never connected") << "audio-failed"
                                               << "Audio could not connect";
        QTest::newRow("empty") << ""
                               << "";
    }
    void endReasonWords()
    {
        QFETCH(QString, status);
        QFETCH(QString, reason);
        QCOMPARE(CallOutcome::endReasonFor(status), reason);
    }

    void reportsCarryTheCallAndItsTimes()
    {
        CallRecord r;
        r.callId = QStringLiteral("c1");
        r.answeredAtMs = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)).toMSecsSinceEpoch();
        r.endedAtMs = r.answeredAtMs + 65900;
        const QJsonObject answered = r.answeredReport(r.answeredAtMs);
        QCOMPARE(answered.value("CallStatus").toString(), QStringLiteral("in-progress"));
        QVERIFY(answered.value("agent_id").isNull()); // a manual call
        QCOMPARE(answered.value("StartTime").toString(), QStringLiteral("2026-03-01 10:00:00"));
        QCOMPARE(answered.value("EndTime"), answered.value("StartTime"));
        r.agentId = QStringLiteral("a1");
        const QJsonObject closing = r.closingReport(QStringLiteral("remote"));
        QCOMPARE(closing.value("CallStatus").toString(), QStringLiteral("completed"));
        QCOMPARE(closing.value("Direction").toString(), QStringLiteral("outbound"));
        QCOMPARE(closing.value("Duration").toInt(), 65);
        QCOMPARE(closing.value("EndTime").toString(), QStringLiteral("2026-03-01 10:01:05"));
        QCOMPARE(closing.value("HangupSource").toString(), QStringLiteral("remote"));
        QCOMPARE(closing.value("agent_id").toString(), QStringLiteral("a1"));
        QCOMPARE(closing.value("env").toString(), QStringLiteral("prod"));
    }

    void logEntry_data()
    {
        QTest::addColumn<QString>("finalStatus");
        QTest::addColumn<QString>("finishReason");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("duration");
        QTest::newRow("busy before the answer") << "busy"
                                                << "remote" << false << "busy" << 0;
        QTest::newRow("never finished, answered") << ""
                                                  << "" << true << "completed" << 30;
        QTest::newRow("never finished, last source error") << ""
                                                           << "error" << true << "failed" << 30;
        QTest::newRow("never finished, unanswered") << ""
                                                    << "" << false << "no-answer" << 0;
    }
    void logEntry()
    {
        QFETCH(QString, finalStatus);
        QFETCH(QString, finishReason);
        QFETCH(bool, answered);
        QFETCH(QString, status);
        QFETCH(int, duration);
        const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(4, 30, 0), Qt::UTC).toMSecsSinceEpoch();
        CallRecord r;
        r.callId = QStringLiteral("c1");
        r.number = QStringLiteral("+919812345678");
        r.direction = QStringLiteral("outbound");
        r.finalStatus = finalStatus;
        r.finishReason = finishReason;
        r.answeredAtMs = answered ? start : 0;
        r.endedAtMs = 0; // "now" below stands in
        r.transcript
            = { QVariantMap { { "text", "hello" }, { "agent", true } }, QVariantMap { { "text", "hi" } } };
        r.data = { QVariantMap { { "key", "city" }, { "value", "Pune" } } };
        const QJsonObject e = r.logEntry(start + 30500);
        QCOMPARE(e.value("status").toString(), status);
        QCOMPARE(e.value("duration").toInt(), duration);
        QCOMPARE(e.value("createdAt").toString(),
            answered ? QStringLiteral("2026-03-01T04:30:00.000Z")
                     : QStringLiteral("2026-03-01T04:30:30.500Z"));
        const QJsonArray lines = e.value("transcript").toArray();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).toObject().value("content").toString(), QStringLiteral("hello"));
        QCOMPARE(lines.at(1).toObject().value("agent").toBool(), false);
        QCOMPARE(
            e.value("data").toArray().at(0).toObject().value("value").toString(), QStringLiteral("Pune"));
        QVERIFY(!e.contains("prospect"));
    }

    void mediaUrlRewrites()
    {
        // What the bridge handed out keeps its own items; the wire items appear once.
        const QUrl given(
            QStringLiteral("ws://127.0.0.1:9/ws?callId=c1&wire=json&codec=l16&wire=x&sampleRate=16000"));
        const QUrl wired = MediaSessionUrl::withBinaryWire(given);
        const QUrlQuery q(wired);
        QCOMPARE(q.allQueryItemValues("wire"), QStringList { "bin" });
        QCOMPARE(q.allQueryItemValues("codec"), QStringList { "ulaw" });
        QCOMPARE(q.queryItemValue("callId"), QStringLiteral("c1"));
        QCOMPARE(MediaSessionUrl::wireRateOf(wired), 16000);

        const QUrl moved = MediaSessionUrl::withHost(wired, QStringLiteral("bridge-2.example"));
        QCOMPARE(moved.host(), QStringLiteral("bridge-2.example"));
        QCOMPARE(moved.port(), 9);
        QCOMPARE(QUrlQuery(moved).queryItemValue("sampleRate"), QStringLiteral("16000"));

        // A client id with query syntax in it stays one item.
        const QUrl replaced = MediaSessionUrl::withReplaces(given, QStringLiteral("a&b=c"));
        QCOMPARE(QUrlQuery(replaced).queryItemValue("replaces", QUrl::FullyDecoded), QStringLiteral("a&b=c"));
        QVERIFY(!QUrlQuery(replaced).hasQueryItem("b"));

        QCOMPARE(MediaSessionUrl::forLog(given),
            QStringLiteral("ws://127.0.0.1:9/ws?callId=…&wire=…&codec=…&wire=…&sampleRate=…"));
    }

    // The backend chooses a call's media URL: the log shows the bridge's own host and session
    // path and the session's query keys; a name or number in another host, path, key or the user
    // info does not reach it.
    void mediaUrlForLog_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        const QUrl base(MediaSessionUrl::bridgeBase());
        const QString own = base.scheme() + "://" + base.host() + (base.port() >= 0 ? ":" + QString::number(base.port()) : "");
        QTest::newRow("the bridge's session") << own + "/ws?callId=c1&sampleRate=8000&role=human"
                                              << own + "/ws?callId=…&sampleRate=…&role=…";
        QTest::newRow("loopback") << "ws://127.0.0.1:9/ws?transcriptionLanguage=hi&replaces=x"
                                  << "ws://127.0.0.1:9/ws?transcriptionLanguage=…&replaces=…";
        QTest::newRow("a name in the path")
            << own + "/calls/priya-sharma/ws?callId=c1" << own + "/<21 chars>?callId=…";
        QTest::newRow("a number in the path") << own + "/9812345678?callId=c1" << own + "/<10 chars>?callId=…";
        QTest::newRow("another host") << "wss://sunita-iyer.example/ws" << "wss://<19 chars>/ws";
        QTest::newRow("user info") << "wss://priya:9812345678@127.0.0.1/ws" << "wss://127.0.0.1/ws";
        QTest::newRow("a name as a key") << own + "/ws?meenakshi_venkataraman=1&callId=c1"
                                         << own + "/ws?<22 chars>=…&callId=…";
    }

    void mediaUrlForLog()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        QCOMPARE(MediaSessionUrl::forLog(QUrl(url)), logged);
    }

    void wireRate_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("rate");
        QTest::newRow("8000") << "sampleRate=8000" << 8000;
        QTest::newRow("missing") << "callId=c" << 24000;
        QTest::newRow("zero") << "sampleRate=0" << 24000;
        QTest::newRow("negative") << "sampleRate=-8000" << 24000;
        QTest::newRow("text") << "sampleRate=fast" << 24000;
    }
    void wireRate()
    {
        QFETCH(QString, query);
        QFETCH(int, rate);
        QCOMPARE(MediaSessionUrl::wireRateOf(QUrl("wss://b.example/ws?" + query)), rate);
    }

    void mediaUrlRefusal_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("wss") << "wss://bridge.example"
                             << "wss://other.example/ws?callId=1" << true;
        QTest::newRow("ws to loopback") << "wss://bridge.example"
                                        << "ws://127.0.0.1:80/ws" << true;
        QTest::newRow("ws to localhost") << "wss://bridge.example"
                                         << "ws://localhost/ws" << true;
        QTest::newRow("ws elsewhere") << "wss://bridge.example"
                                      << "ws://bridge.example/ws" << false;
        QTest::newRow("ws with a ws bridge") << "ws://bridge.lan"
                                             << "ws://bridge.lan/ws" << true;
        QTest::newRow("http") << "wss://bridge.example"
                              << "http://bridge.example/ws" << false;
        QTest::newRow("file") << "wss://bridge.example"
                              << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "wss://bridge.example"
                               << "" << false;
    }
    void mediaUrlRefusal()
    {
        QFETCH(QString, base);
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        qputenv("ORVIX_VANTOR_BASE", base.toUtf8());
        QCOMPARE(MediaSessionUrl::refusal(QUrl(url)).isEmpty(), allowed);
    }

    void templatesAndOrigins()
    {
        qputenv("ORVIX_VANTOR_BASE", "ws://127.0.0.1:4242");
        QCOMPARE(MediaSessionUrl::bridgeHttpsOrigin(), QStringLiteral("http://127.0.0.1:4242"));
        const QUrl answer = MediaSessionUrl::answerUrl(QStringLiteral("id&x=1"), QString());
        QCOMPARE(answer.path(), QStringLiteral("/ws"));
        QCOMPARE(QUrlQuery(answer).queryItemValue("callId", QUrl::FullyDecoded), QStringLiteral("id&x=1"));
        QCOMPARE(QUrlQuery(answer).queryItemValue("transcriptionLanguage"), QStringLiteral("hi"));
        QCOMPARE(QUrlQuery(answer).queryItemValue("role"), QStringLiteral("human"));
        qputenv("ORVIX_VANTOR_BASE", "wss://bridge.example/");
        QCOMPARE(MediaSessionUrl::bridgeHttpsOrigin(), QStringLiteral("https://bridge.example"));
        QCOMPARE(MediaSessionUrl::loopbackUrl(QStringLiteral("s1")).toString(),
            QStringLiteral("wss://bridge.example/ws?callId=s1&sampleRate=8000&role=human"));
        QCOMPARE(MediaSessionUrl::offerUrl(QUrl("wss://bridge.example:8443/ws?callId=1")),
            QStringLiteral("https://bridge.example:8443/webrtc/offer"));
    }
};

QTEST_GUILESS_MAIN(TestCallRecords)
#include "tst_CallRecords.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call controller against the sandbox: what each operation does in each state, the answer
// signs, how each end is filed and reported, late replies and stale timers, and the call record.
#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include "CallTestSupport.h"

using namespace CallTest;

namespace {

// The process's descriptors: its open TCP connections apart, as the HTTP managers keep some
// open between requests (up to six a host each, more of them once requests overlap).
struct Descriptors {
    int connections = 0;
    QStringList others;
};

Descriptors descriptorsNow()
{
    QSet<QByteArray> established;
    for (const char* table : { "/proc/self/net/tcp", "/proc/self/net/tcp6" }) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> column = line.simplified().split(' ');
            if (column.size() > 9 && column[3] == "01")
                established.insert("socket:[" + column[9] + ']');
        }
    }
    Descriptors now;
    const QDir fd(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fd.entryList(QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fd.filePath(name)).symLinkTarget().section(QLatin1Char('/'), -1);
        if (established.contains(target.toLatin1()))
            ++now.connections;
        else
            now.others << name + QLatin1Char('=') + target;
    }
    return now;
}

} // namespace

class TestCallLifecycle : public CallCase
{
    Q_OBJECT

    /// Brings a fresh call into `state` ("idle" needs nothing).
    bool reach(const QString& state)
    {
        if (state == QLatin1String("idle"))
            return true;
        if (state == QLatin1String("connecting")) {
            delay(QStringLiteral("MakeDirectCall"), 3000);
            dial();
            return call().state() == state;
        }
        if (state == QLatin1String("error")) {
            fail(QStringLiteral("MakeDirectCall"),
                QStringLiteral("This calling number is not available to you."));
            dial();
            return waitForState(state);
        }
        if (state == QLatin1String("ringing"))
            return ringing();
        if (!inProgress())
            return false;
        const QString id = call().callId();
        // The answer's report has arrived: what the operation sends is counted from there.
        if (state == QLatin1String("in-progress"))
            return QTest::qWaitFor([&] { return reportsFor(id).size() == 1; }, TestWaits::kCeilingMs);
        call().hangup();
        // The answer's and the closing report have both arrived.
        return call().state() == QLatin1String("completed")
            && QTest::qWaitFor([&] { return reportsFor(id).size() == 2; }, TestWaits::kCeilingMs);
    }

private slots:
    void operationsInEveryState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("creates");
        QTest::addColumn<int>("hangUps");
        const QString live[] = { "ringing", "in-progress" };
        QTest::newRow("idle: dial") << "idle"
                                    << "dial"
                                    << "connecting" << 1 << 0;
        for (const char* s : { "connecting", "ringing", "in-progress", "completed", "error" })
            QTest::addRow("%s: dial ignored", s) << s << "dial" << s << 1 << 0;
        QTest::newRow("idle: hangup") << "idle"
                                      << "hangup"
                                      << "idle" << 0 << 0;
        QTest::newRow("connecting: hangup") << "connecting"
                                            << "hangup"
                                            << "completed" << 1 << 0;
        for (const QString& s : live)
            QTest::addRow("%s: hangup", qPrintable(s)) << s << "hangup"
                                                       << "completed" << 1 << 1;
        QTest::newRow("completed: hangup") << "completed"
                                           << "hangup"
                                           << "completed" << 1 << 0;
        QTest::newRow("error: hangup") << "error"
                                       << "hangup"
                                       << "error" << 1 << 0;
        QTest::newRow("completed: finishWrapup") << "completed"
                                                 << "finishWrapup"
                                                 << "idle" << 1 << 0;
        for (const QString& s : live)
            QTest::addRow("%s: finishWrapup ignored", qPrintable(s)) << s << "finishWrapup" << s << 1 << 0;
        QTest::newRow("completed: holdWrapup") << "completed"
                                               << "holdWrapup"
                                               << "completed" << 1 << 0;
        for (const char* s : { "connecting", "ringing", "in-progress", "completed", "error" })
            QTest::addRow("%s: reset", s) << s << "reset"
                                          << "idle" << 1 << 0;
    }
    void operationsInEveryState()
    {
        QFETCH(QString, state);
        QFETCH(QString, operation);
        QFETCH(QString, after);
        QFETCH(int, creates);
        QFETCH(int, hangUps);
        QVERIFY(reach(state));
        const QString callId = call().callId();
        const int wrapupBefore = call().wrapupRemaining();
        const int reportsBefore = reportsFor(callId).size();
        if (operation == QLatin1String("dial"))
            dial();
        else if (operation == QLatin1String("hangup"))
            call().hangup();
        else if (operation == QLatin1String("finishWrapup"))
            call().finishWrapup();
        else if (operation == QLatin1String("holdWrapup"))
            call().holdWrapup();
        else
            call().reset();
        QCOMPARE(call().state(), after);
        // What the operation sends arrives, and nothing more comes.
        const int hangUpsAfter = hangUps + (state == QLatin1String("completed") ? 1 : 0);
        QTRY_COMPARE(count(QStringLiteral("MakeDirectCall")), creates);
        if (!callId.isEmpty())
            QTRY_COMPARE(hangUpsFor(callId), hangUpsAfter);
        QTest::qWait(300);
        QCOMPARE(count(QStringLiteral("MakeDirectCall")), creates);
        // The hang-up that brought the call into wrap-up counts too.
        if (!callId.isEmpty())
            QCOMPARE(hangUpsFor(callId), hangUpsAfter);
        if (operation == QLatin1String("holdWrapup")) {
            QVERIFY(call().wrapupHeld());
            QTest::qWait(1200);
            QCOMPARE(call().wrapupRemaining(), wrapupBefore); // the countdown stopped
        }
        if (operation == QLatin1String("reset")) {
            QVERIFY(call().callId().isEmpty());
            QVERIFY(call().backendStatus().isEmpty());
            QCOMPARE(store()->callLog().size(), 0); // sign-out files nothing
            QCOMPARE(reportsFor(callId).size(), reportsBefore); // and reports nothing
        }
    }

    // A number longer or shorter than any phone number, or starting with zeros no number starts
    // with (a call back dials a stored number as it is), is refused before the call starts: no
    // request, the controller stays idle and says why. Fifteen digits are dialled.
    void dialRefusesOverlongNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("refusal"); // empty: dialled
        const QString tooLong = QStringLiteral("at most 15 digits");
        const QString zeros = QStringLiteral("No phone number starts with these zeros.");
        QTest::newRow("12 digits") << "+919812345622" << "";
        QTest::newRow("15 digits") << "+919812345622123" << "";
        QTest::newRow("16 digits") << "+9198123456221234" << tooLong;
        QTest::newRow("22 digits: two numbers run together") << "+9198123456229812345641" << tooLong;
        QTest::newRow("two zeros: the international prefix") << "00919812345622" << "";
        QTest::newRow("three zeros before a number") << "0009812345622" << zeros;
        QTest::newRow("a zero behind a plus") << "+0919812345622" << zeros;
        QTest::newRow("six digits: fewer than any number")
            << "+441234" << QStringLiteral("at least 7 digits");
    }

    void dialRefusesOverlongNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        const bool dialled = refusal.isEmpty();
        delay(QStringLiteral("MakeDirectCall"), 3000);
        call().dial(number, kToken, QString(), QStringLiteral("Priya"));
        QCOMPARE(call().state(), dialled ? "connecting" : "idle");
        const QString said = call().errorMessage();
        if (dialled)
            QVERIFY2(!said.contains("at most 15 digits") && !said.contains("zeros"), qPrintable(said));
        else
            QVERIFY2(said.contains(refusal), qPrintable(said));
        // The create is held for 3 s: one sent shows while the call still connects.
        if (dialled) {
            QTRY_COMPARE(count(QStringLiteral("MakeDirectCall")), 1);
            return;
        }
        // The rows above show one sent within this wait.
        QTest::qWait(500);
        QCOMPARE(count(QStringLiteral("MakeDirectCall")), 0);
    }

    // A hang-up while the backend still creates the call has no call id: it goes back to idle
    // 1.2 s later, and "error" goes back after 2 s.
    void delayedReturnsToIdle()
    {
        QVERIFY(reach(QStringLiteral("connecting")));
        call().hangup();
        QCOMPARE(call().endReason(), QStringLiteral("Completed"));
        // Well before the case's 20 s wrap-up countdown would end.
        QVERIFY(waitForState(QStringLiteral("idle"), 10000));
        QVERIFY(reach(QStringLiteral("error")));
        QCOMPARE(call().errorMessage(), QStringLiteral("This calling number is not available to you."));
        QVERIFY(waitForState(QStringLiteral("idle"), 10000));
    }

    void answerSigns_data()
    {
        QTest::addColumn<QString>("sign");
        QTest::newRow("peerJoined") << "peerJoined";
        QTest::newRow("ringback ends") << "ringback";
        QTest::newRow("another speaker") << "transcript";
        QTest::newRow("status poll") << "poll";
        QTest::newRow("audio, no readable status") << "audio";
    }
    void answerSigns()
    {
        QFETCH(QString, sign);
        if (sign == QLatin1String("poll")) {
            scriptCalls({ { "statuses",
                QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } },
                    QJsonObject { { "status", "In-Progress" }, { "after_ms", 1500 } } } } });
        } else if (sign == QLatin1String("audio")) {
            call().setAudioAnswerMs(1500);
            scriptCalls({ { "visible", "empty" } });
        } else {
            scriptCalls({ { "statuses", ringingForever() } });
        }
        scriptBridge(
            { { "opening", QJsonArray() }, { "audio", sign == QLatin1String("audio") ? "tone" : "none" } });
        QSignalSpy states(&call(), &CallController::stateChanged);
        dial();
        QVERIFY(waitForState(QStringLiteral("ringing")));
        const QString id = call().callId();
        if (sign == QLatin1String("peerJoined")) {
            bridgeSend(id, { { "event", "peerJoined" }, { "client_id", "pstn" } });
        } else if (sign == QLatin1String("ringback")) {
            // An end of ringback that never began is no answer.
            bridgeSend(id, { { "event", "ringback" }, { "active", false } });
            QTest::qWait(300);
            QCOMPARE(call().state(), QStringLiteral("ringing"));
            bridgeSend(id, { { "event", "ringback" }, { "active", true } });
            bridgeSend(id, { { "event", "ringback" }, { "active", false } });
        } else if (sign == QLatin1String("transcript")) {
            // No speaker is no answer.
            bridgeSend(id, { { "event", "transcript" }, { "transcript", "hello" } });
            QTest::qWait(300);
            QCOMPARE(call().state(), QStringLiteral("ringing"));
            bridgeSend(id, { { "event", "transcript" }, { "speaker", 1 }, { "transcript", "hello" } });
        }
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        // A second sign changes nothing: one answer report.
        bridgeSend(id, { { "event", "peerJoined" }, { "client_id", "pstn" } });
        QTest::qWait(300);
        QTRY_COMPARE(reportsFor(id).size(), 1);
        QCOMPARE(reportsFor(id).at(0).value("CallStatus").toString(), QStringLiteral("in-progress"));
        QVERIFY(reportsFor(id).at(0).value("agent_id").isNull());
    }

    // The answer from audio waits for a poll that never reads a status; one that read anything,
    // even "ringing", keeps it from answering.
    // The answer from audio is let run only once the poll has read the row and audio has come, so a
    // slow first poll on a busy machine does not race it.
    void audioDoesNotAnswerAReadableCall()
    {
        call().setAudioAnswerMs(TestWaits::kCeilingMs * 10);
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "opening", QJsonArray() }, { "audio", "tone" } });
        dial();
        QVERIFY(waitForState(QStringLiteral("ringing")));
        QTRY_COMPARE_WITH_TIMEOUT(call().backendStatus(), QStringLiteral("ringing"), TestWaits::kCeilingMs);
        QTRY_VERIFY_WITH_TIMEOUT(call().downKbps() > 0, TestWaits::kCeilingMs);
        call().setAudioAnswerMs(200); // restarts the running timer
        QTest::qWait(2500);
        QCOMPARE(call().state(), QStringLiteral("ringing"));
        QCOMPARE(call().backendStatus(), QStringLiteral("ringing"));
    }

    void endCauses_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("finalStatus");
        QTest::addColumn<QString>("endReason");
        QTest::addColumn<int>("hangUps");
        QTest::addColumn<QString>("closingSource");
        QTest::newRow("agent, answered") << "hangup" << true << "completed"
                                         << "Completed" << 1 << "user";
        QTest::newRow("agent, ringing") << "hangup" << false << "completed"
                                        << "Completed" << 1 << "";
        QTest::newRow("bridge ends it") << "callEnded" << true << "customer-disconnected"
                                        << "Customer disconnected" << 0 << "remote";
        QTest::newRow("backend status hangup") << "backendHangup" << true << "hangup"
                                               << "Customer disconnected" << 0 << "remote";
        QTest::newRow("bridge status busy") << "statusBusy" << false << "busy"
                                            << "Busy" << 0 << "";
        QTest::newRow("backend status busy") << "backendBusy" << false << "busy"
                                             << "Busy" << 0 << "";
        // The client ends these itself because the media failed: nobody said the customer left.
        QTest::newRow("media dropped, answered") << "drop" << true << "connection-lost"
                                                 << "Call ended — connection lost" << 1 << "server";
        QTest::newRow("media dropped, ringing") << "drop" << false << "connection-lost"
                                                << "Call ended — connection lost" << 1 << "";
        QTest::newRow("media refused") << "refuse" << false << "audio-failed"
                                       << "Audio could not connect" << 1 << "";
        QTest::newRow("media silent") << "silence" << true << "connection-lost"
                                      << "Call ended — connection lost" << 1 << "remote";
        QTest::newRow("never rings") << "notRinging" << false << "failed"
                                     << "Call failed" << 1 << "";
        QTest::newRow("rings, no answer") << "noAnswer" << false << "no-answer"
                                          << "No answer" << 1 << "";
        QTest::newRow("rings, no answer within the environment's limit")
            << "noAnswerFromEnvironment" << false << "no-answer"
            << "No answer" << 1 << "";
    }
    void endCauses()
    {
        QFETCH(QString, cause);
        QFETCH(bool, answer);
        QFETCH(QString, finalStatus);
        QFETCH(QString, endReason);
        QFETCH(int, hangUps);
        QFETCH(QString, closingSource);
        QString id;
        if (cause == QLatin1String("refuse")) {
            scriptBridge({ { "handshake", "refuse" } });
            dial();
            QVERIFY(waitForState(QStringLiteral("completed")));
            QVERIFY(!call().errorMessage().isEmpty());
            id = call().callId();
        } else if (cause == QLatin1String("notRinging") || cause.startsWith(QLatin1String("noAnswer"))) {
            const bool rings = cause != QLatin1String("notRinging");
            if (cause == QLatin1String("noAnswerFromEnvironment")) {
                // Read as the controller is made.
                qputenv("ORVIX_NO_ANSWER_MS", "1000");
                m_call = std::make_unique<CallController>(m_dialer.get(), store());
                qunsetenv("ORVIX_NO_ANSWER_MS");
            } else {
                call().setNoAnswerMs(1000);
            }
            // The 60 s watchdog takes over from the 120 s one at the first "ringing" status (the
            // first one must not end a call that rings, however late its status comes).
            call().setNotRingingMs(rings ? TestWaits::kCeilingMs : 1000);
            scriptCalls({ { "statuses",
                rings ? ringingForever()
                      : QJsonArray { QJsonObject { { "status", "initiated" }, { "after_ms", 0 } } } } });
            scriptBridge({ { "opening", QJsonArray() }, { "audio", "none" } });
            dial();
            QVERIFY(waitForState(QStringLiteral("ringing")));
            id = call().callId();
        } else {
            if (cause == QLatin1String("backendBusy")) {
                scriptCalls({ { "statuses",
                                  QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } },
                                      QJsonObject { { "status", "BUSY" }, { "after_ms", 1200 } } } },
                    { "ws_follows_status", false } });
                scriptBridge({ { "opening", QJsonArray() }, { "audio", "none" } });
                dial();
                QVERIFY(waitForState(QStringLiteral("ringing")));
            } else {
                QVERIFY(answer ? inProgress() : ringing());
            }
            id = call().callId();
            // The answer's report has landed: on a busy machine it could otherwise set the
            // backend's status back after what follows.
            if (answer)
                QTRY_COMPARE(reportsFor(id).size(), 1);
            if (cause == QLatin1String("silence")) {
                call().setSilenceMs(800);
                // Far-side audio once, then nothing: the watchdog hears the silence.
                bridgeSend(
                    id, { { "event", "playAudio" }, { "media", QJsonObject { { "payload", "AAAAAA==" } } } });
            } else if (cause == QLatin1String("hangup")) {
                call().hangup();
            } else if (cause == QLatin1String("callEnded")) {
                bridgeSend(id, { { "event", "callEnded" } });
            } else if (cause == QLatin1String("backendHangup")) {
                // Only the poll can tell: the bridge keeps the media up.
                scriptCalls({ { "ws_follows_status", false } }, id);
                sandbox().admin(
                    "POST", QStringLiteral("incoming/status"), { { "call_id", id }, { "status", "hangup" } });
            } else if (cause == QLatin1String("statusBusy")) {
                bridgeSend(
                    id, { { "event", "callStatus" }, { "data", QJsonObject { { "status", "Busy" } } } });
            } else if (cause == QLatin1String("drop")) {
                bridgeDrop(id);
            }
        }
        QVERIFY(waitForState(QStringLiteral("completed")));
        QCOMPARE(call().backendStatus(), finalStatus);
        QCOMPARE(call().endReason(), endReason);
        // The hang-up and reports arrive, and nothing more comes.
        const int reportCount = closingSource.isEmpty() ? (answer ? 1 : 0) : 2;
        QTRY_COMPARE(hangUpsFor(id), hangUps);
        QTRY_COMPARE(reportsFor(id).size(), reportCount);
        QTest::qWait(400);
        QCOMPARE(hangUpsFor(id), hangUps);
        const QList<QJsonObject> reports = reportsFor(id);
        QCOMPARE(reports.size(), reportCount);
        if (!closingSource.isEmpty()) {
            QCOMPARE(reports.last().value("CallStatus").toString(), QStringLiteral("completed"));
            QCOMPARE(reports.last().value("HangupSource").toString(), closingSource);
        }
        // The wrap-up files the call once, with the final status.
        call().finishWrapup();
        QCOMPARE(call().state(), QStringLiteral("idle"));
        QCOMPARE(call().endReason(), endReason); // still readable until the next call
        const QVariantList log = store()->callLog();
        QCOMPARE(log.size(), 1);
        const QVariantMap entry = log.first().toMap();
        QCOMPARE(entry.value("id").toString(), id);
        QCOMPARE(entry.value("status").toString(), finalStatus);
        QCOMPARE(entry.value("number").toString(), kCustomer);
        QCOMPARE(entry.value("type").toString(), QStringLiteral("outbound"));
        QCOMPARE(entry.value("agentName").toString(), QStringLiteral("Priya"));
        if (!answer)
            QCOMPARE(entry.value("duration").toInt(), 0);
    }

    // The status is read from the moment the call has an id: a customer who answers while the
    // media socket's handshake stalls is told by a hang-up when the handshake's limit ends it; a
    // handshake that is only slow leaves the answered call alone and tells the bridge of the
    // answer once it is up.
    void mediaSlowOrStalledAfterTheAnswer_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::newRow("handshake stalls") << true;
        QTest::newRow("handshake slow") << false;
    }
    void mediaSlowOrStalledAfterTheAnswer()
    {
        QFETCH(bool, stalled);
        const int limit = CallController::kMediaConnectMs;
        scriptCalls({ { "statuses",
            QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } },
                QJsonObject { { "status", "in-progress" }, { "after_ms", 300 } } } } });
        if (stalled)
            scriptBridge({ { "handshake", "stall" }, { "audio", "none" } });
        else
            hold(QStringLiteral("/ws"), QStringLiteral("handshake"));
        QElapsedTimer sinceDial;
        sinceDial.start();
        dial();
        // Answered from the poll while the media is still not up.
        QVERIFY(waitForState(QStringLiteral("in-progress"), stalled ? limit : TestWaits::kCeilingMs));
        QVERIFY(call().mediaPath().isEmpty());
        const QString id = call().callId();
        if (stalled) {
            QVERIFY(waitForState(QStringLiteral("completed"), limit + TestWaits::kCeilingMs));
            QCOMPARE(call().endReason(), QStringLiteral("Audio could not connect"));
            QCOMPARE(call().backendStatus(), QStringLiteral("audio-failed"));
            QTRY_COMPARE(hangUpsFor(id), 1);
            QTRY_COMPARE(reportsFor(id).size(), 2);
            QCOMPARE(reportsFor(id).last().value("HangupSource").toString(), QStringLiteral("error"));
            call().finishWrapup();
            QCOMPARE(store()->callLog().first().toMap().value("status").toString(),
                QStringLiteral("audio-failed"));
            return;
        }
        // The handshake goes on, within its limit, once the answer was seen; released only once
        // the sandbox holds it (a release that comes first frees nothing).
        QTRY_COMPARE(count(QStringLiteral("/ws")), 1);
        release(QStringLiteral("handshake"));
        QTRY_COMPARE(call().mediaPath(), QStringLiteral("WebSocket"));
        QTRY_VERIFY([&] {
            const QJsonArray actions = bridgeSessions().last().toObject().value("assist_actions").toArray();
            return !actions.isEmpty()
                && actions.first().toObject().value("event").toString() == QLatin1String("assist.answered");
        }());
        // Past the handshake's limit the call goes on.
        QTest::qWait(qMax(0, limit + 1000 - int(sinceDial.elapsed())));
        QCOMPARE(call().state(), QStringLiteral("in-progress"));
        QCOMPARE(hangUpsFor(id), 0);
        call().hangup();
    }

    // Polls go with the token of the account the call was placed under, and with no other,
    // also while that one reads no row.
    void pollGoesUnderTheCallsAccountOnly()
    {
        scriptCalls({ { "visible", "empty" } });
        store()->tenantId = kNorthwind;
        store()->tenantToken = m_session->accountToken(kNorthwind);
        QVERIFY(ringing());
        QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= 3);
        for (const Sent& poll : sent(QStringLiteral("CallStatus")))
            QCOMPARE(poll.bearer(), store()->tenantToken);
        call().hangup();
        store()->tenantId.clear();
        store()->tenantToken.clear();
    }

    void pollKeepsOneRequestInFlight()
    {
        QVERIFY(ringing());
        // Ticks come every second ...
        QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= 3);
        // ... but while a reply is slow, no second request joins it.
        fault({ { "delay_ms", 2600 } }, QStringLiteral("CallStatus"), 100);
        QTest::qWait(1100);
        const int before = count(QStringLiteral("CallStatus"));
        QTest::qWait(2000);
        QVERIFY2(count(QStringLiteral("CallStatus")) - before <= 1, "a tick joined a request in flight");
        call().hangup();
    }

    void lateCreateReply_data()
    {
        QTest::addColumn<QString>("interruption");
        QTest::newRow("after hang-up") << "hangup";
        QTest::newRow("after reset") << "reset";
        QTest::newRow("during a newer dial") << "redial";
    }
    void lateCreateReply()
    {
        QFETCH(QString, interruption);
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "opening", QJsonArray() }, { "audio", "none" } });
        delay(QStringLiteral("MakeDirectCall"), 2500);
        dial();
        if (interruption == QLatin1String("reset")) {
            call().reset();
        } else {
            call().hangup();
            QVERIFY(waitForState(QStringLiteral("idle"), 10000)); // no wrap-up countdown
            if (interruption == QLatin1String("redial")) {
                dial(); // this one is answered at once
                QVERIFY(waitForState(QStringLiteral("ringing")));
            }
        }
        const QString current = call().callId();
        QTRY_COMPARE(count(QStringLiteral("MakeDirectCall")), interruption == "redial" ? 2 : 1);
        // Wait for the late reply to land and be dealt with.
        QTRY_VERIFY(count(QStringLiteral("HangUpCall")) >= 1);
        QTest::qWait(300);
        const QList<Sent> hangUps = sent(QStringLiteral("HangUpCall"));
        QCOMPARE(hangUps.size(), 1);
        const QString lateId = hangUps.first().variables().value("call_id").toString();
        QVERIFY(!lateId.isEmpty());
        QVERIFY(lateId != current);
        QCOMPARE(call().callId(), current);
        for (const QJsonValue& s : bridgeSessions())
            QVERIFY2(s.toObject().value("call_id").toString() != lateId, "media opened for a late reply");
        QCOMPARE(
            call().state(), interruption == "redial" ? QStringLiteral("ringing") : QStringLiteral("idle"));
        if (interruption == QLatin1String("redial"))
            call().hangup();
    }

    // A delayed return to idle scheduled for one call never acts on the next one.
    void staleTimersDoNothing_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::newRow("error hold (2 s)") << "error";
        QTest::newRow("finalize (1.2 s)") << "finalize";
    }
    void staleTimersDoNothing()
    {
        QFETCH(QString, timer);
        if (timer == QLatin1String("error")) {
            QVERIFY(reach(QStringLiteral("error")));
        } else {
            QVERIFY(reach(QStringLiteral("connecting")));
            call().hangup(); // no call id: back to idle in 1.2 s
        }
        call().reset();
        QVERIFY(ringing());
        QTest::qWait(2500);
        QCOMPARE(call().state(), QStringLiteral("ringing"));
        call().hangup();
    }

    void summaryPollEndsWithTheCall()
    {
        // Without assist the wrap-up asks for no summary; the poll runs only for assisted calls.
        QVERIFY(inProgress());
        call().hangup();
        QTest::qWait(2500);
        QCOMPARE(count(QStringLiteral("CallSummary")), 0);
        QVERIFY(!call().summaryLoading());
        call().finishWrapup();
    }

    // The countdown files the call on its own, unless the agent held the wrap-up, also when
    // they did so during the call (entering data before the hang-up).
    void wrapupCountsDownAndFiles_data()
    {
        QTest::addColumn<bool>("heldDuringCall");
        QTest::newRow("counts down and files") << false;
        QTest::newRow("held during the call: stays open") << true;
    }
    void wrapupCountsDownAndFiles()
    {
        QFETCH(bool, heldDuringCall);
        store()->setWrapupSeconds(2);
        QVERIFY(inProgress());
        if (heldDuringCall)
            call().holdWrapup();
        call().hangup();
        QCOMPARE(call().wrapupRemaining(), 2);
        // Held, the countdown's two seconds pass with room to spare and nothing is filed.
        QCOMPARE(waitForState(QStringLiteral("idle"), heldDuringCall ? 4000 : TestWaits::kCeilingMs),
            !heldDuringCall);
        if (heldDuringCall) {
            QCOMPARE(call().wrapupRemaining(), 2);
            QCOMPARE(store()->callLog().size(), 0);
            call().finishWrapup();
        }
        QCOMPARE(call().state(), QStringLiteral("idle"));
        QCOMPARE(store()->callLog().size(), 1);
        QVERIFY(call().callId().isEmpty());
    }

    // Many calls leave nothing behind: objects, threads and descriptors stay flat.
    void cyclesLeaveNothingBehind()
    {
        const auto threads
            = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot).size(); };
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "opening", QJsonArray() }, { "audio", "tone" } });
        const auto cycle = [this] {
            dial();
            if (!waitForState(QStringLiteral("ringing")))
                return false;
            call().hangup();
            // Into the wrap-up at once, or once what a busy machine still had on its way has come.
            if (!waitForState(QStringLiteral("completed")))
                return false;
            call().finishWrapup();
            return call().state() == QLatin1String("idle");
        };
        for (int i = 0; i < 5; ++i)
            QVERIFY(cycle());
        QTest::qWait(3000); // closed sockets are deleted 2.5 s after the call
        const int children = call().children().size();
        const Descriptors before = descriptorsNow();
        const int tasks = threads();
        for (int i = 0; i < 50; ++i)
            QVERIFY2(cycle(), qPrintable(QString::number(i)));
        QTRY_COMPARE(call().children().size(), children);
        // Every call's media socket is closed, and the connections left open are the HTTP
        // managers' (two managers, six a host each); nothing else grows.
        const auto socketOpen = [] {
            const QJsonArray sessions = bridgeSessions();
            return std::any_of(sessions.cbegin(), sessions.cend(),
                [](const QJsonValue& s) { return s[QStringLiteral("open")].toBool(); });
        };
        QTRY_VERIFY(!socketOpen());
        QTRY_VERIFY2(descriptorsNow().others.size() <= before.others.size() + 2,
            qPrintable(before.others.join(QLatin1Char(' ')) + QStringLiteral(" -> ")
                + descriptorsNow().others.join(QLatin1Char(' '))));
        QVERIFY2(descriptorsNow().connections <= 2 * 6,
            qPrintable(QStringLiteral("%1 -> %2 connections").arg(before.connections).arg(descriptorsNow().connections)));
        QTRY_VERIFY2(
            threads() <= tasks + 1, qPrintable(QStringLiteral("%1 -> %2").arg(tasks).arg(threads())));
        QCOMPARE(store()->callLog().size(), qMin(55, 100));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallLifecycle)
#include "tst_CallLifecycle.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the log file keeps of a call, read back from the file itself: a call over the sandbox
// bridge with assist events, suggestions, auto-fill, a search, a failing conference and hostile
// bridge messages, each carrying the customer's name, numbers, e-mail address and card number.
// None of them may reach the file (numbers only as their last four digits), and no text a server
// sent may start a line of its own. The same holds for the call set-up trace (CCDBG).
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include "AssistState.h"
#include "CallDebugLog.h"
#include "CallTestSupport.h"
#include "LogWriter.h"

using namespace CallTest;

namespace {

const QString kName = QStringLiteral("Meenakshi Venkataraman");
const QString kEmail = QStringLiteral("meenakshi.v@example.org");
const QString kCard = QStringLiteral("4111 1111 1111 1111");
const QString kOtherNumber = QStringLiteral("+44 20 7946 0958");
const QString kMergeNumber = QStringLiteral("+1 555 010 0199");
// A line a server would like to add to the file.
const QString kForged = QStringLiteral("\n2026-01-01T00:00:00 [INFO] forged");
const QString kCallSid = QStringLiteral("CA20240611000123");
// The same id as the log shows it: a phone number's length of digits in it is a number's.
const QString kCallSidShown = QStringLiteral("CA…0123");

QString textSince(const QString& path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString logSince(qint64 offset)
{
    return textSince(logFilePath(), offset);
}

QString digitsOf(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out += c;
    }
    return out;
}

} // namespace

class TestCallLogContent : public CallCase
{
    Q_OBJECT

    AssistState& assist() { return *call().assistState(); }
    void send(const QJsonObject& event) { bridgeSend(call().callId(), event); }
    /// Raw text on the call's media socket, JSON or not.
    void sendText(const QString& text)
    {
        sandbox().admin(
            "POST", QStringLiteral("bridge/ws/send"), { { "call_id", call().callId() }, { "text", text } });
    }
    QJsonObject delta(QJsonObject event)
    {
        event.insert("call_id", call().callId());
        return event;
    }

private slots:
    void customerDataStaysOutOfTheLogFile()
    {
        const qint64 start = QFileInfo(logFilePath()).size();
        const QtMessageHandler previous = qInstallMessageHandler(fileMessageHandler);
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        // The prospect lookup fails with a text that quotes what it was asked.
        fail(QStringLiteral("GetProspect"),
            QStringLiteral("no prospect for %1 / %2 / %3").arg(kCustomer, kOtherNumber, kEmail));
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "assist", QJsonObject { { "scenario", "sales" } } }, { "audio", "none" },
            { "opening", QJsonArray { QJsonObject { { "event", "ringback" }, { "active", true } } } } });
        // The customer's name comes with the dial, as the dialer screen hands it over.
        call().dial(kCustomer, kToken, QString(), kName);
        QVERIFY(waitForState(QStringLiteral("ringing")));
        send({ { "event", "peerJoined" }, { "client_id", "pstn" } });
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        QTRY_VERIFY(assist().received());
        store()->setLastTokenId(kToken);

        // Assist: field suggestions auto-fill the board, one is cleared again; a quote, a search
        // and its answer; the transcript and a suggestion.
        call().addDataField(QStringLiteral("email"));
        call().addDataField(QStringLiteral("callback_time"));
        send(delta({ { "event", "assist.field" }, { "key", "email" }, { "value", kEmail } }));
        send(delta({ { "event", "assist.field" }, { "key", "callback_time" },
            { "value", QStringLiteral("call %1 on %2 after 6pm").arg(kName, kOtherNumber) } }));
        send(delta({ { "event", "assist.card" }, { "card_id", "guarantee" }, { "fired", true },
            { "quote", QStringLiteral("I am %1, my card is %2").arg(kName, kCard) } }));
        // The bridge names a field, a suggested disposition and an item's source after the customer.
        send(delta({ { "event", "assist.field" }, { "key", "meenakshi_venkataraman" }, { "value", "x" } }));
        send(delta(
            { { "event", "assist.disposition" }, { "key", "Meenakshi" }, { "sub_key", "venkataraman" } }));
        send(delta({ { "event", "assist.answer" }, { "id", "kb-7" },
            { "query", QStringLiteral("can %1 pay with %2").arg(kName, kCard) }, { "answer", "Yes." },
            { "found", true }, { "auto", true } }));
        send({ { "event", "transcript" }, { "speaker", 1 }, { "is_final", true },
            { "transcript", QStringLiteral("this is %1, card %2, mail %3").arg(kName, kCard, kEmail) } });
        send({ { "event", "suggestion" }, { "suggestion_id", "s1" }, { "is_final", true },
            { "delta", QStringLiteral("Thank %1 and confirm %2").arg(kName, kOtherNumber) } });
        QTRY_COMPARE(call().suggestion(), QStringLiteral("Thank %1 and confirm %2").arg(kName, kOtherNumber));
        QCOMPARE(assist().suggestedFields().value("email").toString(), kEmail);
        call().clearAutoFill(QStringLiteral("callback_time"));
        assist().search(QStringLiteral("%1 %2 %3").arg(kName, kCard, kEmail));

        // A conference the service refuses with a reply body naming the party.
        fault({ { "status", 500 },
                  { "body",
                      QStringLiteral(R"({"detail":"%1 (%2) on %3 is in another conference"})")
                          .arg(kName, kEmail, kMergeNumber) } },
            QStringLiteral("/callctl/orvix/merge-into-call"));
        QSignalSpy mergeFailed(&call(), &CallController::mergeFailed);
        call().mergeParticipant(kMergeNumber);
        QVERIFY(mergeFailed.wait(TestWaits::kCeilingMs));

        // A hostile bridge: an unknown event full of customer data, a text that is no JSON, an
        // event written over several lines, ids and texts that try to start lines of their own.
        send({ { "event", "crm.update" }, { "session_id", kCallSid },
            { "customer_id", "meenakshi-venkataraman" }, { "customer", kName }, { "phone", kOtherNumber },
            { "email", kEmail }, { "card", kCard }, { "note", QStringLiteral("line one") + kForged } });
        sendText(kName + kForged + QLatin1Char(' ') + kOtherNumber);
        sendText(QStringLiteral(
            "{\n  \"event\": \"status\",\n  \"status\": \"ringing\",\n  \"customer\": \"%1\"\n}")
                     .arg(kName));
        // A name where the bridge's event name and a call's status stand.
        send({ { "event", "Meenakshi.Venkataraman" }, { "status", "ringing" } });
        send({ { "event", "callStatus" }, { "status", "MEENAKSHI_VENKATARAMAN" } });
        send({ { "event", "peerLeft" }, { "client_id", kName + kForged } });
        // A bridge's id for the leg, made of the customer's number, behind the prefix of its leg
        // ids and behind one of its own.
        send({ { "event", "peerLeft" }, { "client_id", "leg-" + digitsOf(kOtherNumber) } });
        send({ { "event", "peerLeft" }, { "client_id", "cust-" + digitsOf(kOtherNumber) } });
        send({ { "event", "error" }, { "reason", "unsupported_language" },
            { "message", QStringLiteral("no such language") + kForged } });
        send({ { "event", "holdChanged" }, { "held", true } });
        QTRY_VERIFY(call().othersHeld());
        send({ { "event", "callEnded" }, { "customer", kName }, { "phone", kOtherNumber },
            { "card", kCard } });
        QVERIFY(waitForState(QStringLiteral("completed")));
        call().finishWrapup();

        const QString text = logSince(start);
        // What the test planted did reach the log, as the log may show it.
        for (const QString& expected :
            { QStringLiteral("[assist] auto-filled email = <23 chars>"),
                QStringLiteral("[assist] auto-fill cleared callback_time (was <"),
                QStringLiteral("[assist] card <9 chars> fired true dismissed false quote <"),
                QStringLiteral("[assist] answer auto found= true id= <4 chars> query <"),
                QStringLiteral("[assist] field <22 chars> suggested <1 chars>"),
                QStringLiteral("[assist] disposition suggested <9 chars> <12 chars>"),
                QStringLiteral("[transcript] final Caller => <"),
                QStringLiteral("[copilot] suggestion ready: <"),
                QStringLiteral("[Call] merge FAILED for …0199 : "), QStringLiteral(" [HTTP 500: <"),
                QStringLiteral("[Call] unhandled WS event: <10 chars> msg:"), kCallSidShown,
                QStringLiteral(R"("customer_id":"<22 chars>")"),
                QStringLiteral(
                    R"([Call] unhandled WS event: <22 chars> msg: {"event":"<22 chars>","status":"ringing"})"),
                QStringLiteral(R"([Call] status WS event: {"event":"callStatus","status":"<22 chars>"})"),
                QStringLiteral("[Call] phone leg left ( <"),
                QStringLiteral("[Call] phone leg left ( leg-…0958 )"),
                QStringLiteral("[Call] phone leg left ( <17 chars> )"),
                QStringLiteral("[Call] language switch rejected:"),
                QStringLiteral("[Call] terminal WS event: callEnded"), QStringLiteral("…5678") })
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // The bridge's own words for a refusal show as their length only.
        QVERIFY(text.contains(QStringLiteral("[Call] language switch rejected: <")));
        const QRegularExpression lineStart(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d \[(INFO|WARN|CRIT|FATAL)\] )"));
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 20);
        for (const QString& line : lines)
            QVERIFY2(lineStart.match(line).hasMatch(), qPrintable(line));

        // Nothing of the customer beyond that: no name, no address, no card, no whole number,
        // however it is written.
        for (const QString& secret :
            { kName, QStringLiteral("Meenakshi"), QStringLiteral("Venkataraman"), kEmail })
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
        QString joined = text;
        joined.remove(QRegularExpression(QStringLiteral(R"([ ()+.-])")));
        for (const QString& number : { kCustomer, kOtherNumber, kMergeNumber, kCard })
            QVERIFY2(!joined.contains(digitsOf(number)), qPrintable(number));
    }

    // What a server says of a failed call reaches the trace as the log would show it.
    void customerDataStaysOutOfTheTrace_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("shown");
        QTest::newRow("create-call reply body") << QStringLiteral("body") << QStringLiteral(" [HTTP 500: <");
        QTest::newRow("create-call refusal")
            << QStringLiteral("refusal") << QStringLiteral("createDirectCall FAILED for …5678: <");
        QTest::newRow("media close reason")
            << QStringLiteral("close") << QStringLiteral("closeCode=4000 reason='<");
    }

    void customerDataStaysOutOfTheTrace()
    {
        QFETCH(QString, said);
        QFETCH(QString, shown);
        const QString forged = QStringLiteral("\n12:00:00.000  [Call] forged");
        const QString customer = QStringLiteral("%1 %2 %3").arg(kName, kEmail, kOtherNumber);
        const qint64 traceStart = QFileInfo(CallDebugLog::path()).size();
        const qint64 logStart = QFileInfo(logFilePath()).size();
        const QtMessageHandler previous = qInstallMessageHandler(fileMessageHandler);
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        const auto unset = qScopeGuard([] { qunsetenv("ORVIX_CREATE_CALL_URL"); });
        if (said == QLatin1String("body")) {
            // The call-creation endpoint that hands its error bodies on.
            qputenv("ORVIX_CREATE_CALL_URL",
                (sandbox().url("callControl") + QStringLiteral("/orvix/create-direct-call")).toUtf8());
            fault({ { "status", 500 },
                      { "body", QStringLiteral(R"({"detail":"no route to %1%2"})").arg(customer, forged) } },
                QStringLiteral("/callctl/orvix/create-direct-call"));
        } else if (said == QLatin1String("refusal")) {
            fail(QStringLiteral("MakeDirectCall"),
                QStringLiteral("Customer %1 (%2, %3) is on the DNC list%4")
                    .arg(kName, kOtherNumber, kEmail, forged));
        } else {
            // A WebSocket close carries at most 123 bytes of reason.
            scriptCalls({ { "statuses", ringingForever() } });
            scriptBridge({ { "audio", "none" }, { "close_after_ms", 300 }, { "close_code", 4000 },
                { "close_reason", customer + forged } });
        }
        dial();
        if (said == QLatin1String("close")) {
            QTRY_VERIFY(
                textSince(CallDebugLog::path(), traceStart).contains(QLatin1String("WS DISCONNECTED")));
        } else {
            QVERIFY(waitForState(QStringLiteral("error")));
            // The agent still reads why.
            if (said == QLatin1String("refusal"))
                QVERIFY(call().errorMessage().contains(kName));
        }

        const QString trace = textSince(CallDebugLog::path(), traceStart);
        QVERIFY2(trace.contains(shown), qPrintable(trace));
        const QRegularExpression lineStart(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d{3}  \[Call\] )"));
        const QStringList lines = trace.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            QVERIFY2(lineStart.match(line).hasMatch(), qPrintable(line));
            QVERIFY2(!line.startsWith(forged.mid(1)), qPrintable(line));
        }
        // Neither file keeps the customer.
        const QString text = trace + logSince(logStart);
        for (const QString& secret : { QStringLiteral("Meenakshi"), QStringLiteral("Venkataraman"), kEmail })
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
        QString joined = text;
        joined.remove(QRegularExpression(QStringLiteral(R"([ ()+.-])")));
        for (const QString& number : { kCustomer, kOtherNumber })
            QVERIFY2(!joined.contains(digitsOf(number)), qPrintable(number));
    }

    // A backend's error text names the customer as often as not, and nothing tells a name from
    // other words: each failure that is logged says what failed, never in the server's words.
    void serverErrorTextStaysOutOfTheLog_data()
    {
        // The operation failing; the line that says it failed, then any more lines to wait for.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QStringList>("logged");
        const QString said = QStringLiteral("db down for %1 %2 card %3").arg(kName, kEmail, kCard);
        const QJsonObject failing { { "error", said }, { "status", 503 } };
        const QJsonObject refused { { "error",
            QStringLiteral("permission denied: %1 is locked").arg(kName) } };
        QTest::newRow("call data failing, then stored")
            << "SaveCallData" << failing
            << QStringList { "[Dialer] save_call_data backend FAILED (kept locally):",
                   "[Call] write not stored: disposition of", "[Dialer] save_call_data backend OK" };
        QTest::newRow("call data refused")
            << "SaveCallData" << refused << QStringList { "[Call] write refused, kept as the call's error:" };
        QTest::newRow("customer record")
            << "UpdateProspectData" << refused << QStringList { "[Dialer] updateProspectData FAILED:" };
        QTest::newRow("prospect lookup")
            << "GetProspect" << refused << QStringList { "[Dialer] fetchProspect FAILED:" };
        QTest::newRow("customer number")
            << "CallCustomer" << refused << QStringList { "[Dialer] resolveCustomerNumber FAILED:" };
        QTest::newRow("hang-up") << "HangUpCall" << refused << QStringList { "[Dialer] hangUpCall FAILED:" };
        QTest::newRow("agent schema")
            << "AgentSchema" << refused << QStringList { "[Call] agent schema load failed:" };
        QTest::newRow("follow-ups") << "FollowUps" << refused << QStringList { "[followups] load failed:" };
        QTest::newRow("account token") << "GetSignedAuth" << refused << QStringList { "not had:" };
    }
    void serverErrorTextStaysOutOfTheLog()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, fault);
        QFETCH(QStringList, logged);
        const qint64 start = QFileInfo(logFilePath()).size();
        const QtMessageHandler previous = qInstallMessageHandler(fileMessageHandler);
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        call().outbox()->setRetryDelays(300, 1200);

        const bool failing = fault.contains("status");
        SandboxHelpers::fault(fault, op, failing ? 3 : 1);
        const QString callId = QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432");
        if (op == QLatin1String("SaveCallData")) {
            QVERIFY(inProgress());
            call().setDisposition(QStringLiteral("callback"));
            if (!failing) {
                // The agent still reads the backend's reason.
                QTRY_VERIFY(call().saveError().contains(kName));
            }
            call().hangup();
        } else if (op == QLatin1String("UpdateProspectData")) {
            dialer().updateProspectData(QStringLiteral("2b67b594-6c0e-5717-8408-7f9cbef757a8"), {});
        } else if (op == QLatin1String("GetProspect")) {
            dialer().fetchProspect(callId, kCustomer, [](const QVariantMap&) {});
        } else if (op == QLatin1String("CallCustomer")) {
            dialer().resolveCustomerNumber(callId, QString(), [](const QString&) {});
        } else if (op == QLatin1String("HangUpCall")) {
            dialer().hangUpCall(callId, QString(), QString());
        } else if (op == QLatin1String("AgentSchema")) {
            scriptCalls({ { "statuses", ringingForever() } });
            scriptBridge({ { "audio", "none" } });
            dial(QStringLiteral("602cb6bf-4222-53e3-905d-1f7650a42de7"));
            QVERIFY(waitForState(QStringLiteral("ringing")));
            call().hangup();
        } else if (op == QLatin1String("FollowUps")) {
            dialer().refreshFollowUps();
        } else {
            dialer().mintAccountToken(kNorthwind, [](const QString&, const WriteResult&) {});
        }
        for (const QString& line : logged)
            QTRY_VERIFY2(logSince(start).contains(line), qPrintable(line));

        const QString text = logSince(start);
        for (const QString& secret : { QStringLiteral("Meenakshi"), QStringLiteral("Venkataraman"), kEmail,
                 QStringLiteral("db down") })
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
        // The failure is there all the same, with the text's length.
        for (const QString& line : text.split(u'\n')) {
            if (line.contains(logged.first()))
                QVERIFY2(line.contains(QLatin1String(" chars>")), qPrintable(line));
        }
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallLogContent)
#include "tst_CallLogContent.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The data-collection board, auto-fill and the disposition: rows from the AI agent's schema or
// the customer's record, auto-fill decisions, and exactly which writes reach the call's backend
// record (asserted from what the sandbox received).
#include <QJsonDocument>

#include "AssistState.h"
#include "CallTestSupport.h"
#include "LogCapture.h"
#include "RowKeys.h"
#include "TestWaits.h"

using namespace CallTest;

namespace {

/// An AI agent of the test account whose schema asks for four fields.
const QString kSchemaAgent = QStringLiteral("602cb6bf-4222-53e3-905d-1f7650a42de7");
const QStringList kSchemaKeys { "callback_time", "employment_type", "monthly_income", "preferred_tenure" };
/// A customer stored under the test account.
const QString kKnownNumber = QStringLiteral("+919876543210");

QVariantMap rowOf(const QVariantList& rows, const QString& key)
{
    for (const QVariant& row : rows) {
        if (row.toMap().value(QStringLiteral("key")).toString() == key)
            return row.toMap();
    }
    return {};
}

/// Each SaveCallData request as "key=value|key=value", in the order the sandbox received them.
QStringList savedWrites()
{
    QStringList out;
    for (const Sent& s : sent(QStringLiteral("SaveCallData"))) {
        QStringList pairs;
        for (const QJsonValue& row : s.variables().value(QStringLiteral("data")).toArray())
            pairs << row[QStringLiteral("key")].toString() + u'=' + row[QStringLiteral("value")].toString();
        out << pairs.join(u'|');
    }
    return out;
}

/// A disposition write as savedWrites() shows it: every key, a cleared one empty.
QString disp(const QString& key, const QString& sub = {}, const QString& note = {})
{
    return QStringLiteral("disposition=%1|disposition_sub=%2|disposition_note=%3").arg(key, sub, note);
}

/// What the backend stored for a call: "key=value" rows, in the order stored.
QStringList storedRows(const QString& callId)
{
    QStringList rows;
    const QJsonObject data = sandbox().admin("GET", QStringLiteral("calls/data?call_id=") + callId);
    for (const QJsonValue& row : data.value(QStringLiteral("data")).toArray())
        rows << row[QStringLiteral("key")].toString() + u'=' + row[QStringLiteral("value")].toString();
    return rows;
}

/// The value of the latest stored row of `key`; empty when there is none.
QString latest(const QStringList& rows, const QString& key)
{
    QString value;
    for (const QString& row : rows) {
        if (row.section(u'=', 0, 0) == key)
            value = row.section(u'=', 1);
    }
    return value;
}

QJsonObject assistSnapshot(const QJsonObject& fields = {})
{
    return { { "event", "assist.state" }, { "call_id", "c1" }, { "enabled", true }, { "fields", fields } };
}

QJsonObject fieldSuggestion(const QString& key, const QString& text)
{
    return { { "event", "assist.field" }, { "call_id", "c1" }, { "key", key }, { "value", text } };
}

} // namespace

class TestCallBoard : public CallCase
{
    Q_OBJECT

    AssistState& assist() { return *call().assistState(); }
    void suggest(const QString& key, const QString& text)
    {
        assist().handle(QStringLiteral("assist.field"), fieldSuggestion(key, text));
    }
    /// Hangs up a ringing call and files it at once.
    void fileCall()
    {
        call().hangup();
        QVERIFY(waitForState(QStringLiteral("completed")));
        call().finishWrapup();
        QCOMPARE(call().state(), QStringLiteral("idle"));
    }

    // Steps: disp:K, sub:K, note:T, value:k=v (adds the row), save (waits for the reply),
    // save-now (does not), resave (a save as "Done" makes it, then waits for what it sent),
    // saved / unsaved (what the board says now), fail (the next SaveCallData meets a failing
    // server), refuse (the backend refuses the next one), late (the next one answers after
    // 400 ms), late-fail, next (the next call starts as soon as this one is filed). Steps
    // before "|" run while the call has no id yet; "_" stands for a space.
    struct Run
    {
        bool late = false;
        bool inFlightAtFiling = false;
        bool nextCall = false;
    };

    /// Every write made so far was answered: none is on its way, and each the sandbox received
    /// has its reply in the log. A write still on its way has not reached the sandbox yet, so the
    /// counts alone may match before it; and more writes may follow, so the state is taken at the
    /// first moment it holds (QTRY_* would look again and could see the next write half-way).
    bool writesAnswered(const LogCapture& log)
    {
        return QTest::qWaitFor(
            [&] {
                return m_session->pendingRequests() == 0
                    && log.lines().filter(QStringLiteral("[Dialer] save_call_data backend")).size()
                    == savedWrites().size();
            },
            TestWaits::kCeilingMs);
    }

    /// Dials with the catalogue's default being `defaultKey` (the sandbox's, or one without a
    /// default when empty) and runs the steps up to the filing.
    void runSteps(const QString& steps, Run& run, LogCapture& log, const QString& defaultKey = "no_answer")
    {
        // Each write's reply before the next step, so that the sandbox receives them in order
        // and a scripted fault meets the write it was meant for; not once a late reply is scripted.
        const auto settle = [&] {
            if (!run.late)
                QVERIFY(writesAnswered(log));
        };
        if (defaultKey.isEmpty()) {
            const QJsonObject sub { { "key", "callback_today" }, { "label", "Later today" } };
            const QJsonArray catalogue { QJsonObject { { "key", "callback" }, { "label", "Callback requested" },
                { "children", QJsonArray { sub } } } };
            // The session's and the call's reads of the account's catalogue.
            script(QStringLiteral("GetDispositions"),
                { { "data", QJsonObject { { "orvix_dispositions", catalogue } } } }, 2);
        }
        dialer().load(false);
        if (defaultKey.isEmpty())
            QTRY_COMPARE(dialer().dispositions().size(), 1);
        else
            QTRY_COMPARE(dialer().defaultDispositionKey(), defaultKey);
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        dial();
        QVERIFY(call().callId().isEmpty());
        for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (QTest::currentTestFailed())
                return;
            const QString arg = step.section(u':', 1).replace(u'_', u' ');
            if (step == QLatin1String("|")) {
                QVERIFY(waitForState(QStringLiteral("ringing")));
            } else if (step.startsWith(QLatin1String("disp:"))) {
                call().setDisposition(arg);
                settle();
            } else if (step.startsWith(QLatin1String("sub:"))) {
                call().setDispositionSub(arg);
                settle();
            } else if (step.startsWith(QLatin1String("note:"))) {
                call().setDispositionNote(arg);
                settle();
            } else if (step.startsWith(QLatin1String("value:"))) {
                const QString key = arg.section(u'=', 0, 0);
                call().addDataField(key);
                call().setDataValue(key, arg.section(u'=', 1));
            } else if (step == QLatin1String("save")) {
                QSignalSpy done(&call(), &CallController::dataSaveFinished);
                if (call().saveCollectedData())
                    QVERIFY(done.wait(TestWaits::kCeilingMs));
            } else if (step == QLatin1String("resave")) {
                QVERIFY(call().saveCollectedData());
                settle();
            } else if (step == QLatin1String("save-now")) {
                QVERIFY(call().saveCollectedData());
                QVERIFY(call().dataSaving());
                run.inFlightAtFiling = true;
            } else if (step == QLatin1String("saved") || step == QLatin1String("unsaved")) {
                QCOMPARE(call().dataSaved(), step == QLatin1String("saved"));
            } else if (step == QLatin1String("fail")) {
                fault({ { "error", "database unavailable" }, { "status", 503 } },
                    QStringLiteral("SaveCallData"));
            } else if (step == QLatin1String("refuse")) {
                fail(QStringLiteral("SaveCallData"), QStringLiteral("call not found"));
            } else if (step == QLatin1String("late")) {
                delay(QStringLiteral("SaveCallData"), 400);
                run.late = true;
            } else if (step == QLatin1String("late-fail")) {
                run.late = true;
                fault({ { "delay_ms", 400 }, { "error", "database unavailable" }, { "status", 503 } },
                    QStringLiteral("SaveCallData"));
            } else if (step == QLatin1String("next")) {
                run.nextCall = true;
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        settle(); // the replies to the writes above, unless scripted late
    }

private slots:
    // One row, brought to a value of some origin, then offered a new suggestion.
    void autoFill_data()
    {
        QTest::addColumn<QStringList>("before"); // steps: fill:t, type:t, confirm, change
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("autoFilled");
        QTest::addColumn<bool>("filled"); // fieldAutoFilled emitted for the suggestion

        QTest::newRow("empty row takes it") << QStringList {} << "a@x.io" << "a@x.io" << true << true;
        QTest::newRow("own value replaced") << QStringList { "fill:a@x.io" } << "b@x.io" << "b@x.io" << true << true;
        QTest::newRow("same text other case") << QStringList { "fill:a@x.io" } << "A@X.IO" << "a@x.io" << true << false;
        QTest::newRow("typed value kept") << QStringList { "type:me@x.io" } << "b@x.io" << "me@x.io" << false << false;
        QTest::newRow("typed over a fill kept")
            << QStringList { "fill:a@x.io", "type:me@x.io" } << "b@x.io" << "me@x.io" << false << false;
        QTest::newRow("confirmed value kept")
            << QStringList { "fill:a@x.io", "confirm" } << "b@x.io" << "a@x.io" << false << false;
        QTest::newRow("typed the fill's text, kept")
            << QStringList { "fill:a@x.io", "type:A@x.io" } << "b@x.io" << "A@x.io" << false << false;
        QTest::newRow("emptied by the agent, filled again")
            << QStringList { "type:me@x.io", "type:" } << "b@x.io" << "b@x.io" << true << true;
        QTest::newRow("rejected text blocked")
            << QStringList { "fill:a@x.io", "change" } << "A@x.IO" << "" << false << false;
        QTest::newRow("another text after a rejection")
            << QStringList { "fill:a@x.io", "change" } << "b@x.io" << "b@x.io" << true << true;
        QTest::newRow("only the latest rejection blocks")
            << QStringList { "fill:a@x.io", "change", "fill:b@x.io", "change" } << "a@x.io" << "a@x.io" << true
            << true;
    }

    void autoFill()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, suggested);
        QFETCH(QString, value);
        QFETCH(bool, autoFilled);
        QFETCH(bool, filled);
        const QString key = QStringLiteral("email");
        assist().handle(QStringLiteral("assist.state"), assistSnapshot());
        call().addDataField(key);
        for (const QString& step : before) {
            const QString arg = step.section(u':', 1);
            if (step.startsWith(QLatin1String("fill:")))
                suggest(key, arg);
            else if (step.startsWith(QLatin1String("type:")))
                call().setDataValue(key, arg);
            else if (step == QLatin1String("confirm")) {
                const QString current = rowOf(call().dataFields(), key).value("value").toString();
                assist().settleField(key, true, current);
                call().setDataValue(key, current);
            } else if (step == QLatin1String("change"))
                call().clearAutoFill(key);
        }
        QSignalSpy spy(&call(), &CallController::fieldAutoFilled);
        suggest(key, suggested);
        const QVariantMap row = rowOf(call().dataFields(), key);
        QCOMPARE(row.value("value").toString(), value);
        QCOMPARE(row.value("auto").toBool(), autoFilled);
        QCOMPARE(spy.size(), filled ? 1 : 0);
        // A suggestion that did not go in stays on offer beside the agent's value.
        if (!filled && !value.isEmpty() && value.compare(suggested, Qt::CaseInsensitive) != 0)
            QCOMPARE(assist().fieldSuggestions().value(key).toString(), suggested);
    }

    void editing()
    {
        call().addDataField(QStringLiteral("  note "));
        call().addDataField(QStringLiteral("note"));
        call().addDataField(QStringLiteral("   "));
        call().addDataField(QStringLiteral("other"));
        QCOMPARE(keysOf(call().dataFields()), QStringList({ "note", "other" }));
        QCOMPARE(rowOf(call().dataFields(), "note").value("custom").toBool(), true);
        call().setDataValue(QStringLiteral("note"), QStringLiteral("  spaced  "));
        QCOMPARE(rowOf(call().dataFields(), "note").value("value").toString(), QStringLiteral("  spaced  "));
        call().removeDataField(QStringLiteral(" other"));
        QCOMPARE(call().dataFields().size(), 2);
        call().removeDataField(QStringLiteral("other"));
        QCOMPARE(keysOf(call().dataFields()), QStringList({ "note" }));
        // Nothing to send without a call.
        QVERIFY(!call().saveCollectedData());
        QVERIFY(!call().dataSaved());
    }

    // The schema reply builds the board around what the agent already put there, and offers the
    // suggestions that came before their rows existed.
    void schemaBuildsBoard()
    {
        delay(QStringLiteral("AgentSchema"), 2000);
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(kCustomer, kToken, kSchemaAgent, QStringLiteral("Priya"));
        // The bridge's assist state comes once the media is up; the schema is still on its way.
        QVERIFY(waitForState(QStringLiteral("ringing")));
        assist().handle(QStringLiteral("assist.state"),
            assistSnapshot({ { "employment_type", "salaried" }, { "monthly_income", "90000" } }));
        call().addDataField(QStringLiteral("monthly_income"));
        call().setDataValue(QStringLiteral("monthly_income"), QStringLiteral("50000"));
        call().addDataField(QStringLiteral("note"));
        QCOMPARE(keysOf(call().dataFields()), QStringList({ "monthly_income", "note" }));

        QSignalSpy filled(&call(), &CallController::fieldAutoFilled);
        QTRY_COMPARE(call().dataFields().size(), 6);
        QCOMPARE(keysOf(call().dataFields()), kSchemaKeys + QStringList({ "monthly_income", "note" }));
        const QVariantMap income = call().dataFields().at(2).toMap();
        QCOMPARE(income.value("value").toString(), QStringLiteral("50000"));
        QCOMPARE(income.value("custom").toBool(), false);
        QCOMPARE(income.value("description").toString(), QStringLiteral("Current net monthly income in INR"));
        QCOMPARE(rowOf(call().dataFields(), "employment_type").value("value").toString(), QStringLiteral("salaried"));
        QCOMPARE(filled.size(), 1);
        // Operations on a doubled key act on the first row.
        call().setDataValue(QStringLiteral("monthly_income"), QStringLiteral("60000"));
        QCOMPARE(call().dataFields().at(2).toMap().value("value").toString(), QStringLiteral("60000"));
        QCOMPARE(call().dataFields().at(4).toMap().value("value").toString(), QStringLiteral("50000"));
    }

    // A schema that could not be read says so, and Try again reads it, the failure standing until
    // the answer: the agent's fields are not "none". (The controller sees only that the read
    // failed: which answer failed it is the table over every operation's.)
    void aFailedSchemaReadSaysSoAndIsReadAgain()
    {
        fault({ { "body", QJsonObject() } }, QStringLiteral("AgentSchema"));
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(kCustomer, kToken, kSchemaAgent, QStringLiteral("Priya"));
        QTRY_VERIFY(!call().dataFieldsError().isEmpty());
        QCOMPARE(call().dataFields(), QVariantList());
        call().retryDataFields();
        QVERIFY(call().dataFieldsReading());
        QVERIFY(!call().dataFieldsError().isEmpty());
        call().retryDataFields(); // on its way already: nothing more is asked
        QTRY_COMPARE(keysOf(call().dataFields()), kSchemaKeys);
        QCOMPARE(count(QStringLiteral("AgentSchema")), 2);
        QCOMPARE(call().dataFieldsError(), QString());
        QVERIFY(!call().dataFieldsReading());
        call().hangup();
    }

    void staleSchemaDropped()
    {
        LogCapture log(LogCapture::Output::PassedOn);
        delay(QStringLiteral("AgentSchema"), 800);
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(kCustomer, kToken, kSchemaAgent, QStringLiteral("Priya"));
        QVERIFY(waitForState(QStringLiteral("ringing")));
        fileCall();
        call().dial(kCustomer, kToken, QString(), QStringLiteral("Priya"));
        QVERIFY(waitForState(QStringLiteral("ringing")));
        QTRY_VERIFY(log.contains(QStringLiteral("[Dialer] agent schema fields: 4")));
        QCoreApplication::processEvents();
        QCOMPARE(call().dataFields(), QVariantList());
    }

    // Without an AI agent the customer's stored fields are the rows; their values are the
    // customer's, which a suggestion does not replace.
    void seededFromStoredRecord()
    {
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(kKnownNumber, kToken, QString(), QStringLiteral("Priya"));
        QTRY_VERIFY(!call().dataFields().isEmpty());
        QCOMPARE(rowOf(call().dataFields(), "loan_account").value("value").toString(), QStringLiteral("PL-004417"));
        assist().handle(QStringLiteral("assist.state"), assistSnapshot());
        suggest(QStringLiteral("loan_account"), QStringLiteral("PL-999"));
        QCOMPARE(rowOf(call().dataFields(), "loan_account").value("value").toString(), QStringLiteral("PL-004417"));
    }

    void writes_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("same disposition twice")
            << "| disp:callback disp:callback" << QStringList { disp("callback") };
        QTest::newRow("another clears the sub")
            << "| disp:callback sub:morning disp:interested"
            << QStringList { disp("callback"), disp("callback", "morning"), disp("interested") };
        QTest::newRow("note waits for a disposition")
            << "| note:_call_back_later_ disp:callback"
            << QStringList { disp("callback", {}, "call back later") };
        QTest::newRow("set before the call id, sent at filing")
            << "disp:callback note:later |" << QStringList { disp("callback", {}, "later") };
        QTest::newRow("failed write sent again at filing")
            << "| fail disp:callback" << QStringList { disp("callback"), disp("callback") };
        QTest::newRow("refused write not sent again")
            << "| refuse disp:callback" << QStringList { disp("callback") };
        QTest::newRow("refused save not sent again at filing")
            << "| refuse value:k=v save unsaved disp:callback" << QStringList { "k=v", disp("callback") };
        QTest::newRow("cleared after its write: the default at filing")
            << "| disp:callback disp:" << QStringList { disp("callback"), disp("no_answer") };
        QTest::newRow("default at filing, with the note")
            << "| note:n" << QStringList { disp("no_answer", {}, "n") };
        QTest::newRow("cleared while its write is on its way: the default at filing")
            << "| late disp:callback disp:" << QStringList { disp("callback"), disp("no_answer") };
        QTest::newRow("unsaved board sent at filing")
            << "| value:k=_v_ unsaved" << QStringList { disp("no_answer"), "k= v " };
        QTest::newRow("saved board not sent again")
            << "| value:k=v save saved disp:callback" << QStringList { "k=v", disp("callback") };
        QTest::newRow("failed save sent again at filing")
            << "| fail value:k=v save unsaved disp:callback"
            << QStringList { "k=v", disp("callback"), "k=v" };
        QTest::newRow("failed save saved again: it goes at once")
            << "| fail value:k=v save unsaved resave saved" << QStringList { "k=v", "k=v", disp("no_answer") };
        QTest::newRow("failed save at filing sent again")
            << "| value:k=v disp:callback fail" << QStringList { disp("callback"), "k=v", "k=v" };
        QTest::newRow("changed after the save")
            << "| value:k=v save saved value:k=w unsaved disp:callback"
            << QStringList { "k=v", disp("callback"), "k=w" };
        QTest::newRow("another value after the save: only it at filing")
            << "| value:k=v save value:j=w unsaved disp:callback"
            << QStringList { "k=v", disp("callback"), "j=w" };
        QTest::newRow("changed and changed back: saved as it is")
            << "| value:k=v save value:k=w unsaved value:k=v resave saved"
            << QStringList { "k=v", disp("no_answer") };
        // The newer write replaces the one waiting to go again, so it carries its value too.
        QTest::newRow("another value while a save waits to go again")
            << "| fail value:k=v save value:j=w save saved"
            << QStringList { "k=v", "k=v|j=w", disp("no_answer") };
        QTest::newRow("changed back while its change waits to go again")
            << "| value:k=v save fail value:k=w save value:k=v save saved"
            << QStringList { "k=v", "k=w", "k=v", disp("no_answer") };
        QTest::newRow("save in flight at filing")
            << "| late value:k=v save-now" << QStringList { "k=v", disp("no_answer") };
        QTest::newRow("save in flight at filing fails")
            << "| late-fail value:k=v save-now" << QStringList { "k=v", disp("no_answer"), "k=v" };
        QTest::newRow("disposition in flight at filing fails in the next call")
            << "| late-fail disp:callback next" << QStringList { disp("callback"), disp("callback") };
        QTest::newRow("disposition in flight at filing stored in the next call")
            << "| late disp:callback next" << QStringList { disp("callback") };
        QTest::newRow("save in flight at filing fails in the next call")
            << "| late-fail value:k=v save-now next" << QStringList { "k=v", disp("no_answer"), "k=v" };
        QTest::newRow("save in flight at filing stored in the next call")
            << "| late value:k=v save-now next" << QStringList { "k=v", disp("no_answer") };
        QTest::newRow("saved before the call id")
            << "value:k=v save unsaved |" << QStringList { disp("no_answer"), "k=v" };
        QTest::newRow("cleared while its save is on its way")
            << "| late value:k=v save-now value:k=" << QStringList { "k=v", disp("no_answer"), "k=" };
        QTest::newRow("cleared before any save: nothing to clear")
            << "| value:k=v value:k=" << QStringList { disp("no_answer") };
    }

    void writes()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, expected);
        LogCapture log(LogCapture::Output::PassedOn);
        Run run;
        runSteps(steps, run, log);
        if (QTest::currentTestFailed())
            return;
        const QString callId = call().callId();
        QSignalSpy finished(&call(), &CallController::dataSaveFinished);
        fileCall();
        if (run.nextCall) {
            // Before the writes in flight are answered: their replies are the filed call's alone.
            dial();
            finished.clear();
        } else if (run.inFlightAtFiling) {
            QVERIFY(finished.wait(TestWaits::kCeilingMs));
        }
        QTRY_COMPARE(savedWrites().size(), expected.size());
        QTest::qWait(600); // nothing more comes: every scripted delay is over by now
        QCOMPARE(savedWrites(), expected);
        for (const Sent& s : sent(QStringLiteral("SaveCallData")))
            QCOMPARE(s.variables().value(QStringLiteral("call_id")).toString(), callId);
        if (run.nextCall) {
            QCOMPARE(finished.count(), 0);
            QVERIFY(!call().dataSaving());
        }
    }

    // Filed, the call's record holds what the wrap-up showed: the latest stored row of each
    // disposition key and board field is the value on screen, and a field the record already
    // held is not stored again. shown: disposition|sub|note as the controller shows them.
    void recordMatchesScreen_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("defaultKey");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("board"); // the board's rows the record holds, in order

        QTest::newRow("pick, its sub, another")
            << "| disp:callback sub:callback_today disp:interested" << "no_answer" << "interested||"
            << QStringList {};
        QTest::newRow("sub cleared") << "| disp:callback sub:callback_today sub:" << "no_answer"
                                     << "callback||" << QStringList {};
        QTest::newRow("note cleared") << "| disp:callback note:call_me note:" << "no_answer" << "callback||"
                                      << QStringList {};
        QTest::newRow("pick, clear: the default") << "| disp:callback disp:" << "no_answer" << "no_answer||"
                                                  << QStringList {};
        QTest::newRow("note, pick, clear: the default with the note")
            << "| note:call_me disp:interested disp:" << "no_answer" << "no_answer||call me"
            << QStringList {};
        QTest::newRow("pick, clear, no default") << "| disp:callback sub:callback_today disp:" << ""
                                                 << "||" << QStringList {};
        QTest::newRow("fields stored during the call, another at filing")
            << "| value:employment=salaried value:income=90000 save value:time=5pm disp:interested"
            << "no_answer" << "interested||"
            << QStringList { "employment=salaried", "income=90000", "time=5pm" };
        QTest::newRow("fields stored during the call, saved again at Done")
            << "| value:employment=salaried value:income=90000 save resave" << "no_answer" << "no_answer||"
            << QStringList { "employment=salaried", "income=90000" };
        // A value the agent emptied is written empty, at Done or at filing, once.
        QTest::newRow("field cleared after it was stored, Done")
            << "| value:employment=salaried save value:employment= resave"
            << "no_answer"
            << "no_answer||" << QStringList { "employment=salaried", "employment=" };
        QTest::newRow("field cleared after it was stored, filed")
            << "| value:employment=salaried save value:employment="
            << "no_answer"
            << "no_answer||" << QStringList { "employment=salaried", "employment=" };
        QTest::newRow("field blanked after it was stored")
            << "| value:employment=salaried save value:employment=__ resave"
            << "no_answer"
            << "no_answer||" << QStringList { "employment=salaried", "employment=" };
        QTest::newRow("one of two fields cleared")
            << "| value:employment=salaried value:income=90000 save value:employment= resave resave"
            << "no_answer"
            << "no_answer||" << QStringList { "employment=salaried", "income=90000", "employment=" };
    }

    void recordMatchesScreen()
    {
        QFETCH(QString, steps);
        QFETCH(QString, defaultKey);
        QFETCH(QString, shown);
        QFETCH(QStringList, board);
        LogCapture log(LogCapture::Output::PassedOn);
        Run run;
        runSteps(steps, run, log, defaultKey);
        if (QTest::currentTestFailed())
            return;
        const QString callId = call().callId();
        fileCall();
        QVERIFY(writesAnswered(log));
        const QStringList rows = storedRows(callId);
        const QStringList onScreen { call().disposition(), call().dispositionSub(),
            call().dispositionNote() };
        QCOMPARE(onScreen.join(u'|'), shown);
        QCOMPARE(QStringList({ latest(rows, "disposition"), latest(rows, "disposition_sub"),
                     latest(rows, "disposition_note") })
                     .join(u'|'),
            shown);
        QStringList boardRows;
        for (const QString& row : rows) {
            if (!row.startsWith(QLatin1String("disposition")))
                boardRows << row;
        }
        QCOMPARE(boardRows, board);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallBoard)
#include "tst_CallBoard.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Call assist end to end over the media WebSocket: the sandbox bridge's "sales" scenario streams
// its playbook and deltas to a real call controller, a re-sync brings back everything sent so far,
// knowledge searches are answered late or never, and the agent's actions reach the bridge.
#include "AssistState.h"
#include "CallTestSupport.h"

using namespace CallTest;

namespace {

/// The assist actions the newest bridge session of a call recorded, oldest first.
QJsonArray assistActions(const QString& callId)
{
    // Asks for the sessions of all calls and walks them backwards, so a call with more than one
    // session is judged by its latest alone, even when that one recorded no actions.
    const QJsonArray sessions = bridgeSessions();
    for (qsizetype i = sessions.size() - 1; i >= 0; --i) {
        const QJsonObject session = sessions.at(i).toObject();
        if (session.value("call_id").toString() == callId)
            return session.value("assist_actions").toArray();
    }
    return {};
}

/// The first recorded action named `event` whose data holds `key` = `value`.
QJsonObject action(const QString& callId, const QString& event, const QString& key, const QString& value)
{
    // Fetches the list anew each time, so it can be polled inside QTRY_VERIFY. An empty object
    // means nothing recorded so far; among repeated actions the oldest match is returned.
    for (const QJsonValue& v : assistActions(callId)) {
        const QJsonObject a = v.toObject();
        if (a.value("event").toString() == event && a.value("data").toObject().value(key).toString() == value)
            return a;
    }
    return {};
}

// An id without a state gives an empty map, whose flags read false and whose texts read empty.
QVariantMap stateOf(const QVariantMap& states, const QString& id) { return states.value(id).toMap(); }

} // namespace

// CallCase builds a new controller for each case, so assist() asks the current one for its model
// instead of keeping a pointer.
class TestCallAssist : public CallCase
{
    Q_OBJECT

    AssistState& assist() { return *call().assistState(); }

    /// An answered call on the "sales" scenario, its snapshot received.
    bool salesCall(const QJsonValue& search = QJsonValue(QJsonValue::Undefined))
    {
        // Has to come before the dialing, since a script holds for sessions opened after it. An
        // undefined `search` leaves the key out, so only the search cases set how the bridge
        // replies.
        QJsonObject script { { "scenario", "sales" } };
        if (!search.isUndefined())
            script.insert("search", search);
        scriptBridge({ { "assist", script } });
        // Being in progress doesn't mean the snapshot has come, so it is waited for separately.
        // Deltas may still be arriving when this returns.
        return inProgress() && QTest::qWaitFor([&] { return assist().received(); }, TestWaits::kCeilingMs);
    }

private slots:
    void playbookDeltasActionsAndSync()
    {
        QVERIFY(salesCall());
        const QString id = call().callId();
        QVERIFY(assist().enabled());
        QCOMPARE(assist().snapshotCallId(), id);
        QCOMPARE(assist().playbookName(), QStringLiteral("Home Loan Sales"));
        QCOMPARE(assist().stages().size(), 3);
        QCOMPARE(assist().totalItems(), 12);
        QStringList kinds;
        for (const QVariant& card : assist().cards())
            kinds << card.toMap().value("kind").toString();
        QCOMPARE(kinds, QStringList({ "situation", "situation", "violation" }));

        // The timeline's last delta is the disposition; everything before it has arrived too.
        QTRY_COMPARE(assist().dispositionSuggestion(), QStringLiteral("interested"));
        QCOMPARE(assist().dispositionSubSuggestion(), QStringLiteral("callback"));
        QCOMPARE(assist().coveredCount(), 3);
        QCOMPARE(stateOf(assist().itemStates(), "loan_amount").value("source").toString(), QStringLiteral("ai"));
        QVERIFY(stateOf(assist().cardStates(), "guarantee").value("fired").toBool());
        QVERIFY(stateOf(assist().cardStates(), "price_objection").value("fired").toBool());
        QCOMPARE(assist().suggestedFields().value("loan_amount").toString(), QStringLiteral("4500000"));
        QCOMPARE(assist().answers().value(0).toMap().value("id").toString(), QStringLiteral("auto-1"));

        // Both actions go out over the same socket in this order, so once the dismissal is
        // recorded the tick is too and can be read without waiting.
        assist().toggleItem("purpose");
        assist().dismissCard("guarantee");
        QTRY_VERIFY(!action(id, "assist.dismiss", "card_id", "guarantee").isEmpty());
        const QJsonObject tick = action(id, "assist.tick", "item_id", "purpose");
        // The tick carries the resulting state, not a bare flip: purpose was uncovered, so true is
        // sent.
        QVERIFY(tick.value("data").toObject().value("covered").toBool());
        // Sent well after the answer: the deltas took over a second.
        QVERIFY(tick.value("at").toDouble() > 0.0);
        QVERIFY(action(id, "assist.dismiss", "card_id", "guarantee").value("at").toDouble() > 0.0);

        // Forgotten locally, the whole state comes back from the bridge, the agent's actions with it.
        assist().reset();
        // With the flag dropped here, the wait after requestSync() can end only on a new snapshot.
        QVERIFY(!assist().received());
        assist().requestSync();
        QTRY_VERIFY(assist().received());
        QCOMPARE(assist().snapshotCallId(), id);
        // Three items covered by the deltas plus the agent's tick on purpose make 4. The source
        // tells them apart: "manual" here, "ai" for loan_amount above.
        QCOMPARE(assist().coveredCount(), 4);
        QCOMPARE(stateOf(assist().itemStates(), "purpose").value("source").toString(), QStringLiteral("manual"));
        const QVariantMap guarantee = stateOf(assist().cardStates(), "guarantee");
        QVERIFY(guarantee.value("fired").toBool());
        QVERIFY(guarantee.value("dismissed").toBool());
        QCOMPARE(guarantee.value("quote").toString(), QStringLiteral("your loan is sure to be approved"));
        QCOMPARE(assist().fieldSuggestions().size(), 3);
        QCOMPARE(assist().dispositionSuggestion(), QStringLiteral("interested"));
        QCOMPARE(assist().answers().value(0).toMap().value("auto").toBool(), true);
    }

    void disabledScenario()
    {
        scriptBridge({ { "assist", QJsonObject { { "scenario", "empty" } } } });
        QVERIFY(inProgress());
        // A snapshot arrives even without a playbook. Waiting for it first makes the checks below
        // read the bridge's reply and not the model's starting values.
        QTRY_VERIFY(assist().received());
        QVERIFY(!assist().enabled());
        QCOMPARE(assist().reason(), QStringLiteral("no playbook for this campaign"));
        QCOMPARE(assist().totalItems(), 0);
    }

    void search_data()
    {
        QTest::addColumn<QJsonValue>("search");
        QTest::addColumn<bool>("answered");
        // The column holds a QJsonValue because the script takes either an object with a delay or
        // the plain string "never".
        QTest::newRow("answered after a delay") << QJsonValue(QJsonObject { { "delay_ms", 500 } }) << true;
        QTest::newRow("never answered") << QJsonValue("never") << false;
    }
    void search()
    {
        QFETCH(QJsonValue, search);
        QFETCH(bool, answered);
        QVERIFY(salesCall(search));
        // With no reply coming, the model's own timeout has to end the search; one second keeps
        // the case short. The answered case keeps the default.
        if (!answered)
            assist().setSearchTimeoutMs(1000);
        assist().search("  documents for salaried ");
        // Read before the event loop runs again, so no reply can have come yet. It is a copy: it
        // keeps the pending state and the id after the model's entry changes.
        const QVariantMap placeholder = assist().answers().value(0).toMap();
        const QString searchId = placeholder.value("id").toString();
        QVERIFY(placeholder.value("pending").toBool());
        QCOMPARE(placeholder.value("query").toString(), QStringLiteral("documents for salaried"));
        QTRY_VERIFY(!action(call().callId(), "assist.search", "id", searchId).isEmpty());

        // Looks the entry up by id, since the scenario's deltas can still add an automatic answer
        // and move the search away from index 0.
        auto entry = [&] {
            for (const QVariant& v : assist().answers()) {
                if (v.toMap().value("id").toString() == searchId)
                    return v.toMap();
            }
            return QVariantMap();
        };
        // A vanished entry would read as not pending as well, so both branches below also check
        // what the entry holds.
        QTRY_VERIFY(!entry().value("pending").toBool());
        if (answered) {
            QCOMPARE(entry().value("error").toString(), QString());
            QVERIFY(entry().value("found").toBool());
            QVERIFY(entry().value("answer").toString().startsWith("PAN, Aadhaar"));
            QCOMPARE(entry().value("auto").toBool(), false);
        } else {
            // The entry stays in the list after the timeout, with an error code for the program
            // and a text in place of the answer.
            QCOMPARE(entry().value("error").toString(), QStringLiteral("no_reply"));
            QVERIFY(!entry().value("answer").toString().isEmpty());
        }
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallAssist)
#include "tst_CallAssist.moc"

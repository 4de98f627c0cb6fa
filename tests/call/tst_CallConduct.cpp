// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The in-call controls against the sandbox bridge over the media WebSocket: hold, the
// transcription language, the live transcript model and its stored copy, suggestions, mute and
// merge, hostile bridge input and state left over from the previous call.
#include <QAbstractItemModel>

#include "CallTestSupport.h"
#include "NudgeEngine.h"
#include "TranscriptModel.h"

using namespace CallTest;

namespace {

/// The client's control messages of a call, as its newest bridge session received them.
QStringList clientEvents(const QString& callId)
{
    QStringList out;
    const QJsonArray sessions = bridgeSessions();
    for (qsizetype i = sessions.size() - 1; i >= 0; --i) {
        const QJsonObject session = sessions.at(i).toObject();
        if (session.value("call_id").toString() != callId)
            continue;
        for (const QJsonValue& t : session.value("text_in").toArray())
            out << t.toObject().value("event").toString();
        break;
    }
    return out;
}

QJsonObject segment(int speaker, bool isFinal, const QString& text)
{
    return { { "event", "transcript" }, { "speaker", speaker }, { "is_final", isFinal },
        { "transcript", text } };
}

/// A row as "You: text", "Caller~: text" for an interim row, with "|tail" when there is one.
QString rowText(const QVariant& row)
{
    const QVariantMap m = row.toMap();
    QString s = m.value("speaker").toString() + (m.value("interim").toBool() ? "~: " : ": ")
        + m.value("text").toString();
    if (m.contains("tail"))
        s += "|" + m.value("tail").toString();
    return s;
}

} // namespace

class TestCallConduct : public CallCase
{
    Q_OBJECT

    /// Sends events to the call, then a marker suggestion, and waits until the marker is seen:
    /// everything sent before it has been handled.
    bool sendAndSettle(const QJsonArray& events)
    {
        const QString id = call().callId();
        for (const QJsonValue& e : events)
            bridgeSend(id, e.toObject());
        bridgeSend(id,
            { { "event", "suggestion" }, { "suggestion_id", "marker" }, { "delta", "settled" },
                { "is_final", true } });
        return QTest::qWaitFor(
            [&] { return call().suggestion() == QLatin1String("settled"); }, TestWaits::kCeilingMs);
    }

private slots:
    void hold_data()
    {
        QTest::addColumn<bool>("replies");
        QTest::newRow("confirmed by the bridge") << true;
        QTest::newRow("never confirmed") << false;
    }
    void hold()
    {
        QFETCH(bool, replies);
        if (!replies)
            scriptBridge({ { "replies", QJsonObject { { "hold", "none" } } } });
        QVERIFY(inProgress());
        QSignalSpy failed(&call(), &CallController::holdFailed);
        call().toggleHold();
        QVERIFY(call().holdPending());
        call().toggleHold(); // ignored while the first is pending
        if (replies) {
            QTRY_VERIFY(call().othersHeld());
            QVERIFY(!call().holdPending());
            call().toggleHold();
            QTRY_VERIFY(!call().othersHeld());
            QCOMPARE(clientEvents(call().callId()).filter(QRegularExpression("^(un)?hold$")),
                QStringList({ "hold", "unhold" }));
        } else {
            QTRY_COMPARE(failed.size(), 1);
            QVERIFY(!call().holdPending());
            QVERIFY(!call().othersHeld());
            QCOMPARE(clientEvents(call().callId()).count("hold"), 1);
        }
        if (replies)
            QCOMPARE(failed.size(), 0);
    }

    // The backend placed it (the customer's phone rings) but gave no id: joined all the same, and
    // the wrap-up says what cannot be filed.
    void aCallPlacedWithoutItsIdIsJoined()
    {
        script("MakeDirectCall",
            { { "data",
                QJsonObject { { "OrvixCreateDirectCall",
                    QJsonObject {
                        { "status", "initiated" }, { "websocket", "ws://127.0.0.1:9/ws" } } } } } });
        QString stateAtCreation;
        QString saveErrorAtCreation;
        connect(&call(), &CallController::outboundCallCreated, this, [&] {
            stateAtCreation = call().state();
            saveErrorAtCreation = call().saveError();
        });
        dial();
        QTRY_VERIFY(!stateAtCreation.isEmpty());
        QCOMPARE(stateAtCreation, QStringLiteral("connecting"));
        QCOMPARE(call().callId(), QString());
        QVERIFY2(
            saveErrorAtCreation.contains(QLatin1String("without its id")), qPrintable(saveErrorAtCreation));
    }

    // No control channel: the agent is told at once.
    void holdWithoutChannel_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("idle") << "idle";
        QTest::newRow("after the call ended") << "completed";
    }
    void holdWithoutChannel()
    {
        QFETCH(QString, state);
        if (state == QLatin1String("completed")) {
            QVERIFY(inProgress());
            call().hangup();
        }
        QCOMPARE(call().state(), state);
        QSignalSpy failed(&call(), &CallController::holdFailed);
        call().setOthersOnHold(true);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!call().holdPending());
    }

    // Only a boolean "held" moves the hold state; the bridge's report wins without a request.
    // Each case starts held, so a value read as false would show.
    void holdChangedInput_data()
    {
        QTest::addColumn<QJsonValue>("held");
        QTest::addColumn<bool>("heldAfter");
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("string") << QJsonValue("false") << true;
        QTest::newRow("number") << QJsonValue(0) << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true;
    }
    void holdChangedInput()
    {
        QFETCH(QJsonValue, held);
        QFETCH(bool, heldAfter);
        QVERIFY(inProgress());
        QJsonObject event { { "event", "holdChanged" } };
        if (!held.isUndefined())
            event.insert("held", held);
        QVERIFY(sendAndSettle({ QJsonObject { { "event", "holdChanged" }, { "held", true } }, event }));
        QCOMPARE(call().othersHeld(), heldAfter);
        QVERIFY(!call().holdPending());
    }

    void language_data()
    {
        QTest::addColumn<QString>("first"); // the language the bridge confirmed first
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("settled");
        QTest::addColumn<QString>("logged"); // how the revert names the language confirmed
        QTest::newRow("confirmed") << "en" << "hi" << "default" << "hi" << "";
        QTest::newRow("rejected") << "en" << "fr" << "default" << "en" << "";
        QTest::newRow("never confirmed: reverted") << "en" << "hi" << "none" << "en" << "<2 chars>";
        QTest::newRow("never confirmed: reverted to one of the list")
            << "English" << "hi" << "none" << "English" << "English";
        // The bridge's word for the language is its own: a name in its place stays out of the log.
        QTest::newRow("never confirmed: reverted to a name")
            << "Sunita Iyer" << "hi" << "none" << "Sunita Iyer" << "<11 chars>";
    }
    void language()
    {
        QFETCH(QString, first);
        QFETCH(QString, lang);
        QFETCH(QString, reply);
        QFETCH(QString, settled);
        QFETCH(QString, logged);
        // A confirmation is waited for as long as any test waits; one that never comes, briefly.
        if (reply == QLatin1String("none")) {
            scriptBridge({ { "replies", QJsonObject { { "setTranscriptionLanguage", "none" } } } });
            call().setLanguageConfirmMs(500);
        } else {
            call().setLanguageConfirmMs(TestWaits::kCeilingMs);
        }
        QVERIFY(inProgress());
        // The session's language becomes known only from the bridge.
        QVERIFY(sendAndSettle(
            { QJsonObject { { "event", "transcriptionLanguageChanged" }, { "language", first } } }));
        QCOMPARE(call().transcriptionLanguage(), first);
        LogCapture log(LogCapture::Output::PassedOn);
        call().setTranscriptionLanguage(lang);
        QCOMPARE(call().transcriptionLanguage(), lang);
        QVERIFY(call().switchingLanguage());
        QTRY_VERIFY(!call().switchingLanguage());
        QCOMPARE(call().transcriptionLanguage(), settled);
        QCOMPARE(clientEvents(call().callId()).count("setTranscriptionLanguage"), 1);
        if (!logged.isEmpty()) {
            QVERIFY(log.contains("ms — reverting to " + logged));
            QVERIFY(first == logged || !log.contains("reverting to " + first));
            // A name in the word's place is nowhere in the log (a two-letter word may be inside others).
            QVERIFY(first == logged || first.size() <= 3 || !log.contains(first));
        }
    }

    void languageIgnored()
    {
        QSignalSpy changed(&call(), &CallController::transcriptionLanguageChanged);
        call().setTranscriptionLanguage(QStringLiteral("hi")); // no control channel
        QVERIFY(call().transcriptionLanguage().isEmpty());
        QVERIFY(inProgress());
        QVERIFY(sendAndSettle(
            { QJsonObject { { "event", "transcriptionLanguageChanged" }, { "language", "en" } } }));
        changed.clear();
        call().setTranscriptionLanguage(QStringLiteral("en")); // already the language
        QCOMPARE(changed.size(), 0);
        QCOMPARE(call().transcriptionLanguages().size(), 42);
    }

    // Transcription is asked for at the answer when the account allows it or the environment
    // forces it.
    void transcriptionRequest_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("allowed") << "" << true << true;
        QTest::newRow("not allowed") << "" << false << false;
        QTest::newRow("forced on") << "1" << false << true;
        QTest::newRow("forced off") << "0" << true << false;
    }
    void transcriptionRequest()
    {
        QFETCH(QString, env);
        QFETCH(bool, allowed);
        QFETCH(bool, sent);
        qputenv("ORVIX_TRANSCRIBE", env.toUtf8());
        call().setTranscriptionAllowed(allowed);
        const bool up = inProgress();
        qunsetenv("ORVIX_TRANSCRIBE");
        QVERIFY(up);
        // Sent at the answer just before "assist.answered", on the same socket.
        QTRY_VERIFY(clientEvents(call().callId()).contains("assist.answered"));
        QCOMPARE(clientEvents(call().callId()).contains("startTranscription"), sent);
    }

    // Outbound, own index unknown: speaker 0 is the agent. Rows are appended; every change
    // touches only the last row.
    void transcriptModel_data()
    {
        QTest::addColumn<QJsonArray>("events");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("inserts");
        QTest::newRow("one turn") << QJsonArray { segment(0, true, "hello"), segment(0, true, " there ") }
                                  << QStringList { "You: hello there" } << 1;
        QTest::newRow("two speakers") << QJsonArray { segment(0, true, "a"), segment(1, true, "b") }
                                      << QStringList { "You: a", "Caller: b" } << 2;
        QTest::newRow("interim becomes final") << QJsonArray { segment(1, false, "he"),
            segment(1, false, "hello"), segment(1, true, "hello you") }
                                               << QStringList { "Caller: hello you" } << 1;
        QTest::newRow("interim continues the turn")
            << QJsonArray { segment(0, true, "a"), segment(0, false, "b") } << QStringList { "You: a|b" }
            << 1;
        QTest::newRow("interim of the other side")
            << QJsonArray { segment(0, true, "a"), segment(1, false, "b") }
            << QStringList { "You: a", "Caller~: b" } << 2;
        QTest::newRow("blank ignored") << QJsonArray { segment(0, true, "   "), segment(1, true, "x") }
                                       << QStringList { "Caller: x" } << 1;
        QTest::newRow("own index learned") << QJsonArray {
            QJsonObject { { "event", "transcriptionStarted" }, { "speaker_id", 1 } }, segment(1, true, "x")
        } << QStringList { "You: x" } << 1;
        QTest::newRow("own index out of range")
            << QJsonArray { QJsonObject { { "event", "transcriptionStarted" }, { "speaker_id", 1000 } },
                   segment(1000, true, "x") }
            << QStringList { "Caller: x" } << 1;
        QTest::newRow("fractional speaker") << QJsonArray { segment(0, true, "a"),
            QJsonObject {
                { "event", "transcript" }, { "speaker", 0.5 }, { "is_final", true }, { "transcript", "b" } } }
                                            << QStringList { "You: a", "Caller: b" } << 2;
    }
    void transcriptModel()
    {
        QFETCH(QJsonArray, events);
        QFETCH(QStringList, rows);
        QFETCH(int, inserts);
        QVERIFY(inProgress());
        TranscriptModel* model = call().transcript();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QList<int> notLast;
        connect(model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& from, const QModelIndex& to) {
                if (from.row() != model->rowCount() - 1 || to.row() != from.row())
                    notLast << from.row();
            });
        QVERIFY(sendAndSettle(events));
        QStringList got;
        for (const QVariant& row : model->lines())
            got << rowText(row);
        QCOMPARE(got, rows);
        QCOMPARE(inserted.size(), inserts);
        QCOMPARE(reset.size(), 0);
        QVERIFY2(notLast.isEmpty(), "a change touched a row other than the last");
        QCOMPARE(model->data(model->index(0), TranscriptModel::SpeakerRole).toString(),
            rows.first().section(QLatin1Char(':'), 0, 0).remove('~'));
    }

    // The call record keeps the newest final lines within its byte budget.
    void recordTranscriptCapped()
    {
        QVERIFY(inProgress());
        const QString id = call().callId();
        const int lines = 40;
        QJsonArray events;
        for (int i = 0; i < lines; ++i) // 2 bytes a character: 2000 bytes a line
            events << segment(i % 2, true, QString::number(i) + QString(999, QChar(0xE9)));
        QVERIFY(sendAndSettle(events));
        QCOMPARE(call().transcript()->count(), lines);
        call().hangup();
        call().finishWrapup();
        QCOMPARE(store()->callLog().size(), 1);
        const QVariantList kept = store()->callLog().first().toMap().value("transcript").toList();
        qsizetype bytes = 0;
        for (const QVariant& l : kept)
            bytes += l.toMap().value("content").toString().toUtf8().size();
        QVERIFY(bytes <= CallController::kRecordTranscriptBytes);
        QVERIFY(kept.size() > 1 && kept.size() < lines);
        QVERIFY(kept.last().toMap().value("content").toString().startsWith(QString::number(lines - 1)));
    }

    void suggestion_data()
    {
        QTest::addColumn<QJsonArray>("pieces");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pending");
        auto piece = [](const QString& id, const QString& delta, const QJsonValue& isFinal) {
            QJsonObject o { { "event", "suggestion" }, { "suggestion_id", id }, { "delta", delta } };
            if (!isFinal.isUndefined())
                o.insert("is_final", isFinal);
            return o;
        };
        QTest::newRow("pieces joined") << QJsonArray { piece("s1", "Offer ", false),
            piece("s1", "the ", false), piece("s1", "plan", true) }
                                       << "Offer the plan" << false;
        QTest::newRow("new id starts afresh")
            << QJsonArray { piece("s1", "old", true), piece("s2", "new", false) } << "new" << true;
        QTest::newRow("no is_final stays pending")
            << QJsonArray { piece("s1", "x", QJsonValue::Undefined) } << "x" << true;
        QTest::newRow("non-boolean is_final") << QJsonArray { piece("s1", "x", 1) } << "x" << true;
        QTest::newRow("capped") << QJsonArray { piece("s1", QString(3000, 'a'), false),
            piece("s1", QString(3000, 'b'), true) }
                                << QString(3000, 'a')
                + QString(CallController::kSuggestionMaxChars - 3000, 'b')
                                << false;
    }
    void suggestion()
    {
        QFETCH(QJsonArray, pieces);
        QFETCH(QString, text);
        QFETCH(bool, pending);
        QVERIFY(inProgress());
        // The last piece is checked once a later event has been handled.
        const QString id = call().callId();
        for (const QJsonValue& p : pieces)
            bridgeSend(id, p.toObject());
        bridgeSend(id, { { "event", "holdChanged" }, { "held", true } });
        QTRY_VERIFY(call().othersHeld());
        QCOMPARE(call().suggestion(), text);
        QCOMPARE(call().suggestionPending(), pending);
    }

    void checkpointAnswered()
    {
        QVERIFY(inProgress());
        QVERIFY(sendAndSettle({ QJsonObject { { "event", "checkpoint" } } }));
        QTRY_COMPARE(clientEvents(call().callId()).count("playedStream"), 1);
    }

    void mute()
    {
        QSignalSpy changed(&call(), &CallController::mutedChanged);
        call().toggleMute(); // works in any state
        QVERIFY(call().muted());
        QVERIFY(call().uplinkMuted());
        call().toggleMute();
        QVERIFY(!call().muted());
        QCOMPARE(changed.size(), 2);
        QVERIFY(inProgress());
        call().toggleMute();
        QVERIFY(call().muted());
        call().hangup(); // the end of the call unmutes
        QVERIFY(!call().muted());
    }

    void mergeRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << "   "
                               << "Enter a number to add";
        QTest::newRow("no call") << "+919800000001"
                                 << "No active call to merge into";
        // What no phone number can be is refused before anything else is looked at.
        QTest::newRow("two digits")
            << "+12"
            << "A phone number has at least 7 digits with its country code; this one has 2.";
        QTest::newRow("zeros") << "0009812345678"
                               << "No phone number starts with these zeros.";
    }
    void mergeRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, message);
        QSignalSpy failed(&call(), &CallController::mergeFailed);
        call().mergeParticipant(number);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), message);
        QVERIFY(!call().merging());
    }

    // During a call, a number no phone number can be goes nowhere; a number that can be goes out,
    // which shows the count would have seen the first.
    void mergeRefusesWhatIsNoNumber()
    {
        store()->setLastTokenId(kToken);
        QVERIFY(inProgress());
        QSignalSpy failed(&call(), &CallController::mergeFailed);
        call().mergeParticipant(QStringLiteral("+12"));
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("at least 7 digits")));
        QVERIFY(!call().merging());
        call().mergeParticipant(QStringLiteral("+919812345670"));
        QVERIFY(call().merging());
        QTRY_COMPARE(count(QStringLiteral("/callctl/orvix/merge-into-call")), 1);
        QCOMPARE(
            sent(QStringLiteral("/callctl/orvix/merge-into-call")).first().body.value("number").toString(),
            QStringLiteral("+919812345670"));
    }

    // Hold and language confirmed on one call do not show on the next one from its dial on.
    void leftoverStateClearedAtDial()
    {
        QVERIFY(inProgress());
        QVERIFY(
            sendAndSettle({ QJsonObject { { "event", "transcriptionLanguageChanged" }, { "language", "hi" } },
                QJsonObject { { "event", "holdChanged" }, { "held", true } } }));
        call().hangup();
        call().finishWrapup();
        QCOMPARE(call().state(), QStringLiteral("idle"));
        // Left over until the next call starts.
        QVERIFY(call().othersHeld());
        QCOMPARE(call().transcriptionLanguage(), QStringLiteral("hi"));
        delay(QStringLiteral("MakeDirectCall"), 3000);
        dial();
        QCOMPARE(call().state(), QStringLiteral("connecting")); // no media session yet
        QVERIFY(!call().othersHeld());
        QVERIFY(!call().holdPending());
        QVERIFY(call().transcriptionLanguage().isEmpty());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallConduct)
#include "tst_CallConduct.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The queue: what an arrival does by presence, call state and the "queued" flag; duplicates,
// redelivered and malformed notifications, the cap; and the rules that pick waiting calls up.
#include "tst_IncomingCase.h"

using namespace IncomingTest;

// Delivers call notifications to the service and checks how many calls wait, whether the tone
// plays and which call the controller takes. Presence and the controller's state are set first,
// because what happens to an arrival depends on both; then arrive() or notify() brings the call in
// and service() is asked for the result. Counts are compared as absolute numbers, so a case relies
// on starting with an empty queue. Queue changes are read straight after the call that causes
// them, while an answer is waited for through the event loop.
class TestIncomingQueue : public IncomingCase
{
    Q_OBJECT
private slots:
    void arrival_data()
    {
        QTest::addColumn<QString>("presence");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("rings");
        // Of these rows only an available agent, an idle controller and an unflagged call together
        // lead to an answer. The tone plays in the idle rows of away and dnd, and for away the
        // flag makes no difference; the available rows and the busy rows stay silent.
        QTest::newRow("available idle") << "available" << false << false << true << false;
        QTest::newRow("available idle queued") << "available" << false << true << false << false;
        QTest::newRow("available busy") << "available" << true << false << false << false;
        QTest::newRow("available busy queued") << "available" << true << true << false << false;
        QTest::newRow("away idle") << "away" << false << false << false << true;
        QTest::newRow("away idle queued") << "away" << false << true << false << true;
        QTest::newRow("away busy") << "away" << true << false << false << false;
        QTest::newRow("dnd idle") << "dnd" << false << false << false << true;
        QTest::newRow("dnd busy") << "dnd" << true << true << false << false;
    }
    void arrival()
    {
        QFETCH(QString, presence);
        QFETCH(bool, busy);
        QFETCH(bool, queued);
        QFETCH(bool, answered);
        QFETCH(bool, rings);
        store()->setPresenceMode(presence);
        if (busy)
            makeBusy();
        // The spy starts after presence and the busy state are set, so the single change it must
        // see comes from the arrival alone.
        QSignalSpy changed(&service(), &IncomingCallService::changed);
        const Ring r = arrive({ { "queued", queued } });
        QCOMPARE(changed.size(), 1);
        // Even a call that is about to be answered passes through the queue: the count is still 1
        // here and drops to 0 only once the controller has taken the call id.
        QCOMPARE(service().count(), 1);
        QVERIFY(service().ringing());
        QCOMPARE(service().ringtonePlaying(), rings);
        if (answered) {
            QTRY_COMPARE(call().callId(), r.callId);
            QCOMPARE(service().count(), 0);
            QTRY_COMPARE(countFor(QStringLiteral("UpsertNotifiedCallStatus"), QStringLiteral("call_id"), r.callId), 1);
        } else {
            // The answered rows show how soon an accept would have run.
            QTest::qWait(200);
            QCOMPARE(service().count(), 1);
            // The id is compared with this arrival's instead of being expected empty, which also
            // suits the busy rows.
            QVERIFY(call().callId() != r.callId);
        }
    }

    // A notification delivered again after its call left the queue does not bring it back, and
    // the queue never holds more than its cap.
    void redeliveredAndCapped()
    {
        const Ring r = arrive();
        // The same id while its call still waits: the duplicate adds no second entry.
        notify(r.callId, { { "caller_number", kCaller } }, r.owner);
        QCOMPARE(service().count(), 1);
        service().reject(r.callId);
        QCOMPARE(service().count(), 0);
        notify(r.callId, { { "caller_number", kCaller } }, r.owner);
        QCOMPARE(service().count(), 0);

        // Each random id is new, so the duplicate check cannot be what keeps the five extra calls
        // out; only the cap can.
        for (int i = 0; i < IncomingCallService::kMaxQueued + 5; ++i)
            notify(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QCOMPARE(service().count(), IncomingCallService::kMaxQueued);
    }

    void callIdMustBeUuid_data()
    {
        QTest::addColumn<QString>("callId");
        QTest::addColumn<bool>("queued");
        // An id has to be exactly the plain UUID text. toString() without an argument adds braces,
        // and that form is refused; so are a trailing space and a line feed, which means the id is
        // not trimmed before it is checked.
        QTest::newRow("uuid") << QUuid::createUuid().toString(QUuid::WithoutBraces) << true;
        QTest::newRow("path") << "../admin?x=1" << false;
        QTest::newRow("query") << "1&role=human" << false;
        QTest::newRow("braced uuid") << QUuid::createUuid().toString() << false;
        QTest::newRow("padded uuid") << QUuid::createUuid().toString(QUuid::WithoutBraces) + " " << false;
        QTest::newRow("uuid and a line feed") << QUuid::createUuid().toString(QUuid::WithoutBraces) + "\n"
                                              << false;
    }
    void callIdMustBeUuid()
    {
        QFETCH(QString, callId);
        QFETCH(bool, queued);
        notify(callId, { { "caller_number", kCaller } });
        QCOMPARE(service().count(), queued ? 1 : 0);
    }

    void numberAtArrival_data()
    {
        QTest::addColumn<QJsonObject>("details");
        QTest::addColumn<QString>("number");
        // Leading zeros are dropped, so "009876501234" shows as "9876501234". With "000" nothing
        // is left, and the fallback text appears as it does when no number was sent.
        QTest::newRow("leading zeros") << QJsonObject { { "phone_from", "009876501234" } } << "9876501234";
        QTest::newRow("only zeros") << QJsonObject { { "from", "000" } } << "Incoming call";
        QTest::newRow("no number") << QJsonObject { { "x", 1 } } << "Incoming call";
        // The empty caller_number is passed over. QJsonObject keeps its keys sorted, with
        // customer_number ahead of phone, so getting "+911" shows that the service's own key order
        // decides and not the order in the object.
        QTest::newRow("first key wins")
            << QJsonObject { { "caller_number", "" }, { "phone", "+911" }, { "customer_number", "+912" } } << "+911";
    }
    void numberAtArrival()
    {
        QFETCH(QJsonObject, details);
        QFETCH(QString, number);
        notify(QUuid::createUuid().toString(QUuid::WithoutBraces), details);
        QCOMPARE(service().callerNumber(), number);
    }

    // Away while on a call: the call waits in silence and rings once the controller is idle.
    void ringsWhenTheControllerIsFree()
    {
        makeBusy();
        arrive();
        QVERIFY(!service().ringtonePlaying());
        call().reset();
        QTRY_VERIFY(call().state() == QLatin1String("idle"));
        // Read without a further wait: the service must have reacted by the time the controller
        // reports idle. The count of 1 below shows that the call rings and is not answered.
        QVERIFY(service().ringtonePlaying());
        QCOMPARE(service().count(), 1);
    }

    // "available" never answers waiting calls on a presence change; "away" rings the first.
    void presenceChange()
    {
        store()->setPresenceMode(QStringLiteral("available"));
        // The flag is needed here: without it an available, idle agent would take the call at once
        // and nothing would be left for the presence change to act on.
        arrive({ { "queued", true } });
        QVERIFY(!service().ringtonePlaying());
        service().onPresenceChanged();
        QVERIFY(!service().ringtonePlaying());
        store()->setPresenceMode(QStringLiteral("away"));
        service().onPresenceChanged();
        QVERIFY(service().ringtonePlaying());
        QCOMPARE(service().count(), 1);
    }

    // The last call leaving stops the poll and the tone; one of two leaving does not.
    void removalStopsTheRingOnlyWhenEmpty()
    {
        const Ring a = arrive();
        const Ring b = arrive();
        QVERIFY(service().ringtonePlaying());
        // The tone belongs to the queue and not to one call, so rejecting the first arrival leaves
        // it playing for the second.
        service().reject(a.callId);
        QVERIFY(service().ringtonePlaying());
        service().reject(b.callId);
        QVERIFY(!service().ringtonePlaying());
        QVERIFY(!service().ringing());
    }
};

// The moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file gets
// its slot table from there.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIncomingQueue)
#include "tst_IncomingQueue.moc"

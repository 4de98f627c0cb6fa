// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Ringing and missed calls: the ringtone, the ring limit, a caller who hangs up, and a pickup by
// another agent, which is never a missed call here.
#include <QAudioSink>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include "TestWaits.h"
#include "tst_IncomingCase.h"

using namespace IncomingTest;

namespace {
const QString kOtherAgent = QStringLiteral("0d9f3c2a-6b1e-4e8f-9a7d-5c3b2e1f0a99");
}

class TestIncomingMissed : public IncomingCase
{
    Q_OBJECT

    int logged(const QString& callId) const
    {
        int n = 0;
        for (const QVariant& e : store()->callLog())
            n += e.toMap().value(QStringLiteral("id")).toString() == callId;
        return n;
    }

private slots:
    void ringtoneStartsAndStops()
    {
        QVERIFY(!service().ringtonePlaying());
        const Ring r = arrive();
        QVERIFY(service().ringtonePlaying());
        service().reject(r.callId);
        QVERIFY(!service().ringtonePlaying());
        QCOMPARE(IncomingRingtone::synthesize(8000).size(), 844800);
    }

    // A tone that ends while calls wait starts over, a call arriving then is heard too, and the
    // tone stops with the last call.
    void ringtoneRingsWhileCallsWait()
    {
        IncomingRingtone* tone = service().ringtone();
        tone->setCycles(1); // 2.2 s
        const Ring first = arrive();
        QVERIFY(tone->isSounding());
        QTRY_VERIFY(tone->playedUSecs() > 3 * 2200000 / 2);
        QVERIFY(tone->isSounding());
        const Ring second = arrive({}, QStringLiteral("+919876505678"));
        QVERIFY(tone->isSounding());
        service().reject(first.callId);
        QVERIFY(tone->isSounding());
        service().reject(second.callId);
        QVERIFY(!service().ringtonePlaying());
    }

    // A busy machine can starve the output of the tone for a moment: a call arriving then joins
    // the tone in place, which plays on, rather than cutting it off and starting it over.
    void ringtoneRidesOutAStarvedOutput()
    {
        IncomingRingtone* tone = service().ringtone();
        const Ring first = arrive();
        QTRY_VERIFY(tone->playedUSecs() > 500000);
        const QPointer<QAudioSink> sink = tone->findChild<QAudioSink*>();
        QVERIFY(sink);
        const Ring second = ringRow(QStringLiteral("+919876505678"));
        // The sink is fed from this thread's event loop: holding the thread lets the output run dry.
        const QDeadlineTimer ceiling(TestWaits::kCeilingMs);
        while (sink->state() != QAudio::IdleState && !ceiling.hasExpired())
            QThread::msleep(20);
        QCOMPARE(sink->state(), QAudio::IdleState);
        QVERIFY(tone->isSounding());
        const qint64 played = tone->playedUSecs();
        notify(second.callId, { { "caller_number", "+919876505678" } }, second.owner);
        QCOMPARE(service().count(), 2);
        QCOMPARE(tone->findChildren<QAudioSink*>(), QList<QAudioSink*> { sink.data() });
        QVERIFY(tone->playedUSecs() >= played);
        QTRY_VERIFY(tone->playedUSecs() > played + 500000);
        QVERIFY(sink);
        service().reject(first.callId);
        service().reject(second.callId);
        QVERIFY(!service().ringtonePlaying());
    }

    // Nobody answers: at the ring limit the call is given up with one row, one log entry and one
    // signal; in "dnd" it goes with none of them.
    void missedAfterTheRingLimit_data()
    {
        QTest::addColumn<QString>("presence");
        QTest::addColumn<int>("records");
        QTest::newRow("away") << "away" << 1;
        QTest::newRow("dnd") << "dnd" << 0;
    }
    void missedAfterTheRingLimit()
    {
        QFETCH(QString, presence);
        QFETCH(int, records);
        store()->setPresenceMode(presence);
        service().setRingPoll(100, 3);
        QSignalSpy missed(&service(), &IncomingCallService::missedLogged);
        const Ring r = arrive({ { "caller_name", "Asha" } });
        QTRY_COMPARE(service().count(), 0);
        QCOMPARE(countFor(QStringLiteral("RingStatus"), QStringLiteral("id"), r.callId), 4);
        QTRY_COMPARE(notifiedRows(r.callId).size(), records);
        QCOMPARE(missed.size(), records);
        QCOMPARE(logged(r.callId), records);
        if (records) {
            QCOMPARE(notifiedRows(r.callId).at(0).toObject().value("status").toString(), QStringLiteral("missed"));
            QCOMPARE(store()->callLog().first().toMap().value("agentName").toString(), QStringLiteral("Asha"));
        }
        QCOMPARE(countFor(QStringLiteral("UpsertNotifiedCallStatus"), QStringLiteral("call_id"), r.callId), records);
    }

    // The pickup is read before the status: a call another agent took is dismissed without a
    // missed record, also when its status has already turned terminal.
    void missedOrPicked_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<bool>("missed");
        QTest::newRow("caller hung up") << "Completed" << false << true;
        QTest::newRow("rejected") << "rejected" << false << true;
        QTest::newRow("picked, live") << "in-progress" << true << false;
        QTest::newRow("picked, then completed") << "completed" << true << false;
    }
    void missedOrPicked()
    {
        QFETCH(QString, status);
        QFETCH(bool, picked);
        QFETCH(bool, missed);
        service().setRingPoll(100, 1000);
        QSignalSpy logged(&service(), &IncomingCallService::missedLogged);
        const Ring r = arrive();
        QTRY_VERIFY(countFor(QStringLiteral("RingStatus"), QStringLiteral("id"), r.callId) > 0);
        QCOMPARE(service().count(), 1);
        if (picked)
            pickedBy(r.callId, kOtherAgent);
        setStatus(r.callId, status);
        QTRY_COMPARE(service().count(), 0);
        QTRY_COMPARE(logged.size(), missed ? 1 : 0);
        QTest::qWait(300);
        QCOMPARE(logged.size(), missed ? 1 : 0);
        QCOMPARE(this->logged(r.callId), missed ? 1 : 0);
        QCOMPARE(countFor(QStringLiteral("UpsertNotifiedCallStatus"), QStringLiteral("call_id"), r.callId), missed ? 1 : 0);
    }

    // Every look answered with nothing to read: the log says so once for the call, not at each
    // look (four looks, each answered so, show it could be said four times).
    void anUnreadableRingStatusIsLoggedOnce()
    {
        service().setRingPoll(100, 3);
        SandboxHelpers::fault(
            { { "body", QJsonObject { { "data", QJsonValue() } } } }, QStringLiteral("RingStatus"), 4);
        const QRegularExpression unreadable(QStringLiteral("^\\[Incoming\\] ring status unreadable"));
        QTest::ignoreMessage(QtWarningMsg, unreadable);
        QTest::failOnWarning(unreadable);
        const Ring r = arrive();
        QTRY_COMPARE(service().count(), 0);
        QCOMPARE(countFor(QStringLiteral("RingStatus"), QStringLiteral("id"), r.callId), 4);
    }

    // A call picked elsewhere just before the limit is not missed either.
    void pickedAtTheLimit()
    {
        // The first look is the last, and the sandbox holds it until the other agent has picked:
        // the poll timer keeps running, so waiting for a count of looks would race it.
        service().setRingPoll(150, 0);
        SandboxHelpers::hold(QStringLiteral("RingStatus"), QStringLiteral("last look"));
        QSignalSpy logged(&service(), &IncomingCallService::missedLogged);
        const Ring r = arrive();
        QTRY_COMPARE(countFor(QStringLiteral("RingStatus"), QStringLiteral("id"), r.callId), 1);
        pickedBy(r.callId, kOtherAgent);
        SandboxHelpers::release(QStringLiteral("last look"));
        QTRY_COMPARE(service().count(), 0);
        QCOMPARE(logged.size(), 0);
        QCOMPARE(notifiedRows(r.callId).size(), 1); // the other agent's own row only
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIncomingMissed)
#include "tst_IncomingMissed.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A call the client ends itself (its media lost) is hung up on the backend until the backend
// shows it is over: each answer that does not show it is asked again with the back-off, the
// agent is told meanwhile, and the asking stops once the call's status says it is over. A sign-out
// or a restart keeps the hang-up for the agent's next session.
#include <QSignalSpy>

#include "CallTestSupport.h"
#include "HangUpRetry.h"
#include "ReplyShapes.h"

using namespace CallTest;

namespace {

constexpr int kRetryMs = 100;
constexpr int kRetryCapMs = 400;

} // namespace

class TestCallHangUp : public CallCase
{
    Q_OBJECT

    void shortenRetries() { call().hangUps()->setRetryDelays(kRetryMs, kRetryCapMs); }

    /// The backend's status of the call, read with the agent's own token.
    QString backendStatus(const QString& callId)
    {
        QString status;
        bool answered = false;
        dialer().fetchCallStatus(callId, [&](const QString& s, const QString&) {
            status = s;
            answered = true;
        });
        return QTest::qWaitFor([&] { return answered; }, TestWaits::kCeilingMs)
            ? status
            : QStringLiteral("<no answer>");
    }

    /// The file of kept hang-ups names the call.
    bool kept(const QString& callId)
    {
        QFile file(HangUpRetry::pathFor(store()));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(callId.toUtf8());
    }

private slots:
    // shape: how the backend answers the hang-ups that fail; failing: how many do (0: all);
    // end: what ends the call on the backend ("hang-up": the first hang-up that gets through,
    // "status": its status turns over while every hang-up still fails, "restart": the client
    // starts again meanwhile, "sign-out": the agent signs out and in again meanwhile). How each
    // answer's shape reads is the dialer service's to tell.
    void hangUpUntilOver_data()
    {
        QTest::addColumn<QJsonObject>("shape");
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("end");
        const QJsonObject hostNotFound { { "error", "Host db not found" } };
        QTest::newRow("answered without its result")
            << ReplyShapes::withoutData().first().fault << 2 << "hang-up";
        QTest::newRow("Host db not found") << hostNotFound << 2 << "hang-up";
        QTest::newRow("Host db not found, status over") << hostNotFound << 0 << "status";
        QTest::newRow("Host db not found, restart") << hostNotFound << 0 << "restart";
        QTest::newRow("Host db not found, sign-out") << hostNotFound << 0 << "sign-out";
    }
    void hangUpUntilOver()
    {
        QFETCH(QJsonObject, shape);
        QFETCH(int, failing);
        QFETCH(QString, end);
        shortenRetries();
        QVERIFY(ringing());
        const QString id = call().callId();
        QSignalSpy told(&call(), &CallController::hangUpUnconfirmedChanged);
        fault(shape, QStringLiteral("HangUpCall"), failing > 0 ? failing : 1000);
        bridgeDrop(id);
        QVERIFY(waitForState(QStringLiteral("completed")));
        QCOMPARE(call().endReason(), QStringLiteral("Call ended — connection lost"));
        // Asked again, and the agent is told while the backend has not shown the call over.
        QTRY_VERIFY(hangUpsFor(id) >= 2);
        QVERIFY(!told.isEmpty());
        if (end == QLatin1String("status")) {
            // Told after Done too, and while the next call rings.
            call().finishWrapup();
            QVERIFY(call().hangUpUnconfirmed());
            QVERIFY(ringing());
            QVERIFY(call().hangUpUnconfirmed());
        }

        if (end == QLatin1String("restart")) {
            // Kept on disk: a new client takes it up at the start of the agent's session.
            const int before = hangUpsFor(id);
            QVERIFY(kept(id));
            tearDownCall();
            m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
            m_call = std::make_unique<CallController>(m_dialer.get(), store());
            shortenRetries();
            QVERIFY(call().hangUps()->pending(id));
            QVERIFY(call().hangUpUnconfirmed());
            QTRY_VERIFY(hangUpsFor(id) > before);
        } else if (end == QLatin1String("sign-out")) {
            // Nothing goes without a session; the next sign-in takes it up again.
            call().settleForSignOut();
            call().reset();
            QVERIFY(m_session->waitForReplies());
            const int before = hangUpsFor(id);
            QCOMPARE(call().hangUps()->nextTryInMs(), -1);
            QVERIFY(call().hangUps()->pending(id));
            call().hangUps()->resume();
            QTRY_VERIFY(hangUpsFor(id) > before);
        }

        if (end == QLatin1String("status")) {
            sandbox().admin(
                "POST", QStringLiteral("incoming/status"), { { "call_id", id }, { "status", "completed" } });
        } else if (failing == 0) {
            fault({}, QStringLiteral("HangUpCall")); // the backend takes hang-ups again
        }
        QTRY_VERIFY(!call().hangUps()->pending(id));
        QCOMPARE(backendStatus(id), QStringLiteral("completed"));
        QVERIFY(!call().hangUpUnconfirmed());
        if (end != QLatin1String("restart") && end != QLatin1String("sign-out"))
            QCOMPARE(told.size(), 2); // told, then no more
        if (failing > 0)
            QCOMPARE(hangUpsFor(id), failing + 1);
        // Once the status is over nothing more is asked.
        QCOMPARE(call().hangUps()->nextTryInMs(), -1);
        QVERIFY(!kept(id));
        if (call().state() == QLatin1String("completed"))
            call().finishWrapup();
        if (call().state() == QLatin1String("ringing")) {
            fault({}, QStringLiteral("HangUpCall"));
            call().hangup();
        }
    }

    // A call placed while the agent signs out is hung up when its creation is answered, with the
    // credentials it was placed with; asked again at the agent's next sign-in, it goes with that
    // session's token.
    void lateCreateReplyAfterSignOut()
    {
        shortenRetries();
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "opening", QJsonArray() }, { "audio", "none" } });
        hold(QStringLiteral("MakeDirectCall"), QStringLiteral("create"));
        dial();
        QTRY_COMPARE(count(QStringLiteral("MakeDirectCall")), 1);
        const QString placedWith = store()->authToken();
        fault({ { "error", "Host db not found" } }, QStringLiteral("HangUpCall"));
        call().settleForSignOut();
        call().reset();
        store()->clearAuth();
        release(QStringLiteral("create"));
        QTRY_COMPARE(count(QStringLiteral("HangUpCall")), 1);
        const Sent first = sent(QStringLiteral("HangUpCall")).first();
        QCOMPARE(first.bearer(), placedWith);
        const QString id = first.variables().value("call_id").toString();
        QVERIFY(m_session->waitForReplies());
        QVERIFY(call().hangUps()->pending(id));

        QVERIFY(SandboxHelpers::signIn(*m_session->auth()));
        QVERIFY(store()->authToken() != placedWith);
        call().hangUps()->resume();
        QTRY_VERIFY(!call().hangUps()->pending(id));
        QCOMPARE(backendStatus(id), QStringLiteral("completed"));
        for (const QString& op : { QStringLiteral("HangUpCall"), QStringLiteral("CallStatus") }) {
            for (const Sent& s : sent(op).mid(op == QLatin1String("HangUpCall") ? 1 : 0)) {
                if (s.variables().value("call_id").toString() == id)
                    QCOMPARE(s.bearer(), store()->authToken());
            }
        }
    }

    // A hang-up the backend confirms at once is asked once, and the agent is told nothing.
    void confirmedHangUpGoesOnce()
    {
        shortenRetries();
        QVERIFY(ringing());
        const QString id = call().callId();
        bridgeDrop(id);
        QVERIFY(waitForState(QStringLiteral("completed")));
        QTRY_VERIFY(!call().hangUps()->pending(id));
        QCOMPARE(hangUpsFor(id), 1);
        QVERIFY(!call().hangUpUnconfirmed());
        call().finishWrapup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallHangUp)
#include "tst_CallHangUp.moc"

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

    /// Waits past the longest back-off, then says whether more hang-ups came than `before`.
    bool askedAgainAfter(const QString& callId, int before)
    {
        QTest::qWait(2 * kRetryCapMs);
        return hangUpsFor(callId) > before;
    }

private slots:
    // shape: how the backend answers the hang-ups that fail; failing: how many do (0: all);
    // end: what ends the call on the backend ("hang-up": the first hang-up that gets through,
    // "status": its status turns over while every hang-up still fails, "restart": the client
    // starts again meanwhile, "sign-out": the agent signs out and in again meanwhile).
    void hangUpUntilOver_data()
    {
        QTest::addColumn<QJsonObject>("shape");
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("end");
        const QJsonObject hostNotFound { { "error", "Host db not found" } };
        for (const ReplyShapes::Shape& shape : ReplyShapes::withoutData())
            QTest::newRow(shape.name) << shape.fault << 2 << "hang-up";
        QTest::newRow("the result null")
            << json(R"({"body":{"data":{"orvixCallHangUp":null}}})") << 2 << "hang-up";
        QTest::newRow("no row changed, still live")
            << json(R"({"body":{"data":{"orvixCallHangUp":{"affected_rows":0}}}})") << 2 << "hang-up";
        QTest::newRow("Host db not found") << hostNotFound << 2 << "hang-up";
        QTest::newRow("Host db not found, status over") << hostNotFound << 0 << "status";
        QTest::newRow("an empty object, status over")
            << ReplyShapes::withoutData().first().fault << 0 << "status";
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

        if (end == QLatin1String("restart")) {
            // Kept on disk: a new client takes it up at the start of the agent's session.
            const int before = hangUpsFor(id);
            QVERIFY(kept(id));
            tearDownCall();
            m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
            m_call = std::make_unique<CallController>(m_dialer.get(), store());
            shortenRetries();
            QVERIFY(call().hangUps()->pending(id));
            QTRY_VERIFY(hangUpsFor(id) > before);
        } else if (end == QLatin1String("sign-out")) {
            // Nothing goes without a session; the next sign-in takes it up again.
            call().settleForSignOut();
            call().reset();
            QTRY_VERIFY(sent(QStringLiteral("HangUpCall")).last().answered);
            const int before = hangUpsFor(id);
            QVERIFY(!askedAgainAfter(id, before));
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
        // Once the status is over nothing more is asked, however long the back-off runs.
        const int settled = hangUpsFor(id);
        QVERIFY(!askedAgainAfter(id, settled));
        QVERIFY(!kept(id));
        if (call().state() == QLatin1String("completed"))
            call().finishWrapup();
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

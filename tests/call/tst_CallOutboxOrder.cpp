// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What a call shows while a newer state of its data waits behind a try still out. Held answers
// come from the sandbox's scripting.
#include <QElapsedTimer>
#include <QThread>

#include "OutboxTestSupport.h"

using namespace OutboxTest;

namespace {

/// A customer stored under the agent's own account.
const QString kKnown = QStringLiteral("+919876543210");

} // namespace

class TestCallOutboxOrder : public OutboxCase
{
    Q_OBJECT

    /// Dials the known customer and waits for their record.
    bool callKnownCustomer()
    {
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(kKnown, kToken, QString(), QStringLiteral("Priya"));
        return waitForState(QStringLiteral("ringing"))
            && QTest::qWaitFor([&] { return call().hasProspect(); }, TestWaits::kCeilingMs);
    }
    /// Tries of `op` the backend has answered.
    static int answeredTries(const QString& op)
    {
        int n = 0;
        for (const Sent& s : sent(op))
            n += s.answered ? 1 : 0;
        return n;
    }

private slots:
    // A newer state waiting behind a try still out shows as not saved yet once it has waited
    // 2 s, also when the timer that looks again fires early: the first write goes just past a
    // whole second of the monotonic clock, where the event loop would round a coarse 2 s timer
    // down to the second.
    void notSavedYetOnceANewerStateWaited_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("outcome") << "disposition";
        QTest::newRow("board value") << "board";
        QTest::newRow("customer record") << "prospect";
    }
    void notSavedYetOnceANewerStateWaited()
    {
        QFETCH(QString, what);
        const bool prospect = what == QLatin1String("prospect");
        if (prospect) {
            QVERIFY(callKnownCustomer());
        } else {
            QVERIFY(ringing());
        }
        if (what == QLatin1String("board"))
            call().addDataField(QStringLiteral("probe"));
        const auto change = [&](const QString& value) {
            if (what == QLatin1String("board")) {
                call().setDataValue(QStringLiteral("probe"), value);
                QVERIFY(call().saveCollectedData());
            } else if (prospect) {
                call().setProspectField(QStringLiteral("note"), value);
                call().saveProspectData();
            } else {
                call().setDisposition(value);
            }
        };
        const QString op = prospect ? QStringLiteral("UpdateProspectData") : QStringLiteral("SaveCallData");
        hold(op, QStringLiteral("first"));
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(ulong((1020 - clock.msecsSinceReference() % 1000) % 1000));
        clock.start();
        change(prospect || what == QLatin1String("board") ? QStringLiteral("first")
                                                          : QStringLiteral("interested"));
        change(prospect || what == QLatin1String("board") ? QStringLiteral("second")
                                                          : QStringLiteral("not_interested"));

        QTRY_VERIFY(call().notSavedYet());
        QVERIFY(clock.elapsed() >= CallDataOutbox::kSlowMs);
        QCOMPARE(count(op), 1);
        release(QStringLiteral("first"));
        // The newer state goes once the held try is answered; stored, nothing waits.
        QTRY_COMPARE(answeredTries(op), 2);
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        QVERIFY(!call().notSavedYet());
        call().hangup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallOutboxOrder)
#include "tst_CallOutboxOrder.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A failed switch that goes through by itself, against the sandbox: the account it lands in and
// the word that it landed come in one announcement, and the word stays until the agent answers.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "AccountServiceFixture.h"
#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"

using namespace AvailabilityTest;

class TestAvailabilitySwitchLanded : public AccountServiceFixture
{
    Q_OBJECT

    /// Settles in the own account with a switch to Northwind failed: picked, or fallen back from
    /// it when its token could not be renewed. Its retry then gets `token` (the sandbox's own when
    /// empty).
    bool failToNorthwind(AvailabilityService& a, const QString& how, const QString& token = QString())
    {
        if (how == "picked") {
            if (!startFrom(a, "failed"))
                return false;
        } else {
            // A held token whose expiry cannot be read is not known to be valid: no renewal, no stay.
            script("RbacSwitchToAdmin", minted("opaque-account-token", kNorthwind));
            if (!startFrom(a, "Northwind"))
                return false;
            AvailabilityTest::fault(kUnreachable, "RbacSwitchToAdmin");
            if (!QMetaObject::invokeMethod(renewal(a), "timeout")
                || !QTest::qWaitFor([&] { return a.switchFailedId() == kNorthwind; }, TestWaits::kCeilingMs)
                || !quiet())
                return false;
        }
        if (!token.isEmpty())
            script("RbacSwitchToAdmin", minted(token, kNorthwind));
        return true;
    }

private slots:
    void initTestCase() { startSession(); }

    void init() { QVERIFY(m_session->restart()); }

    // Said when the failed switch comes in by itself; the agent's own pick of it again is no news.
    void aFailedSwitchThatGoesThroughByItselfSaysSo_data()
    {
        QTest::addColumn<QString>("failed"); // "picked", or "fell back" from the account in effect
        QTest::addColumn<QString>("how"); // what brings it in
        QTest::addColumn<bool>("said");

        QTest::newRow("Retry") << "picked"
                               << "Retry" << true;
        QTest::newRow("the retry's own timer") << "picked"
                                               << "retry timer" << true;
        QTest::newRow("a discovery settles on it") << "picked"
                                                   << "discovery" << true;
        QTest::newRow("fallen back from the account, Retry") << "fell back"
                                                             << "Retry" << true;
        QTest::newRow("the agent picks it again") << "picked"
                                                  << "pick" << false;
        QTest::newRow("the agent picks it again while its retry is on its way")
            << "picked"
            << "pick during the retry" << false;
    }

    void aFailedSwitchThatGoesThroughByItselfSaysSo()
    {
        QFETCH(QString, failed);
        QFETCH(QString, how);
        QFETCH(bool, said);

        auto a = makeService();
        QVERIFY(failToNorthwind(*a, failed));
        QCOMPARE(a->switchLandedId(), QString());
        // Every announcement that names the account says whether the switch landed by itself.
        QStringList announced;
        connect(a.get(), &AvailabilityService::changed, this,
            [&] { announced << a->accountAdminId() + '|' + a->switchLandedId(); });
        if (how == "Retry") {
            a->retrySwitch();
        } else if (how == "retry timer") {
            QVERIFY(QMetaObject::invokeMethod(a->findChild<QTimer*>("switchRetry"), "timeout"));
        } else if (how == "discovery") {
            a->fetch(); // settles on Northwind, the account picked before
        } else if (how == "pick") {
            a->switchToAccount(kNorthwind);
        } else {
            const int mints = count("RbacSwitchToAdmin");
            hold("RbacSwitchToAdmin", "retry");
            a->retrySwitch();
            QTRY_COMPARE(count("RbacSwitchToAdmin"), mints + 1);
            a->switchToAccount(kNorthwind);
            release("retry");
        }
        QTRY_COMPARE(a->accountAdminId(), kNorthwind);
        QVERIFY(quiet());

        const QString landed = said ? kNorthwind : QString();
        QCOMPARE(a->switchLandedId(), landed);
        QCOMPARE(a->switchLandedName(), said ? QStringLiteral("Northwind Collections") : QString());
        QCOMPARE(announced.filter(kNorthwind + '|'), QStringList { kNorthwind + '|' + landed });
        QCOMPARE(a->switchFailedId(), QString());
    }

    // The word stays until the agent answers it: OK, any pick, a sign-out; or the account goes.
    void aLandedSwitchIsSaidUntilTheAgentAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("OK") << "OK";
        QTest::newRow("another account picked") << "pick Acme";
        QTest::newRow("the own account picked") << "pick own";
        QTest::newRow("the account in effect picked") << "pick Northwind";
        QTest::newRow("signed out") << "sign-out";
        QTest::newRow("its token cannot be renewed: the session falls back") << "falls back";
    }

    void aLandedSwitchIsSaidUntilTheAgentAnswers()
    {
        QFETCH(QString, answer);

        auto a = makeService();
        QVERIFY(failToNorthwind(*a, "picked", answer == "falls back" ? "opaque-account-token" : QString()));
        a->retrySwitch();
        QTRY_COMPARE(a->switchLandedId(), kNorthwind);
        QVERIFY(quiet());
        // A renewal that goes through is no answer.
        if (answer == "falls back")
            script("RbacSwitchToAdmin", minted("opaque-account-token", kNorthwind));
        QVERIFY(readFeaturesAgain(*a));
        QCOMPARE(a->switchLandedId(), kNorthwind);

        QSignalSpy announced(a.get(), &AvailabilityService::changed);
        if (answer == "OK") {
            a->dismissSwitchLanded();
        } else if (answer == "pick Acme") {
            a->switchToAccount(kAcme);
        } else if (answer == "pick own") {
            a->switchToAccount(QString());
        } else if (answer == "pick Northwind") {
            a->switchToAccount(kNorthwind);
        } else if (answer == "sign-out") {
            a->reset();
        } else {
            AvailabilityTest::fault(kUnreachable, "RbacSwitchToAdmin");
            QVERIFY(QMetaObject::invokeMethod(renewal(*a), "timeout"));
            // The fallback is announced with the own account's features, read after the failure.
            QTRY_VERIFY(!announced.isEmpty());
            QCOMPARE(a->switchFailedId(), kNorthwind);
        }
        // Announced at once, before any switch the answer starts has landed.
        QVERIFY(!announced.isEmpty());
        QCOMPARE(a->switchLandedId(), QString());
        QCOMPARE(a->switchLandedName(), QString());
        QVERIFY(quiet());
        QCOMPARE(a->switchLandedId(), QString());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilitySwitchLanded)
#include "tst_AvailabilitySwitchLanded.moc"

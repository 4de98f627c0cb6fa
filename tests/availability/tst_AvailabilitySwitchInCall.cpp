// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// No switch of account lands inside a call, against the sandbox: one picked, retried, discovered
// or whose token comes while a call or its wrap-up is open waits for the call to end.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "AccountServiceFixture.h"
#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"

using namespace AvailabilityTest;

class TestAvailabilitySwitchInCall : public AccountServiceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startSession(); }

    void init() { QVERIFY(m_session->restart()); }

    void aSwitchWaitsForTheCallToEnd_data()
    {
        // "own", "Northwind", "failed": own after a switch failed, or "signing in": nothing settled
        QTest::addColumn<QString>("from");
        // what brings the switch about; "token in the call": picked (or stored for the sign-in)
        // before the call opens, its token comes in the call
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("to"); // the account worked in once the call is over

        QTest::newRow("Retry gets the failed switch its token") << "failed"
                                                                << "Retry" << kNorthwind;
        QTest::newRow("the retry's own timer gets it") << "failed"
                                                       << "retry timer" << kNorthwind;
        QTest::newRow("a discovery finds the account picked before") << "failed"
                                                                     << "discovery" << kNorthwind;
        QTest::newRow("another account picked") << "own"
                                                << "pick" << kNorthwind;
        QTest::newRow("the own account picked") << "Northwind"
                                                << "pick" << QString();
        QTest::newRow("from one administrator's account to another") << "Northwind"
                                                                     << "pick" << kAcme;
        QTest::newRow("picked just before the call, its token comes in it")
            << "own"
            << "token in the call" << kNorthwind;
        QTest::newRow("from one administrator's account to another, the token comes in the call")
            << "Northwind"
            << "token in the call" << kAcme;
        QTest::newRow("the account stored for the sign-in, its token comes in the call")
            << "signing in"
            << "token in the call" << kNorthwind;
    }

    void aSwitchWaitsForTheCallToEnd()
    {
        QFETCH(QString, from);
        QFETCH(QString, how);
        QFETCH(QString, to);

        auto a = makeService();
        const bool signingIn = from == "signing in";
        if (signingIn)
            a->setSwitchRetryDelays(600000, 600000);
        else
            QVERIFY(startFrom(*a, from));
        const QString admin = a->accountAdminId();
        // Signing in, the own account serves until the other's token has come.
        const QString tenant = signingIn ? kAgentId : store()->tenantId;
        const QString token = store()->tenantToken;
        QStringList announced;
        connect(a.get(), &AvailabilityService::changed, this, [&] { announced << a->accountAdminId(); });
        const int mints = count("RbacSwitchToAdmin");
        if (how == "token in the call") {
            hold("RbacSwitchToAdmin", "token");
            if (signingIn) {
                store()->setPreferredAdminId(to);
                a->fetch();
            } else {
                a->switchToAccount(to);
            }
            QTRY_COMPARE(count("RbacSwitchToAdmin"), mints + 1);
        }

        a->setBusy(true);
        if (how == "token in the call")
            release("token");
        else if (how == "Retry")
            a->retrySwitch();
        else if (how == "retry timer")
            QVERIFY(QMetaObject::invokeMethod(a->findChild<QTimer*>("switchRetry"), "timeout"));
        else if (how == "discovery")
            a->fetch();
        else
            a->switchToAccount(to);
        QVERIFY(quiet());

        // The call's account stays in effect, and the notice can say what comes after it.
        QCOMPARE(a->accountAdminId(), admin);
        QCOMPARE(store()->tenantId, tenant);
        QCOMPARE(store()->tenantToken, token);
        QVERIFY(!a->loading());
        QVERIFY(std::all_of(
            announced.cbegin(), announced.cend(), [&](const QString& id) { return id == admin; }));
        QVERIFY(a->switchAfterCall());
        QCOMPARE(a->switchAfterCallName(),
            to == kNorthwind  ? QStringLiteral("Northwind Collections")
                : to == kAcme ? QStringLiteral("Acme Support")
                              : QString());
        if (how != "discovery")
            QCOMPARE(a->switchFailedId(), QString());

        a->setBusy(false);
        QTRY_VERIFY(a->accountAdminId() == to && !a->switchAfterCall());
        QVERIFY(quiet());
        QCOMPARE(a->switchFailedId(), QString());
        // The failed switch went through by itself: said once it lands; a pick is no news.
        QCOMPARE(a->switchLandedId(), from == "failed" ? to : QString());
        QCOMPARE(store()->tenantId, to.isEmpty() ? kAgentId : to);
        QCOMPARE(store()->tenantToken.isEmpty(), to.isEmpty());
        const Sent features = sent("ClientFeatures").last();
        QCOMPARE(features.bearer(), to.isEmpty() ? m_session->ownToken() : store()->tenantToken);
        QCOMPARE(store()->preferredAdminId(), to);
        // The token that came during the call is the one that serves.
        if (how == "token in the call")
            QCOMPARE(count("RbacSwitchToAdmin"), mints + 1);
    }

    void aSwitchWaitingForTheCallIsGivenUp_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("waiting"); // how the switch came to wait
        QTest::newRow("staying in the own account after Retry got the token") << "failed"
                                                                              << "Retry";
        QTest::newRow("the account in effect picked again") << "Northwind"
                                                            << "pick own";
    }

    void aSwitchWaitingForTheCallIsGivenUp()
    {
        QFETCH(QString, from);
        QFETCH(QString, waiting);

        auto a = makeService();
        QVERIFY(startFrom(*a, from));
        const QString admin = a->accountAdminId();
        const QString token = store()->tenantToken;
        a->setBusy(true);
        if (waiting == "Retry")
            a->retrySwitch();
        else
            a->switchToAccount(QString());
        QTRY_VERIFY(a->switchAfterCall());
        QVERIFY(quiet());

        a->switchToAccount(admin);
        QVERIFY(!a->switchAfterCall());
        QCOMPARE(a->switchFailedId(), QString());
        QCOMPARE(store()->preferredAdminId(), admin);
        // The end of the call brings no switch (the rows above show that it would).
        sandbox().reset();
        a->setBusy(false);
        QVERIFY(quiet());
        QCOMPARE(count("RbacSwitchToAdmin") + count("ClientFeatures"), 0);
        QCOMPARE(a->accountAdminId(), admin);
        QCOMPARE(store()->tenantToken, token);
        const auto* retry = a->findChild<QTimer*>("switchRetry");
        QVERIFY(!retry || !retry->isActive());
    }

    // The newest settled choice wins: a discovery during the call that settles on the account in
    // effect leaves nothing to switch to once the call is over.
    void aDiscoveryBackOnTheAccountInEffectDropsTheWaitingSwitch_data()
    {
        QTest::addColumn<QString>("waiting"); // how a switch to Northwind came to wait
        QTest::newRow("picked, then no longer offered") << "pick";
        QTest::newRow("found by a discovery that came and went") << "discovery";
    }

    void aDiscoveryBackOnTheAccountInEffectDropsTheWaitingSwitch()
    {
        QFETCH(QString, waiting);

        auto a = makeService();
        QVERIFY(settle(*a));
        QCOMPARE(a->accountAdminId(), QString());
        a->setBusy(true);
        if (waiting == "pick") {
            a->switchToAccount(kNorthwind);
        } else {
            // The role service is away for a moment: its table maps the agent into Northwind.
            fail("RbacMappedAccounts", schemaError("rbac_mapped_accounts"));
            a->fetch();
        }
        QTRY_VERIFY(a->switchAfterCall());
        QCOMPARE(a->switchAfterCallName(), QStringLiteral("Northwind Collections"));
        QVERIFY(quiet());

        // The next discovery settles on the own account, the one in effect.
        if (waiting == "pick")
            script("RbacMappedAccounts",
                reply("rbac_mapped_accounts",
                    QJsonObject { { "mapped_accounts",
                        QJsonArray { QJsonObject { { "relation", "parent" }, { "client_id", kAcme },
                            { "company_name", "Acme Support" } } } } }));
        a->fetch();
        QTRY_VERIFY(!a->loading());
        QVERIFY(quiet());
        QVERIFY(!a->switchAfterCall());
        QCOMPARE(a->accountAdminId(), QString());

        // The call's end brings no switch (the rows of the cases above show that it would).
        sandbox().reset();
        a->setBusy(false);
        QVERIFY(quiet());
        QCOMPARE(count("RbacSwitchToAdmin") + count("RbacMyAvailability"), 0);
        QVERIFY(a->isAdmin());
        QCOMPARE(a->accountAdminId(), QString());
        QCOMPARE(store()->tenantId, kAgentId);
        QVERIFY(store()->tenantToken.isEmpty());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilitySwitchInCall)
#include "tst_AvailabilitySwitchInCall.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Switching accounts against the sandbox when things go wrong: a switch that gets no token says
// so and is tried again, and a renewal that fails keeps the held token until it expires.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "AccountServiceFixture.h"
#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"
#include "TenantToken.h"

using namespace AvailabilityTest;

namespace {
/// The backend's account tokens minted from now on live `seconds`, until the sandbox's reset.
bool tokensLive(int seconds)
{
    return sandbox()
        .admin("POST", QStringLiteral("availability/token_ttl"), { { "seconds", seconds } })
        .value("ok")
        .toBool();
}

/// The waits logged by lines that hold `marker`, each the number after "tried again in".
QStringList waitsLogged(const LogCapture& log, const QString& marker)
{
    QStringList waits;
    for (const QString& line : log.lines().filter(marker))
        waits.append(line.section(" tried again in ", 1).section(' ', 0, 0));
    return waits;
}
} // namespace

class TestAvailabilitySwitch : public AccountServiceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startSession(); }

    void init() { QVERIFY(m_session->restart()); }

    // -- a switch without a token ---------------------------------------------------------------

    void aFailedSwitchSaysSoAndIsTriedAgainUntilItCompletes_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("failures"); // answers of the fault before the backend's own
        QTest::addColumn<QString>("start"); // "pick", "sign-in" or "renewal"
        QTest::addColumn<bool>("retryNow"); // the agent presses Retry; else the back-off runs

        const QJsonObject unreachable { { "error", "could not connect to server" } };
        QTest::newRow("picked, backend unreachable, four times") << unreachable << 4 << "pick" << false;
        QTest::newRow("picked, service unavailable")
            << QJsonObject { { "status", 503 } } << 2 << "pick" << false;
        QTest::newRow("at sign-in under the remembered account, no token")
            << QJsonObject { { "body", minted("", kNorthwind) } } << 2 << "sign-in" << false;
        // A held token with an expiry that cannot be read is not known to be valid.
        QTest::newRow("renewal refused, the held token's expiry unknown")
            << unreachable << 1 << "renewal" << false;
        QTest::newRow("Retry pressed: at once") << unreachable << 1 << "pick" << true;
    }

    void aFailedSwitchSaysSoAndIsTriedAgainUntilItCompletes()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, failures);
        QFETCH(QString, start);
        QFETCH(bool, retryNow);

        auto a = makeService();
        // With Retry pressed the back-off must not be what brings the switch about.
        if (retryNow)
            a->setSwitchRetryDelays(600000, 600000);
        else
            a->setSwitchRetryDelays(500, 1500);
        if (start == "sign-in") {
            store()->setPreferredAdminId(kNorthwind);
        } else {
            if (start == "renewal")
                script("RbacSwitchToAdmin", minted("opaque-account-token", kNorthwind));
            QVERIFY(settle(*a, start == "renewal" ? kNorthwind : QString()));
            sandbox().reset();
        }
        // No announcement names the account before its token is in, nor while it failed.
        bool halfSwitched = false;
        connect(a.get(), &AvailabilityService::changed, this, [&] {
            if (a->accountAdminId() == kNorthwind
                && (store()->tenantToken.isEmpty() || !a->switchFailedId().isEmpty()))
                halfSwitched = true;
        });
        LogCapture log(LogCapture::Output::PassedOn);
        AvailabilityTest::fault(fault, "RbacSwitchToAdmin", failures);
        if (start == "sign-in")
            a->fetch();
        else if (start == "pick")
            a->switchToAccount(kNorthwind);
        else
            QVERIFY(QMetaObject::invokeMethod(renewal(*a), "timeout"));
        QTRY_COMPARE(a->switchFailedId(), kNorthwind);
        auto* retry = a->findChild<QTimer*>("switchRetry");

        // Honest meanwhile: the own account in the flags, the tenant and the account's data.
        QVERIFY(!a->loading());
        QVERIFY(a->isAdmin());
        QCOMPARE(a->accountAdminId(), QString());
        QCOMPARE(a->switchFailedName(), QStringLiteral("Northwind Collections"));
        QCOMPARE(store()->tenantId, kAgentId);
        QVERIFY(store()->tenantToken.isEmpty());
        QCOMPARE(store()->preferredAdminId(), kNorthwind);
        // Armed (the log says so: the timer itself may have run by the time it is looked at).
        QVERIFY(retry);
        QVERIFY(!log.lines().filter("working in own account; switch to admin").isEmpty());
        // The features asked after the failed switch, whatever a retry asked since.
        const auto featuresAfterFailure = [] {
            const QList<Sent> all = sent();
            auto it = std::find_if(
                all.cbegin(), all.cend(), [](const Sent& s) { return s.op == "RbacSwitchToAdmin"; });
            it = std::find_if(it, all.cend(), [](const Sent& s) { return s.op == "ClientFeatures"; });
            return it == all.cend() ? QStringList() : it->variables()["ids"].toVariant().toStringList();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!featuresAfterFailure().isEmpty(), TestWaits::kCeilingMs);
        QCOMPARE(featuresAfterFailure(), QStringList { kAgentId });

        if (retryNow) {
            a->retrySwitch();
            QTRY_COMPARE(count("RbacSwitchToAdmin"), 2);
        }
        // The back-off's waits (at most 1.5 s each) come on top of the shared ceiling.
        QTRY_COMPARE_WITH_TIMEOUT(a->accountAdminId(), kNorthwind, failures * 1500 + TestWaits::kCeilingMs);
        QVERIFY(quiet());

        // Tried once per failure and once more; the waits double up to their cap.
        QCOMPARE(count("RbacSwitchToAdmin"), failures + 1);
        for (const Sent& asked : sent("RbacSwitchToAdmin")) {
            QCOMPARE(asked.variables(), (QJsonObject { { "target_admin_id", kNorthwind } }));
            QCOMPARE(asked.bearer(), m_session->ownToken());
        }
        QStringList waits;
        for (const QString& line : log.lines().filter("tried again in"))
            waits.append(line.section(" tried again in ", 1).section(' ', 0, 0));
        const QStringList backOff
            = retryNow ? QStringList { "600000" } : QStringList { "500", "1000", "1500", "1500" };
        QCOMPARE(waits, backOff.mid(0, failures));

        // The switch completed: the account, its token, its features and overrides.
        QVERIFY(!a->isAdmin());
        QCOMPARE(a->switchFailedId(), QString());
        QCOMPARE(a->switchFailedName(), QString());
        QVERIFY(!retry->isActive());
        QCOMPARE(store()->tenantId, kNorthwind);
        QVERIFY(!store()->tenantToken.isEmpty());
        QVERIFY(renewal(*a) && renewal(*a)->isActive());
        const Sent features = sent("ClientFeatures").last();
        QCOMPARE(
            features.variables()["ids"].toVariant().toStringList(), (QStringList { kNorthwind, kAgentId }));
        QCOMPARE(features.bearer(), store()->tenantToken);
        QCOMPARE(count("MemberOverride"), 1);
        QVERIFY(a->copilotChecked() && a->dialerAccess());
        QVERIFY(!halfSwitched);
    }

    void aFailedSwitchIsGivenUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another account picked") << "pick Acme";
        QTest::newRow("own account picked") << "pick own";
        QTest::newRow("signed out") << "sign-out";
        QTest::newRow("account no longer offered") << "unmapped";
    }

    void aFailedSwitchIsGivenUp()
    {
        QFETCH(QString, how);

        auto a = makeService();
        a->setSwitchRetryDelays(300, 300);
        QVERIFY(settle(*a));
        AvailabilityTest::fault({ { "error", "could not connect to server" } }, "RbacSwitchToAdmin", 1000);
        a->switchToAccount(kNorthwind);
        const auto triesAtNorthwind = [] {
            int n = 0;
            for (const Sent& asked : sent("RbacSwitchToAdmin"))
                n += asked.variables()["target_admin_id"].toString() == kNorthwind;
            return n;
        };
        // Tried again by itself while it stands.
        QTRY_VERIFY(triesAtNorthwind() >= 3);
        QCOMPARE(a->switchFailedId(), kNorthwind);

        if (how == "pick Acme") {
            sandbox().reset(); // Acme's own token comes
            a->switchToAccount(kAcme);
        } else if (how == "pick own") {
            a->switchToAccount(QString());
        } else if (how == "sign-out") {
            a->reset();
        } else {
            script("RbacMappedAccounts",
                reply("rbac_mapped_accounts",
                    QJsonObject { { "mapped_accounts",
                        QJsonArray { QJsonObject { { "relation", "parent" }, { "client_id", kAcme },
                            { "company_name", "Acme Support" } } } } }));
            a->fetch();
        }
        QTRY_COMPARE(a->switchFailedId(), QString());
        QVERIFY(!a->findChild<QTimer*>("switchRetry")->isActive());
        QVERIFY(quiet());
        const int before = triesAtNorthwind();
        QTest::qWait(1500); // five retry waits
        QCOMPARE(triesAtNorthwind(), before);
        if (how == "pick Acme") {
            QCOMPARE(a->accountAdminId(), kAcme);
            QCOMPARE(store()->tenantId, kAcme);
        } else if (how != "sign-out") {
            QVERIFY(a->isAdmin());
            QCOMPARE(store()->preferredAdminId(), QString());
        }
    }

    // A discovery that settles on the account a switch failed to, and the failed switch's retry,
    // are one switch: one token is asked for it at a time, and it lands once, whichever answer
    // comes first.
    void aSwitchAsksItsTokenOnceAndLandsOnce_data()
    {
        QTest::addColumn<QString>("first"); // what asks the token first
        QTest::addColumn<QString>("then"); // what would ask it again while that one is on its way
        QTest::addColumn<bool>("inOrder"); // the answers come in the order asked, else the other way

        for (const bool inOrder : { true, false }) {
            const char* order = inOrder ? "answered in order" : "answered the other way";
            QTest::addRow("a discovery, then the retry's timer, %s", order) << "discovery"
                                                                            << "retry timer" << inOrder;
            QTest::addRow("a discovery, then Retry, %s", order) << "discovery"
                                                                << "Retry" << inOrder;
            QTest::addRow("Retry, then a discovery, %s", order) << "Retry"
                                                                << "discovery" << inOrder;
        }
    }

    void aSwitchAsksItsTokenOnceAndLandsOnce()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(bool, inOrder);

        auto a = makeService();
        QVERIFY(startFrom(*a, "failed"));
        const int mints = count("RbacSwitchToAdmin");
        const auto ask = [&](const QString& how) {
            if (how == "discovery")
                a->fetch(); // settles on Northwind, the account picked before
            else if (how == "Retry")
                a->retrySwitch();
            else
                QVERIFY(QMetaObject::invokeMethod(a->findChild<QTimer*>("switchRetry"), "timeout"));
        };
        LogCapture log(LogCapture::Output::PassedOn);
        hold("RbacSwitchToAdmin", "first");
        ask(first);
        QTRY_COMPARE(count("RbacSwitchToAdmin"), mints + 1);
        hold("RbacSwitchToAdmin", "then");
        ask(then);
        QVERIFY(quiet(300, TestWaits::kCeilingMs, "RbacSwitchToAdmin"));
        QVERIFY(!a->loading());
        // Each answer held is taken in before the other goes: the first taken in lands.
        const int asked = count("RbacSwitchToAdmin") - mints;
        for (const QString& name :
            inOrder ? QStringList { "first", "then" } : QStringList { "then", "first" }) {
            release(name);
            if (name == "first" || asked > 1)
                QTRY_COMPARE(a->accountAdminId(), kNorthwind);
        }
        QVERIFY(quiet());

        QCOMPARE(log.lines().filter("[Availability] switched into admin tenant").size(), 1);
        QCOMPARE(count("RbacSwitchToAdmin"), mints + 1);
        QCOMPARE(a->switchFailedId(), QString());
        QVERIFY(!a->findChild<QTimer*>("switchRetry")->isActive());
        QCOMPARE(store()->tenantId, kNorthwind);
        QCOMPARE(sent("ClientFeatures").last().bearer(), store()->tenantToken);
    }

    // -- a renewal that fails ---------------------------------------------------------------------

    void aFailedRenewalKeepsTheHeldTokenUntilItExpires_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("failures"); // answers of the fault before the backend's own; -1: all
        QTest::addColumn<QString>("start"); // "renewal" (its timer) or "discovery" (which mints again)
        QTest::addColumn<int>("ttl"); // seconds the first token lives; 0: the backend's hour
        QTest::addColumn<bool>("inCall");
        QTest::addColumn<int>("firstRetryMs"); // the back-off's first wait, doubling up to three times it
        QTest::addColumn<bool>(
            "early"); // the wait for the expiry ends before it, as another clock may have it

        QTest::newRow("unreachable twice: renewed on the third try")
            << kUnreachable << 2 << "renewal" << 0 << false << 300 << false;
        QTest::newRow("service unavailable")
            << QJsonObject { { "status", 503 } } << 1 << "renewal" << 0 << false << 300 << false;
        QTest::newRow("no token in the reply") << QJsonObject { { "body", minted("", kNorthwind) } } << 1
                                               << "renewal" << 0 << false << 300 << false;
        QTest::newRow("the discovery's new token fails twice")
            << kUnreachable << 2 << "discovery" << 0 << false << 300 << false;
        // The token lives long enough that the first failure always finds it valid.
        QTest::newRow("fails on: the own account once the token has expired")
            << kUnreachable << -1 << "renewal" << 10 << false << 300 << false;
        QTest::newRow("expires inside a call: the own account once the call is over")
            << kUnreachable << -1 << "renewal" << 10 << true << 300 << false;
        // The one wait is the token's remaining life: no try in between, none at its very end.
        QTest::newRow("a back-off longer than the token lives: tried once, then the own account")
            << kUnreachable << -1 << "renewal" << 8 << false << 60000 << false;
        QTest::newRow("that wait ends early: the rest is waited out, still tried once")
            << kUnreachable << -1 << "renewal" << 8 << false << 60000 << true;
    }

    void aFailedRenewalKeepsTheHeldTokenUntilItExpires()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, failures);
        QFETCH(QString, start);
        QFETCH(int, ttl);
        QFETCH(bool, inCall);
        QFETCH(int, firstRetryMs);
        QFETCH(bool, early);

        if (ttl > 0)
            QVERIFY(tokensLive(ttl));
        auto a = makeService();
        a->setSwitchRetryDelays(firstRetryMs, 3 * firstRetryMs);
        QVERIFY(settle(*a, kNorthwind));
        const QString held = store()->tenantToken;
        const std::optional<qint64> expiresAt = TenantToken::expiryMs(held);
        QVERIFY(expiresAt);
        // A machine so slow that the token is about to expire already would not show the held
        // token serving on: said, rather than passed without it.
        QVERIFY2(QDateTime::currentMSecsSinceEpoch() + 3000 < *expiresAt,
            qPrintable(QStringLiteral("the token expires in %1 ms")
                           .arg(*expiresAt - QDateTime::currentMSecsSinceEpoch())));
        const int mintsBefore = count("RbacSwitchToAdmin");
        // When an announcement first named another account than the one worked in, or a failure.
        qint64 leftAtMs = 0;
        connect(a.get(), &AvailabilityService::changed, this, [&] {
            if (!leftAtMs && (a->accountAdminId() != kNorthwind || !a->switchFailedId().isEmpty()))
                leftAtMs = QDateTime::currentMSecsSinceEpoch();
        });
        if (inCall)
            a->setBusy(true);
        LogCapture log(LogCapture::Output::PassedOn);
        AvailabilityTest::fault(fault, "RbacSwitchToAdmin", failures < 0 ? 10000 : failures);
        if (start == "renewal")
            QVERIFY(QMetaObject::invokeMethod(renewal(*a), "timeout"));
        else
            a->fetch();
        if (early) {
            // The wait for the expiry ends now, well before it. (The same timeout started this
            // case, and a token was asked for then.)
            QTRY_VERIFY_WITH_TIMEOUT(!waitsLogged(log, "no new token").isEmpty(), TestWaits::kCeilingMs);
            const int tries = count("RbacSwitchToAdmin");
            QVERIFY(QMetaObject::invokeMethod(renewal(*a), "timeout"));
            QVERIFY(quiet());
            QCOMPARE(count("RbacSwitchToAdmin"), tries);
            QVERIFY(leftAtMs > 0 || renewal(*a)->isActive());
        }

        if (failures >= 0) {
            // Worked on under the account with the held token until a new one came.
            QTRY_VERIFY_WITH_TIMEOUT(
                !store()->tenantToken.isEmpty() && store()->tenantToken != held, TestWaits::kCeilingMs);
            QVERIFY(quiet());
            QCOMPARE(leftAtMs, 0);
            QCOMPARE(a->accountAdminId(), kNorthwind);
            QCOMPARE(store()->tenantId, kNorthwind);
            QCOMPARE(count("RbacSwitchToAdmin") - mintsBefore, failures + 1);
            QCOMPARE(waitsLogged(log, "no new token"), (QStringList { "300", "600" }).mid(0, failures));
            QVERIFY(renewal(*a)->isActive());
            return;
        }
        if (inCall) {
            // Past its expiry the call goes on under the account, which is asked again.
            QTRY_VERIFY_WITH_TIMEOUT(
                !log.lines().filter("the call goes on under it").isEmpty(), TestWaits::kCeilingMs);
            QVERIFY(QDateTime::currentMSecsSinceEpoch() >= *expiresAt);
            QCOMPARE(leftAtMs, 0);
            QCOMPARE(a->accountAdminId(), kNorthwind);
            QCOMPARE(store()->tenantId, kNorthwind);
            a->setBusy(false);
        }
        // Said as a failed switch, and never before the held token ran out.
        QTRY_VERIFY_WITH_TIMEOUT(leftAtMs > 0, TestWaits::kCeilingMs);
        QCOMPARE(a->switchFailedId(), kNorthwind);
        QVERIFY2(leftAtMs >= *expiresAt,
            qPrintable(QStringLiteral("left %1 ms before the token expired").arg(*expiresAt - leftAtMs)));
        QVERIFY(a->isAdmin());
        QCOMPARE(a->accountAdminId(), QString());
        QCOMPARE(store()->tenantId, kAgentId);
        QVERIFY(store()->tenantToken.isEmpty());
        // The held token served on after a failure before it ran out.
        QVERIFY(!log.lines().filter("the held one stays until it expires").isEmpty());
        // The switch is tried again on the back-off (its timer may have run already).
        QVERIFY(!log.lines()
                     .filter(QStringLiteral("working in own account; switch to admin %1 tried again in %2 ms")
                                 .arg(kNorthwind)
                                 .arg(firstRetryMs))
                     .isEmpty());
        if (inCall)
            return;
        // Out of a call each try waited its back-off, or what was left of the token when that was
        // shorter; then its expiry came next, not one more try.
        const auto backOff
            = [&](int i) { return std::min(firstRetryMs << std::min(i, 2), 3 * firstRetryMs); };
        const QStringList waits = waitsLogged(log, "no new token");
        const qsizetype tries
            = log.lines().filter(QStringLiteral("switch to admin %1 FAILED").arg(kNorthwind)).size();
        QVERIFY(!waits.isEmpty());
        for (int i = 0; i < waits.size() - 1; ++i)
            QVERIFY2(waits[i].toInt() == backOff(i), qPrintable("waits: " + waits.join(' ')));
        const int lastWait = waits.last().toInt(), lastBackOff = backOff(int(waits.size()) - 1);
        QVERIFY2(lastWait <= lastBackOff, qPrintable("waits: " + waits.join(' ')));
        // A try whose failure came only after the expiry logged no wait; it follows a full one.
        QVERIFY2(tries == waits.size() || (tries == waits.size() + 1 && lastWait == lastBackOff),
            qPrintable(QStringLiteral("%1 tries, waits: %2").arg(tries).arg(waits.join(' '))));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilitySwitch)
#include "tst_AvailabilitySwitch.moc"

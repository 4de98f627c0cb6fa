// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the account allows, against the sandbox: its features, how a failed read of them is said
// and tried again and what it leaves in effect, and the member's overrides.
#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "AccountServiceFixture.h"
#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"

using namespace AvailabilityTest;

namespace {
QJsonObject features(const QJsonArray& rows)
{
    return reply("orvix_client", rows);
}

QJsonObject featureRow(const QJsonValue& enabled)
{
    return { { "features_enabled", enabled } };
}

QJsonObject overrideKeys(const QJsonArray& keys)
{
    return reply(
        "orvix_rbac_member_feature_override", QJsonArray { QJsonObject { { "feature_keys", keys } } });
}
} // namespace

class TestAvailabilityFeatures : public AccountServiceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startSession(); }

    void init() { QVERIFY(m_session->restart()); }

    void accountFeatures_data()
    {
        QTest::addColumn<QJsonObject>("fault"); // empty: the fixture's rows
        QTest::addColumn<int>("cache"); // -1 none, else the cached dialer access
        QTest::addColumn<bool>("dialer");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("noise");
        QTest::addColumn<bool>("transcript");
        QTest::addColumn<bool>("copilot");

        const auto rows = [](const QJsonArray& r) { return QJsonObject { { "body", features(r) } }; };
        const auto keys = [](const QJsonArray& k) { return featureRow(QJsonObject { { "features", k } }); };

        QTest::newRow("fixture") << QJsonObject() << -1 << true << true << true << false << false;
        QTest::newRow("'/orvix-dialer' with blanks counts")
            << rows({ keys({ "  /orvix-dialer  " }) }) << -1 << true << true << false << false << false;
        QTest::newRow("other case and '//' count for nothing")
            << rows({ keys({ "ORVIX-DIALER", "//orvix-dialer", "dialer-Live-transcription" }) }) << -1
            << false << true << false << false << false;
        QTest::newRow("features given as text")
            << rows({ featureRow(R"({"features":["dialer-live-transcription","/ai-recommendation"]})") })
            << -1 << false << true << false << true << true;
        QTest::newRow("row with AI suggestions first: later rows unread")
            << rows({ keys({ "ai-recommendation" }), keys({ "orvix-dialer" }) }) << -1 << false << true
            << false << false << true;
        QTest::newRow("row with AI suggestions last: both read")
            << rows({ keys({ "orvix-dialer" }), keys({ "ai-recommendation" }) }) << -1 << true << true
            << false << false << true;
        // The accounts asked for exist: no row is no answer, and the cached access stands.
        QTest::newRow("no rows, cached access") << rows({}) << 1 << true << true << false << false << false;
        QTest::newRow("query fails, cached access")
            << QJsonObject { { "error", "timeout" } } << 1 << true << true << false << false << false;
        QTest::newRow("query fails, cached no access")
            << QJsonObject { { "error", "timeout" } } << 0 << false << true << false << false << false;
        QTest::newRow("query fails, nothing cached")
            << QJsonObject { { "error", "timeout" } } << -1 << false << false << false << false << false;
        // Neither says "no dialer": the cached answer stands.
        QTest::newRow("reply without the rows, cached access")
            << QJsonObject { { "body", QJsonObject { { "data", QJsonObject() } } } } << 1 << true << true
            << false << false << false;
        QTest::newRow("a portal's page, cached access")
            << QJsonObject { { "body", "<html>Sign in</html>" }, { "content_type", "text/html" } } << 1
            << true << true << false << false << false;
    }

    void accountFeatures()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, cache);
        QFETCH(bool, dialer);
        QFETCH(bool, checked);
        QFETCH(bool, noise);
        QFETCH(bool, transcript);
        QFETCH(bool, copilot);

        if (cache >= 0)
            store()->setDialerAccessCached(cache == 1);
        if (!fault.isEmpty())
            AvailabilityTest::fault(fault, "ClientFeatures");
        // The ids whole, as every line names them.
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(QStringLiteral("[Availability] live copilot: account %1 user %1 enabled= %2")
                           .arg(kAgentId, copilot ? "true" : "false")));
        auto a = makeService();
        QVERIFY(settle(*a));

        QVERIFY(a->copilotChecked());
        QCOMPARE(a->dialerAccess(), dialer);
        QCOMPARE(a->dialerAccessChecked(), checked);
        QCOMPARE(a->noiseCancellationEnabled(), noise);
        QCOMPARE(a->liveTranscriptEnabled(), transcript);
        QCOMPARE(a->copilotEnabled(), copilot);
        QCOMPARE(a->canDial(), dialer);
        // A completed query is remembered for the next failure; a failed one changes nothing.
        QCOMPARE(store()->dialerAccessKnown(), checked);
        if (checked)
            QCOMPARE(store()->dialerAccessCached(), dialer);
        // The own account: one id, no overrides, and the device registered all the same.
        QCOMPARE(sent("ClientFeatures").first().variables()["ids"].toVariant().toStringList(),
            QStringList { kAgentId });
        QCOMPARE(count("MemberOverride"), 0);
        QCOMPARE(count("RegisterDesktopDevice"), 1);
    }

    // A failed read is said and tried again with a growing back-off, by itself and at once when
    // the agent asks; the first answer sets the account's features.
    void aFailedFeatureReadIsSaidAndTriedAgain_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("cached"); // a dialer access known from an earlier read

        const QJsonObject timeout { { "error", "timeout" } };
        QTest::newRow("query fails at a first sign-in") << timeout << false;
        QTest::newRow("service unavailable at a first sign-in") << QJsonObject { { "status", 503 } } << false;
        QTest::newRow("reply without the rows")
            << QJsonObject { { "body", QJsonObject { { "data", QJsonObject() } } } } << false;
        QTest::newRow("a portal's page")
            << QJsonObject { { "body", "<html>Sign in</html>" }, { "content_type", "text/html" } } << false;
        QTest::newRow("query fails, access known from before") << timeout << true;
    }

    void aFailedFeatureReadIsSaidAndTriedAgain()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, cached);

        if (cached)
            store()->setDialerAccessCached(true);
        auto a = makeService();
        // Long enough that only this test fires the retries.
        a->setFeaturesRetryDelays(100000, 400000);
        AvailabilityTest::fault(fault, "ClientFeatures", 3);
        QVERIFY(settle(*a));
        QVERIFY(a->featuresFailed());
        QCOMPARE(a->dialerAccessChecked(), cached);
        QCOMPARE(a->dialerAccess(), cached);
        auto* retry = a->findChild<QTimer*>("featuresRetry");
        QVERIFY(retry && retry->isActive());
        QCOMPARE(retry->interval(), 100000);

        QVERIFY(QMetaObject::invokeMethod(retry, "timeout"));
        QVERIFY(quiet());
        QVERIFY(a->featuresFailed());
        QCOMPARE(retry->interval(), 200000);

        // Try again: the failure stands while it is asked (the card and the keyboard on its button
        // stay), said as on its way, and a second press meanwhile asks nothing more.
        QSignalSpy changes(a.get(), &AvailabilityService::changed);
        bool failureLifted = false;
        connect(a.get(), &AvailabilityService::changed, this, [&] { failureLifted |= !a->featuresFailed(); });
        a->retryFeatures();
        QVERIFY(a->featuresFailed());
        QVERIFY(a->featuresRetrying());
        QCOMPARE(changes.count(), 1);
        a->retryFeatures();
        QVERIFY(quiet());
        QVERIFY(a->featuresFailed());
        QVERIFY(!a->featuresRetrying());
        QVERIFY(!failureLifted);
        QCOMPARE(retry->interval(), 400000);
        QCOMPARE(count("ClientFeatures"), 3);

        QVERIFY(QMetaObject::invokeMethod(retry, "timeout"));
        QVERIFY(quiet());
        QCOMPARE(count("ClientFeatures"), 4);
        QVERIFY(!a->featuresFailed() && !a->featuresRetrying());
        QVERIFY(!retry->isActive());
        QVERIFY(a->dialerAccessChecked() && a->dialerAccess() && a->canDial());
        QVERIFY(a->noiseCancellationEnabled());
    }

    // A read of the features that fails, in a call or not, keeps the features last read (a call
    // keeps its copilot and transcript); only the next answer changes them.
    void aFailedFeatureReadKeepsTheFeaturesLastRead_data()
    {
        QTest::addColumn<QString>("account"); // empty: the agent's own
        QTest::addColumn<bool>("inCall");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("fault");

        const QJsonObject refused { { "error", "upstream timeout" } };
        const QJsonObject down { { "status", 503 } };
        QTest::newRow("own account read again, refused") << QString() << false << "ClientFeatures" << refused;
        QTest::newRow("own account read again, unavailable")
            << QString() << false << "ClientFeatures" << down;
        QTest::newRow("renewal, refused") << kNorthwind << false << "ClientFeatures" << refused;
        QTest::newRow("renewal in a call, refused") << kNorthwind << true << "ClientFeatures" << refused;
        QTest::newRow("renewal in a call, unavailable") << kNorthwind << true << "ClientFeatures" << down;
        QTest::newRow("renewal in a call, overrides refused")
            << kNorthwind << true << "MemberOverride" << refused;
        QTest::newRow("renewal in a call, overrides unavailable")
            << kNorthwind << true << "MemberOverride" << down;
    }

    void aFailedFeatureReadKeepsTheFeaturesLastRead()
    {
        QFETCH(QString, account);
        QFETCH(bool, inCall);
        QFETCH(QString, op);
        QFETCH(QJsonObject, fault);

        auto a = makeService();
        a->setFeaturesRetryDelays(100000, 400000); // only this test fires the retries
        QVERIFY(settle(*a, account));
        const QList<bool> read = switches(*a);
        QVERIFY(read.contains(true));
        if (inCall)
            a->setBusy(true);

        for (int failure = 1; failure <= 3; ++failure) {
            AvailabilityTest::fault(fault, op);
            if (failure == 1)
                QVERIFY(readFeaturesAgain(*a));
            else if (op == "ClientFeatures")
                QVERIFY(
                    QMetaObject::invokeMethod(a->findChild<QTimer*>("featuresRetry"), "timeout") && quiet());
            else
                QVERIFY(readFeaturesAgain(*a));
            QCOMPARE(a->featuresFailed(), op == "ClientFeatures");
            QCOMPARE(switches(*a), read);
        }

        // The next answer is the account's word: it changes them.
        script("ClientFeatures",
            features(
                QJsonArray { featureRow(QJsonObject { { "features", QJsonArray { "orvix-dialer" } } }) }));
        if (op == "ClientFeatures")
            QVERIFY(QMetaObject::invokeMethod(a->findChild<QTimer*>("featuresRetry"), "timeout") && quiet());
        else
            QVERIFY(readFeaturesAgain(*a));
        QVERIFY(!a->featuresFailed());
        QVERIFY(switches(*a) != read);
    }

    // The features last read stand only for the account they were read for: an account switched
    // to whose read fails works with them off and says so, as a first sign-in does.
    void aFailedFeatureReadKeepsOnlyThatAccountsFeatures_data()
    {
        QTest::addColumn<QStringList>("steps"); // from Northwind: accounts switched to, or "renewal"
        QTest::addColumn<bool>("accessKnown"); // the cached dialer access is kept; else emptied
        QTest::addColumn<QList<bool>>("after"); // as switches() lists them; empty: Northwind's

        // Acme has no override of the member's.
        QTest::newRow("another account's read fails, dialer access known")
            << QStringList { kAcme } << true << QList<bool> { true, true, false, false, false };
        QTest::newRow("another account's read fails, dialer access unknown")
            << QStringList { kAcme } << false << QList<bool> { false, false, false, false, false };
        QTest::newRow("the same account's renewal fails")
            << QStringList { "renewal" } << true << QList<bool>();
        QTest::newRow("back to the first account after the other's read failed, its read fails too")
            << QStringList { kAcme, kNorthwind } << true << QList<bool>();
    }

    void aFailedFeatureReadKeepsOnlyThatAccountsFeatures()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, accessKnown);
        QFETCH(QList<bool>, after);

        auto a = makeService();
        a->setFeaturesRetryDelays(100000, 400000); // only this test fires the retries
        QVERIFY(settle(*a, kNorthwind));
        const QList<bool> northwind = switches(*a);
        QVERIFY(northwind.contains(true));
        if (!accessKnown)
            store()->clearDialerAccessCache();

        for (const QString& step : steps) {
            AvailabilityTest::fault({ { "error", "upstream timeout" } }, "ClientFeatures");
            if (step == "renewal") {
                QVERIFY(readFeaturesAgain(*a));
            } else {
                a->switchToAccount(step);
                QTRY_COMPARE(a->accountAdminId(), step);
                QVERIFY(quiet());
            }
            // Said as at a first sign-in, and tried again.
            QVERIFY(a->featuresFailed());
            QVERIFY(a->findChild<QTimer*>("featuresRetry")->isActive());
        }
        QCOMPARE(switches(*a), after.isEmpty() ? northwind : after);
    }

    void memberOverrides_data()
    {
        QTest::addColumn<QJsonObject>("fault"); // empty: the fixture's override
        QTest::addColumn<bool>("dialer");
        QTest::addColumn<bool>("noise");
        QTest::addColumn<bool>("transcript");
        QTest::addColumn<bool>("copilot");
        QTest::addColumn<QString>("note"); // "" when nothing applies
        QTest::addColumn<bool>("noDialerLine");

        const auto keys = [](const QJsonArray& k) { return QJsonObject { { "body", overrideKeys(k) } }; };
        // Northwind's own features: dialer, AI suggestions, live transcript.
        QTest::newRow("fixture") << QJsonObject() << true << true << false << true
                                 << "-dialer-live-transcription +dialer-noise-cancellation" << false;
        QTest::newRow("'!' then '/' switch off; plain key switches on")
            << keys({ "!/orvix-dialer", "ai-recommendation" }) << false << false << true << true
            << "-orvix-dialer +ai-recommendation" << true;
        QTest::newRow("'/!' is no known key")
            << keys({ "/!orvix-dialer" }) << true << false << true << true << "" << false;
        QTest::newRow("a later key wins") << keys({ "orvix-dialer", " !orvix-dialer " }) << false << false
                                          << true << true << "+orvix-dialer -orvix-dialer" << true;
        QTest::newRow("blank and unknown keys only")
            << keys({ "  ", "", "x-unknown", "!nothing" }) << true << false << true << true << "" << false;
        QTest::newRow("no override row")
            << QJsonObject { { "body", reply("orvix_rbac_member_feature_override", QJsonArray()) } } << true
            << false << true << true << "" << false;
        QTest::newRow("overrides unavailable: the account's switches stand")
            << QJsonObject { { "error", "no such view" } } << true << false << true << true << "" << false;
    }

    void memberOverrides()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, dialer);
        QFETCH(bool, noise);
        QFETCH(bool, transcript);
        QFETCH(bool, copilot);
        QFETCH(QString, note);
        QFETCH(bool, noDialerLine);

        if (!fault.isEmpty())
            AvailabilityTest::fault(fault, "MemberOverride");
        if (!note.isEmpty())
            QTest::ignoreMessage(QtInfoMsg,
                qPrintable(
                    QStringLiteral("[Availability] member %1 overrides applied: %2").arg(kAgentId, note)));
        if (fault.contains("error"))
            QTest::ignoreMessage(QtInfoMsg,
                "[Availability] member overrides unavailable (account settings stand): <12 chars>");
        if (noDialerLine)
            QTest::ignoreMessage(
                QtInfoMsg, qPrintable(QStringLiteral("[Availability] %1 has no dialer").arg(kNorthwind)));
        auto a = makeService();
        int changesAfterFeatures = 0;
        connect(a.get(), &AvailabilityService::changed, this,
            [&] { changesAfterFeatures += a->copilotChecked(); });
        QVERIFY(settle(*a, kNorthwind));

        const Sent asked = sent("MemberOverride").first();
        QCOMPARE(asked.variables(), (QJsonObject { { "admin", kNorthwind }, { "member", kAgentId } }));
        QCOMPARE(asked.bearer(), store()->tenantToken);
        QCOMPARE(a->dialerAccess(), dialer);
        QCOMPARE(a->noiseCancellationEnabled(), noise);
        QCOMPARE(a->liveTranscriptEnabled(), transcript);
        QCOMPARE(a->copilotEnabled(), copilot);
        QCOMPARE(store()->dialerAccessCached(), dialer);
        // Features and overrides are announced together, once, overrides applied or not.
        QCOMPARE(changesAfterFeatures, 1);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilityFeatures)
#include "tst_AvailabilityFeatures.moc"

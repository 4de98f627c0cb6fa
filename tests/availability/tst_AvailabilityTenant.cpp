// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Working under an administrator's account, against the sandbox: the minted account token and
// its renewal time, the account's features and the member's overrides, the desktop device row,
// and which token each operation carries.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <memory>

#include "AccountServiceFixture.h"
#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"

using namespace AvailabilityTest;

namespace {
QString base64Url(const QByteArray& raw)
{
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

/// A JWT-shaped token around `payload`; with `lengthMod4` the payload's Base64url text is made
/// that long modulo 4 (2 or 3 need "==" or "=" to decode).
QString tokenWith(QJsonObject payload, int lengthMod4 = -1)
{
    QString encoded;
    for (QString pad;; pad += QLatin1Char('x')) {
        if (!pad.isEmpty())
            payload.insert("pad", pad);
        encoded = base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
        if (lengthMod4 < 0 || encoded.size() % 4 == lengthMod4)
            break;
    }
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + encoded + ".c2lnbmF0dXJl";
}

QJsonObject expIn(qint64 seconds)
{
    return { { "sub", kAgentId }, { "exp", QDateTime::currentSecsSinceEpoch() + seconds } };
}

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

class TestAvailabilityTenant : public AccountServiceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startSession(); }

    void init() { QVERIFY(m_session->restart()); }

    // -- the account token ------------------------------------------------------------------------

    void renewalTimeFromTheTokensExpiry_data()
    {
        // The token is made when the row runs: "sandbox" is the backend's own (valid 1 h), "exp"
        // one that expires `seconds` from then, with `lengthMod4` on its payload when >= 0.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("lengthMod4");
        QTest::addColumn<int>("expectedMs");
        QTest::addColumn<int>("toleranceMs");

        QTest::newRow("minted by the backend, valid 1 h: after 55 min")
            << "sandbox" << 0 << -1 << 3300000 << 3000;
        QTest::newRow("exp in 10 min: after 5 min") << "exp" << 600 << -1 << 300000 << 3000;
        QTest::newRow("exp in 7 min: after 2 min") << "exp" << 420 << -1 << 120000 << 3000;
        QTest::newRow("exp in 6 min: after 1 min") << "exp" << 360 << -1 << 60000 << 0;
        QTest::newRow("exp in 1 min: after 1 min") << "exp" << 60 << -1 << 60000 << 0;
        QTest::newRow("expired an hour ago: after 1 min") << "exp" << -3600 << -1 << 60000 << 0;
        QTest::newRow("exp in 30 days: after 23 h") << "exp" << 30 * 86400 << -1 << 82800000 << 0;
        QTest::newRow("payload of length 4n+2, padded with '=='") << "exp" << 600 << 2 << 300000 << 3000;
        QTest::newRow("payload of length 4n+3, padded with '='") << "exp" << 600 << 3 << 300000 << 3000;
        QTest::newRow("no '.': after 12 h") << "opaque-account-token" << 0 << -1 << 43200000 << 0;
        QTest::newRow("exp given as text: after 12 h") << "exp as text" << 600 << -1 << 43200000 << 0;
        QTest::newRow("no exp: after 12 h") << "no exp" << 0 << -1 << 43200000 << 0;
        QTest::newRow("payload not Base64url: after 12 h")
            << "aGVhZGVy.%%%%.c2ln" << 0 << -1 << 43200000 << 0;
        QTest::newRow("payload not an object: after 12 h")
            << "aGVhZGVy.WzEsMl0.c2ln" << 0 << -1 << 43200000 << 0;
    }

    void renewalTimeFromTheTokensExpiry()
    {
        QFETCH(QString, kind);
        QFETCH(int, seconds);
        QFETCH(int, lengthMod4);
        QFETCH(int, expectedMs);
        QFETCH(int, toleranceMs);

        QString token = kind;
        if (kind == "exp")
            token = tokenWith(expIn(seconds), lengthMod4);
        else if (kind == "exp as text")
            token = tokenWith({ { "exp", QString::number(QDateTime::currentSecsSinceEpoch() + seconds) } });
        else if (kind == "no exp")
            token = tokenWith({ { "sub", kAgentId } });
        if (lengthMod4 >= 0)
            QCOMPARE(token.section('.', 1, 1).size() % 4, lengthMod4);
        if (kind != "sandbox")
            script("RbacSwitchToAdmin", minted(token, kNorthwind));
        auto a = makeService();
        QVERIFY(settle(*a, kNorthwind));
        if (kind != "sandbox")
            QCOMPARE(store()->tenantToken, token);
        QTimer* t = renewal(*a);
        QVERIFY(t && t->isActive() && t->isSingleShot());
        QVERIFY2(qAbs(t->interval() - expectedMs) <= toleranceMs,
            qPrintable(QStringLiteral("renewal armed for %1 ms").arg(t->interval())));
    }

    void mintReplies_data()
    {
        QTest::addColumn<QJsonObject>("fault"); // empty: the backend's own answer
        QTest::addColumn<QString>("tenantId");
        QTest::addColumn<bool>("tenantToken");
        QTest::addColumn<QStringList>("featureIds");

        QTest::newRow("minted") << QJsonObject() << kNorthwind << true
                                << QStringList { kNorthwind, kAgentId };
        QTest::newRow("minted without an id: the requested account")
            << QJsonObject { { "body", minted("t.e.k", "") } } << kNorthwind << true
            << QStringList { kNorthwind, kAgentId };
        QTest::newRow("no token: the agent's own account")
            << QJsonObject { { "body", minted("", kNorthwind) } } << kAgentId << false
            << QStringList { kAgentId };
        QTest::newRow("refused: the agent's own account") << QJsonObject { { "error", "permission denied" } }
                                                          << kAgentId << false << QStringList { kAgentId };
    }

    void mintReplies()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, tenantId);
        QFETCH(bool, tenantToken);
        QFETCH(QStringList, featureIds);

        if (!fault.isEmpty())
            AvailabilityTest::fault(fault, "RbacSwitchToAdmin");
        if (fault.contains("error"))
            QTest::ignoreMessage(QtWarningMsg,
                qPrintable(QStringLiteral("[Availability] switch to admin %1 FAILED: <17 chars>")
                               .arg(kNorthwind)));
        else if (!tenantToken)
            QTest::ignoreMessage(QtWarningMsg,
                qPrintable(
                    QStringLiteral("[Availability] switch to admin %1 returned no token").arg(kNorthwind)));
        auto a = makeService();
        QVERIFY(settle(*a, kNorthwind));

        QCOMPARE(sent("RbacSwitchToAdmin").first().variables(),
            (QJsonObject { { "target_admin_id", kNorthwind } }));
        QCOMPARE(store()->tenantId, tenantId);
        QCOMPARE(!store()->tenantToken.isEmpty(), tenantToken);
        // Without a token the flags name the account actually in effect, the own one, and say
        // which switch failed.
        QCOMPARE(a->isAdmin(), !tenantToken);
        QCOMPARE(a->accountAdminId(), tenantToken ? kNorthwind : QString());
        QCOMPARE(a->switchFailedId(), tenantToken ? QString() : kNorthwind);
        // Every settled token, good or not, is followed by the feature query.
        const Sent asked = sent("ClientFeatures").first();
        QCOMPARE(asked.variables()["ids"].toVariant().toStringList(), featureIds);
        QCOMPARE(asked.bearer(), tenantToken ? store()->tenantToken : m_session->ownToken());
        QVERIFY(a->copilotChecked());
        QCOMPARE(count("MemberOverride"), tenantToken ? 1 : 0);
    }

    void renewalMintsAgainUnlessBackOnTheOwnAccount()
    {
        auto a = makeService();
        QVERIFY(settle(*a, kNorthwind));
        const QString first = store()->tenantToken;
        QTimer* t = renewal(*a);
        QVERIFY(t);
        sandbox().reset();

        QTest::ignoreMessage(QtInfoMsg, "[Availability] re-minting admin-tenant token before expiry");
        QVERIFY(QMetaObject::invokeMethod(t, "timeout"));
        QVERIFY(quiet());
        // A new token, then the whole account sequence again.
        QCOMPARE(ops(),
            (QStringList {
                "RbacSwitchToAdmin", "ClientFeatures", "RegisterDesktopDevice", "MemberOverride" }));
        QVERIFY(!store()->tenantToken.isEmpty());
        QVERIFY(store()->tenantToken != first);
        QVERIFY(t->isActive());

        a->switchToAccount(QString());
        QVERIFY(quiet());
        sandbox().reset();
        QVERIFY(QMetaObject::invokeMethod(t, "timeout"));
        QVERIFY(quiet());
        QCOMPARE(count("RbacSwitchToAdmin"), 0);
    }

    // -- features ---------------------------------------------------------------------------------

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
        QTest::newRow("no rows") << rows({}) << 1 << false << true << false << false << false;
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
                qPrintable(QStringLiteral("[Availability] member 3f6c1a52 overrides applied: %1").arg(note)));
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

    // -- the device row and the tokens ------------------------------------------------------------

    void theDesktopDeviceRow()
    {
        auto a = makeService();
        const QString device = store()->deviceId();
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(
                QStringLiteral("[Availability] registered this desktop install, device %1 version 1.5.6")
                    .arg(device.left(8))));
        QVERIFY(settle(*a));
        const QList<Sent> rows = sent("RegisterDesktopDevice");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().variables()["obj"].toObject(),
            (QJsonObject { { "client_id", kAgentId }, { "device_id", device }, { "platform", "windows" },
                { "type", "desktop 1.5.6" }, { "token", "desktop:" + device }, { "is_enabled", false } }));
        QCOMPARE(rows.first().bearer(), m_session->ownToken());

        fail("RegisterDesktopDevice", "constraint violation");
        QTest::ignoreMessage(QtWarningMsg, "[Availability] desktop device registration failed: <20 chars>");
        a->fetch();
        QVERIFY(QTest::qWaitFor([&] { return !a->loading(); }, TestWaits::kCeilingMs));
        QVERIFY(quiet());
        QVERIFY(a->dialerAccess());
    }

    void eachOperationCarriesItsToken_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("accountToken");
        QTest::newRow("mapped accounts") << "RbacMappedAccounts" << false;
        QTest::newRow("availability under the account") << "RbacMyAvailability" << false;
        QTest::newRow("token minting") << "RbacSwitchToAdmin" << false;
        QTest::newRow("features") << "ClientFeatures" << true;
        QTest::newRow("member overrides") << "MemberOverride" << true;
        QTest::newRow("device row") << "RegisterDesktopDevice" << false;
        QTest::newRow("availability write") << "RbacSetMyAvailability" << false;
    }

    void eachOperationCarriesItsToken()
    {
        QFETCH(QString, op);
        QFETCH(bool, accountToken);

        auto a = makeService();
        QVERIFY(settle(*a, kNorthwind));
        a->setMode(QStringLiteral("available"));
        QVERIFY(quiet());
        QVERIFY(!store()->tenantToken.isEmpty());
        const QList<Sent> requests = sent(op);
        QVERIFY(!requests.isEmpty());
        for (const Sent& s : requests)
            QCOMPARE(s.bearer(), accountToken ? store()->tenantToken : m_session->ownToken());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilityTenant)
#include "tst_AvailabilityTenant.moc"

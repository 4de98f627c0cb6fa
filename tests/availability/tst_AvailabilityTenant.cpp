// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Working under an administrator's account, against the sandbox: the minted account token and
// its renewal time, the account's features and the member's overrides, the desktop device row,
// and which token each operation carries.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <memory>

#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"
#include "TenantToken.h"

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

QJsonObject minted(const QString& token, const QString& id)
{
    return reply("rbac_switch_to_admin", QJsonObject { { "auth_token", token }, { "id", id } });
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

const QJsonObject kUnreachable { { "error", "could not connect to server" } };
} // namespace

class TestAvailabilityTenant : public QObject
{
    Q_OBJECT
    std::unique_ptr<Session> m_session;

    Store* store() const { return m_session->store(); }
    std::unique_ptr<AvailabilityService> makeService()
    {
        return std::make_unique<AvailabilityService>(m_session->gql(), store());
    }
    bool settle(AvailabilityService& a, const QString& remembered = QString())
    {
        store()->setPreferredAdminId(remembered);
        a.fetch();
        return QTest::qWaitFor([&] { return !a.loading(); }, TestWaits::kCeilingMs) && quiet();
    }
    static QTimer* renewal(AvailabilityService& a) { return a.findChild<QTimer*>("tenantRenewal"); }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<Session>(this);
    }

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
        // Read before anything runs the event loop: the retry is due in 500 ms and may go through
        // while the sandbox is asked below.
        auto* retry = a->findChild<QTimer*>("switchRetry");
        const bool retryArmed = retry && retry->isActive();

        // Honest meanwhile: the own account in the flags, the tenant and the account's data.
        QVERIFY(!a->loading());
        QVERIFY(a->isAdmin());
        QCOMPARE(a->accountAdminId(), QString());
        QCOMPARE(a->switchFailedName(), QStringLiteral("Northwind Collections"));
        QCOMPARE(store()->tenantId, kAgentId);
        QVERIFY(store()->tenantToken.isEmpty());
        QCOMPARE(store()->preferredAdminId(), kNorthwind);
        QVERIFY(retryArmed);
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
        QTRY_COMPARE_WITH_TIMEOUT(a->accountAdminId(), kNorthwind, 30000);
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

    // -- a renewal that fails ---------------------------------------------------------------------

    void aFailedRenewalKeepsTheHeldTokenUntilItExpires_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("failures"); // answers of the fault before the backend's own; -1: all
        QTest::addColumn<QString>("start"); // "renewal" (its timer) or "discovery" (which mints again)
        QTest::addColumn<int>("ttl"); // seconds the first token lives; 0: the backend's hour
        QTest::addColumn<bool>("inCall");

        QTest::newRow("unreachable twice: renewed on the third try")
            << kUnreachable << 2 << "renewal" << 0 << false;
        QTest::newRow("service unavailable")
            << QJsonObject { { "status", 503 } } << 1 << "renewal" << 0 << false;
        QTest::newRow("no token in the reply")
            << QJsonObject { { "body", minted("", kNorthwind) } } << 1 << "renewal" << 0 << false;
        QTest::newRow("the discovery's new token fails twice")
            << kUnreachable << 2 << "discovery" << 0 << false;
        QTest::newRow("fails on: the own account once the token has expired")
            << kUnreachable << -1 << "renewal" << 4 << false;
        QTest::newRow("expires inside a call: the own account once the call is over")
            << kUnreachable << -1 << "renewal" << 4 << true;
    }

    void aFailedRenewalKeepsTheHeldTokenUntilItExpires()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, failures);
        QFETCH(QString, start);
        QFETCH(int, ttl);
        QFETCH(bool, inCall);

        if (ttl > 0)
            QVERIFY(tokensLive(ttl));
        auto a = makeService();
        a->setSwitchRetryDelays(300, 900);
        QVERIFY(settle(*a, kNorthwind));
        const QString held = store()->tenantToken;
        const std::optional<qint64> expiresAt = TenantToken::expiryMs(held);
        QVERIFY(expiresAt);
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
        QVERIFY(a->findChild<QTimer*>("switchRetry")->isActive());
    }

    // -- no switch inside a call --------------------------------------------------------------------

    void aSwitchWaitsForTheCallToEnd_data()
    {
        QTest::addColumn<QString>("from"); // "own", "Northwind", or "failed": own after a switch failed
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
    }

    void aSwitchWaitsForTheCallToEnd()
    {
        QFETCH(QString, from);
        QFETCH(QString, how);
        QFETCH(QString, to);

        auto a = makeService();
        // Only what the row does brings the switch about.
        a->setSwitchRetryDelays(600000, 600000);
        QVERIFY(settle(*a, from == "Northwind" ? kNorthwind : QString()));
        if (from == "failed") {
            AvailabilityTest::fault(kUnreachable, "RbacSwitchToAdmin");
            a->switchToAccount(kNorthwind);
            QTRY_COMPARE(a->switchFailedId(), kNorthwind);
            QVERIFY(quiet());
        }
        const QString admin = a->accountAdminId();
        const QString tenant = store()->tenantId;
        const QString token = store()->tenantToken;
        QStringList announced;
        connect(a.get(), &AvailabilityService::changed, this, [&] { announced << a->accountAdminId(); });

        a->setBusy(true);
        if (how == "Retry")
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
        QCOMPARE(store()->tenantId, to.isEmpty() ? kAgentId : to);
        QCOMPARE(store()->tenantToken.isEmpty(), to.isEmpty());
        const Sent features = sent("ClientFeatures").last();
        QCOMPARE(features.bearer(), to.isEmpty() ? m_session->ownToken() : store()->tenantToken);
        QCOMPARE(store()->preferredAdminId(), to);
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
        a->setSwitchRetryDelays(600000, 600000);
        QVERIFY(settle(*a, from == "Northwind" ? kNorthwind : QString()));
        if (from == "failed") {
            AvailabilityTest::fault(kUnreachable, "RbacSwitchToAdmin");
            a->switchToAccount(kNorthwind);
            QTRY_COMPARE(a->switchFailedId(), kNorthwind);
            QVERIFY(quiet());
        }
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

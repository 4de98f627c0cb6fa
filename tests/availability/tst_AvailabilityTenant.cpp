// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Working under an administrator's account, against the sandbox: the minted account token and
// its renewal time, the desktop device row, and which token each operation carries.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <memory>

#include "AccountServiceFixture.h"
#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"

using namespace AvailabilityTest;

namespace {
// Base64 in the URL alphabet ('-' and '_' for '+' and '/') with its '=' signs dropped, as JWT
// segments are written.
QString base64Url(const QByteArray& raw)
{
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

/// A JWT-shaped token around `payload`; with `lengthMod4` the payload's Base64url text is made
/// that long modulo 4 (2 or 3 need "==" or "=" to decode).
QString tokenWith(QJsonObject payload, int lengthMod4 = -1)
{
    QString encoded;
    // Each padded pass makes the JSON one byte longer, so three lengths in a row cover every
    // remainder unpadded Base64 can have: 10 bytes give 14 characters (2), 11 give 15 (3), 12 give
    // 16 (0). A remainder of 1 can't occur, and asking for it would loop forever.
    for (QString pad;; pad += QLatin1Char('x')) {
        // The first pass leaves the payload alone, so without `lengthMod4` the token holds just
        // the claims it was given.
        if (!pad.isEmpty())
            payload.insert("pad", pad);
        encoded = base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
        if (lengthMod4 < 0 || encoded.size() % 4 == lengthMod4)
            break;
    }
    // The third segment is the same text whatever the payload, so it is not computed over the
    // other two.
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + encoded + ".c2lnbmF0dXJl";
}

// The claims of a token that expires `seconds` from the call. A negative value gives a time gone
// by (-3600 is an hour ago), and `exp` is a JSON number because the same time given as text is not
// taken as an expiry.
QJsonObject expIn(qint64 seconds)
{
    return { { "sub", kAgentId }, { "exp", QDateTime::currentSecsSinceEpoch() + seconds } };
}

} // namespace

// Each test sets its scripted reply or fault first, then makes a service and lets it settle,
// because the switch to the account is requested while it settles. The results are read from three
// places: the store (account and token), the service's renewal timer, and the requests the sandbox
// received with their variables and bearer.
class TestAvailabilityTenant : public AccountServiceFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startSession(); }

    // QtTest calls this before every data row too, so no row starts from the session the last one
    // left. If the restart fails, the row is not run.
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
        // 3000 where the time spent between making the token and arming the timer shortens the
        // result; 0 where the result is a limit or the 12 h default, which the clock can't move.
        QTest::addColumn<int>("toleranceMs");

        // Renewal is due 5 min before expiry: 3600 s - 300 s = 3300 s.
        QTest::newRow("minted by the backend, valid 1 h: after 55 min")
            << "sandbox" << 0 << -1 << 3300000 << 3000;
        QTest::newRow("exp in 10 min: after 5 min") << "exp" << 600 << -1 << 300000 << 3000;
        QTest::newRow("exp in 7 min: after 2 min") << "exp" << 420 << -1 << 120000 << 3000;
        // At most 360 s - 300 s = 60 s remain, and any delay takes it below that, so the 1 min
        // floor makes the result exact.
        QTest::newRow("exp in 6 min: after 1 min") << "exp" << 360 << -1 << 60000 << 0;
        // 60 s - 300 s is negative; the floor of 1 min keeps the timer from firing at once, over
        // and over.
        QTest::newRow("exp in 1 min: after 1 min") << "exp" << 60 << -1 << 60000 << 0;
        QTest::newRow("expired an hour ago: after 1 min") << "exp" << -3600 << -1 << 60000 << 0;
        // Uncapped this would be 2592000 s - 300 s, or 2591700000 ms, more than a 32-bit int
        // interval can hold (2147483647). The cap is 23 h = 82800 s.
        QTest::newRow("exp in 30 days: after 23 h") << "exp" << 30 * 86400 << -1 << 82800000 << 0;
        QTest::newRow("payload of length 4n+2, padded with '=='") << "exp" << 600 << 2 << 300000 << 3000;
        QTest::newRow("payload of length 4n+3, padded with '='") << "exp" << 600 << 3 << 300000 << 3000;
        // A kind that the test body doesn't know is used as the token itself, here one with no
        // payload segment to read.
        QTest::newRow("no '.': after 12 h") << "opaque-account-token" << 0 << -1 << 43200000 << 0;
        // The same 600 s as a number would give 5 min; as text it counts as no expiry at all.
        QTest::newRow("exp given as text: after 12 h") << "exp as text" << 600 << -1 << 43200000 << 0;
        QTest::newRow("no exp: after 12 h") << "no exp" << 0 << -1 << 43200000 << 0;
        QTest::newRow("payload not Base64url: after 12 h")
            << "aGVhZGVy.%%%%.c2ln" << 0 << -1 << 43200000 << 0;
        QTest::newRow("payload not an object: after 12 h")
            << "aGVhZGVy.WzEsMl0.c2ln" << 0 << -1 << 43200000 << 0;
    }

    // Has the service mint the row's token and reads the time its renewal timer was armed for, so
    // nothing waits for the timer to fire.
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
        // Confirms that the row really tests a payload that needs padding.
        if (lengthMod4 >= 0)
            QCOMPARE(token.section('.', 1, 1).size() % 4, lengthMod4);
        // Has to come before the service settles; the "sandbox" row scripts nothing and so gets
        // the backend's own token.
        if (kind != "sandbox")
            script("RbacSwitchToAdmin", minted(token, kNorthwind));
        auto a = makeService();
        QVERIFY(settle(*a, kNorthwind));
        // Ties the timer checked below to this row's token and not to another one.
        if (kind != "sandbox")
            QCOMPARE(store()->tenantToken, token);
        QTimer* t = renewal(*a);
        QVERIFY(t && t->isActive() && t->isSingleShot());
        // interval() is the full time the timer was armed for, not what is left of it, so time
        // spent settling after that doesn't count.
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
        // The reply's id is empty, so the id that was asked for has to end up in the store.
        QTest::newRow("minted without an id: the requested account")
            << QJsonObject { { "body", minted("t.e.k", "") } } << kNorthwind << true
            << QStringList { kNorthwind, kAgentId };
        // An account id without a token does not switch: the reply names the account, yet the
        // agent's own one stays in effect.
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

        // Qualified because the local `fault` hides the helper of the same name.
        if (!fault.isEmpty())
            AvailabilityTest::fault(fault, "RbacSwitchToAdmin");
        // The log gives only the length of the error text: "permission denied" has 17 characters.
        // QtTest fails the test if an announced message never comes.
        if (fault.contains("error"))
            QTest::ignoreMessage(QtWarningMsg,
                qPrintable(
                    QStringLiteral("[Availability] switch to admin %1 FAILED: <17 chars>").arg(kNorthwind)));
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
        // The order counts as well: the account first, then the agent; without a token the agent
        // alone.
        QCOMPARE(asked.variables()["ids"].toVariant().toStringList(), featureIds);
        QCOMPARE(asked.bearer(), tenantToken ? store()->tenantToken : m_session->ownToken());
        QVERIFY(a->copilotChecked());
        // Overrides are asked for only under an account token.
        QCOMPARE(count("MemberOverride"), tenantToken ? 1 : 0);
    }

    // Fires the timer's signal by hand instead of waiting out the 55 min, once under the account
    // and once back on the agent's own.
    void renewalMintsAgainUnlessBackOnTheOwnAccount()
    {
        auto a = makeService();
        QVERIFY(settle(*a, kNorthwind));
        const QString first = store()->tenantToken;
        QTimer* t = renewal(*a);
        QVERIFY(t);
        // From here ops() and count() tell of the renewal alone, not of the first settling.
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
        // Even if the timer fires after the switch back, no token may be minted for the account
        // that was left.
        QVERIFY(QMetaObject::invokeMethod(t, "timeout"));
        QVERIFY(quiet());
        QCOMPARE(count("RbacSwitchToAdmin"), 0);
    }

    // -- the device row and the tokens ------------------------------------------------------------

    void theDesktopDeviceRow()
    {
        // The row is registered once per settling, under the agent's own token; the second half
        // makes that registration fail.
        auto a = makeService();
        const QString device = store()->deviceId();
        // The log shows only the first 8 characters of the device id.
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
        // A refused registration must not hold up the rest: loading still ends and dialer access
        // stays.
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
        // One settling under the account plus one availability write produces every operation in
        // the table; the row then picks out its own.
        QFETCH(QString, op);
        QFETCH(bool, accountToken);

        auto a = makeService();
        QVERIFY(settle(*a, kNorthwind));
        // Settling sends no availability write of its own accord that the test could rely on, so
        // the mode is set to cause one.
        a->setMode(QStringLiteral("available"));
        QVERIFY(quiet());
        QVERIFY(!store()->tenantToken.isEmpty());
        const QList<Sent> requests = sent(op);
        // Without this an operation that was never sent would pass, as the loop would have nothing
        // to compare.
        QVERIFY(!requests.isEmpty());
        // Every request counts, not just the last: a ClientFeatures sent under the agent's token
        // before the minting would fail here.
        for (const Sent& s : requests)
            QCOMPARE(s.bearer(), accountToken ? store()->tenantToken : m_session->ownToken());
    }
};

// The Q_OBJECT class is defined in this .cpp, so moc's output is included below, after the class
// it needs to see.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilityTenant)
#include "tst_AvailabilityTenant.moc"

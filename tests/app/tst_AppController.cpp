// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "AppController.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "CapSolver.h"
#include "DialerService.h"
#include "GraphQLClient.h"
#include "MeteredNetworkAccessManager.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using SandboxHelpers::count;
using SandboxHelpers::json;
using SandboxHelpers::sandbox;

namespace {
// Token parts use the URL-safe alphabet without padding, the form a JWT carries, so the claims
// reader is fed what a real token would hold.
QByteArray b64url(const QByteArray& raw)
{
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Joins header, payload and a fixed "sig" with dots. The signature is no real one, so such a token
// only suits code that reads claims without verifying them, as the jwtClaims rows do.
QString tokenWithClaims(const QByteArray& claimsJson)
{
    return QString::fromLatin1(b64url(R"({"alg":"none"})") + '.' + b64url(claimsJson) + ".sig");
}

// Position of the first request for op in the sandbox's log, searching from index from inclusive.
// Comparing two positions shows which request arrived first.
int firstIndex(Sandbox& sandbox, const QString& op, int from = 0)
{
    // The log is fetched anew on each call, so a QTRY macro around this function sees requests
    // that arrive between its polls.
    const QJsonArray requests = sandbox.requests();
    for (int i = from; i < requests.size(); ++i) {
        if (requests.at(i).toObject().value(QStringLiteral("op")).toString() == op)
            return i;
    }
    // Below every real index, so "greater than the earlier request" stays false until the later
    // one is logged, and the polling goes on.
    return -1;
}
} // namespace

// The store and services are built once and shared by the cases, while each case that needs an
// AppController makes its own on the stack. The controller and its timer end with the case; what
// the services hold does not, which is why init() resets them. Whether a case signs in before or
// after making the controller matters: before exercises a restored session, after exercises a
// fresh sign-in.
class TestAppController : public QObject
{
    Q_OBJECT
    MeteredNetworkAccessManager m_nam;
    GraphQLClient* m_gql = nullptr;
    Store* m_store = nullptr;
    AuthService* m_auth = nullptr;
    AvailabilityService* m_availability = nullptr;
    DialerService* m_dialer = nullptr;

    // Counts the renewals that carried this very refresh token. A plain count of RefreshTokenV5
    // would also take in a late request from another case's controller, which carries a different
    // token.
    static int renewalsOf(const QString& refreshToken)
    {
        int n = 0;
        // The comparison binds tighter than +=, so each request adds 1 or 0: of two renewals with
        // only one carrying the token, n ends at 1.
        for (const SandboxHelpers::Sent& s : SandboxHelpers::sent(QStringLiteral("RefreshTokenV5")))
            n += s.body.value(QStringLiteral("variables"))
                     .toObject()
                     .value(QStringLiteral("refresh_token"))
                     .toString()
                == refreshToken;
        return n;
    }

    // Shortens the running controller's renewal period so a case sees several renewals within its
    // wait. Call it after the controller is made, and after anything that must happen before the
    // next renewal.
    static void speedUpRefresh(AppController& app)
    {
        // The timer is found by type alone; the interval check makes sure it is the refresh timer.
        // A failed QVERIFY here leaves only this helper: the case is marked failed but its
        // remaining lines still run.
        auto* timer = app.findChild<QTimer*>();
        QVERIFY(timer && timer->interval() == AppController::kRefreshIntervalMs);
        // On an active timer this restarts the countdown, so the next renewal comes about 100 ms
        // from now rather than after the old interval.
        timer->setInterval(100);
    }

private slots:
    // Isolation comes first, before the store and the services that use it are built. All of them
    // are children of the test object and last through every case.
    void initTestCase()
    {
        TestEnv::isolate();
        m_gql = new GraphQLClient(&m_nam, this);
        m_store = new Store(this);
        m_auth = new AuthService(m_gql, new CapSolver(m_gql, this), m_store, this);
        m_availability = new AvailabilityService(m_gql, m_store, this);
        m_dialer = new DialerService(m_gql, m_store, this);
    }

    // Runs before every case and before every data row. The services are reset ahead of the
    // sandbox, so that the log the cases count in starts after their old work is dropped.
    void init()
    {
        // Whatever an earlier case left running (retries, replies in flight) is dropped here.
        m_availability->reset();
        m_dialer->reset();
        sandbox().reset();
        m_store->clearAuth();
        // Any answer may take long; the case whose server never answers shortens it.
        m_gql->setTransferTimeout(TestWaits::kCeilingMs);
    }

    // Each row is a typed number and what must be dialled; an empty result means no number. The
    // rows fix the order of the rules: digits become ASCII, then zeros and length decide the
    // country code.
    void normalizePhone_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("plus, blanks, hyphens") << "+1 555-010 0199"
                                               << "+15550100199";
        // Two zeros are the international prefix and become the plus, so 00987 gives +987 with no
        // length check on what follows.
        QTest::newRow("leading zeros") << "00987"
                                       << "+987";
        QTest::newRow("only zeros") << "000"
                                    << "";
        QTest::newRow("plus after a digit dropped") << "98+76"
                                                    << "+9876";
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("lone plus") << "+"
                                   << "+";
        QTest::newRow("star and hash dropped") << "*#"
                                               << "";
        // Exactly ten digits without a plus are read as national and get 91 in front.
        QTest::newRow("ten-digit national number") << "98765 43210"
                                                   << "+919876543210";
        // One leading zero is dropped, which leaves ten digits, and these then get 91 like any
        // national number.
        QTest::newRow("trunk zero then ten digits") << "0 98765 43210"
                                                    << "+919876543210";
        QTest::newRow("eleven digits stay as they are") << "15550100199"
                                                        << "+15550100199";
        // Already carries its country code, so only the plus is added; a second 91 would make
        // another number.
        QTest::newRow("twelve digits with 91") << "919876543210"
                                               << "+919876543210";
        // What follows the 00 is 6561234567, ten digits long. Were length looked at before the
        // prefix, it would pass for a national number and come out as +916561234567.
        QTest::newRow("international prefix keeps its country") << "0065 6123 4567"
                                                                << "+6561234567";
        // Digits of any script are ASCII digits before any other rule reads them: the backend
        // dials ASCII.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٩٨٧") << "+987";
        QTest::newRow("Arabic-Indic digits behind a plus")
            << QString::fromUtf8("+٩١٩٨١٢٣٤٥٦٧٢") << "+919812345672";
        QTest::newRow("Devanagari national number") << QString::fromUtf8("९८१२३ ४५६७२") << "+919812345672";
        QTest::newRow("trunk zero in other digits") << QString::fromUtf8("٠٩٨١٢٣-٤٥٦٧٢") << "+919812345672";
        QTest::newRow("international prefix in other digits")
            << QString::fromUtf8("००६५ ६१२३ ४५६७") << "+6561234567";
        // Each of these digits takes two QChars in a QString, so a check of single QChars would
        // not recognise them as digits.
        QTest::newRow("digits beyond the basic plane") << QString::fromUtf8("𝟗𝟖𝟕") << "+987";
        QTest::newRow("digits of two scripts") << QString::fromUtf8("+91 ९८१२३ ४५६७२") << "+919812345672";
        // More zeros than a prefix has, or a country code starting with one: no number, rather
        // than the rest dialled as a country code it is not.
        QTest::newRow("three zeros before a national number") << "000 98123 45678"
                                                              << "";
        QTest::newRow("many zeros before a number") << "0000000009812345678"
                                                    << "";
        QTest::newRow("many zeros in other digits") << QString::fromUtf8("०००९८१२३४५६७८") << "";
        QTest::newRow("zeros behind a plus") << "+0009812345678"
                                             << "";
        // A plus means a country code follows, and none starts with zero. The zero is not taken
        // for a trunk zero here, although ten digits come after it.
        QTest::newRow("a zero behind a plus") << "+09812345678"
                                              << "";
    }

    void normalizePhone()
    {
        QFETCH(QString, raw);
        QFETCH(QString, normalized);
        QCOMPARE(AppController::normalizePhone(raw), normalized);
    }

    // A dial request fills in the number and announces it; blank input does neither. Pressing the
    // same number twice must announce it twice, since the second press is a request of its own.
    void requestDialPrefillsOnly()
    {
        AppController app(m_store, m_auth, m_availability, m_dialer);
        QSignalSpy requested(&app, &AppController::dialNumberRequested);
        QSignalSpy pending(&app, &AppController::pendingDialNumberChanged);
        app.requestDial(QStringLiteral("  "));
        QCOMPARE(requested.count(), 0);
        app.requestDial(QStringLiteral("098765 43210"));
        app.requestDial(QStringLiteral("098765 43210"));
        QCOMPARE(requested.count(), 2);
        QCOMPARE(pending.count(), 2);
        QCOMPARE(app.pendingDialNumber(), QStringLiteral("+919876543210"));
        app.clearPendingDial();
        app.clearPendingDial();
        // Two changes from the two requests and one from the first clear make three; clearing what
        // is already empty signals nothing.
        QCOMPARE(pending.count(), 3);
        QVERIFY(app.pendingDialNumber().isEmpty());
        // Zeros no number starts with go in as written, for the dialer to say why it refuses them.
        app.requestDial(QStringLiteral("000 98123 45678"));
        // normalizePhone gives an empty string for this input, so what is filled in is the typed
        // digits without the blanks, all three zeros kept.
        QCOMPARE(app.pendingDialNumber(), QStringLiteral("0009812345678"));
        app.requestDial(QString::fromUtf8("+०९८१२३४५६७८"));
        // Even a refused number has its digits turned into ASCII, and its plus and zero stay in
        // place.
        QCOMPARE(app.pendingDialNumber(), QStringLiteral("+09812345678"));
        // Two from the repeated number and two from the refused ones; the blank request and the
        // clears add none.
        QCOMPARE(requested.count(), 4);
    }

    // Strings and numbers come back as text. A claim of another type, a missing claim and an
    // unreadable token all give an empty string, so a caller cannot tell these apart.
    void jwtClaims_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("claim");
        QTest::addColumn<QString>("value");
        const QString good
            = tokenWithClaims(R"({"fullname":"Asha Verma","n":42,"big":9876543,"flag":true,"nil":null})");
        QTest::newRow("string") << good << "fullname"
                                << "Asha Verma";
        QTest::newRow("number") << good << "n"
                                << "42";
        // Numbers are written with six significant digits, so 9876543 loses its last digit and
        // turns to exponent form. A long numeric id read this way would not survive.
        QTest::newRow("seven digits in six significant") << good << "big"
                                                         << "9.87654e+06";
        QTest::newRow("boolean") << good << "flag"
                                 << "";
        QTest::newRow("null") << good << "nil"
                              << "";
        QTest::newRow("missing") << good << "email"
                                 << "";
        QTest::newRow("one part only") << "abc"
                                       << "fullname"
                                       << "";
        // Has the three parts a token needs, so it gets past the split and is turned away when the
        // payload is parsed.
        QTest::newRow("payload not JSON") << "a.bm90IGpzb24.c"
                                          << "fullname"
                                          << "";
        QTest::newRow("no token") << ""
                                  << "fullname"
                                  << "";
    }

    void jwtClaims()
    {
        QFETCH(QString, token);
        QFETCH(QString, claim);
        QFETCH(QString, value);
        m_store->saveAuth(token, QString(), QString(), QString()); // no user id: no session to restore
        AppController app(m_store, m_auth, m_availability, m_dialer);
        QCOMPARE(app.jwtClaim(claim), value);
        m_store->clearAuth();
    }

    // The controller exists before the sign-in, so the session starts from the auth service's news
    // and not from a stored one.
    void signInStartsTheSessionAndClaimsFollow()
    {
        AppController app(m_store, m_auth, m_availability, m_dialer);
        QVERIFY(!app.loggedIn());
        // Planted to show that a new session clears the tenant of the one before; left in place,
        // it would mix one account's tenant into another's session.
        m_store->tenantId = QStringLiteral("stale-tenant");
        QSignalSpy changed(&app, &AppController::loggedInChanged);
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        QVERIFY(app.loggedIn());
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_store->tenantId.isEmpty());
        QCOMPARE(app.userName(), QStringLiteral("Asha Verma"));
        QCOMPARE(app.userHandle(), QStringLiteral("asha"));
        QCOMPARE(app.userRole(), QStringLiteral("agent"));
        QCOMPARE(app.phone(), QStringLiteral("+919800000001"));
        QVERIFY(app.findChild<QTimer*>()->isActive());
    }

    void restoredSessionRefreshesAtOnce()
    {
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        const QString token = m_store->authToken();
        // As after a restart: a fresh store reads the session back from the keychain when one
        // answers (without one the session cannot outlive the process, so reuse this one).
        Store restarted;
        Store* store = restarted.secretsPersistent() ? &restarted : m_store;
        QVERIFY(store->hasAuth());
        // No captcha solver is given: the sign-in was done through m_auth, and this service only
        // has to renew.
        AuthService auth(m_gql, nullptr, store);
        AvailabilityService availability(m_gql, store);
        DialerService dialer(m_gql, store);
        AppController app(store, &auth, &availability, &dialer);
        QVERIFY(app.loggedIn());
        QVERIFY(app.findChild<QTimer*>()->isActive());
        QTRY_COMPARE(count(QStringLiteral("RefreshTokenV5")), 1);
        QTRY_VERIFY(store->authToken() != token);
        QVERIFY(app.loggedIn());
        // Availability is asked once the refresh has answered.
        const int refreshed = firstIndex(sandbox(), QStringLiteral("RefreshTokenV5"));
        // Searching from the refresh onward finds the availability request that follows it; until
        // one is logged the result is -1 and the wait goes on.
        QTRY_VERIFY(firstIndex(sandbox(), QStringLiteral("RbacMappedAccounts"), refreshed) > refreshed);
    }

    // The dialer data loads once per account and token; a settled availability that changes
    // neither loads nothing more.
    void dialerLoadsOncePerAccount()
    {
        AppController app(m_store, m_auth, m_availability, m_dialer);
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        // Adds up both operations that load tokens, so a load counts whichever of the two the
        // dialer sends.
        const auto tokenLoads = [this] {
            return count(QStringLiteral("GetTokens")) + count(QStringLiteral("RbacClientTokens"));
        };
        QTRY_VERIFY(!m_availability->loading() && tokenLoads() == 1);
        QVERIFY(!app.isMappedMember());
        QSignalSpy changed(m_availability, &AvailabilityService::changed);
        m_availability->fetch();
        QTRY_VERIFY(!m_availability->loading());
        // A needless second load would go out a moment after the availability settles. Counting at
        // once could miss it and pass.
        QTest::qWait(300);
        QCOMPARE(tokenLoads(), 1);

        QSignalSpy out(&app, &AppController::signedOut);
        app.signOut();
        QCOMPARE(out.size(), 1); // at once: the logout request is not waited on
        QVERIFY(m_availability->loading()); // reset
    }

    // The availability service finding the session rejected ends it like an expired token.
    void rejectedAvailabilitySignsOut()
    {
        AppController app(m_store, m_auth, m_availability, m_dialer);
        // Set before the sign-in, because the sign-in itself leads to the availability request
        // that must meet this error.
        sandbox().fault(json(R"({"match":"RbacMappedAccounts","error":"Could not verify JWT: JWTExpired"})"));
        QSignalSpy out(&app, &AppController::signedOut);
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        QVERIFY(out.wait(TestWaits::kCeilingMs));
        QVERIFY(!app.loggedIn());
        QVERIFY(!m_store->hasAuth());
    }

    void refreshLoopRenewsTheToken()
    {
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        AppController app(m_store, m_auth, m_availability, m_dialer);
        speedUpRefresh(app);
        // One renewal is the start's own, so three show that the timer keeps firing and does not
        // stop after its first round.
        QTRY_VERIFY(count(QStringLiteral("RefreshTokenV5")) >= 3);
        QVERIFY(app.loggedIn());
    }

    void expiredSessionSignsOut()
    {
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        AppController app(m_store, m_auth, m_availability, m_dialer);
        QSignalSpy out(&app, &AppController::signedOut);
        // The start's own renewal, told by its token from one an earlier case's app sent late, and
        // taken in before the token is revoked under it.
        const QString first = m_store->refreshToken();
        QTRY_COMPARE(renewalsOf(first), 1);
        QTRY_VERIFY(m_store->refreshToken() != first);
        // Swaps only the refresh token for one the sandbox does not accept. If the start's renewal
        // were still in flight, its answer would overwrite this with a good token and the session
        // would never end.
        m_store->updateTokens(m_store->authToken(), QStringLiteral("revoked"), QString());
        speedUpRefresh(app);
        QVERIFY(out.wait(TestWaits::kCeilingMs));
        QVERIFY(!app.loggedIn());
        QVERIFY(!m_store->hasAuth());
        QVERIFY(!app.findChild<QTimer*>()->isActive());
        // The logout request is sent without being waited on: it may reach the sandbox a moment later.
        QTRY_COMPARE(count(QStringLiteral("Logout")), 1);
    }

    void networkOutageKeepsTheSession()
    {
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        AppController app(m_store, m_auth, m_availability, m_dialer);
        // The start's renewal must be through before the fault is set, or it would use up one of
        // the two drops.
        QTRY_COMPARE(count(QStringLiteral("RefreshTokenV5")), 1);
        sandbox().fault(json(R"({"match":"RefreshTokenV5","drop":true,"times":2})"));
        QSignalSpy out(&app, &AppController::signedOut);
        speedUpRefresh(app);
        // One good renewal, two dropped and at least one more make four, so the loop has gone on
        // past the outage. A lost connection says nothing about the session, unlike a rejected
        // token.
        QTRY_VERIFY(count(QStringLiteral("RefreshTokenV5")) >= 4);
        QCOMPARE(out.count(), 0);
        QVERIFY(app.loggedIn());
        QVERIFY(m_store->hasAuth());
    }

    void signOutEndsLocallyEvenWithoutAnAnswer()
    {
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        AppController app(m_store, m_auth, m_availability, m_dialer);
        sandbox().fault(json(R"({"match":"Logout","stall":true})"));
        // Ends the stalled logout after a second instead of the long ceiling; init() puts the
        // ceiling back for the next case.
        m_gql->setTransferTimeout(1000);
        QSignalSpy out(&app, &AppController::signedOut);
        app.signOut();
        // Checked with no event loop run in between, so the signal must come from within signOut()
        // itself and cannot depend on the answer.
        QCOMPARE(out.size(), 1);
        QTRY_COMPARE(count(QStringLiteral("Logout")), 1); // still asked for
        QVERIFY(!app.loggedIn());
        QVERIFY(!m_store->hasAuth());
        QVERIFY(m_store->authToken().isEmpty());
    }

    void hardReload()
    {
        AppController app(m_store, m_auth, m_availability, m_dialer);
        QSignalSpy reloading(&app, &AppController::reloading);
        QSignalSpy reloaded(&app, &AppController::reloaded);
        app.hardReload(); // signed out: nothing at all
        QCOMPARE(reloading.count(), 0);
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        // Availability must have settled first, so that the loading seen after the reload can only
        // come from the reload.
        QTRY_VERIFY(!m_availability->loading());
        // Stands in for a tenant token left from before the reload, to follow when it is dropped.
        m_store->tenantToken = QStringLiteral("minted");
        app.hardReload();
        QCOMPARE(reloading.count(), 1);
        QVERIFY(reloaded.wait(TestWaits::kCeilingMs));
        // The session tenant is availability's to replace once it has settled again (here in the
        // own account): a token it holds serves on meanwhile.
        QCOMPARE(m_store->tenantToken, QStringLiteral("minted"));
        // reloaded comes before availability has settled again, so whoever reacts to it must not
        // count on the tenant being final.
        QVERIFY(m_availability->loading());
        QTRY_VERIFY(!m_availability->loading());
        QVERIFY(m_store->tenantToken.isEmpty());
        // In the own account the tenant is the user, and no separate tenant token is held.
        QCOMPARE(m_store->tenantId, m_store->userId());
    }
};

// A QCoreApplication is enough, as these cases drive the controller and services through signals
// and requests and open no window.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAppController)
#include "tst_AppController.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "AuthService.h"
#include "CapSolver.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "MeteredNetworkAccessManager.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using SandboxHelpers::json;
using SandboxHelpers::kAgentCode;
using SandboxHelpers::kAgentPhone;
using SandboxHelpers::sandbox;

// Drives an AuthService against a scripted sandbox server and judges it by the signals it emits,
// what it leaves in the Store and the requests the server recorded. The client, solver, store and
// service are built once in initTestCase() and shared; init() brings them back to a signed-out
// state before each case. The one-time-code cases call sendOtp() or verifyOtp() directly, while
// the renewal and logout cases first sign in through SandboxHelpers::signIn(). A fault has to be
// registered before the call it should hit, since the server picks it by matching the operation
// name or path. What sendOtp() must do depends on whether the configured endpoint counts as a
// development one.
class TestAuthService : public QObject
{
    Q_OBJECT
    MeteredNetworkAccessManager m_nam;
    GraphQLClient* m_gql = nullptr;
    CapSolver* m_cap = nullptr;
    Store* m_store = nullptr;
    AuthService* m_auth = nullptr;

    // Read from the endpoint this run was configured with, so sendOtp() and sendOtpFailure() check
    // the one path that endpoint selects.
    bool production() const { return !AuthService::isDevelopmentEndpoint(Endpoints::Orvix); }

    /// A request the scripted server never answers gives up after a short time.
    void expectNoAnswer(const QJsonObject& script)
    {
        // A script without "stall" reads as false here and keeps the long ceiling: {"drop":true}
        // ends by itself, while {"stall":true} would hold the case for kCeilingMs were it not cut
        // to 1500 ms.
        if (script.value(QStringLiteral("stall")).toBool())
            m_gql->setTransferTimeout(1500);
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        // One client is handed to both the solver and the service, so a transfer timeout set on
        // m_gql is not confined to one of them.
        m_gql = new GraphQLClient(&m_nam, this);
        m_cap = new CapSolver(m_gql, this);
        m_store = new Store(this);
        m_auth = new AuthService(m_gql, m_cap, m_store, this);
    }

    void init()
    {
        // Also empties the list of recorded requests, which cases rely on when they compare the
        // whole list of operations.
        sandbox().reset();
        // The store outlives each case. Credentials left by an earlier sign-in would break the
        // cases that start without a session, such as refreshWithoutSessionSendsNothing().
        m_store->clearAuth();
        // Any answer may take long; a case whose server never answers shortens it for that request.
        m_gql->setTransferTimeout(TestWaits::kCeilingMs);
    }

    void endpointDecidesTheSignInPath_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("development");
        QTest::newRow("built-in") << "https://api.orvix.example/v1/graphql" << false;
        QTest::newRow("staging") << "https://staging.orvix.example/v1/graphql" << true;
        // An unset endpoint falls on the development side, so the captcha path needs a positive
        // match.
        QTest::newRow("empty") << "" << true;
        // DNS ignores case in host names, but this check compares the text as it stands, so the
        // same host in capitals is not taken for the built-in endpoint.
        QTest::newRow("case matters") << "https://API.ORVIX.EXAMPLE/v1/graphql" << true;
    }

    void endpointDecidesTheSignInPath()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, development);
        QCOMPARE(AuthService::isDevelopmentEndpoint(endpoint), development);
    }

    void sendOtp()
    {
        QSignalSpy sent(m_auth, &AuthService::otpSent);
        QSignalSpy busy(m_auth, &AuthService::busyChanged);
        m_auth->sendOtp(kAgentPhone);
        // Checked before the event loop has run: busy must be set inside the call itself, or a
        // second tap could start another request.
        QVERIFY(m_auth->busy());
        // On the production path this wait covers the whole captcha exchange, with its nonce
        // search, as well as the registration.
        QVERIFY(sent.wait(20000));
        QVERIFY(!m_auth->busy());
        // One change to busy and one back. A third would mean the flag flickered between the
        // captcha and the registration steps.
        QCOMPARE(busy.count(), 2);
        if (production()) {
            // ops() lists GraphQL operations, so the captcha requests do not show up in it and are
            // looked up by path instead.
            QCOMPARE(SandboxHelpers::ops(), QStringList { "RegisterV5" });
            QCOMPARE(sandbox().requests(QStringLiteral("/cap/e3b95f1d68/redeem")).size(), 1);
            // The token the redeem answered with has to travel on in the registration; the "cap_"
            // prefix shows it came from the captcha service.
            const QJsonObject vars = SandboxHelpers::sent().last().variables();
            QVERIFY(vars.value("recaptcha_token").toString().startsWith(QLatin1String("cap_")));
        } else {
            QCOMPARE(SandboxHelpers::ops(), QStringList { "RegisterV2" });
            QVERIFY(sandbox().requests(QStringLiteral("/cap/e3b95f1d68/challenge")).isEmpty());
        }
    }

    void sendOtpFailure()
    {
        QSignalSpy sent(m_auth, &AuthService::otpSent);
        QSignalSpy error(m_auth, &AuthService::otpError);
        if (production()) {
            // The challenge is the first request of the production path, so failing it shows that
            // sign-in stops there instead of registering without a token.
            sandbox().fault(json(R"({"match":"/cap/e3b95f1d68/challenge","status":503})"));
            m_auth->sendOtp(kAgentPhone);
            QVERIFY(error.wait(TestWaits::kCeilingMs));
            QVERIFY(error.first().first().toString().startsWith(QLatin1String("CAP challenge failed: ")));
            QVERIFY(SandboxHelpers::ops().isEmpty()); // the backend never sees it
        } else {
            // The development backend's complaint is only logged; the code screen still follows.
            QTest::ignoreMessage(QtWarningMsg, "[Auth] dev OTP send reported: <39 chars> — continuing");
            // This number draws the complaint expected above. The log line carries the length of
            // the text, not the text, so a reworded complaint of another length fails the case, as
            // does a missing line.
            m_auth->sendOtp(QStringLiteral("+15550100"));
            QVERIFY(sent.wait(TestWaits::kCeilingMs));
            QCOMPARE(error.count(), 0);
        }
        QVERIFY(!m_auth->busy());
    }

    void verifyOtp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("error"); // empty: signs in
        QTest::newRow("right code") << kAgentCode << QJsonObject() << "";
        QTest::newRow("wrong code") << "000000" << QJsonObject()
                                    << "Invalid OTP. Please check the code and try again.";
        // The token is present but the id is the number 7 where a string is required. The whole
        // answer is rejected and nothing is stored, rather than signing in with an empty user id.
        QTest::newRow("id as a number")
            << kAgentCode << json(R"({"body":{"data":{"verifyOTP_v5":{"auth_token":"a.b.c","id":7}}}})")
            << "Invalid verification response";
    }

    void verifyOtp()
    {
        QFETCH(QString, code);
        QFETCH(QJsonObject, script);
        QFETCH(QString, error);
        // Without a script the sandbox judges the code itself; with one, its reply to VerifyOTPV5
        // is replaced.
        if (!script.isEmpty()) {
            script.insert(QStringLiteral("match"), QStringLiteral("VerifyOTPV5"));
            sandbox().fault(script);
        }
        QSignalSpy in(m_auth, &AuthService::loggedIn);
        QSignalSpy failed(m_auth, &AuthService::loginError);
        m_auth->verifyOtp(kAgentPhone, code);
        // Either signal ends the wait, and the sum must be exactly 1, so a sign-in that reports
        // success and failure together does not pass.
        QTRY_VERIFY(in.count() + failed.count() == 1);
        if (error.isEmpty()) {
            QVERIFY(m_store->hasAuth());
            QCOMPARE(m_store->phone(), kAgentPhone);
            QVERIFY(!m_store->refreshToken().isEmpty());
            const QJsonObject vars = SandboxHelpers::sent().last().variables();
            // Compared as a JSON value, so the type counts too: the string "20106" would not equal
            // the number.
            QCOMPARE(vars.value("version"), QJsonValue(20106));
            QCOMPARE(vars.value("ip_address").toString(), QStringLiteral("0.0.0.0"));
            QCOMPARE(vars.value("lang").toString(), QStringLiteral("en"));
            // The id sent must be the one the store keeps, so the backend sees the same device as
            // later reads of the store do.
            QCOMPARE(vars.value("device_id").toString(), m_store->deviceId());
            QCOMPARE(vars.value("device_data").toObject().value("app_version").toString(),
                QStringLiteral("1.5.6"));
            QCOMPARE(vars.value("device_data").toObject().value("platform").toString(),
                QStringLiteral("macos-desktop"));
        } else {
            QCOMPARE(failed.first().first().toString(), error);
            QVERIFY(!m_store->hasAuth());
        }
    }

    // A connection that closes before the backend answers: the code went at most once, and the
    // agent reads that the service could not be reached, not a socket's words.
    void verifyGoesOnceAndSaysWhenUnreachable_data()
    {
        // The column holds the name of the fault itself, which becomes a key in the script:
        // "close" turns into {"close":true}.
        QTest::addColumn<QString>("fault");
        QTest::newRow("closed") << "close";
        QTest::newRow("dropped") << "drop";
    }

    void verifyGoesOnceAndSaysWhenUnreachable()
    {
        QFETCH(QString, fault);
        // An answered request first leaves a kept-alive connection, which Qt would reuse and,
        // when it closes unanswered, send on again by itself.
        QSignalSpy sent(m_auth, &AuthService::otpSent);
        m_auth->sendOtp(kAgentPhone);
        QVERIFY(sent.wait(20000));
        // With "times" 1 just the first attempt is cut off. A silent resend would reach a working
        // server and sign in, so it would show up both as a second operation and as a missing
        // loginError.
        sandbox().fault(QJsonObject { { "match", "VerifyOTPV5" }, { fault, true }, { "times", 1 } });
        QSignalSpy failed(m_auth, &AuthService::loginError);
        m_auth->verifyOtp(kAgentPhone, kAgentCode);
        QVERIFY(failed.wait(TestWaits::kCeilingMs));
        // Counted by name because the registration sent above is in the list as well.
        QCOMPARE(SandboxHelpers::ops().count(QStringLiteral("VerifyOTPV5")), 1);
        QCOMPARE(failed.first().first().toString(),
            QStringLiteral("Can't reach the sign-in service. Check your internet connection and try again."));
        QVERIFY(!m_store->hasAuth());
    }

    void agentFacingError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("graphql");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        const QString unreachable
            = QStringLiteral("Can't reach the sign-in service. Check your internet connection and try again.");
        // Status 0 means no HTTP answer came. These two texts are a socket's words and get
        // replaced.
        QTest::newRow("refused") << 0 << false << "Connection refused" << unreachable;
        QTest::newRow("closed") << 0 << false << "Connection closed" << unreachable;
        // Also status 0, yet the text is kept, so the status alone does not decide the
        // replacement: this wording is already fit for the agent to read.
        QTest::newRow("timed out") << 0 << false << "The server did not answer in time."
                                   << "The server did not answer in time.";
        QTest::newRow("backend's words") << 200 << true << "Invalid OTP" << "Invalid OTP";
        QTest::newRow("server failure") << 503 << false << "Request failed. Please try again."
                                        << "Request failed. Please try again.";
    }

    void agentFacingError()
    {
        QFETCH(int, status);
        QFETCH(bool, graphql);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        // The result is filled in by hand, since agentFacingError() is static and depends on
        // nothing but these fields.
        GraphQLClient::Result r;
        r.httpStatus = status;
        r.graphqlError = graphql;
        r.error = error;
        QCOMPARE(AuthService::agentFacingError(r), shown);
    }

    void refreshRenewsTokens()
    {
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        const QString before = m_store->authToken();
        // Kept from before the call because the store is overwritten by the time the request is
        // inspected: the request must carry this old token, and the store must then hold a
        // different one.
        const QString refreshBefore = m_store->refreshToken();
        bool result = false;
        int calls = 0;
        m_auth->refresh([&](bool ok) {
            result = ok;
            ++calls;
        });
        QTRY_COMPARE(calls, 1);
        QVERIFY(result);
        QVERIFY(m_store->authToken() != before);
        QVERIFY(m_store->refreshToken() != refreshBefore);
        const QJsonObject vars = SandboxHelpers::sent().last().variables();
        QCOMPARE(vars.value("refresh_token").toString(), refreshBefore);
        QCOMPARE(vars.value("user_id").toString(), m_store->userId());
    }

    // Only the backend's own answer ends a session; a network that fails to answer never does.
    void refreshFailures_data()
    {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<bool>("expired");
        // An empty script stands for a token the backend no longer knows; refreshFailures() then
        // alters the store instead of the server.
        QTest::newRow("revoked refresh token") << QJsonObject() << true;
        QTest::newRow("JWT expired") << json(R"({"error":"Could not verify JWT: JWTExpired"})") << true;
        QTest::newRow("other backend error") << json(R"({"error":"database busy"})") << false;
        // A proxy's error page carries "Not Found" in the transport's text, but says nothing of
        // the session.
        QTest::newRow("proxy error page")
            << json(R"({"status":404,"body":"<html>Not Found</html>","content_type":"text/html"})") << false;
        QTest::newRow("gateway asking for authentication")
            << json(R"({"status":407,"body":"Proxy Authentication Required","content_type":"text/plain"})")
            << false;
        // The request succeeds but brings nothing usable. That counts as a failed renewal, not an
        // ended session, and the empty value must not replace the stored token.
        QTest::newRow("empty auth token")
            << json(R"({"body":{"data":{"refreshToken_v5":{"auth_token":""}}}})") << false;
        QTest::newRow("dropped connection") << json(R"({"drop":true})") << false;
        QTest::newRow("no answer") << json(R"({"stall":true})") << false;
        // The backend's own host, service or connection not found, a wait of its own, too many
        // requests or a server failure say nothing of the session, whatever words they quote.
        QTest::newRow("database host not found") << json(R"({"error":"Host db not found"})") << false;
        QTest::newRow("upstream service not found")
            << json(R"({"error":"upstream service not found"})") << false;
        QTest::newRow("connection not found") << json(R"({"error":"connection not found"})") << false;
        QTest::newRow("token store out of reach")
            << json(R"({"error":"could not check the refresh token: host auth-db not found"})") << false;
        QTest::newRow("a wait of its own ran out")
            << json(R"({"error":"request deadline expired before the database answered"})") << false;
        QTest::newRow("authentication service unavailable")
            << json(R"({"error":"authentication service unavailable, try again later"})") << false;
        // Here the status outweighs the words: 429, 408 and 503 leave the session alone even when
        // the text names authentication, an expired token or the JWT.
        QTest::newRow("HTTP 429 naming authentication")
            << json(R"({"error":"Too many authentication attempts","status":429})") << false;
        QTest::newRow("HTTP 408 saying the token expired")
            << json(R"({"error":"jwt expired","status":408})") << false;
        QTest::newRow("HTTP 503 naming the JWT")
            << json(R"({"error":"JWT signing keys could not be loaded","status":503})") << false;
        // What the backend says of the session, its token or its user ends it.
        QTest::newRow("jwt expired") << json(R"({"error":"jwt expired"})") << true;
        QTest::newRow("refresh token not found") << json(R"({"error":"Refresh token not found"})") << true;
        QTest::newRow("user not found") << json(R"({"error":"user not found"})") << true;
        QTest::newRow("session expired")
            << json(R"({"error":"Your session has expired. Please sign in again."})") << true;
        // The status is enough by itself; no wording from the backend is needed.
        QTest::newRow("HTTP 401") << json(R"({"status":401})") << true;
        QTest::newRow("HTTP 401 with the backend's words")
            << json(R"({"error":"Unauthorized","status":401})") << true;
    }

    void refreshFailures()
    {
        QFETCH(QJsonObject, script);
        QFETCH(bool, expired);
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        const QString token = m_store->authToken();
        if (script.isEmpty()) {
            // Keeps the working auth token and swaps just the refresh token, so the sandbox itself
            // turns the renewal down.
            m_store->updateTokens(token, QStringLiteral("not-a-live-refresh-token"), QString());
        } else {
            script.insert(QStringLiteral("match"), QStringLiteral("RefreshTokenV5"));
            sandbox().fault(script);
            expectNoAnswer(script);
        }
        QSignalSpy expiry(m_auth, &AuthService::sessionExpired);
        int calls = 0;
        // Starts as true so that the check below passes only if the callback really reported
        // false.
        bool result = true;
        m_auth->refresh([&](bool ok) {
            result = ok;
            ++calls;
        });
        QTRY_COMPARE(calls, 1);
        QVERIFY(!result);
        // The callback reports false in each row; the signal is what tells an ended session from a
        // failed attempt.
        QCOMPARE(expiry.count(), expired ? 1 : 0);
        // The old token stays in place even when the session has expired: refresh() announces the
        // end and leaves clearing the store to others.
        QCOMPARE(m_store->authToken(), token);
    }

    // The backend rotates the refresh token: a second renewal while one is in flight must share
    // it, or the second would present a spent token and end the session.
    void overlappingRefreshesShareOneRequest()
    {
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        QSignalSpy expiry(m_auth, &AuthService::sessionExpired);
        int calls = 0;
        int oks = 0;
        // The three calls run back to back without returning to the event loop, so the second and
        // third find the first still in flight.
        for (int i = 0; i < 3; ++i)
            m_auth->refresh([&](bool ok) {
                ++calls;
                oks += ok;
            });
        // Sharing the request must not swallow callers: each of the three gets its own callback,
        // and all three are told it succeeded.
        QTRY_COMPARE(calls, 3);
        QCOMPARE(oks, 3);
        QCOMPARE(expiry.count(), 0);
        QCOMPARE(SandboxHelpers::ops().count(QStringLiteral("RefreshTokenV5")), 1);
    }

    // A renewal that answers after sign-out must not bring the credentials back.
    void lateRefreshAfterSignOutIsDropped()
    {
        QVERIFY(SandboxHelpers::signIn(*m_auth));
        // The delay keeps the answer under way while clearAuth() below empties the store.
        sandbox().fault(json(R"({"match":"RefreshTokenV5","delay_ms":400})"));
        bool result = true;
        int calls = 0;
        m_auth->refresh([&](bool ok) {
            result = ok;
            ++calls;
        });
        m_store->clearAuth();
        // The caller still hears back once, with false, although the server's answer was a good
        // one.
        QTRY_COMPARE(calls, 1);
        QVERIFY(!result);
        QVERIFY(!m_store->hasAuth());
        QVERIFY(m_store->userId().isEmpty());
        QVERIFY(m_store->authToken().isEmpty());
    }

    void refreshWithoutSessionSendsNothing()
    {
        QTest::ignoreMessage(QtWarningMsg, "[Auth] refresh skipped — no auth");
        bool result = true;
        m_auth->refresh([&](bool ok) { result = ok; });
        // There is no wait before this check: with nothing to renew, the callback must run inside
        // refresh() itself, or result would still be true.
        QVERIFY(!result);
        // Looks at requests of every kind, not just GraphQL operations.
        QVERIFY(sandbox().requests().isEmpty());
    }

    void logout_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QJsonObject>("script");
        QTest::newRow("signed in") << true << QJsonObject();
        QTest::newRow("no refresh token sends nothing") << false << QJsonObject();
        QTest::newRow("unanswered logout still completes") << true << json(R"({"stall":true})");
    }

    void logout()
    {
        QFETCH(bool, signedIn);
        QFETCH(QJsonObject, script);
        if (signedIn)
            QVERIFY(SandboxHelpers::signIn(*m_auth));
        // Read before logout() so it can be compared with what the request carried.
        const QString refresh = m_store->refreshToken();
        // Signing in has left its own operations in the record; dropping them lets the list below
        // be compared as a whole.
        sandbox().reset();
        if (!script.isEmpty()) {
            script.insert(QStringLiteral("match"), QStringLiteral("Logout"));
            sandbox().fault(script);
            expectNoAnswer(script);
        }
        int calls = 0;
        m_auth->logout([&] { ++calls; });
        // Completion must be reported in all three rows: after an answer, after the 1500 ms
        // timeout, and when there was nothing to send.
        QTRY_COMPARE(calls, 1);
        const QStringList ops = SandboxHelpers::ops();
        QCOMPARE(ops, signedIn ? QStringList { "Logout" } : QStringList());
        // Guarded because the signed-out row records no request, and last() on an empty list is
        // not allowed.
        if (signedIn)
            QCOMPARE(SandboxHelpers::sent().last().variables().value("refreshToken").toString(), refresh);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAuthService)
#include "tst_AuthService.moc"

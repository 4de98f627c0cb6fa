// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AuthService.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <QSysInfo>

#include "CapSolver.h"
#include "Endpoints.h"
#include "ErrorAnswer.h"
#include "GraphQLClient.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Runs the GraphQL mutations for one-time-code sign-in, token renewal and logout, and turns their
// replies into signals or callbacks. Sign-in goes from sendOtp(), which on the production backend
// first gets a captcha token from CapSolver, to verifyOtp(), which stores the session and emits
// loggedIn(). refresh() trades the stored refresh token for new ones, and callers who arrive
// during a renewal wait in m_refreshWaiters for its one result. Requests read the tokens from the
// Store, and refresh() compares them again when its reply arrives.
const QString kRegisterV2 = QStringLiteral(
    "mutation RegisterV2($phone: String!) { registerWithoutPasswordV2(credentials: { phone: $phone }) "
    "{ request_id status } }");
const QString kRegisterV5 = QStringLiteral(
    "mutation RegisterV5($phone: String!, $recaptcha_token: String!) { registerWithoutPassword_v5("
    "credentials: { phone: $phone, recaptcha_token: $recaptcha_token }) { request_id status } }");
const QString kVerifyOtpV5 = QStringLiteral(
    "mutation VerifyOTPV5($otp: String!, $phone: String!, $device_data: jsonb!, $device_id: String!, "
    "$ip_address: String!, $version: Int!, $lang: String!) { verifyOTP_v5(request: { otp: $otp, phone: "
    "$phone, "
    "device_data: $device_data, device_id: $device_id, ip_address: $ip_address, version: $version, "
    "lang: $lang }) { auth_token refresh_token id status deviceInfoSaved } }");
const QString kRefreshTokenV5
    = QStringLiteral("mutation RefreshTokenV5($refresh_token: String!, $user_id: uuid!) { refreshToken_v5("
                     "refresh_token: $refresh_token, user_id: $user_id) { auth_token refresh_token status id "
                     "deviceInfoSaved } }");
const QString kLogout = QStringLiteral(
    "mutation Logout($refreshToken: String!) { zephel { logout(request: { refresh_token: $refreshToken }) "
    "{ success message } } }");

// Two separate values go out with a verification: this integer as `version`, and kAppVersion as
// `app_version` inside device_data.
constexpr int kClientVersion = 20106;
const QString kAppVersion = QStringLiteral("1.5.6");
} // namespace

AuthService::AuthService(GraphQLClient* gql, CapSolver* cap, Store* store, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
    , m_cap(cap)
    , m_store(store)
{
}

// A substring test: an endpoint that does not contain the default host counts as development, and
// sendOtp() then takes the path without a captcha.
bool AuthService::isDevelopmentEndpoint(const QString& endpoint)
{
    return !endpoint.contains(Endpoints::DefaultOrvixHost);
}

void AuthService::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void AuthService::sendOtp(const QString& phone)
{
    // A second request while the captcha is being solved would only race the first one.
    if (m_solvingCaptcha)
        return;
    // Busy stays up across the captcha and the request after it. Each ending lowers it before its
    // signal goes out, so a listener already finds busy() false.
    setBusy(true);
    // On a development backend an error is only logged and otpSent() follows either way, so the
    // agent can still go on to enter a code.
    if (isDevelopmentEndpoint(Endpoints::Orvix)) {
        m_gql->request(Endpoints::Orvix, kRegisterV2, { { QStringLiteral("phone"), phone } }, QString(),
            guardedBy(this, [this](const QJsonObject& data, const QString& replyError) {
                setBusy(false);
                const QString error = ReplyShows::check(u"RegisterV2", data, replyError);
                if (!error.isEmpty())
                    qWarning().noquote()
                        << "[Auth] dev OTP send reported:" << logError(error) << "— continuing";
                emit otpSent();
            }));
        return;
    }
    // Raised before solve(), which can call back at once when a solve is already in progress.
    // Raised afterwards, the flag would stay true and block every later sendOtp().
    m_solvingCaptcha = true;
    m_cap->solve(
        Endpoints::CapApi, guardedBy(this, [this, phone](const QString& captcha, const QString& capError) {
            m_solvingCaptcha = false;
            if (!capError.isEmpty()) {
                setBusy(false);
                emit otpError(capError);
                return;
            }
            const QJsonObject vars { { QStringLiteral("phone"), phone },
                { QStringLiteral("recaptcha_token"), captcha } };
            // Each try sends a text message: Qt may not repeat it on its own.
            m_gql->requestWithStatus(Endpoints::Orvix, kRegisterV5, vars, QString(),
                guardedBy(this,
                    [this](const GraphQLClient::Result& r) {
                        setBusy(false);
                        // Its answer says nothing more: without an error the code is on its way.
                        if (!ReplyShows::check(u"RegisterV5", r.data, r.error).isEmpty())
                            emit otpError(agentFacingError(r));
                        else
                            emit otpSent();
                    }),
                GraphQLClient::Resend::Never);
        }));
}

void AuthService::verifyOtp(const QString& phone, const QString& otp)
{
    setBusy(true);
    const QJsonObject deviceData { { QStringLiteral("platform"), QStringLiteral("macos-desktop") },
        { QStringLiteral("os"), QSysInfo::prettyProductName() },
        { QStringLiteral("app_version"), kAppVersion },
        { QStringLiteral("device_type"), QStringLiteral("desktop") } };
    const QJsonObject vars { { QStringLiteral("phone"), phone }, { QStringLiteral("otp"), otp },
        { QStringLiteral("device_data"), deviceData }, { QStringLiteral("device_id"), m_store->deviceId() },
        { QStringLiteral("ip_address"), QStringLiteral("0.0.0.0") },
        { QStringLiteral("version"), kClientVersion }, { QStringLiteral("lang"), QStringLiteral("en") } };
    // A code is spent by the try that carries it: a repeat by Qt would spend a second attempt
    // and could answer a good code with a refusal.
    m_gql->requestWithStatus(Endpoints::Orvix, kVerifyOtpV5, vars, QString(),
        guardedBy(this,
            [this, phone](const GraphQLClient::Result& r) {
            setBusy(false);
            // A request error is shown through agentFacingError(). A reply without an error that
            // still lacks what a session needs gets the fixed text further down.
            if (!r.error.isEmpty()) {
                emit loginError(agentFacingError(r));
                return;
            }
            const QJsonObject v = r.data.value(QStringLiteral("verifyOTP_v5")).toObject();
            const QString token = v.value(QStringLiteral("auth_token")).toString();
            const QString id = v.value(QStringLiteral("id")).toString();
            if (!ReplyShows::check(u"VerifyOTPV5", r.data).isEmpty()) {
                emit loginError(QStringLiteral("Invalid verification response"));
                return;
            }
            // Stored before loggedIn() goes out, because listeners start work for the new session
            // straight away and read it from the Store. The phone is the one the caller passed,
            // not one from the reply.
            m_store->saveAuth(token, v.value(QStringLiteral("refresh_token")).toString(), id, phone);
            emit loggedIn();
        }),
        GraphQLClient::Resend::Never);
}

// Replaces the text only when three things hold: no HTTP status, no GraphQL error and no timeout.
// A reply with status 500, for example, keeps its own error text.
QString AuthService::agentFacingError(const GraphQLClient::Result& result)
{
    // No answer at all: a socket error says nothing an agent can act on. A request that went and
    // timed out already says so in words of its own.
    if (result.httpStatus == 0 && !result.graphqlError && result.error != GraphQLClient::kTimedOutError)
        return QStringLiteral(
            "Can't reach the sign-in service. Check your internet connection and try again.");
    return result.error;
}

// The first caller sends the request and later ones only join the list. If AppController's timer
// ticks while a hard reload is renewing, the list grows to two, no second request goes out, and
// both callbacks get the same result.
void AuthService::refresh(std::function<void(bool)> done)
{
    // Without a session the answer comes before refresh() returns, so callers must be ready for
    // `done` to run inside their own call.
    if (!m_store->hasAuth()) {
        qWarning("[Auth] refresh skipped — no auth");
        if (done)
            done(false);
        return;
    }
    // An empty `done` is queued too, since a non-empty list is what marks a renewal as in flight;
    // finishRefresh() skips it. Every path through the reply must reach finishRefresh(), or later
    // calls would only queue and never send.
    m_refreshWaiters.push_back(std::move(done));
    if (m_refreshWaiters.size() > 1)
        return;
    qInfo("[Auth] refresh: requesting new token");
    // Copies of what this request was sent with. The reply handler compares them with the Store to
    // tell whether the same session is still there.
    const QString userId = m_store->userId();
    const QString refreshToken = m_store->refreshToken();
    const QJsonObject vars { { QStringLiteral("user_id"), userId },
        { QStringLiteral("refresh_token"), refreshToken } };
    m_gql->requestWithStatus(Endpoints::Orvix, kRefreshTokenV5, vars, QString(),
        [self = QPointer<AuthService>(this), userId, refreshToken](const GraphQLClient::Result& r) {
            if (!self)
                return;
            // Signed out (or in as someone else) meanwhile: this answer belongs to no session.
            if (self->m_store->userId() != userId || self->m_store->refreshToken() != refreshToken) {
                self->finishRefresh(false);
                return;
            }
            if (!r.error.isEmpty()) {
                qWarning().noquote() << "[Auth] refresh FAILED:"
                                     << logFailure(r.error, r.httpStatus, r.errorCode);
                // Only the backend's own word on the session ends it; an outage, a proxy's error
                // page, a timeout or the backend's own trouble keeps the agent signed in.
                if (ErrorAnswer::endsRenewal(r))
                    emit self->sessionExpired();
                // Comes after sessionExpired(), on which AppController signs out. Its waiters then
                // find the session ended and start nothing for it.
                self->finishRefresh(false);
                return;
            }
            const QJsonObject v = r.data.value(QStringLiteral("refreshToken_v5")).toObject();
            const QString token = v.value(QStringLiteral("auth_token")).toString();
            if (!ReplyShows::check(u"RefreshTokenV5", r.data).isEmpty()) {
                qWarning("[Auth] refresh: response had empty auth_token");
                self->finishRefresh(false);
                return;
            }
            // The new tokens are in the Store before the waiters hear of success, so what they
            // fetch next can use them.
            self->m_store->updateTokens(token, v.value(QStringLiteral("refresh_token")).toString(),
                v.value(QStringLiteral("id")).toString());
            qInfo("[Auth] refresh OK — token renewed");
            self->finishRefresh(true);
        });
}

// Takes the whole list out before calling anyone. A waiter that calls refresh() again therefore
// starts a new renewal, instead of adding to the list being walked.
void AuthService::finishRefresh(bool ok)
{
    const auto waiters = std::exchange(m_refreshWaiters, {});
    for (const auto& done : waiters) {
        if (done)
            done(ok);
    }
}

// Reads the refresh token before returning, so the caller may clear the Store right after the
// call, as AppController::signOut() does. The reply's content is ignored: `done` runs on success
// and on error alike.
void AuthService::logout(std::function<void()> done)
{
    const QString refreshToken = m_store->refreshToken();
    // With no refresh token there is nothing to name to the backend, so `done` runs at once and no
    // request is sent.
    if (refreshToken.isEmpty()) {
        if (done)
            done();
        return;
    }
    m_gql->request(Endpoints::Orvix, kLogout, { { QStringLiteral("refreshToken"), refreshToken } }, QString(),
        [self = QPointer<AuthService>(this), done](const QJsonObject&, const QString&) {
            if (!self)
                return;
            if (done)
                done();
        });
}

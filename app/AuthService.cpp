// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AuthService.h"

#include <QDebug>
#include <QJsonObject>
#include <QSysInfo>

#include "CapSolver.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "Store.h"

namespace {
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

bool AuthService::isDevelopmentEndpoint(const QString& endpoint)
{
    return !endpoint.contains(Endpoints::DefaultOrvixHost);
}

bool AuthService::isExpiryError(const QString& error)
{
    static const char* const kWords[]
        = { "invalid refresh token", "not found", "expired", "authentication", "unauthorized", "jwt" };
    for (const char* word : kWords) {
        if (error.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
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
    setBusy(true);
    if (isDevelopmentEndpoint(Endpoints::Orvix)) {
        m_gql->request(Endpoints::Orvix, kRegisterV2, { { QStringLiteral("phone"), phone } }, QString(),
            [this](const QJsonObject&, const QString& error) {
                setBusy(false);
                if (!error.isEmpty())
                    qWarning().noquote()
                        << "[Auth] dev OTP send reported:" << ('"' + error + '"') << "— continuing";
                emit otpSent();
            });
        return;
    }
    m_cap->solve(Endpoints::CapApi, [this, phone](const QString& captcha, const QString& capError) {
        if (!capError.isEmpty()) {
            setBusy(false);
            emit otpError(capError);
            return;
        }
        const QJsonObject vars { { QStringLiteral("phone"), phone },
            { QStringLiteral("recaptcha_token"), captcha } };
        m_gql->request(
            Endpoints::Orvix, kRegisterV5, vars, QString(), [this](const QJsonObject&, const QString& error) {
                setBusy(false);
                if (!error.isEmpty())
                    emit otpError(error);
                else
                    emit otpSent();
            });
    });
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
    m_gql->request(Endpoints::Orvix, kVerifyOtpV5, vars, QString(),
        [this, phone](const QJsonObject& data, const QString& error) {
            setBusy(false);
            if (!error.isEmpty()) {
                emit loginError(error);
                return;
            }
            const QJsonObject v = data.value(QStringLiteral("verifyOTP_v5")).toObject();
            const QString token = v.value(QStringLiteral("auth_token")).toString();
            const QString id = v.value(QStringLiteral("id")).toString();
            if (token.isEmpty() || id.isEmpty()) {
                emit loginError(QStringLiteral("Invalid verification response"));
                return;
            }
            m_store->saveAuth(token, v.value(QStringLiteral("refresh_token")).toString(), id, phone);
            emit loggedIn();
        });
}

void AuthService::refresh(std::function<void(bool)> done)
{
    const auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    if (!m_store->hasAuth()) {
        qWarning("[Auth] refresh skipped — no auth");
        finish(false);
        return;
    }
    qInfo("[Auth] refresh: requesting new token");
    const QJsonObject vars { { QStringLiteral("user_id"), m_store->userId() },
        { QStringLiteral("refresh_token"), m_store->refreshToken() } };
    m_gql->requestWithStatus(
        Endpoints::Orvix, kRefreshTokenV5, vars, QString(), [this, finish](const GraphQLClient::Result& r) {
            if (!r.error.isEmpty()) {
                qWarning().noquote() << "[Auth] refresh FAILED:" << r.error;
                // Only the backend can say the session is over; an outage
                // (no HTTP answer at all) keeps the agent signed in.
                if (r.httpStatus != 0 && isExpiryError(r.error))
                    emit sessionExpired();
                finish(false);
                return;
            }
            const QJsonObject v = r.data.value(QStringLiteral("refreshToken_v5")).toObject();
            const QString token = v.value(QStringLiteral("auth_token")).toString();
            if (token.isEmpty()) {
                qWarning("[Auth] refresh: response had empty auth_token");
                finish(false);
                return;
            }
            m_store->updateTokens(token, v.value(QStringLiteral("refresh_token")).toString(),
                v.value(QStringLiteral("id")).toString());
            qInfo("[Auth] refresh OK — token renewed");
            finish(true);
        });
}

void AuthService::logout(std::function<void()> done)
{
    const QString refreshToken = m_store->refreshToken();
    if (refreshToken.isEmpty()) {
        if (done)
            done();
        return;
    }
    m_gql->request(Endpoints::Orvix, kLogout, { { QStringLiteral("refreshToken"), refreshToken } }, QString(),
        [done](const QJsonObject&, const QString&) {
            if (done)
                done();
        });
}

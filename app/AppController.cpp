// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AppController.h"

#include <QDesktopServices>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include "AuthService.h"
#include "AvailabilityService.h"
#include "CallController.h"
#include "DialerService.h"
#include "Guarded.h"
#include "IncomingCallService.h"
#include "LogWriter.h"
#include "PhoneDigits.h"
#include "Store.h"

namespace {
const char* boolText(bool b)
{
    return b ? "true" : "false";
}
} // namespace

AppController::AppController(Store* store, AuthService* auth, AvailabilityService* availability,
    DialerService* dialer, CallController* call, IncomingCallService* incoming, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_auth(auth)
    , m_availability(availability)
    , m_dialer(dialer)
    , m_call(call)
    , m_incoming(incoming)
    , m_refreshTimer(new QTimer(this))
{
    connect(m_auth, &AuthService::loggedIn, this, &AppController::onLoggedIn);
    connect(m_availability, &AvailabilityService::changed, this, &AppController::onAvailabilityChanged);
    if (m_incoming)
        connect(m_availability, &AvailabilityService::changed, m_incoming,
            &IncomingCallService::onPresenceChanged);
    if (m_call)
        connect(m_call, &CallController::stateChanged, this, &AppController::updateDeviceBusy);
    // The routing service hears the device's readiness again once the notification stream is up.
    if (m_incoming)
        connect(m_incoming, &IncomingCallService::connectedChanged, this, [this] {
            if (m_loggedIn && m_incoming->connected())
                m_availability->resyncKestrin();
        });
    connect(m_auth, &AuthService::sessionExpired, this,
        [this] { forceSignOut("[App] session expired — forcing re-login"); });
    connect(m_availability, &AvailabilityService::authExpired, this,
        [this] { forceSignOut("[App] availability auth failed (session expired) — logging out"); });

    m_refreshTimer->setInterval(kRefreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &AppController::onRefreshTick);

    if (m_store->hasAuth())
        restoreSession();
    // A keychain that answers after start-up (unlocked late) still restores the session.
    connect(m_store, &Store::sessionRestored, this, [this] {
        if (!m_loggedIn && m_store->hasAuth())
            restoreSession();
    });
}

void AppController::restoreSession()
{
    setLoggedIn(true);
    m_refreshTimer->start();
    // Whatever the result, the session goes on unless it expired meanwhile.
    m_auth->refresh(guardedBy(this, [this](bool) {
        if (!m_loggedIn)
            return;
        m_availability->fetch();
        if (m_incoming)
            m_incoming->start();
    }));
}

QString AppController::phone() const
{
    return m_store->phone();
}
QString AppController::userId() const
{
    return m_store->userId();
}

void AppController::setLoggedIn(bool on)
{
    m_loggedIn = on;
    emit loggedInChanged();
}

void AppController::onLoggedIn()
{
    setLoggedIn(true);
    m_dialerLoaded = false;
    m_store->tenantId.clear();
    m_store->tenantToken.clear();
    m_inboundRegistered = false;
    m_availability->fetch();
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
    if (m_incoming)
        m_incoming->start();
}

void AppController::onAvailabilityChanged()
{
    if (m_availability->loading())
        return;
    const bool mapped = !m_availability->isAdmin();
    if (mapped != m_mapped) {
        m_mapped = mapped;
        emit mappedChanged();
    }
    if (m_incoming && mapped && !m_availability->accountAdminId().isEmpty() && !m_inboundRegistered) {
        m_inboundRegistered = true;
        m_incoming->registerForClient(m_availability->accountAdminId());
    }
    const QString owner = m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
    const QString key = owner + QLatin1Char('|') + m_store->tenantToken;
    if (m_availability->dialerAccess() && (m_availability->isAdmin() || m_availability->isAvailable())) {
        if (m_dialerLoaded && key == m_lastDialerKey)
            return;
        m_dialerLoaded = true;
        m_lastDialerKey = key;
        m_dialer->load(m_mapped);
    }
}

void AppController::onRefreshTick()
{
    qInfo("[App] refresh tick — loggedIn= %s", boolText(m_loggedIn));
    m_auth->refresh(guardedBy(this, [this](bool ok) {
        qInfo("[App] token refresh result: ok= %s loggedIn= %s", boolText(ok), boolText(m_loggedIn));
        if (ok && m_loggedIn) {
            m_availability->fetch();
            if (m_incoming)
                m_incoming->refreshStreamToken();
        }
    }));
}

void AppController::forceSignOut(const char* reason)
{
    if (!m_loggedIn)
        return;
    qInfo("%s", reason);
    signOut();
}

// Local state goes at once and the logout request is not waited on, so a slow or late logout
// reply can never end a newer session. A call in hand is settled first, while the agent's
// credentials still authorise its hang-up and its record.
void AppController::signOut()
{
    if (m_call)
        m_call->settleForSignOut();
    m_auth->logout({});
    onSignedOut();
}

void AppController::onSignedOut()
{
    m_store->clearAuth();
    m_loggedIn = false;
    m_dialerLoaded = false;
    emit loggedInChanged();
    m_availability->reset();
    m_dialer->reset();
    if (m_incoming)
        m_incoming->stop();
    if (m_call)
        m_call->reset();
    m_store->tenantToken.clear();
    m_store->tenantId.clear();
    m_inboundRegistered = false;
    m_refreshTimer->stop();
    emit signedOut();
}

void AppController::updateDeviceBusy()
{
    const QString state = m_call->state();
    const bool busy = state == QLatin1String("ringing") || state == QLatin1String("connecting")
        || state == QLatin1String("in-progress") || state == QLatin1String("completed");
    if (busy == m_deviceBusy)
        return;
    m_deviceBusy = busy;
    m_availability->setBusy(busy);
}

void AppController::clearPendingDial()
{
    if (m_pendingDialNumber.isEmpty())
        return;
    m_pendingDialNumber.clear();
    emit pendingDialNumberChanged();
}

void AppController::hardReload()
{
    if (!m_store->hasAuth())
        return;
    qInfo("[App] hard reload requested — re-minting tokens + reconnecting inbound");
    emit reloading();
    m_auth->refresh(guardedBy(this, [this](bool) {
        if (!m_loggedIn)
            return;
        m_dialerLoaded = false;
        m_inboundRegistered = false;
        // The session tenant stays: availability mints the account's token again and replaces
        // it, while the held one serves (a call under it too) should that mint fail.
        m_availability->fetch();
        if (m_incoming)
            m_incoming->start();
        emit reloaded();
    }));
}

QString AppController::logsFolder() const
{
    return QDir::toNativeSeparators(logDirPath());
}

void AppController::openLogsFolder() const
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(logDirPath()));
}

QString AppController::normalizePhone(const QString& raw)
{
    // Each digit as ASCII, whatever script it is written in: the backend dials ASCII digits. This
    // rule keeps every digit it finds, so digits of mixed scripts each count as their value.
    const QString kept = PhoneDigits::dialable(raw);
    // What follows the zeros would be dialled as a country code it is not.
    if (PhoneDigits::zerosRefused(kept))
        return QString();
    if (kept.isEmpty() || kept.startsWith(QLatin1Char('+')))
        return kept;
    const qsizetype zeros = PhoneDigits::leadingZeros(kept);
    const QString rest = kept.mid(zeros);
    if (rest.isEmpty())
        return QString();
    // Ten digits, bare or behind the trunk "0", are an Indian national number everywhere else in
    // the system; "00" is the international prefix and keeps its country code.
    if (rest.size() == 10 && zeros <= 1)
        return QStringLiteral("+91") + rest;
    return QLatin1Char('+') + rest;
}

void AppController::requestDial(const QString& rawNumber)
{
    // Zeros no number starts with go in as written, so that the dialer says why it will not call
    // them rather than keeping the number it had.
    const QString digits = PhoneDigits::dialable(rawNumber);
    const QString n = PhoneDigits::zerosRefused(digits) ? digits : normalizePhone(rawNumber);
    if (n.isEmpty())
        return;
    m_pendingDialNumber = n;
    emit pendingDialNumberChanged();
    emit dialNumberRequested(n);
}

QVariantMap AppController::numberFault(const QString& text)
{
    const PhoneDigits::Fault fault = PhoneDigits::fault(text);
    QString name;
    int limit = 0;
    switch (fault) {
    case PhoneDigits::Fault::TooLong:
        name = QStringLiteral("long");
        limit = PhoneDigits::kMaxDigits;
        break;
    case PhoneDigits::Fault::Zeros:
        name = QStringLiteral("zeros");
        break;
    case PhoneDigits::Fault::NoDigits:
        name = QStringLiteral("nodigits");
        break;
    case PhoneDigits::Fault::TooShort:
        name = QStringLiteral("short");
        limit = PhoneDigits::kMinDigits;
        break;
    case PhoneDigits::Fault::None:
        break;
    }
    return { { QStringLiteral("name"), name },
        { QStringLiteral("digits"), int(PhoneDigits::numberDigits(PhoneDigits::dialable(text))) },
        { QStringLiteral("limit"), limit } };
}

void AppController::refuseDialLink()
{
    qInfo("[App] a tel: link held no number that can be dialled — nothing filled");
    emit dialLinkRefused();
}

QString AppController::jwtClaim(const QString& name) const
{
    const QList<QByteArray> parts = m_store->authToken().toUtf8().split('.');
    if (parts.size() < 2)
        return QString();
    QByteArray payload = parts.at(1);
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload += '=';
    const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(payload)).object();
    const QJsonValue v = claims.value(name);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 6);
    return QString();
}

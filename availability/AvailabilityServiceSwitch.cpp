// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A switch to an administrator's account lands with its token. One whose token could not be had:
// the session works in the agent's own account, says which switch failed, and tries again with a
// growing back-off. A renewal that fails keeps the held token while it is valid. No switch lands
// inside a call: its token is held until the call is filed.
#include <QDateTime>
#include <QDebug>
#include <QTimer>
#include <algorithm>

#include "AvailabilityService.h"
#include "KestrinClient.h"
#include "LogRedact.h"
#include "Store.h"
#include "TenantToken.h"

QString AvailabilityService::accountName(const QString& id) const
{
    for (const QVariant& entry : m_mappedAccounts) {
        const QVariantMap account = entry.toMap();
        if (account.value(QStringLiteral("id")).toString() == id)
            return account.value(QStringLiteral("name")).toString();
    }
    return id.left(8);
}

QString AvailabilityService::switchFailedId() const
{
    return m_failedSwitch.heldToken.isEmpty() ? m_failedSwitch.adminId : QString();
}

QString AvailabilityService::switchFailedName() const
{
    const QString id = switchFailedId();
    return id.isEmpty() ? QString() : accountName(id);
}

QString AvailabilityService::switchLandedId() const
{
    // Said only while that account is the one worked in: a fallback since has its own notice.
    return !m_switchLanded.isEmpty() && m_switchLanded == accountInEffect() ? m_switchLanded : QString();
}

QString AvailabilityService::switchLandedName() const
{
    const QString id = switchLandedId();
    return id.isEmpty() ? QString() : accountName(id);
}

void AvailabilityService::dismissSwitchLanded()
{
    if (!std::exchange(m_switchLanded, QString()).isEmpty())
        announce();
}

QString AvailabilityService::accountInEffect() const
{
    return m_isAdmin ? QString() : m_accountAdminId;
}

bool AvailabilityService::switchAfterCall() const
{
    return m_mappingAfterCall || !m_failedSwitch.heldToken.isEmpty() || (m_busy && m_switching);
}

QString AvailabilityService::afterCallTarget() const
{
    if (m_mappingAfterCall)
        return m_mappingAfterCall->hasMapping ? m_mappingAfterCall->adminId : QString();
    if (!m_failedSwitch.heldToken.isEmpty())
        return m_failedSwitch.adminId;
    return m_busy && m_switching ? m_switching->adminId : QString();
}

QString AvailabilityService::switchAfterCallName() const
{
    const QString id = afterCallTarget();
    return id.isEmpty() ? QString() : accountName(id);
}

void AvailabilityService::setSwitchRetryDelays(int firstMs, int capMs)
{
    m_switchRetryDelays = RetryDelays(firstMs, capMs);
}

void AvailabilityService::workInOwnAccount()
{
    m_isAdmin = true;
    m_isAvailable = true;
    m_mappingId.clear();
    m_accountAdminId.clear();
    m_legacy = false;
    m_store->tenantId = m_store->userId();
    m_store->tenantToken.clear();
    m_switchLanded.clear();
}

void AvailabilityService::workInMapping(const Mapping& m)
{
    m_isAdmin = false;
    m_mappingId = m.mappingId;
    m_isAvailable = m.available;
    m_accountAdminId = m.adminId;
    m_legacy = m.legacy;
}

void AvailabilityService::enterAccount(
    const Mapping& m, const QString& token, const QString& tenant, int failedAttempts)
{
    ++m_accountEpoch;
    // The account, its features and overrides are announced together.
    m_settling = true;
    m_resendRefused = m_resendNotSent = false;
    // Announced with the account: a page that keeps what was typed reads both in one change.
    m_switchLanded = m.landsFailedSwitch ? m.adminId : QString();
    workInMapping(m);
    enterTenant(token, tenant, failedAttempts);
}

void AvailabilityService::requestSwitchToken(const Mapping& to)
{
    if (to.adminId == m_failedSwitch.adminId) {
        // The switch that failed to this account: it takes the mapping settled now, and its token
        // is asked once, by its retry when that is on its way, else here, its timer stopped.
        m_failedSwitch.mappingId = to.mappingId;
        m_failedSwitch.available = to.available;
        m_failedSwitch.legacy = to.legacy;
        if (m_switchRetryTimer)
            m_switchRetryTimer->stop();
        if (m_failedSwitch.attempt != 0) {
            settle();
            return;
        }
    }
    m_switching = to;
    const quint64 attempt = m_switchingAttempt = ++m_switchAttempts;
    const Stamp s = stamp();
    requestAccountToken(to.adminId, [this, s, attempt](const QJsonObject& data, const QString& error) {
        // Given up, or settled elsewhere, meanwhile (another account, a sign-out).
        if (!sameSession(s) || !m_switching || m_switchingAttempt != attempt)
            return;
        Mapping to = *std::exchange(m_switching, std::nullopt);
        // A discovery settled on the failed switch's account: that switch, not a pick.
        to.landsFailedSwitch = to.adminId == m_failedSwitch.adminId && !m_failedSwitch.picked;
        const MintedToken minted = error.isEmpty() ? mintedToken(data, to.adminId) : MintedToken();
        if (!error.isEmpty())
            qWarning().noquote() << "[Availability] switch to admin" << logId(to.adminId)
                                 << "FAILED:" << logError(error);
        else if (minted.token.isEmpty())
            qWarning().noquote() << "[Availability] switch to admin" << logId(to.adminId)
                                 << "returned no token";
        if (m_busy) {
            holdForTheCall(to, minted.token, minted.tenant);
            return;
        }
        if (minted.token.isEmpty()) {
            workInMapping(to);
            fallBackToOwnTenant();
            return;
        }
        clearSwitchFailure();
        enterAccount(to, minted.token, minted.tenant);
    });
}

void AvailabilityService::holdForTheCall(const Mapping& to, const QString& token, const QString& tenant)
{
    m_mappingAfterCall = to;
    m_tokenAfterCall = token;
    m_tenantAfterCall = tenant;
    // With its token the switch no longer fails; without one it is asked for again after the call.
    if (!token.isEmpty() && m_failedSwitch.adminId == to.adminId)
        clearSwitchFailure();
    else
        m_mappingAfterCall->landsFailedSwitch = false;
    qInfo().noquote() << "[Availability] switch to admin" << logId(to.adminId) << "waits for the call to end";
    settleInEffect();
}

void AvailabilityService::settleInEffect()
{
    // The first account of the session: the own one, whose features are still to be read.
    if (!m_copilotChecked && fetchCopilotEntitlement())
        return;
    settle();
}

void AvailabilityService::fallBackToOwnTenant()
{
    m_store->tenantToken.clear();
    m_store->tenantId = m_store->userId();
    m_enteredToken.clear();
    m_enteredAdminId.clear();
    m_renewalFailures = 0;
    const QString adminId = m_accountAdminId;
    if (!adminId.isEmpty()) {
        // Say so: the session now works in the own account, not in the one that was picked.
        if (m_failedSwitch.adminId != adminId) {
            m_failedSwitch = FailedSwitch();
            m_failedSwitch.adminId = adminId;
        }
        m_failedSwitch.mappingId = m_mappingId;
        m_failedSwitch.available = m_isAvailable;
        m_failedSwitch.legacy = m_legacy;
        m_failedSwitch.attempt = 0; // a retry still on its way belongs to the account left now
        m_failedSwitch.picked = false; // failed again: what lands next is its retry
        ++m_accountEpoch;
        m_settling = true;
        workInOwnAccount();
        armSwitchRetry();
    }
    if (!fetchCopilotEntitlement())
        settle();
}

bool AvailabilityService::outlived(const QString& token)
{
    const std::optional<qint64> expiry = TenantToken::expiryMs(token);
    return expiry && *expiry <= QDateTime::currentMSecsSinceEpoch();
}

bool AvailabilityService::heldTokenValid(const QString& adminId) const
{
    if (adminId.isEmpty() || adminId != m_enteredAdminId || m_enteredToken.isEmpty()
        || m_store->tenantToken != m_enteredToken)
        return false;
    // Without a readable expiry nothing says the token still works.
    const std::optional<qint64> expiry = TenantToken::expiryMs(m_enteredToken);
    return expiry && *expiry > QDateTime::currentMSecsSinceEpoch();
}

void AvailabilityService::renewalFailed()
{
    const QString adminId = m_accountAdminId;
    const bool valid = heldTokenValid(adminId);
    if (!valid && !m_busy) {
        fallBackToOwnTenant();
        return;
    }
    // A blip must not move a working agent out of the account: the held token serves until it
    // expires, and a call under the account stays there to its end.
    ++m_renewalFailures;
    qint64 delay = m_switchRetryDelays.delayAfter(m_renewalFailures);
    const std::optional<qint64> expiry = TenantToken::expiryMs(m_enteredToken);
    const qint64 left = expiry ? *expiry - QDateTime::currentMSecsSinceEpoch() : 0;
    // The back-off allows no try before the expiry: the wait runs to it, and the fallback follows.
    m_reMintDueAtMs = valid && expiry && left <= delay ? *expiry : 0;
    if (m_reMintDueAtMs)
        delay = std::max<qint64>(left, 1);
    reMintTimer()->start(int(delay));
    qWarning().noquote() << "[Availability] no new token for admin" << logId(adminId)
                         << (valid ? "— the held one stays until it expires;"
                                   : "— the call goes on under it;")
                         << "tried again in" << delay << "ms (failure" << m_renewalFailures << ")";
    settle();
}

void AvailabilityService::landAfterCall()
{
    if (m_busy || m_kestrin->closed() || m_store->userId().isEmpty())
        return;
    const std::optional<Mapping> mapping = std::exchange(m_mappingAfterCall, std::nullopt);
    const QString token = std::exchange(m_tokenAfterCall, QString());
    const QString tenant = std::exchange(m_tenantAfterCall, QString());
    const bool held = !m_failedSwitch.heldToken.isEmpty();
    if (mapping && !(held && mapping->hasMapping && mapping->adminId == m_failedSwitch.adminId)) {
        qInfo("[Availability] the call is over — switching account now");
        // As a pick: a discovery still in flight must not undo it.
        ++m_discoveryEpoch;
        m_settling = true;
        // The token that came during the call serves, unless the call outlived it.
        if (mapping->hasMapping && !token.isEmpty() && !outlived(token)) {
            m_loading = false;
            m_switching.reset();
            clearSwitchFailure();
            enterAccount(*mapping, token, tenant);
            pushKestrinAvailability(readyNow());
            return;
        }
        applyMapping(
            mapping->hasMapping, mapping->mappingId, mapping->available, mapping->adminId, mapping->legacy);
        return;
    }
    if (held) {
        if (outlived(m_failedSwitch.heldToken)) {
            // Outlived by the call: a fresh one is asked for.
            m_failedSwitch.heldToken.clear();
            m_failedSwitch.heldTenant.clear();
            retrySwitch();
            return;
        }
        qInfo("[Availability] the call is over — completing the switch");
        const QString token = m_failedSwitch.heldToken, tenant = m_failedSwitch.heldTenant;
        completeSwitch(token, tenant);
        return;
    }
    if (m_renewalFailures > 0 && !m_isAdmin && !m_accountAdminId.isEmpty()
        && !heldTokenValid(m_accountAdminId)) {
        qWarning().noquote() << "[Availability] the token for admin" << logId(m_accountAdminId)
                             << "has expired";
        fallBackToOwnTenant();
    }
}

void AvailabilityService::armSwitchRetry()
{
    ++m_failedSwitch.failures;
    if (!m_switchRetryTimer) {
        m_switchRetryTimer = new QTimer(this);
        m_switchRetryTimer->setObjectName(QStringLiteral("switchRetry"));
        m_switchRetryTimer->setSingleShot(true);
        connect(m_switchRetryTimer, &QTimer::timeout, this, &AvailabilityService::retrySwitch);
    }
    const int delay = m_switchRetryDelays.delayAfter(m_failedSwitch.failures);
    m_switchRetryTimer->start(delay);
    qWarning().noquote() << "[Availability] working in own account; switch to admin"
                         << logId(m_failedSwitch.adminId) << "tried again in" << delay << "ms (failure"
                         << m_failedSwitch.failures << ")";
}

void AvailabilityService::clearSwitchFailure()
{
    if (m_switchRetryTimer)
        m_switchRetryTimer->stop();
    m_failedSwitch = FailedSwitch();
}

void AvailabilityService::retrySwitch()
{
    // Nothing failed, its token is already asked (by a retry or a discovery settled on it), or it
    // waits for the call to end.
    if (m_failedSwitch.adminId.isEmpty() || m_failedSwitch.attempt != 0
        || (m_switching && m_switching->adminId == m_failedSwitch.adminId)
        || !m_failedSwitch.heldToken.isEmpty())
        return;
    if (m_switchRetryTimer)
        m_switchRetryTimer->stop();
    const QString adminId = m_failedSwitch.adminId;
    const quint64 attempt = ++m_switchAttempts;
    m_failedSwitch.attempt = attempt;
    const Stamp s = stamp();
    qInfo().noquote() << "[Availability] retrying the switch to admin" << logId(adminId);
    requestAccountToken(adminId, [this, s, adminId, attempt](const QJsonObject& data, const QString& error) {
        if (m_failedSwitch.attempt != attempt)
            return;
        m_failedSwitch.attempt = 0;
        // Settled meanwhile (another account, a discovery minting itself, a sign-out).
        if (!sameAccount(s) || m_failedSwitch.adminId != adminId)
            return;
        const MintedToken minted = mintedToken(data, adminId);
        if (!error.isEmpty() || minted.token.isEmpty()) {
            armSwitchRetry();
            return;
        }
        if (m_busy) {
            m_failedSwitch.heldToken = minted.token;
            m_failedSwitch.heldTenant = minted.tenant;
            qInfo().noquote() << "[Availability] switch to admin" << logId(adminId)
                              << "waits for the call to end";
            announce();
            return;
        }
        completeSwitch(minted.token, minted.tenant);
    });
}

void AvailabilityService::completeSwitch(const QString& token, const QString& tenant)
{
    const FailedSwitch done = m_failedSwitch;
    clearSwitchFailure();
    enterAccount({ true, done.mappingId, done.available, done.adminId, done.legacy, !done.picked }, token,
        tenant, done.failures);
    pushKestrinAvailability(readyNow());
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A switch to an administrator's account whose token could not be had: the session works in the
// agent's own account, says which switch failed, and tries again with a growing back-off.
#include <QDebug>
#include <QTimer>

#include "AvailabilityService.h"
#include "Store.h"

QString AvailabilityService::switchFailedName() const
{
    const QString id = m_failedSwitch.adminId;
    if (id.isEmpty())
        return QString();
    for (const QVariant& entry : m_mappedAccounts) {
        const QVariantMap account = entry.toMap();
        if (account.value(QStringLiteral("id")).toString() == id)
            return account.value(QStringLiteral("name")).toString();
    }
    return id.left(8);
}

void AvailabilityService::setSwitchRetryDelays(int firstMs, int capMs)
{
    m_switchRetryDelays = RetryDelays(firstMs, capMs);
}

void AvailabilityService::fallBackToOwnTenant()
{
    m_store->tenantToken.clear();
    m_store->tenantId = m_store->userId();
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
        ++m_accountEpoch;
        m_settling = true;
        m_isAdmin = true;
        m_isAvailable = true;
        m_mappingId.clear();
        m_accountAdminId.clear();
        m_legacy = false;
        armSwitchRetry();
    }
    if (!fetchCopilotEntitlement())
        settle();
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
    qWarning().noquote() << "[Availability] working in own account; switch to admin" << m_failedSwitch.adminId
                         << "tried again in" << delay << "ms (failure" << m_failedSwitch.failures << ")";
}

void AvailabilityService::clearSwitchFailure()
{
    if (m_switchRetryTimer)
        m_switchRetryTimer->stop();
    m_failedSwitch = FailedSwitch();
}

void AvailabilityService::retrySwitch()
{
    // Nothing failed, or a retry is already on its way.
    if (m_failedSwitch.adminId.isEmpty() || m_failedSwitch.attempt != 0)
        return;
    if (m_switchRetryTimer)
        m_switchRetryTimer->stop();
    const QString adminId = m_failedSwitch.adminId;
    const quint64 attempt = ++m_switchAttempts;
    m_failedSwitch.attempt = attempt;
    const Stamp s = stamp();
    qInfo().noquote() << "[Availability] retrying the switch to admin" << adminId;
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
        completeSwitch(minted.token, minted.tenant);
    });
}

void AvailabilityService::completeSwitch(const QString& token, const QString& tenant)
{
    const FailedSwitch done = m_failedSwitch;
    clearSwitchFailure();
    ++m_accountEpoch;
    // The account, its features and overrides are announced together.
    m_settling = true;
    m_resendRefused = false;
    m_isAdmin = false;
    m_mappingId = done.mappingId;
    m_isAvailable = done.available;
    m_accountAdminId = done.adminId;
    m_legacy = done.legacy;
    enterTenant(token, tenant, done.failures);
    pushKestrinAvailability(readyNow());
}

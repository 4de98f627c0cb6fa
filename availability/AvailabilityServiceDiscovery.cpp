// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Which account the agent works under: the mapping, the administrator's account, and the tenant
// token minted for it.
#include "AvailabilityService.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "Endpoints.h"
#include "ErrorAnswer.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "MappedAccount.h"
#include "ReplyShows.h"
#include "Store.h"
#include "TenantToken.h"

namespace {
const QString kRbacMappedAccounts
    = QStringLiteral("mutation RbacMappedAccounts($account_admin_id: uuid = \"\") { rbac_mapped_accounts("
                     "request: { account_admin_id: $account_admin_id }) { mapped_accounts } }");
const QString kGetMyMapping
    = QStringLiteral("query GetMyMapping($member_user_id: uuid!) { orvix_rbac_user_mapping(where: { "
                     "member_user_id: { _eq: $member_user_id } }) { id is_available account_admin_id } }");
const QString kGetMyMappingLegacy
    = QStringLiteral("query GetMyMappingLegacy($member_user_id: uuid!) { rbac_user_mapping(where: { "
                     "member_user_id: { _eq: $member_user_id } }) { id is_available account_admin_id } }");
const QString kRbacMyAvailability = QStringLiteral(
    "query RbacMyAvailability { rbac_my_availability { mapping_id is_available has_mapping } }");
const QString kRbacSwitchToAdmin
    = QStringLiteral("mutation RbacSwitchToAdmin($target_admin_id: uuid!) { rbac_switch_to_admin(request: { "
                     "target_admin_id: $target_admin_id }) { auth_token id } }");

// The backend's own answer that it does not know the query: never one of a server in trouble
// (an HTTP 408, 429 or 5xx), whatever it names.
bool unknownQuery(const GraphQLClient::Result& r)
{
    return r.graphqlError && !ErrorAnswer::isTransientStatus(r.httpStatus)
        && AvailabilityService::isSchemaError(r.error);
}
} // namespace

// -- account discovery ------------------------------------------------------------------------------

void AvailabilityService::fetch()
{
    if (m_retryTimer)
        m_retryTimer->stop();
    // A newer discovery supersedes the replies of the ones still in flight.
    ++m_discoveryEpoch;
    m_loading = true;
    // The start is announced at once (the interface shows the loading); the rest when it settles.
    announce();
    m_settling = true;
    const Stamp s = stamp();
    m_graphql->requestWithStatus(Endpoints::Orvix, kRbacMappedAccounts,
        { { QStringLiteral("account_admin_id"), s.userId } }, m_store->authToken(),
        guardedBy(this, [this, s](const GraphQLClient::Result& r) {
            if (sameDiscovery(s))
                onMappedAccounts(s, r);
        }));
}

void AvailabilityService::onMappedAccounts(const Stamp& s, const GraphQLClient::Result& r)
{
    if (!r.error.isEmpty()) {
        if (unknownQuery(r)) {
            qWarning().noquote() << "[Availability] rbac_mapped_accounts unavailable —"
                                 << "falling back to the direct table query. err="
                                 << logFailure(r.error, r.httpStatus, r.errorCode);
            fetchMappingViaTable(s);
        } else {
            onFetchError(r);
        }
        return;
    }
    const QJsonObject answer = r.data.value(QStringLiteral("rbac_mapped_accounts")).toObject();
    // Without the list the reply says nothing: a member must not be taken for an administrator.
    // A list given as null is a standalone agent's: there is nothing to list.
    const QString missing = ReplyShows::check(u"RbacMappedAccounts", r.data);
    if (!missing.isEmpty())
        return onFetchError({ {}, missing, r.httpStatus, false, {} });
    m_fetchRetries = 0;
    const QJsonValue listed = answer.value(QStringLiteral("mapped_accounts"));
    const QList<MappedAccount> entries = MappedAccount::fromRoleService(listed, s.userId);
    if (entries.isEmpty()) {
        m_mappedAccounts.clear();
        qInfo("[Availability] mapped accounts: no parent — admin/standalone");
        applyMapping(false, QString(), false, QString(), false);
        return;
    }
    m_mappedAccounts.clear();
    QStringList ids;
    for (const MappedAccount& entry : entries) {
        m_mappedAccounts.append(entry.toVariant());
        ids.append(entry.id);
    }
    notifyIfChanged();

    const QString remembered = m_store->preferredAdminId();
    if (!remembered.isEmpty()) {
        if (ids.contains(remembered)) {
            chooseParent({ remembered }, s);
            return;
        }
        m_store->setPreferredAdminId(QString());
    }
    qInfo().noquote()
        << QStringLiteral("[Availability] own account (%1 other account(s) available)").arg(entries.size());
    applyMapping(false, QString(), false, QString(), false);
}

void AvailabilityService::fetchMappingViaTable(const Stamp& s)
{
    m_graphql->requestWithStatus(Endpoints::Orvix, kGetMyMapping,
        { { QStringLiteral("member_user_id"), s.userId } }, m_store->authToken(),
        guardedBy(this, [this, s](const GraphQLClient::Result& r) {
            if (!sameDiscovery(s))
                return;
            if (!r.error.isEmpty()) {
                if (unknownQuery(r)) {
                    qWarning().noquote() << "[Availability] primary mapping query rejected by schema —"
                                         << "falling through to legacy. err="
                                         << logFailure(r.error, r.httpStatus, r.errorCode);
                    fetchLegacyMapping(s);
                } else {
                    onFetchError(r);
                }
                return;
            }
            const QString missing = ReplyShows::check(u"GetMyMapping", r.data);
            if (!missing.isEmpty())
                return onFetchError({ {}, missing, r.httpStatus, false, {} });
            const QJsonArray rows = r.data.value(QStringLiteral("orvix_rbac_user_mapping")).toArray();
            if (rows.isEmpty()) {
                fetchLegacyMapping(s);
                return;
            }
            m_fetchRetries = 0;
            const QJsonObject row = rows.first().toObject();
            applyMapping(true, row.value(QStringLiteral("id")).toString(),
                row.value(QStringLiteral("is_available")).toBool(false),
                row.value(QStringLiteral("account_admin_id")).toString(), false);
        }));
}

void AvailabilityService::fetchLegacyMapping(const Stamp& s)
{
    m_graphql->requestWithStatus(Endpoints::Zephel, kGetMyMappingLegacy,
        { { QStringLiteral("member_user_id"), s.userId } }, m_store->authToken(),
        guardedBy(this, [this, s](const GraphQLClient::Result& r) {
            if (!sameDiscovery(s))
                return;
            if (!r.error.isEmpty()) {
                if (unknownQuery(r)) {
                    qWarning().noquote() << "[Availability] legacy mapping table is gone —"
                                         << "treating as no legacy mapping. err="
                                         << logFailure(r.error, r.httpStatus, r.errorCode);
                    m_fetchRetries = 0;
                    applyMapping(false, QString(), false, QString(), false);
                } else {
                    onFetchError(r);
                }
                return;
            }
            const QString missing = ReplyShows::check(u"GetMyMappingLegacy", r.data);
            if (!missing.isEmpty())
                return onFetchError({ {}, missing, r.httpStatus, false, {} });
            m_fetchRetries = 0;
            const QJsonArray rows = r.data.value(QStringLiteral("rbac_user_mapping")).toArray();
            if (rows.isEmpty()) {
                applyMapping(false, QString(), false, QString(), false);
                return;
            }
            qInfo().noquote() << "[Availability] mapping found in LEGACY zephel table for member"
                              << logId(s.userId);
            const QJsonObject row = rows.first().toObject();
            applyMapping(true, row.value(QStringLiteral("id")).toString(),
                row.value(QStringLiteral("is_available")).toBool(false),
                row.value(QStringLiteral("account_admin_id")).toString(), true);
        }));
}

void AvailabilityService::chooseParent(const QStringList& candidates, const Stamp& s)
{
    const QString remembered = m_store->preferredAdminId();
    const QString picked = candidates.contains(remembered) ? remembered : candidates.value(0);
    qInfo().noquote() << "[Availability] working under admin" << logId(picked);
    m_graphql->request(Endpoints::Orvix, kRbacMyAvailability, QJsonObject(), m_store->authToken(),
        guardedBy(this, [this, s, picked](const QJsonObject& data, const QString& replyError) {
            if (!sameDiscovery(s))
                return;
            const QJsonObject row = data.value(QStringLiteral("rbac_my_availability")).toObject();
            const QString error = ReplyShows::check(u"RbacMyAvailability", data, replyError);
            // Not a discovery failure: no retry and no sign-out, the choice stands. Only a failed
            // read is taken as available; an answer that gives no yes is a no.
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Availability] rbac_my_availability failed, assuming available:"
                                     << logError(error);
                applyMapping(true, QStringLiteral("rbac"), true, picked, false);
                return;
            }
            QString mappingId = row.value(QStringLiteral("mapping_id")).toString();
            if (mappingId.isEmpty())
                mappingId = QStringLiteral("rbac");
            applyMapping(
                true, mappingId, row.value(QStringLiteral("is_available")).toBool(false), picked, false);
        }));
}

void AvailabilityService::applyMapping(
    bool hasMapping, const QString& mappingId, bool available, const QString& adminId, bool legacy)
{
    const Mapping mapping { hasMapping, mappingId, available, adminId, legacy };
    // Never inside a call: its data must go with the account it was placed under.
    const QString target = hasMapping ? adminId : QString();
    if (m_busy && m_accountSettled && target != accountInEffect()) {
        // The newest choice: a token asked for, or held, for another account is not wanted.
        if (m_switching && m_switching->adminId != target)
            m_switching.reset();
        if (!m_mappingAfterCall || m_mappingAfterCall->adminId != target) {
            m_tokenAfterCall.clear();
            m_tenantAfterCall.clear();
        }
        m_mappingAfterCall = mapping;
        m_loading = false;
        qInfo().noquote() << "[Availability] switch to"
                          << (target.isEmpty() ? QStringLiteral("own account") : logId(target))
                          << "waits for the call to end";
        settle();
        return;
    }
    m_loading = false;
    const bool firstAccount = !std::exchange(m_accountSettled, true);
    // The newest settled choice wins: a switch that waited for the call, or for its token, is no
    // longer wanted.
    m_mappingAfterCall.reset();
    m_tokenAfterCall.clear();
    m_tenantAfterCall.clear();
    m_switching.reset();
    m_resendRefused = m_resendNotSent = false;
    // Settled elsewhere: the failed switch is no longer wanted. The same account mints again.
    if (!hasMapping || adminId != m_failedSwitch.adminId)
        clearSwitchFailure();
    const bool isAdmin = !hasMapping;
    const bool isAvailable = hasMapping ? available : true;
    qInfo().noquote() << "[Availability] fetch OK: isAdmin=" << flag(isAdmin)
                      << "isAvailable=" << flag(isAvailable)
                      << "canDial=" << flag(m_dialerAccess && (isAdmin || isAvailable))
                      << "mappingId="
                      << (!hasMapping || mappingId == QLatin1String("rbac") ? (hasMapping ? mappingId : QString())
                                                                            : logId(mappingId))
                      << "adminId=" << (hasMapping ? logId(adminId) : QString())
                      << "legacy=" << flag(hasMapping && legacy);
    if (!target.isEmpty() && target != accountInEffect()) {
        // Another administrator's account: it is worked in once its token has come, the account
        // in effect serving until then (the own one, when none was settled yet).
        if (firstAccount)
            workInOwnAccount();
        requestSwitchToken(mapping);
        pushKestrinAvailability(readyNow());
        return;
    }
    // Token, features and overrides asked for the previous account no longer apply.
    ++m_accountEpoch;
    m_renewalFailures = 0;
    if (hasMapping)
        workInMapping(mapping);
    else
        workInOwnAccount();
    const bool ownAccount = m_isAdmin || m_accountAdminId.isEmpty();
    if (ownAccount) {
        m_store->tenantId = m_store->userId();
        m_store->tenantToken.clear();
        if (!fetchCopilotEntitlement())
            settle();
    } else {
        mintEffectiveToken();
    }
    pushKestrinAvailability(readyNow());
}

void AvailabilityService::switchToAccount(const QString& adminId)
{
    // Any pick answers the notice that a failed switch went through.
    if (!std::exchange(m_switchLanded, QString()).isEmpty())
        announce();
    if (adminId == m_accountAdminId) {
        // The account in effect while a switch failed, waits for its token or for a call: the
        // agent stays here and gives the other up.
        if (!m_failedSwitch.adminId.isEmpty() || m_mappingAfterCall || m_switching) {
            m_store->setPreferredAdminId(adminId);
            qInfo().noquote() << QStringLiteral("[Availability] staying in %1; waiting switch given up")
                                     .arg(adminId.isEmpty() ? QStringLiteral("own account") : logId(adminId));
            clearSwitchFailure();
            m_mappingAfterCall.reset();
            m_tokenAfterCall.clear();
            m_tenantAfterCall.clear();
            // Settled: nothing of the switch is on its way any more.
            if (std::exchange(m_switching, std::nullopt))
                settleInEffect();
            else
                announce();
        }
        return;
    }
    if (!adminId.isEmpty()) {
        const bool listed
            = std::any_of(m_mappedAccounts.cbegin(), m_mappedAccounts.cend(), [&](const QVariant& entry) {
                  return entry.toMap().value(QStringLiteral("id")).toString() == adminId;
              });
        if (!listed)
            return;
    }
    m_store->setPreferredAdminId(adminId);
    if (adminId != m_failedSwitch.adminId)
        clearSwitchFailure();
    else
        m_failedSwitch.picked = true;
    // A discovery still in flight must not undo the agent's choice; the switch settles as one.
    ++m_discoveryEpoch;
    m_settling = true;
    if (adminId.isEmpty()) {
        qInfo("[Availability] switching back to own account");
        applyMapping(false, QString(), false, QString(), false);
        return;
    }
    chooseParent({ adminId }, stamp());
}

void AvailabilityService::onFetchError(const GraphQLClient::Result& r)
{
    const QString userId = m_store->userId();
    m_loading = false;
    qWarning().noquote() << "[Availability] fetch FAILED:" << logFailure(r.error, r.httpStatus, r.errorCode)
                         << "userId=" << logId(userId);
    emit error(r.error);
    settle();
    // Only the backend's own word on the token ends the session: a proxy's demand for
    // credentials, a certificate problem on the way, a transient answer or the backend's own
    // trouble must not sign the agent out.
    if (ErrorAnswer::refusesToken(r)) {
        emit authExpired();
        return;
    }
    if (m_retriesUserId != userId) {
        m_retriesUserId = userId;
        m_fetchRetries = 0;
    }
    if (m_fetchRetries >= kMaxFetchRetries)
        return;
    ++m_fetchRetries;
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setObjectName(QStringLiteral("discoveryRetry"));
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, &AvailabilityService::fetch);
    }
    m_retryTimer->start(m_fetchRetries * kRetryStepMs);
}

// -- tenant token -----------------------------------------------------------------------------------

void AvailabilityService::mintEffectiveToken()
{
    if (m_accountAdminId.isEmpty())
        return;
    const QString adminId = m_accountAdminId;
    const Stamp s = stamp();
    requestAccountToken(adminId, [this, s, adminId](const QJsonObject& data, const QString& error) {
        if (!sameAccount(s))
            return;
        if (!error.isEmpty()) {
            qWarning().noquote() << "[Availability] switch to admin" << logId(adminId)
                                 << "FAILED:" << logError(error);
            renewalFailed();
            return;
        }
        const MintedToken minted = mintedToken(data, adminId);
        if (minted.token.isEmpty()) {
            qWarning().noquote() << "[Availability] switch to admin" << logId(adminId) << "returned no token";
            renewalFailed();
            return;
        }
        clearSwitchFailure();
        enterTenant(minted.token, minted.tenant);
    });
}

void AvailabilityService::enterTenant(const QString& token, const QString& tenant, int failedAttempts)
{
    m_store->tenantId = tenant;
    m_store->tenantToken = token;
    m_enteredToken = token;
    m_enteredAdminId = m_accountAdminId;
    m_renewalFailures = 0;
    scheduleReMint(token);
    QDebug line = qInfo().noquote();
    line << "[Availability] switched into admin tenant" << logId(tenant);
    if (failedAttempts > 0)
        line << "after" << failedAttempts << "failed attempt(s)";
    if (!fetchCopilotEntitlement())
        settle();
}

void AvailabilityService::scheduleReMint(const QString& token)
{
    m_reMintDueAtMs = 0;
    reMintTimer()->start(TenantToken::renewalDelayMs(token, QDateTime::currentMSecsSinceEpoch()));
}

QTimer* AvailabilityService::reMintTimer()
{
    if (!m_reMintTimer) {
        m_reMintTimer = new QTimer(this);
        m_reMintTimer->setObjectName(QStringLiteral("tenantRenewal"));
        m_reMintTimer->setSingleShot(true);
        // A wait that runs to the held token's expiry must not end before it.
        m_reMintTimer->setTimerType(Qt::PreciseTimer);
        connect(m_reMintTimer, &QTimer::timeout, this, &AvailabilityService::onReMintDue);
    }
    return m_reMintTimer;
}

void AvailabilityService::onReMintDue()
{
    const qint64 dueAtMs = std::exchange(m_reMintDueAtMs, 0);
    if (m_isAdmin || m_accountAdminId.isEmpty())
        return;
    // The timer keeps its own clock, not the token's: come before the expiry it waits for, it
    // waits out the rest rather than try sooner than the back-off allows.
    const qint64 early = dueAtMs - QDateTime::currentMSecsSinceEpoch();
    if (dueAtMs && early > 0) {
        m_reMintDueAtMs = dueAtMs;
        reMintTimer()->start(int(early));
        return;
    }
    // Renewals kept failing until the held token ran out; inside a call it is asked for again.
    if (m_renewalFailures > 0 && !m_busy && !heldTokenValid(m_accountAdminId)) {
        qWarning().noquote() << "[Availability] the token for admin" << logId(m_accountAdminId)
                             << "has expired";
        fallBackToOwnTenant();
        return;
    }
    qInfo("[Availability] re-minting admin-tenant token before expiry");
    mintEffectiveToken();
}

void AvailabilityService::requestAccountToken(const QString& adminId, TokenReply done)
{
    m_graphql->request(Endpoints::Orvix, kRbacSwitchToAdmin,
        { { QStringLiteral("target_admin_id"), adminId } }, m_store->authToken(),
        guardedBy(this, std::move(done)));
}

void AvailabilityService::askAccountToken(const QString& account,
    std::function<void(const GraphQLClient::Result& answer, const QString& token)> done)
{
    // The account worked in is the administrator's the session switched to.
    const bool worked = !m_isAdmin && !m_accountAdminId.isEmpty() && account == m_store->tenantId;
    m_graphql->requestWithStatus(Endpoints::Orvix, kRbacSwitchToAdmin,
        { { QStringLiteral("target_admin_id"), worked ? m_accountAdminId : account } }, m_store->authToken(),
        guardedBy(this, [account, done = std::move(done)](const GraphQLClient::Result& r) {
            done(r, r.error.isEmpty() ? mintedToken(r.data, account).token : QString());
        }));
}

void AvailabilityService::takeRenewedToken(
    const QString& account, const QString& refused, const QString& token)
{
    // Moved on meanwhile (another account, a renewal, a sign-out): not this session's to replace.
    if (token.isEmpty() || refused.isEmpty() || m_isAdmin || m_accountAdminId.isEmpty()
        || m_store->tenantId != account || m_store->tenantToken != refused)
        return;
    qInfo().noquote() << "[Availability] the backend refused the token for admin" << logId(account)
                      << "— a new one serves from now";
    enterTenant(token, account);
}

AvailabilityService::MintedToken AvailabilityService::mintedToken(
    const QJsonObject& data, const QString& adminId)
{
    const QJsonObject minted = data.value(QStringLiteral("rbac_switch_to_admin")).toObject();
    const QString tenant = minted.value(QStringLiteral("id")).toString();
    // A reply without the account's id is for the account asked for.
    return { minted.value(QStringLiteral("auth_token")).toString(), tenant.isEmpty() ? adminId : tenant };
}

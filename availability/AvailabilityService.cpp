// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AvailabilityService.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QTimer>
#include <algorithm>

#include "AccountFeatures.h"
#include "DebugMode.h"
#include "Endpoints.h"
#include "Guarded.h"
#include "KestrinClient.h"
#include "MappedAccount.h"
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
const QString kRbacSetMyAvailability
    = QStringLiteral("mutation RbacSetMyAvailability($is_available: Boolean!) { "
                     "rbac_set_my_availability(is_available: $is_available) { is_available } }");
const QString kUpdateMyAvailability = QStringLiteral(
    "mutation UpdateMyAvailability($member_user_id: uuid!, $is_available: Boolean!) { "
    "update_orvix_rbac_user_mapping(where: { member_user_id: { _eq: $member_user_id } }, _set: { "
    "is_available: $is_available }) { affected_rows returning { id is_available } } }");
const QString kUpdateMyAvailabilityLegacy
    = QStringLiteral("mutation UpdateMyAvailabilityLegacy($member_user_id: uuid!, $is_available: Boolean!) { "
                     "update_rbac_user_mapping(where: { member_user_id: { _eq: $member_user_id } }, _set: { "
                     "is_available: $is_available }) { affected_rows returning { id is_available } } }");
const QString kClientFeatures = QStringLiteral(
    "query ClientFeatures($ids: [uuid!]) { orvix_client(where: {id: {_in: $ids}}) { features_enabled } }");
const QString kMemberOverride = QStringLiteral(
    "query MemberOverride($admin: uuid!, $member: uuid!) { orvix_rbac_member_feature_override(where: "
    "{account_admin_id: {_eq: $admin}, member_user_id: {_eq: $member}}, limit: 1) { feature_keys } }");
const QString kRegisterDesktopDevice = QStringLiteral(
    "mutation RegisterDesktopDevice($obj: orvix_call_fcm_token_insert_input!) { "
    "insert_orvix_call_fcm_token_one(object: $obj, on_conflict: { constraint: "
    "call_fcm_token_device_id_platform_client_id_token_key, update_columns: [type, updated_at] }) { id } }");

const QString kAppVersion = QStringLiteral("1.5.6");
const QString kDnd = QStringLiteral("dnd");
const QString kAway = QStringLiteral("away");
const QString kAvailable = QStringLiteral("available");

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

AvailabilityService::AvailabilityService(GraphQLClient* graphql, Store* store, QObject* parent)
    : QObject(parent)
    , m_graphql(graphql)
    , m_store(store)
    , m_kestrin(new KestrinClient(graphql, store, this))
    , m_mode(store->presenceMode())
{
    m_announced = published();
}

AvailabilityService::~AvailabilityService() = default;

QString AvailabilityService::heartbeatAckUrl()
{
    return KestrinClient::heartbeatAckUrl();
}

QString AvailabilityService::kestrinApiKey(const Store* store)
{
    return KestrinClient::apiKey(store);
}

bool AvailabilityService::isSchemaError(const QString& message)
{
    return containsAny(
        message, { "not found in type", "unknown field", "no such table", "validation-failed" });
}

bool AvailabilityService::isAuthError(const QString& message)
{
    return containsAny(message, { "authentication", "unauthorized", "authorization", "jwt", "expired" });
}

// -- stamps -----------------------------------------------------------------------------------------

AvailabilityService::Stamp AvailabilityService::stamp() const
{
    return { m_sessionEpoch, m_discoveryEpoch, m_accountEpoch, m_store->userId() };
}

bool AvailabilityService::sameSession(const Stamp& s) const
{
    return s.session == m_sessionEpoch && s.userId == m_store->userId();
}

bool AvailabilityService::sameDiscovery(const Stamp& s) const
{
    return sameSession(s) && s.discovery == m_discoveryEpoch;
}

bool AvailabilityService::sameAccount(const Stamp& s) const
{
    return sameSession(s) && s.account == m_accountEpoch;
}

QString AvailabilityService::effectiveToken() const
{
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

bool AvailabilityService::Published::operator==(const Published& o) const
{
    return loading == o.loading && updating == o.updating && isAvailable == o.isAvailable
        && isAdmin == o.isAdmin && dialerAccess == o.dialerAccess && dialerAccessChecked == o.dialerAccessChecked
        && copilotChecked == o.copilotChecked && copilotEnabled == o.copilotEnabled
        && noiseCancellationEnabled == o.noiseCancellationEnabled
        && liveTranscriptEnabled == o.liveTranscriptEnabled && accountAdminId == o.accountAdminId
        && mode == o.mode && mappedAccounts == o.mappedAccounts;
}

AvailabilityService::Published AvailabilityService::published() const
{
    return { m_loading, m_updating, m_isAvailable, m_isAdmin, m_dialerAccess, m_dialerAccessChecked,
        m_copilotChecked, m_copilotEnabled, m_noiseCancellationEnabled, m_liveTranscriptEnabled,
        m_accountAdminId, m_mode, m_mappedAccounts };
}

void AvailabilityService::notifyIfChanged()
{
    if (!m_settling)
        announce();
}

void AvailabilityService::announce()
{
    const Published now = published();
    if (now == m_announced)
        return;
    m_announced = now;
    emit changed();
}

void AvailabilityService::settle()
{
    m_settling = false;
    notifyIfChanged();
}

// -- presence ---------------------------------------------------------------------------------------

void AvailabilityService::setMode(const QString& mode)
{
    const QString normalised = (mode == kDnd || mode == kAway || mode == kAvailable) ? mode : kAway;
    if (normalised == m_mode)
        return;
    m_mode = normalised;
    m_store->setPresenceMode(m_mode);
    m_isAvailable = m_mode != kDnd;
    qInfo().noquote() << "[Availability] presence status ->" << m_mode << "available=" << flag(m_isAvailable);
    writeDbAvailability(m_isAvailable);
    pushKestrinAvailability(readyNow());
    announce();
}

void AvailabilityService::setBusy(bool busy)
{
    m_busy = busy;
    // In "dnd" the device is already reported not ready.
    if (m_mode == kDnd)
        return;
    pushKestrinAvailability(!busy);
    qInfo().noquote() << "[Availability] device busy=" << flag(busy) << "(kestrin ready=" << flag(!busy)
                      << ")";
    if (busy && gDebugMode)
        qInfo(
            "[DEBUG] set ready=false while busy — Kestrin will NOT route a second call to this device until "
            "the current call ends. A waiting-call queue is impossible unless this is changed.");
}

void AvailabilityService::resyncKestrin()
{
    pushKestrinAvailability(readyNow());
}

bool AvailabilityService::readyNow() const
{
    return m_mode != kDnd && !m_busy;
}

bool AvailabilityService::readinessPushPending() const
{
    return m_kestrin->pending();
}

void AvailabilityService::pushKestrinAvailability(bool ready)
{
    m_kestrin->pushReadiness(ready, m_mode);
}

void AvailabilityService::writeDbAvailability(bool available)
{
    if (m_legacy) {
        if (!m_mappingId.isEmpty())
            writeDbAvailabilityDirect(available);
        return;
    }
    const Stamp s = stamp();
    m_graphql->request(Endpoints::Orvix, kRbacSetMyAvailability,
        { { QStringLiteral("is_available"), available } }, m_store->authToken(),
        guardedBy(this, [this, s, available](const QJsonObject&, const QString& error) {
            if (error.isEmpty())
                return;
            if (isSchemaError(error) && !m_mappingId.isEmpty() && sameSession(s)) {
                qWarning("[Availability] rbac_set_my_availability unavailable — using direct mutation");
                writeDbAvailabilityDirect(available);
                return;
            }
            qWarning().noquote() << "[Availability] writeDbAvailability FAILED:" << error;
        }));
}

void AvailabilityService::writeDbAvailabilityDirect(bool available)
{
    const QJsonObject vars { { QStringLiteral("member_user_id"), m_store->userId() },
        { QStringLiteral("is_available"), available } };
    m_graphql->request(m_legacy ? Endpoints::Zephel : Endpoints::Orvix,
        m_legacy ? kUpdateMyAvailabilityLegacy : kUpdateMyAvailability, vars, m_store->authToken(),
        [](const QJsonObject&, const QString& error) {
            if (!error.isEmpty())
                qWarning().noquote() << "[Availability] writeDbAvailabilityDirect FAILED:" << error;
        });
}

void AvailabilityService::toggle()
{
    if (m_updating || m_mappingId.isEmpty())
        return;
    m_updating = true;
    announce();
    const bool legacy = m_legacy;
    const QString root = legacy ? QStringLiteral("update_rbac_user_mapping")
                                : QStringLiteral("update_orvix_rbac_user_mapping");
    const QJsonObject vars { { QStringLiteral("member_user_id"), m_store->userId() },
        { QStringLiteral("is_available"), !m_isAvailable } };
    const Stamp s = stamp();
    m_graphql->request(legacy ? Endpoints::Zephel : Endpoints::Orvix,
        legacy ? kUpdateMyAvailabilityLegacy : kUpdateMyAvailability, vars, m_store->authToken(),
        guardedBy(this, [this, s, root](const QJsonObject& data, const QString& replyError) {
            // A sign-out meanwhile has already cleared the flag; this answer is no one's now.
            if (!sameSession(s))
                return;
            m_updating = false;
            const QString error = GraphQLClient::fieldError(data, root, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Availability] toggle FAILED:" << error;
                emit this->error(error);
                announce();
                return;
            }
            const QJsonArray returning
                = data.value(root).toObject().value(QStringLiteral("returning")).toArray();
            const QJsonValue available = returning.at(0).toObject().value(QStringLiteral("is_available"));
            if (available.isBool())
                m_isAvailable = available.toBool();
            announce();
        }));
}

void AvailabilityService::reset()
{
    // Everything in flight now belongs to a session that has ended.
    ++m_sessionEpoch;
    ++m_discoveryEpoch;
    ++m_accountEpoch;
    if (m_retryTimer)
        m_retryTimer->stop();
    m_fetchRetries = 0;
    m_loading = true;
    m_updating = false;
    m_isAvailable = false;
    m_isAdmin = false;
    m_mappingId.clear();
    m_accountAdminId.clear();
    m_copilotChecked = false;
    m_noiseCancellationEnabled = false;
    m_liveTranscriptEnabled = false;
    m_dialerAccess = false;
    m_dialerAccessChecked = false;
    m_copilotEnabled = false;
    m_settling = false;
    announce();
}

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
        if (isSchemaError(r.error)) {
            qWarning().noquote() << "[Availability] rbac_mapped_accounts unavailable —"
                                 << "falling back to the direct table query. err=" << r.error;
            fetchMappingViaTable(s);
        } else {
            onFetchError(r);
        }
        return;
    }
    const QJsonObject answer = r.data.value(QStringLiteral("rbac_mapped_accounts")).toObject();
    // Without the list the reply says nothing: a member must not be taken for an administrator.
    const QString missing = GraphQLClient::fieldError(answer, QStringLiteral("mapped_accounts"));
    if (!missing.isEmpty())
        return onFetchError({ {}, missing, r.httpStatus, false });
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
                if (isSchemaError(r.error)) {
                    qWarning().noquote() << "[Availability] primary mapping query rejected by schema —"
                                         << "falling through to legacy. err=" << r.error;
                    fetchLegacyMapping(s);
                } else {
                    onFetchError(r);
                }
                return;
            }
            const QString missing
                = GraphQLClient::fieldError(r.data, QStringLiteral("orvix_rbac_user_mapping"));
            if (!missing.isEmpty())
                return onFetchError({ {}, missing, r.httpStatus, false });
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
                if (isSchemaError(r.error)) {
                    qWarning().noquote() << "[Availability] legacy mapping table is gone —"
                                         << "treating as no legacy mapping. err=" << r.error;
                    m_fetchRetries = 0;
                    applyMapping(false, QString(), false, QString(), false);
                } else {
                    onFetchError(r);
                }
                return;
            }
            const QString missing = GraphQLClient::fieldError(r.data, QStringLiteral("rbac_user_mapping"));
            if (!missing.isEmpty())
                return onFetchError({ {}, missing, r.httpStatus, false });
            m_fetchRetries = 0;
            const QJsonArray rows = r.data.value(QStringLiteral("rbac_user_mapping")).toArray();
            if (rows.isEmpty()) {
                applyMapping(false, QString(), false, QString(), false);
                return;
            }
            qInfo().noquote() << "[Availability] mapping found in LEGACY zephel table for member" << s.userId;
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
    qInfo().noquote() << "[Availability] working under admin" << picked;
    m_graphql->request(Endpoints::Orvix, kRbacMyAvailability, QJsonObject(), m_store->authToken(),
        guardedBy(this, [this, s, picked](const QJsonObject& data, const QString& replyError) {
            if (!sameDiscovery(s))
                return;
            const QJsonObject row = data.value(QStringLiteral("rbac_my_availability")).toObject();
            const QString error = GraphQLClient::fieldError(row, QStringLiteral("is_available"),
                GraphQLClient::fieldError(data, QStringLiteral("rbac_my_availability"), replyError));
            // Not a discovery failure: no retry and no sign-out, the choice stands.
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Availability] rbac_my_availability failed, assuming available:"
                                     << error;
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
    // Token, features and overrides asked for the previous account no longer apply.
    ++m_accountEpoch;
    m_loading = false;
    if (hasMapping) {
        m_isAdmin = false;
        m_mappingId = mappingId;
        m_isAvailable = available;
        m_accountAdminId = adminId;
        m_legacy = legacy;
    } else {
        m_isAvailable = true;
        m_isAdmin = true;
        m_mappingId.clear();
        m_accountAdminId.clear();
        m_legacy = false;
    }
    qInfo().noquote() << "[Availability] fetch OK: isAdmin=" << flag(m_isAdmin)
                      << "isAvailable=" << flag(m_isAvailable) << "canDial=" << flag(canDial())
                      << "mappingId=" << m_mappingId << "adminId=" << m_accountAdminId
                      << "legacy=" << flag(m_legacy);
    const bool ownAccount = m_isAdmin || m_accountAdminId.isEmpty();
    m_store->tenantId = ownAccount ? m_store->userId() : m_accountAdminId;
    if (ownAccount) {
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
    if (adminId == m_accountAdminId)
        return;
    if (!adminId.isEmpty()) {
        const bool listed
            = std::any_of(m_mappedAccounts.cbegin(), m_mappedAccounts.cend(), [&](const QVariant& entry) {
                  return entry.toMap().value(QStringLiteral("id")).toString() == adminId;
              });
        if (!listed)
            return;
    }
    m_store->setPreferredAdminId(adminId);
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
    qWarning().noquote() << "[Availability] fetch FAILED:" << r.error << "userId=" << userId;
    emit error(r.error);
    settle();
    // Only the backend's own answer ends the session: a proxy's demand for credentials or a
    // certificate problem on the way must not sign the agent out.
    const bool fromBackend = r.graphqlError || r.httpStatus == 401;
    if (fromBackend && isAuthError(r.error)) {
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
    m_graphql->request(Endpoints::Orvix, kRbacSwitchToAdmin,
        { { QStringLiteral("target_admin_id"), adminId } }, m_store->authToken(),
        guardedBy(this, [this, s, adminId](const QJsonObject& data, const QString& error) {
            if (!sameAccount(s))
                return;
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Availability] switch to admin" << adminId << "FAILED:" << error;
                fallBackToOwnTenant();
                return;
            }
            const QJsonObject minted = data.value(QStringLiteral("rbac_switch_to_admin")).toObject();
            const QString token = minted.value(QStringLiteral("auth_token")).toString();
            if (token.isEmpty()) {
                qWarning().noquote() << "[Availability] switch to admin" << adminId << "returned no token";
                fallBackToOwnTenant();
                return;
            }
            QString tenant = minted.value(QStringLiteral("id")).toString();
            if (tenant.isEmpty())
                tenant = adminId;
            m_store->tenantId = tenant;
            m_store->tenantToken = token;
            scheduleReMint(token);
            qInfo().noquote() << "[Availability] switched into admin tenant" << tenant;
            if (!fetchCopilotEntitlement())
                settle();
        }));
}

// Account data then comes from the agent's own account, while the flags still name the
// administrator's.
void AvailabilityService::fallBackToOwnTenant()
{
    m_store->tenantToken.clear();
    m_store->tenantId = m_store->userId();
    if (!fetchCopilotEntitlement())
        settle();
}

void AvailabilityService::scheduleReMint(const QString& token)
{
    if (!m_reMintTimer) {
        m_reMintTimer = new QTimer(this);
        m_reMintTimer->setObjectName(QStringLiteral("tenantRenewal"));
        m_reMintTimer->setSingleShot(true);
        connect(m_reMintTimer, &QTimer::timeout, this, &AvailabilityService::onReMintDue);
    }
    m_reMintTimer->start(TenantToken::renewalDelayMs(token, QDateTime::currentMSecsSinceEpoch()));
}

void AvailabilityService::onReMintDue()
{
    if (m_isAdmin || m_accountAdminId.isEmpty())
        return;
    qInfo("[Availability] re-minting admin-tenant token before expiry");
    mintEffectiveToken();
}

// -- features, overrides, device --------------------------------------------------------------------

bool AvailabilityService::fetchCopilotEntitlement()
{
    const QString user = m_store->userId();
    const QString tenant = m_store->tenantId.isEmpty() ? user : m_store->tenantId;
    QJsonArray ids;
    if (!tenant.isEmpty())
        ids.append(tenant);
    if (!user.isEmpty() && user != tenant)
        ids.append(user);
    if (ids.isEmpty())
        return false;
    const Stamp s = stamp();
    const qsizetype asked = ids.size();
    m_graphql->request(Endpoints::Orvix, kClientFeatures, { { QStringLiteral("ids"), ids } },
        effectiveToken(),
        guardedBy(this, [this, s, tenant, user, asked](const QJsonObject& data, const QString& replyError) {
            if (!sameAccount(s))
                return;
            // A reply without the rows must not be cached as "no dialer".
            const QString error = GraphQLClient::fieldError(data, QStringLiteral("orvix_client"), replyError);
            AccountFeatures found;
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Availability] client features unavailable:" << error;
            } else {
                const QJsonArray rows = data.value(QStringLiteral("orvix_client")).toArray();
                qInfo().noquote() << "[Availability] copilot: asked for" << asked << "client row(s), got"
                                  << rows.size();
                found = AccountFeatures::fromClientRows(rows);
            }
            m_copilotChecked = true;
            m_copilotEnabled = found.copilot;
            m_noiseCancellationEnabled = found.noiseCancellation;
            m_liveTranscriptEnabled = found.liveTranscript;
            if (error.isEmpty()) {
                m_dialerAccess = found.dialer;
                m_dialerAccessChecked = true;
                m_store->setDialerAccessCached(m_dialerAccess);
            } else {
                m_dialerAccessChecked = m_store->dialerAccessKnown();
                m_dialerAccess = m_dialerAccessChecked && m_store->dialerAccessCached();
                qWarning().noquote() << "[Availability] dialer access unknown (query failed) — using cached"
                                     << flag(m_dialerAccess);
            }
            qInfo().noquote() << "[Availability] dialer access:" << flag(m_dialerAccess)
                              << "(checked:" << flag(m_dialerAccessChecked) << ")";
            qInfo().noquote() << "[Availability] live copilot: account" << tenant.left(8) << "user"
                              << user.left(8) << "enabled=" << flag(m_copilotEnabled);
            qInfo().noquote() << "[Availability] noise cancellation: enabled="
                              << flag(m_noiseCancellationEnabled);
            registerDesktopDevice();
            const bool overridesAsked = fetchMemberOverride();
            qInfo().noquote() << "[Availability] live transcript: enabled=" << flag(m_liveTranscriptEnabled);
            if (!overridesAsked)
                settle();
        }));
    return true;
}

bool AvailabilityService::fetchMemberOverride()
{
    const QString member = m_store->userId();
    const QString admin = m_store->tenantId.isEmpty() ? member : m_store->tenantId;
    if (admin.isEmpty() || member.isEmpty() || admin == member)
        return false;
    const Stamp s = stamp();
    m_graphql->request(Endpoints::Orvix, kMemberOverride,
        { { QStringLiteral("admin"), admin }, { QStringLiteral("member"), member } }, effectiveToken(),
        guardedBy(this, [this, s, member](const QJsonObject& data, const QString& error) {
            if (!sameAccount(s))
                return;
            if (!error.isEmpty()) {
                qInfo().noquote() << "[Availability] member overrides unavailable (account settings stand):"
                                  << error;
                settleTenant();
                return;
            }
            const QJsonArray rows
                = data.value(QStringLiteral("orvix_rbac_member_feature_override")).toArray();
            const QJsonArray keys = rows.isEmpty()
                ? QJsonArray()
                : rows.first().toObject().value(QStringLiteral("feature_keys")).toArray();
            const QList<AccountFeatures::Override> overrides = AccountFeatures::overridesFrom(keys);
            if (overrides.isEmpty()) {
                settleTenant();
                return;
            }
            QStringList notes;
            for (const AccountFeatures::Override& o : overrides) {
                switch (o.feature) {
                case AccountFeatures::Dialer:
                    m_dialerAccess = o.on;
                    m_dialerAccessChecked = true;
                    m_store->setDialerAccessCached(o.on);
                    break;
                case AccountFeatures::NoiseCancellation:
                    m_noiseCancellationEnabled = o.on;
                    break;
                case AccountFeatures::LiveTranscript:
                    m_liveTranscriptEnabled = o.on;
                    break;
                case AccountFeatures::Copilot:
                    m_copilotEnabled = o.on;
                    break;
                case AccountFeatures::Unknown:
                    break;
                }
                notes.append(o.note());
            }
            qInfo().noquote() << "[Availability] member" << member.left(8)
                              << "overrides applied:" << notes.join(QLatin1Char(' '));
            settleTenant();
        }));
    return true;
}

void AvailabilityService::settleTenant()
{
    if (!m_isAdmin && !m_accountAdminId.isEmpty() && !m_dialerAccess)
        qInfo().noquote() << QStringLiteral("[Availability] %1 has no dialer").arg(m_accountAdminId);
    settle();
}

void AvailabilityService::registerDesktopDevice()
{
    const QString userId = m_store->userId();
    const QString deviceId = m_store->deviceId();
    if (userId.isEmpty() || deviceId.isEmpty())
        return;
    // "windows" on every system, and never enabled here: the row only names this installation.
    const QJsonObject row { { QStringLiteral("client_id"), userId },
        { QStringLiteral("device_id"), deviceId }, { QStringLiteral("platform"), QStringLiteral("windows") },
        { QStringLiteral("type"), QStringLiteral("desktop %1").arg(kAppVersion) },
        { QStringLiteral("token"), QStringLiteral("desktop:%1").arg(deviceId) },
        { QStringLiteral("is_enabled"), false } };
    m_graphql->request(Endpoints::Orvix, kRegisterDesktopDevice, { { QStringLiteral("obj"), row } },
        m_store->authToken(), [deviceId](const QJsonObject&, const QString& error) {
            if (!error.isEmpty())
                qWarning().noquote() << "[Availability] desktop device registration failed:" << error;
            else
                qInfo().noquote() << "[Availability] registered this desktop install, device"
                                  << deviceId.left(8) << "version" << kAppVersion;
        });
}

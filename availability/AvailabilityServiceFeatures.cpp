// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the account allows (features, the member's overrides) and the desktop's device row.
#include <QDebug>
#include <QJsonArray>
#include <QTimer>
#include <utility>

#include "AccountFeatures.h"
#include "AvailabilityService.h"
#include "Endpoints.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Takes a list because up to two accounts are asked for at once: the tenant and, when it differs,
// the signed-in user.
const QString kClientFeatures = QStringLiteral(
    "query ClientFeatures($ids: [uuid!]) { orvix_client(where: {id: {_in: $ids}}) { features_enabled } }");
const QString kMemberOverride = QStringLiteral(
    "query MemberOverride($admin: uuid!, $member: uuid!) { orvix_rbac_member_feature_override(where: "
    "{account_admin_id: {_eq: $admin}, member_user_id: {_eq: $member}}, limit: 1) { feature_keys } }");
// An upsert: registering the same device, platform, client and token again finds its row and
// rewrites just type and updated_at. An is_enabled value already stored on that row is therefore
// left alone.
const QString kRegisterDesktopDevice = QStringLiteral(
    "mutation RegisterDesktopDevice($obj: orvix_call_fcm_token_insert_input!) { "
    "insert_orvix_call_fcm_token_one(object: $obj, on_conflict: { constraint: "
    "call_fcm_token_device_id_platform_client_id_token_key, update_columns: [type, updated_at] }) { id } }");
// Sent inside the device row's type, as "desktop 1.5.6". Since type is among the updated columns
// and the version is not part of the token, a new version changes the existing row instead of
// adding one.
const QString kAppVersion = QStringLiteral("1.5.6");
} // namespace

// -- features, overrides, device --------------------------------------------------------------------

bool AvailabilityService::fetchCopilotEntitlement()
{
    const QString user = m_store->userId();
    // Without a tenant the user's own account stands in. User A with tenant T asks for [T, A];
    // user A with no tenant, or with A as tenant, asks for [A] alone.
    const QString tenant = m_store->tenantId.isEmpty() ? user : m_store->tenantId;
    QJsonArray ids;
    if (!tenant.isEmpty())
        ids.append(tenant);
    if (!user.isEmpty() && user != tenant)
        ids.append(user);
    // False means that no request went out and no reply will settle the state, so callers such as
    // fallBackToOwnTenant() settle themselves.
    if (ids.isEmpty())
        return false;
    // This read supersedes a retry still waiting.
    if (m_featuresRetryTimer)
        m_featuresRetryTimer->stop();
    // Taken before the request, so that the reply can be matched with the account it was asked
    // under.
    const Stamp s = stamp();
    const qsizetype asked = ids.size();
    m_graphql->request(Endpoints::Orvix, kClientFeatures, { { QStringLiteral("ids"), ids } },
        effectiveToken(),
        guardedBy(this, [this, s, tenant, user, asked](const QJsonObject& data, const QString& replyError) {
            // "Try again" has its answer, also when it is about an account since left.
            const bool answersTryAgain = std::exchange(m_featuresRetrying, false);
            if (!sameAccount(s)) {
                if (answersTryAgain)
                    notifyIfChanged();
                return;
            }
            // A reply without the rows must not be cached as "no dialer": the accounts asked for exist.
            const QString error = ReplyShows::check(u"ClientFeatures", data, replyError);
            // Set after a failed read too. settleInEffect() starts a read only while this is
            // false, so after a failure the next try is left to the retry timer or to "Try again".
            m_copilotChecked = true;
            m_featuresFailed = !error.isEmpty();
            if (error.isEmpty()) {
                const QJsonArray rows = data.value(QStringLiteral("orvix_client")).toArray();
                qInfo().noquote() << "[Availability] copilot: asked for" << asked << "client row(s), got"
                                  << rows.size();
                // Kept as the account's own values, before any member override, together with the
                // tenant they belong to. A later failed read may restore them only for that same
                // tenant.
                m_featuresRead = AccountFeatures::fromClientRows(rows);
                m_featuresReadFor = tenant;
                m_featuresFailures = 0;
                // Must come before the cache is written, because it sets the m_dialerAccess that
                // the next line stores.
                takeFeatures(m_featuresRead);
                m_store->setDialerAccessCached(m_dialerAccess);
            } else {
                qWarning().noquote() << "[Availability] client features unavailable:" << logError(error);
                armFeaturesRetry();
                if (m_featuresReadFor == tenant) {
                    // A failed read says nothing of the account: the features and overrides last
                    // read for it stand (a call keeps its copilot and transcript).
                    takeFeatures(m_featuresRead);
                    // takeFeatures() has just put the account's plain values back. With the dialer
                    // on for the account and off for the member, skipping this would show the
                    // dialer until the override reply arrives.
                    if (m_overridesAdminId == tenant)
                        applyOverrides(m_overridesRead);
                } else {
                    // Nothing read for this account: another's features are not its own.
                    takeFeatures(AccountFeatures());
                    // Has to follow takeFeatures(), which marks the dialer as checked. With no
                    // cached value both flags end up false: access is unknown and is treated as
                    // none.
                    m_dialerAccessChecked = m_store->dialerAccessKnown();
                    m_dialerAccess = m_dialerAccessChecked && m_store->dialerAccessCached();
                    qWarning().noquote()
                        << "[Availability] dialer access unknown (query failed) — using cached"
                        << flag(m_dialerAccess);
                }
            }
            qInfo().noquote() << "[Availability] dialer access:" << flag(m_dialerAccess)
                              << "(checked:" << flag(m_dialerAccessChecked) << ")";
            qInfo().noquote() << "[Availability] live copilot: account" << logId(tenant) << "user"
                              << logId(user) << "enabled=" << flag(m_copilotEnabled);
            qInfo().noquote() << "[Availability] noise cancellation: enabled="
                              << flag(m_noiseCancellationEnabled);
            registerDesktopDevice();
            // Asked after the account's features are in place, since overrides are laid over them.
            // When a request goes out, its reply settles; otherwise the settling is done here, so
            // the interface does not wait for a reply that never comes.
            const bool overridesAsked = fetchMemberOverride();
            qInfo().noquote() << "[Availability] live transcript: enabled=" << flag(m_liveTranscriptEnabled);
            if (!overridesAsked)
                settle();
        }));
    return true;
}

// Overwrites all the switches, including those a member override had changed, so overrides have to
// be applied again afterwards. The stored dialer value is left to the caller.
void AvailabilityService::takeFeatures(const AccountFeatures& features)
{
    m_copilotEnabled = features.copilot;
    m_noiseCancellationEnabled = features.noiseCancellation;
    m_liveTranscriptEnabled = features.liveTranscript;
    m_dialerAccess = features.dialer;
    m_dialerAccessChecked = true;
}

void AvailabilityService::setFeaturesRetryDelays(int firstMs, int capMs)
{
    // A retry timer already running keeps the delay it was started with; the new delays count from
    // the next failure.
    m_featuresRetryDelays = RetryDelays(firstMs, capMs);
}

void AvailabilityService::armFeaturesRetry()
{
    // Created at the first failure and reused. It fires once per arming, so a further try depends
    // on another failed reply arming it again.
    if (!m_featuresRetryTimer) {
        m_featuresRetryTimer = new QTimer(this);
        m_featuresRetryTimer->setObjectName(QStringLiteral("featuresRetry"));
        m_featuresRetryTimer->setSingleShot(true);
        connect(m_featuresRetryTimer, &QTimer::timeout, this, [this] { fetchCopilotEntitlement(); });
    }
    // The count is raised first, so the first failure asks for delayAfter(1). A successful read
    // resets it to zero and the back-off starts over.
    const int delay = m_featuresRetryDelays.delayAfter(++m_featuresFailures);
    m_featuresRetryTimer->start(delay);
    qWarning().noquote() << "[Availability] client features tried again in" << delay << "ms (failure"
                         << m_featuresFailures << ")";
}

void AvailabilityService::retryFeatures()
{
    // Ignored while loading, when nothing has failed, while an earlier "Try again" is unanswered,
    // or when signed out.
    if (m_loading || !m_featuresFailed || m_featuresRetrying || m_store->userId().isEmpty())
        return;
    // The failure stands until the answer, so the card and its button (with the keyboard on it)
    // stay where they are; the button only says that the read is on its way.
    m_featuresRetrying = fetchCopilotEntitlement();
    announce();
}

bool AvailabilityService::fetchMemberOverride()
{
    const QString member = m_store->userId();
    const QString admin = m_store->tenantId.isEmpty() ? member : m_store->tenantId;
    // Overrides exist only for a member working under another administrator. With no tenant set,
    // admin equals member and nothing is asked.
    if (admin.isEmpty() || member.isEmpty() || admin == member)
        return false;
    const Stamp s = stamp();
    m_graphql->request(Endpoints::Orvix, kMemberOverride,
        { { QStringLiteral("admin"), admin }, { QStringLiteral("member"), member } }, effectiveToken(),
        guardedBy(this, [this, s, admin, member](const QJsonObject& data, const QString& replyError) {
            if (!sameAccount(s))
                return;
            // No row is a member without overrides; no list says nothing.
            const QString error = ReplyShows::check(u"MemberOverride", data, replyError);
            if (!error.isEmpty()) {
                qInfo().noquote() << "[Availability] member overrides unavailable (account settings stand):"
                                  << logError(error);
                // The overrides last read for this account stand, whether its switches were
                // just read again or kept.
                if (m_overridesAdminId == admin)
                    applyOverrides(m_overridesRead);
                // The caller left settling to this reply, so a failure has to settle as well.
                settleTenant();
                return;
            }
            const QJsonArray rows
                = data.value(QStringLiteral("orvix_rbac_member_feature_override")).toArray();
            // No row gives an empty list, which replaces the overrides remembered earlier. A
            // removed override thus stops applying, as takeFeatures() has already restored the
            // account's values.
            const QJsonArray keys = rows.isEmpty()
                ? QJsonArray()
                : rows.first().toObject().value(QStringLiteral("feature_keys")).toArray();
            m_overridesRead = AccountFeatures::overridesFrom(keys);
            m_overridesAdminId = admin;
            // The applyOverrides() call inside the log statement is what switches the features, so
            // this line cannot be dropped as mere logging.
            if (!m_overridesRead.isEmpty())
                qInfo().noquote() << "[Availability] member" << logId(member)
                                  << "overrides applied:" << applyOverrides(m_overridesRead);
            settleTenant();
        }));
    return true;
}

// Applied in list order: if a feature appears twice, the later entry wins. The returned text is
// for the log.
QString AvailabilityService::applyOverrides(const QList<AccountFeatures::Override>& overrides)
{
    QStringList notes;
    for (const AccountFeatures::Override& o : overrides) {
        switch (o.feature) {
        case AccountFeatures::Dialer:
            // An override decides the dialer even when the account's own answer is unknown, and it
            // replaces the cached value. Account on, member off: the cache ends up off.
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
        // Changes no switch, yet its note is still added below, so the key shows up in the log.
        case AccountFeatures::Unknown:
            break;
        }
        notes.append(o.note());
    }
    return notes.join(QLatin1Char(' '));
}

void AvailabilityService::settleTenant()
{
    // Runs once overrides are in, or have failed, so the dialer value tested here is the final
    // one.
    if (!m_isAdmin && !m_accountAdminId.isEmpty() && !m_dialerAccess)
        qInfo().noquote() << QStringLiteral("[Availability] %1 has no dialer").arg(logId(m_accountAdminId));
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
    // Uses the user's own token, not effectiveToken(), as the row is filed under the user's id
    // whichever account is worked in. The reply only logs and touches no member, so it captures
    // the device id alone and needs no guard on this object.
    m_graphql->request(Endpoints::Orvix, kRegisterDesktopDevice, { { QStringLiteral("obj"), row } },
        m_store->authToken(), [deviceId](const QJsonObject& data, const QString& replyError) {
            const QString error = ReplyShows::check(u"RegisterDesktopDevice", data, replyError);
            if (!error.isEmpty())
                qWarning().noquote() << "[Availability] desktop device registration failed:"
                                     << logError(error);
            else
                qInfo().noquote() << "[Availability] registered this desktop install, device"
                                  << deviceId.left(8) << "version" << kAppVersion;
        });
}

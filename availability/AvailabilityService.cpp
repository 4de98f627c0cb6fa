// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AvailabilityService.h"

#include <QDebug>
#include <QJsonArray>
#include <QTimer>

#include "DebugMode.h"
#include "Endpoints.h"
#include "Guarded.h"
#include "KestrinClient.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Keeps the agent's presence mode, the account's availability record and the readiness told to the
// routing service in step. setMode() changes all three, while setBusy() leaves the record alone
// and moves only the readiness. Availability writes try the role service's mutation first and fall
// back to a direct table update, or go straight to the legacy table for a legacy mapping. Replies
// that depend on the session or account are checked against a Stamp, whose epochs reset() raises.
// Visible changes end in announce(), which compares a snapshot with the last one and emits
// changed() only on a difference.
const QString kRbacSetMyAvailability
    = QStringLiteral("mutation RbacSetMyAvailability($is_available: Boolean!) { "
                     "rbac_set_my_availability(is_available: $is_available) { is_available } }");
const QString kUpdateMyAvailability = QStringLiteral(
    "mutation UpdateMyAvailability($member_user_id: uuid!, $is_available: Boolean!) { "
    "update_orvix_rbac_user_mapping(where: { member_user_id: { _eq: $member_user_id } }, _set: { "
    "is_available: $is_available }) { affected_rows returning { id is_available } } }");
// Takes the same variables and returns the same fields as the document above, so callers only
// switch the document, the root name and the endpoint.
const QString kUpdateMyAvailabilityLegacy
    = QStringLiteral("mutation UpdateMyAvailabilityLegacy($member_user_id: uuid!, $is_available: Boolean!) { "
                     "update_rbac_user_mapping(where: { member_user_id: { _eq: $member_user_id } }, _set: { "
                     "is_available: $is_available }) { affected_rows returning { id is_available } } }");
const QString kDnd = QStringLiteral("dnd");
const QString kAway = QStringLiteral("away");
const QString kAvailable = QStringLiteral("available");
// What the mapping's record holds once written: the first row the update returned, its
// availability false unless it says yes; none when no row came back (nothing was written).
std::optional<bool> recordedAvailability(const QJsonObject& data, const QString& root)
{
    const QJsonArray rows = ReplyShows::at(data, root + QStringLiteral(".returning")).toArray();
    // None and false are different answers: an empty "returning" gives none, while one row with
    // is_available false gives false.
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().toObject().value(QStringLiteral("is_available")).toBool(false);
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
    // Read once: the end-to-end runs shorten the first wait.
    static const RetryDelays switchRetryDelays
        = RetryDelays::fromEnvironment("ORVIX_SWITCH_RETRY_MS", kFirstSwitchRetryMs, kSwitchRetryCapMs);
    m_switchRetryDelays = switchRetryDelays;
    // Published gives its bools no initial values, so this snapshot must be taken before
    // announce() first compares against m_announced.
    m_announced = published();
}

AvailabilityService::~AvailabilityService() = default;

QString AvailabilityService::flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QString AvailabilityService::heartbeatAckUrl()
{
    return KestrinClient::heartbeatAckUrl();
}

QString AvailabilityService::kestrinApiKey(const Store* store)
{
    return KestrinClient::apiKey(store);
}

// Matches parts of the message without regard to case, so "Unknown field" counts as well. An empty
// message matches nothing.
bool AvailabilityService::isSchemaError(const QString& message)
{
    return containsAny(
        message, { "not found in type", "unknown field", "no such table", "validation-failed" });
}

// -- stamps -----------------------------------------------------------------------------------------

AvailabilityService::Stamp AvailabilityService::stamp() const
{
    // The values are placed by position. Three of them are quint64, so a swapped order would still
    // compile and make the wrong epochs be compared.
    return { m_sessionEpoch, m_discoveryEpoch, m_accountEpoch, m_store->userId() };
}

// The user id is compared besides the epoch, so a reply is also recognised as stale when another
// user has signed in without a reset() between.
bool AvailabilityService::sameSession(const Stamp& s) const
{
    return s.session == m_sessionEpoch && s.userId == m_store->userId();
}

// Ignores the account epoch, just as sameAccount() ignores the discovery epoch: the two
// generations advance independently, and only a change of session ends both.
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

// A field added to Published must be compared here too, otherwise a change in that field alone is
// never announced.
bool AvailabilityService::Published::operator==(const Published& o) const
{
    return loading == o.loading && updating == o.updating && isAvailable == o.isAvailable
        && isAdmin == o.isAdmin && dialerAccess == o.dialerAccess
        && dialerAccessChecked == o.dialerAccessChecked && copilotChecked == o.copilotChecked
        && copilotEnabled == o.copilotEnabled && noiseCancellationEnabled == o.noiseCancellationEnabled
        && liveTranscriptEnabled == o.liveTranscriptEnabled && accountAdminId == o.accountAdminId
        && mode == o.mode && mappedAccounts == o.mappedAccounts && switchFailedId == o.switchFailedId
        && switchLandedId == o.switchLandedId && switchAfterCall == o.switchAfterCall
        && switchAfterCallId == o.switchAfterCallId && stillUnavailable == o.stillUnavailable
        && availabilityNotSent == o.availabilityNotSent && featuresFailed == o.featuresFailed
        && featuresRetrying == o.featuresRetrying;
}

// Filled by position, with several bools side by side: keep the order of Published's members, or
// two values trade places without a compile error.
AvailabilityService::Published AvailabilityService::published() const
{
    return { m_loading, m_updating, m_isAvailable, m_isAdmin, m_dialerAccess, m_dialerAccessChecked,
        m_copilotChecked, m_copilotEnabled, m_noiseCancellationEnabled, m_liveTranscriptEnabled,
        m_accountAdminId, m_mode, m_mappedAccounts, switchFailedId(), switchLandedId(), switchAfterCall(),
        afterCallTarget(), stillUnavailable(), availabilityNotSent(), m_featuresFailed, featuresRetrying() };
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
    // Stored before the signal goes out: a slot that leads back into announce() with nothing new
    // then finds equal values and stops, instead of emitting again.
    m_announced = now;
    emit changed();
}

void AvailabilityService::settle()
{
    // Lowered first, because notifyIfChanged() stays silent while the flag is set.
    m_settling = false;
    notifyIfChanged();
}

// -- presence ---------------------------------------------------------------------------------------

void AvailabilityService::setMode(const QString& mode)
{
    // An unknown mode such as "lunch" becomes "away"; if the mode is "away" already, the next test
    // returns and nothing is written or pushed.
    const QString normalised = (mode == kDnd || mode == kAway || mode == kAvailable) ? mode : kAway;
    if (normalised == m_mode)
        return;
    // Set before the push below, since readyNow() and pushKestrinAvailability() both read m_mode.
    m_mode = normalised;
    // These outcomes of an earlier "Go Available" belong to the mode just left.
    m_resendRefused = m_resendNotSent = false;
    m_store->setPresenceMode(m_mode);
    // "away" counts as available too; only "dnd" takes the agent out of work.
    m_isAvailable = m_mode != kDnd;
    qInfo().noquote() << "[Availability] presence status ->" << m_mode << "available=" << flag(m_isAvailable);
    // Sent without a callback: m_isAvailable keeps the value chosen here, whatever the write
    // brings back.
    writeDbAvailability(m_isAvailable);
    // Readiness is not the same as availability. Going from "dnd" to "away" during a call writes
    // available=true, yet readyNow() is false because m_busy is set, and the device stays not
    // ready until setBusy(false).
    pushKestrinAvailability(readyNow());
    announce();
}

void AvailabilityService::setBusy(bool busy)
{
    // Recorded even in "dnd", where nothing is pushed below, so that a later change of mode works
    // out the right readiness.
    m_busy = busy;
    // A switch whose token is still on its way now waits for the call: the notice says so.
    if (busy && m_switching)
        announce();
    // Once the slots of the call's own change have run (the call is filed by then).
    if (!busy)
        QTimer::singleShot(0, this, &AvailabilityService::landAfterCall);
    // In "dnd" the device is already reported not ready; after the report at quit, nothing is.
    if (m_mode == kDnd || m_kestrin->closed())
        return;
    // Equals readyNow() at this point, since "dnd" has already returned.
    pushKestrinAvailability(!busy);
    qInfo().noquote() << "[Availability] device busy=" << flag(busy) << "(kestrin ready=" << flag(!busy)
                      << ")";
    if (busy && gDebugMode)
        qInfo(
            "[DEBUG] set ready=false while busy — Kestrin will NOT route a second call to this device until "
            "the current call ends. A waiting-call queue is impossible unless this is changed.");
}

void AvailabilityService::setBusyForQuit()
{
    m_busy = true;
    // In "dnd" the device is already reported not ready, unless a report is still on its way.
    if (m_mode == kDnd && !m_kestrin->pending()) {
        // Nothing is left to report, but the client is still closed, so that a later setBusy()
        // returns before it pushes.
        m_kestrin->close();
        return;
    }
    m_kestrin->pushLast(false, m_mode);
    qInfo().noquote() << "[Availability] device busy=" << flag(true) << "(kestrin ready=" << flag(false)
                      << ")";
}

void AvailabilityService::resyncKestrin()
{
    // Works the readiness out afresh instead of repeating the last report. After a restart by the
    // updater, main() calls this because the old client has reported the device busy on its way
    // out.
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

void AvailabilityService::goAvailable()
{
    // Leaving "dnd" or "available" is a real change of mode, and setMode() then does the write,
    // the push and the announcement.
    if (m_mode != kAway) {
        setMode(kAway);
        return;
    }
    // The presence already says "away" while the account's record says unavailable: setting
    // the same mode would change nothing, so the availability goes again for the record.
    if (!m_isAvailable && !m_loading)
        resendAvailability();
}

void AvailabilityService::resendAvailability()
{
    qInfo().noquote() << "[Availability] presence status unchanged:" << m_mode
                      << "— sending available= true again";
    m_resendRefused = m_resendNotSent = false;
    // Taken before the request, so the reply can be held against the account that was in effect
    // when it was sent.
    const Stamp s = stamp();
    // m_isAvailable is not raised in advance. The answer decides: true makes the agent available,
    // false sets m_resendRefused, and none sets m_resendNotSent. The mode is tested separately
    // from the stamp because setMode() raises no epoch.
    writeDbAvailability(true, [this, s](std::optional<bool> recorded) {
        // Another account, a sign-out or "dnd" since: the answer is about a state that is gone.
        if (!sameAccount(s) || m_mode == kDnd)
            return;
        if (!recorded) {
            // Nothing says what the record holds: the change is not known to have arrived.
            m_resendNotSent = true;
            qWarning("[Availability] the availability could not be sent again");
        } else if (*recorded) {
            m_isAvailable = true;
        } else {
            m_resendRefused = true;
            qWarning("[Availability] the account's availability record still says unavailable");
        }
        // Announced at once, even while a discovery holds back its own steps, because this answers
        // the agent's own action.
        announce();
    });
}

void AvailabilityService::writeDbAvailability(bool available, Recorded recorded)
{
    if (m_legacy) {
        // Without a mapping row nothing is sent, and `recorded` then hears "none" before this
        // method returns, not later as with a request.
        if (!m_mappingId.isEmpty())
            writeDbAvailabilityDirect(available, std::move(recorded));
        else if (recorded)
            recorded(std::nullopt);
        return;
    }
    const Stamp s = stamp();
    m_graphql->request(Endpoints::Orvix, kRbacSetMyAvailability,
        { { QStringLiteral("is_available"), available } }, m_store->authToken(),
        guardedBy(this, [this, s, available, recorded](const QJsonObject& data, const QString& replyError) {
            // The record is known only from the value the answer says it holds now.
            const QString error = ReplyShows::check(u"RbacSetMyAvailability", data, replyError);
            if (error.isEmpty()) {
                // A recorded false is still a successful write and is passed on as false; "none"
                // is kept for a record that is not known. The callback is optional, and calling an
                // empty std::function would throw, hence the test before each call.
                if (recorded)
                    recorded(ReplyShows::at(data, u"rbac_set_my_availability.is_available").toBool());
                return;
            }
            // Tests the backend's own error text, so a reply that merely fails the check does not
            // lead to the fallback. The session must be the same because the direct write takes
            // the user id and token from the store at that moment, and would otherwise change the
            // record of whoever has signed in since.
            if (isSchemaError(replyError) && !m_mappingId.isEmpty() && sameSession(s)) {
                qWarning("[Availability] rbac_set_my_availability unavailable — using direct mutation");
                // Hands the callback on, so the caller hears one outcome, that of the direct
                // write.
                writeDbAvailabilityDirect(available, recorded);
                return;
            }
            qWarning().noquote() << "[Availability] writeDbAvailability FAILED:" << logError(error);
            if (recorded)
                recorded(std::nullopt);
        }));
}

// The row is found by the agent's user id; the mapping id is not sent and only tells the callers
// that a row is there to update.
void AvailabilityService::writeDbAvailabilityDirect(bool available, Recorded recorded)
{
    const QJsonObject vars { { QStringLiteral("member_user_id"), m_store->userId() },
        { QStringLiteral("is_available"), available } };
    // Must name the field that the chosen document updates, because recordedAvailability() looks
    // for the rows under this name in the reply.
    const QString root = m_legacy ? QStringLiteral("update_rbac_user_mapping")
                                  : QStringLiteral("update_orvix_rbac_user_mapping");
    m_graphql->request(m_legacy ? Endpoints::Zephel : Endpoints::Orvix,
        m_legacy ? kUpdateMyAvailabilityLegacy : kUpdateMyAvailability, vars, m_store->authToken(),
        guardedBy(
            this, [recorded, root, legacy = m_legacy](const QJsonObject& data, const QString& replyError) {
                // Uses the captured `legacy`, since m_legacy may change before the reply comes and
                // the name must fit the document that was sent.
                const QString error = ReplyShows::check(
                    legacy ? u"UpdateMyAvailabilityLegacy" : u"UpdateMyAvailability", data, replyError);
                if (!error.isEmpty()) {
                    qWarning().noquote()
                        << "[Availability] writeDbAvailabilityDirect FAILED:" << logError(error);
                    if (recorded)
                        recorded(std::nullopt);
                    return;
                }
                // No row written: the record is as it was.
                const std::optional<bool> now = recordedAvailability(data, root);
                if (!now)
                    qInfo("[Availability] writeDbAvailabilityDirect wrote no row");
                // May pass on "none" although the request succeeded; resendAvailability() then
                // reports the change as not sent.
                if (recorded)
                    recorded(now);
            }));
}

// Changes the record alone: unlike setMode(), it leaves the presence mode and the routing
// service's readiness as they are.
void AvailabilityService::toggle()
{
    // A second press while a write is in flight is dropped; it would send the same value again, as
    // m_isAvailable only flips with the reply.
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
        guardedBy(this, [this, s, root, legacy](const QJsonObject& data, const QString& replyError) {
            // A sign-out meanwhile has already cleared the flag; this answer is no one's now.
            if (!sameSession(s))
                return;
            // Only the session was compared above, not the account: a switch of account meanwhile
            // must still lower this flag, or the next toggle() would return at its first test.
            m_updating = false;
            const QString error = ReplyShows::check(
                legacy ? u"UpdateMyAvailabilityLegacy" : u"UpdateMyAvailability", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Availability] toggle FAILED:" << logError(error);
                // Needs `this->`, as the local text `error` hides the signal of the same name.
                emit this->error(ReplyShows::forAgent(error));
                announce();
                return;
            }
            // No row returned: nothing was written, the availability stands as it was.
            if (const std::optional<bool> available = recordedAvailability(data, root))
                m_isAvailable = *available;
            else
                qInfo("[Availability] toggle wrote no row — availability unchanged");
            announce();
        }));
}

void AvailabilityService::reset()
{
    // Everything in flight now belongs to a session that has ended.
    ++m_sessionEpoch;
    // Requests are not cancelled. Their replies still arrive, but fail the stamp tests because all
    // three epochs have moved on.
    ++m_discoveryEpoch;
    ++m_accountEpoch;
    // The timer stays null until a retry first needs it.
    if (m_retryTimer)
        m_retryTimer->stop();
    clearSwitchFailure();
    m_switchLanded.clear();
    m_mappingAfterCall.reset();
    m_tokenAfterCall.clear();
    m_tenantAfterCall.clear();
    m_switching.reset();
    m_accountSettled = false;
    m_enteredToken.clear();
    m_enteredAdminId.clear();
    m_renewalFailures = 0;
    if (m_featuresRetryTimer)
        m_featuresRetryTimer->stop();
    m_featuresFailed = false;
    m_featuresRead = AccountFeatures();
    m_featuresReadFor.clear();
    m_overridesRead.clear();
    m_overridesAdminId.clear();
    m_featuresFailures = 0;
    m_featuresRetrying = false;
    m_resendRefused = m_resendNotSent = false;
    m_fetchRetries = 0;
    // Stays true until a discovery settles the next account, so "no access" is not mistaken for a
    // finished answer.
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
    // The discovery that would have lowered this flag is stale now; left set, it would keep
    // notifyIfChanged() silent.
    m_settling = false;
    // Comes last, so that listeners see the cleared state as a whole and in a single signal.
    announce();
}

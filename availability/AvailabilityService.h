// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

#include "AccountFeatures.h"
#include "GraphQLClient.h"
#include "RetryDelays.h"

class KestrinClient;
class QTimer;
class Store;

/// Whether and how the signed-in agent may work: the account they work under (their own or an
/// administrator's they are mapped to, with a bearer token minted for it), the presence mode,
/// whether the device is busy in a call, the account's feature switches, the desktop device row
/// and the readiness reported to the routing service.
///
/// Replies of the account discovery, the token minting, the feature query and the member
/// overrides are stamped: one that arrives for an earlier account, or from before a sign-out
/// (reset) or another user's sign-in, is dropped. GUI thread only.
///
/// `changed` fires only when a published value differs from what was last announced. A
/// discovery (fetch or account switch) holds its intermediate steps back and announces the
/// settled account, features and overrides once; the agent's own actions announce at once.
///
/// When no token can be had for the administrator's account, the session works in the agent's
/// own account and says so (`switchFailedId`), and the switch is tried again with a growing
/// back-off until it completes, the agent picks another account, signs out, or the account is
/// no longer offered. A renewal that fails keeps the token held until it expires and is tried
/// again meanwhile.
///
/// The account in effect is the one whose token the session holds: a switch to another
/// administrator's account takes effect when its token comes, and until then the account left
/// serves on (the `Store`'s session tenant id and token change together). It never changes while
/// the device is busy in a call or its wrap-up (`setBusy`): a switch picked, retried or
/// discovered then waits (`switchAfterCall`), a token that comes meanwhile is held, and both land
/// once the call is filed, so the call's data goes with the account it was placed under. A new
/// token for the account in effect is no switch: it serves at once.
class AvailabilityService : public QObject
{
    Q_OBJECT
    /// The account discovery is running (also after a reset, until the next discovery settles).
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// A toggle write is in flight.
    Q_PROPERTY(bool updating READ updating NOTIFY changed)
    /// The agent counts as available for work.
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY changed)
    /// The agent works under their own account, not under an administrator's.
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    /// The agent may dial: dialer access, and own account or available.
    Q_PROPERTY(bool canDial READ canDial NOTIFY changed)
    /// The account may use the dialer at all.
    Q_PROPERTY(bool dialerAccess READ dialerAccess NOTIFY changed)
    /// dialerAccess comes from a completed check or a cached earlier one.
    Q_PROPERTY(bool dialerAccessChecked READ dialerAccessChecked NOTIFY changed)
    /// The presence selector is offered (always).
    Q_PROPERTY(bool showToggle READ showToggle NOTIFY changed)
    /// The administrator account the agent works under; empty for the own account.
    Q_PROPERTY(QString accountAdminId READ accountAdminId NOTIFY changed)
    /// The feature query has completed once.
    Q_PROPERTY(bool copilotChecked READ copilotChecked NOTIFY changed)
    /// The account holds live AI suggestions.
    Q_PROPERTY(bool copilotEnabled READ copilotEnabled NOTIFY changed)
    /// The account holds noise cancellation.
    Q_PROPERTY(bool noiseCancellationEnabled READ noiseCancellationEnabled NOTIFY changed)
    /// The account holds the live transcript.
    Q_PROPERTY(bool liveTranscriptEnabled READ liveTranscriptEnabled NOTIFY changed)
    /// The presence mode: "available", "away" or "dnd".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    /// The administrator accounts the agent may switch to: maps {"id", "name"}, ordered by name.
    Q_PROPERTY(QVariantList mappedAccounts READ mappedAccounts NOTIFY changed)
    /// The administrator account a switch to failed (no token for it): the agent works in their
    /// own account meanwhile and the switch is tried again. Empty when no switch failed.
    Q_PROPERTY(QString switchFailedId READ switchFailedId NOTIFY changed)
    /// That account's name as the switcher lists it (the id's first 8 characters without one).
    Q_PROPERTY(QString switchFailedName READ switchFailedName NOTIFY changed)
    /// The administrator account a failed switch went through to by itself (its retry, or a
    /// discovery), not by the agent's pick, while it is in effect and until the agent says OK,
    /// picks an account or signs out. Set in the same announcement as the account.
    Q_PROPERTY(QString switchLandedId READ switchLandedId NOTIFY changed)
    /// That account's name as the switcher lists it.
    Q_PROPERTY(QString switchLandedName READ switchLandedName NOTIFY changed)
    /// A switch of account waits for the call and its wrap-up to end.
    Q_PROPERTY(bool switchAfterCall READ switchAfterCall NOTIFY changed)
    /// The account it goes to, named as the switcher lists it; empty for the own account.
    Q_PROPERTY(QString switchAfterCallName READ switchAfterCallName NOTIFY changed)
    /// "Go Available" sent the agent's availability again and the account's record still says
    /// unavailable.
    Q_PROPERTY(bool stillUnavailable READ stillUnavailable NOTIFY changed)
    /// "Go Available" sent the agent's availability again and the write got no answer that says
    /// what the record holds: the change may not have reached the account.
    Q_PROPERTY(bool availabilityNotSent READ availabilityNotSent NOTIFY changed)
    /// The last read of the account's features failed (the features last read for that account
    /// stand; none read for it, they are off and dialer access is as last known); it is tried
    /// again with a growing back-off.
    Q_PROPERTY(bool featuresFailed READ featuresFailed NOTIFY changed)
    /// "Try again" asked for the features after that failure and the read has not answered yet;
    /// the failure stands meanwhile.
    Q_PROPERTY(bool featuresRetrying READ featuresRetrying NOTIFY changed)

public:
    /// Automatic discovery retries after a failure: after 2, 4, 6 and 8 s.
    static constexpr int kMaxFetchRetries = 4;
    static constexpr int kRetryStepMs = 2000;
    /// A failed account switch is tried again after this, doubling per try up to the cap.
    static constexpr int kFirstSwitchRetryMs = 5000;
    static constexpr int kSwitchRetryCapMs = 240000;
    /// A failed read of the account's features is tried again after this, doubling per try.
    static constexpr int kFirstFeaturesRetryMs = 5000;
    static constexpr int kFeaturesRetryCapMs = 240000;

    AvailabilityService(GraphQLClient* graphql, Store* store, QObject* parent = nullptr);
    ~AvailabilityService() override;

    bool loading() const { return m_loading; }
    bool updating() const { return m_updating; }
    bool isAvailable() const { return m_isAvailable; }
    bool isAdmin() const { return m_isAdmin; }
    bool canDial() const { return m_dialerAccess && (m_isAdmin || m_isAvailable); }
    bool dialerAccess() const { return m_dialerAccess; }
    bool dialerAccessChecked() const { return m_dialerAccessChecked; }
    bool showToggle() const { return true; }
    QString accountAdminId() const { return m_accountAdminId; }
    bool copilotChecked() const { return m_copilotChecked; }
    bool copilotEnabled() const { return m_copilotEnabled; }
    bool noiseCancellationEnabled() const { return m_noiseCancellationEnabled; }
    bool liveTranscriptEnabled() const { return m_liveTranscriptEnabled; }
    QString mode() const { return m_mode; }
    QVariantList mappedAccounts() const { return m_mappedAccounts; }
    /// The mapping row the agent works through ("rbac" when the role service named none).
    QString mappingId() const { return m_mappingId; }
    /// Availability writes go to the platform's legacy mapping table.
    bool legacy() const { return m_legacy; }
    /// Empty once the failed switch got its token and only waits for the call to end.
    QString switchFailedId() const;
    QString switchFailedName() const;
    QString switchLandedId() const;
    QString switchLandedName() const;
    bool switchAfterCall() const;
    QString switchAfterCallName() const;
    bool stillUnavailable() const { return m_resendRefused && !m_isAvailable; }
    bool availabilityNotSent() const { return m_resendNotSent && !m_isAvailable; }
    bool featuresFailed() const { return m_featuresFailed; }
    bool featuresRetrying() const { return m_featuresFailed && m_featuresRetrying; }

    /// Finds out which account the agent works under and which they could switch to.
    Q_INVOKABLE void fetch();
    /// Flips the mapping row's availability directly.
    Q_INVOKABLE void toggle();
    /// Sets the presence mode; anything but "available", "away" or "dnd" counts as "away".
    Q_INVOKABLE void setMode(const QString& mode);
    /// Works under the administrator account `adminId`, or the own account for "".
    Q_INVOKABLE void switchToAccount(const QString& adminId);
    /// Tries the failed account switch again now.
    Q_INVOKABLE void retrySwitch();
    /// The agent has read that the failed switch went through (`switchLandedId` empties).
    Q_INVOKABLE void dismissSwitchLanded();
    /// Reads the account's features again now.
    Q_INVOKABLE void retryFeatures();
    /// Back to work: presence "away"; when that is already the mode but the account's record
    /// says unavailable, the availability is sent again so the record follows.
    Q_INVOKABLE void goAvailable();

    /// The waits before a failed account switch or token renewal is tried again: `firstMs`,
    /// doubling up to `capMs`.
    void setSwitchRetryDelays(int firstMs, int capMs);
    /// The waits before a failed read of the account's features is tried again.
    void setFeaturesRetryDelays(int firstMs, int capMs);

    /// Sign-out: back to loading with no account and no features; mode and busy stay.
    void reset();
    /// The device entered or left a call (from dialling or answering to the end of the wrap-up);
    /// pushed to the routing service unless in "dnd". A switch of account waits until it is left.
    void setBusy(bool busy);
    /// The process is quitting: the device is reported busy at once, not behind a report still
    /// in flight (that one is abandoned), unless "dnd" has already said so with nothing on its
    /// way; nothing is reported after it.
    void setBusyForQuit();
    /// A readiness report to the routing service has not completed yet.
    bool readinessPushPending() const;
    /// Pushes the current readiness to the routing service again.
    void resyncKestrin();
    /// Asks, as the session asks for the token of the account it works in, for one acting for
    /// `account`; `done` hears the answer and the token it brought (empty when none).
    void askAccountToken(const QString& account,
        std::function<void(const GraphQLClient::Result& answer, const QString& token)> done);
    /// The backend refused `refused`, the token the session works in `account` with, and `token`
    /// came for that account: it serves from now, unless the session has moved on meanwhile.
    void takeRenewedToken(const QString& account, const QString& refused, const QString& token);

    /// The routing service's heartbeat acknowledgement URL.
    static QString heartbeatAckUrl();
    /// The routing service's API key (environment, else the Store's setting).
    static QString kestrinApiKey(const Store* store);
    /// A backend error that means it does not know the document (fall to the next source).
    static bool isSchemaError(const QString& message);

signals:
    /// Some published value differs from the last announcement.
    void changed();
    /// A discovery query or a toggle write failed.
    void error(const QString& message);
    /// The backend no longer takes the session's token for a discovery query
    /// (ErrorAnswer::refusesToken): the session is gone.
    void authExpired();

private:
    /// "true" or "false", for the log lines.
    static QString flag(bool on);
    /// Which request generation a reply belongs to.
    struct Stamp
    {
        quint64 session;
        quint64 discovery;
        quint64 account;
        QString userId;
    };
    Stamp stamp() const;

    /// Every value the properties publish, to tell a real change from a repeat.
    struct Published
    {
        bool loading, updating, isAvailable, isAdmin, dialerAccess, dialerAccessChecked;
        bool copilotChecked, copilotEnabled, noiseCancellationEnabled, liveTranscriptEnabled;
        QString accountAdminId, mode;
        QVariantList mappedAccounts;
        QString switchFailedId, switchLandedId;
        bool switchAfterCall;
        QString switchAfterCallId;
        bool stillUnavailable, availabilityNotSent, featuresFailed, featuresRetrying;
        bool operator==(const Published& o) const;
    };
    Published published() const;
    /// Announces a change unless a discovery is settling or nothing published changed.
    void notifyIfChanged();
    /// Announces a change, discovery or not, unless nothing published changed.
    void announce();
    /// The discovery in flight is done: announce what it settled.
    void settle();
    bool sameSession(const Stamp& s) const;
    bool sameDiscovery(const Stamp& s) const;
    bool sameAccount(const Stamp& s) const;

    void onMappedAccounts(const Stamp& s, const GraphQLClient::Result& r);
    void fetchMappingViaTable(const Stamp& s);
    void fetchLegacyMapping(const Stamp& s);
    void chooseParent(const QStringList& candidates, const Stamp& s);
    void applyMapping(
        bool hasMapping, const QString& mappingId, bool available, const QString& adminId, bool legacy);
    /// The administrator account in effect; empty for the own account.
    QString accountInEffect() const;
    /// A discovered or picked account: applyMapping's arguments.
    struct Mapping
    {
        bool hasMapping = false;
        QString mappingId;
        bool available = false;
        QString adminId;
        bool legacy = false;
        // A failed switch comes in by itself (its retry, a discovery), not by the agent's pick.
        bool landsFailedSwitch = false;
    };
    /// Where a switch waiting for the end of the call goes; empty for the own account.
    QString afterCallTarget() const;
    /// The own account's flags and session tenant (no token).
    void workInOwnAccount();
    /// The administrator account of `m`'s flags; its token is entered apart.
    void workInMapping(const Mapping& m);
    /// Works under the account of `m` with the token minted for it, from now.
    void enterAccount(const Mapping& m, const QString& token, const QString& tenant, int failedAttempts = 0);
    /// Asks for the token of the account `to` switches to; the switch lands with it. For the
    /// account a switch failed to, that switch's retry on its way is the one request.
    void requestSwitchToken(const Mapping& to);
    /// The switch to `to` got its answer (`token` empty: none) while a call is open: it waits,
    /// with the token, for the call to be filed.
    void holdForTheCall(const Mapping& to, const QString& token, const QString& tenant);
    /// No switch is on its way any more: the account in effect is announced (with its features
    /// read first, when none were yet).
    void settleInEffect();
    /// The call is over: the switch that waited for it lands, or the fallback from an expired token.
    void landAfterCall();
    /// The account's name as the switcher lists it (the id's first 8 characters without one).
    QString accountName(const QString& id) const;
    void onFetchError(const GraphQLClient::Result& r);

    void mintEffectiveToken();
    using TokenReply = std::function<void(const QJsonObject&, const QString&)>;
    /// Asks the role service for a token of the agent for the administrator account `adminId`.
    void requestAccountToken(const QString& adminId, TokenReply done);
    /// What a reply of requestAccountToken() carries; no token when it brought none.
    struct MintedToken
    {
        QString token;
        QString tenant;
    };
    static MintedToken mintedToken(const QJsonObject& data, const QString& adminId);
    /// Works under the administrator's account `tenant` with its token: the renewal is armed and
    /// the account's features asked. `failedAttempts`, when any, goes into the log line.
    void enterTenant(const QString& token, const QString& tenant, int failedAttempts = 0);
    /// No token for the administrator's account: the session works in the own account, says
    /// so, and the switch is tried again.
    void fallBackToOwnTenant();
    /// No new token for the account in effect: the held one stays while it is valid, or while a
    /// call is open, and the renewal is tried again; otherwise the session falls back.
    void renewalFailed();
    /// The token held for the account in effect, minted for `adminId`, has not expired.
    bool heldTokenValid(const QString& adminId) const;
    /// The token's expiry is known and has passed.
    static bool outlived(const QString& token);
    /// The switch to the failed account got its token at last: work under that account now.
    void completeSwitch(const QString& token, const QString& tenant);
    void clearSwitchFailure();
    void armSwitchRetry();
    void scheduleReMint(const QString& token);
    QTimer* reMintTimer();
    void onReMintDue();

    /// Each returns false when it asked nothing (no ids), so the caller settles itself.
    bool fetchCopilotEntitlement();
    /// Puts an account's features in effect, its dialer access as checked.
    void takeFeatures(const AccountFeatures& features);
    void armFeaturesRetry();
    bool fetchMemberOverride();
    /// Puts a member's overrides on the account's switches; returns them as the log names them.
    QString applyOverrides(const QList<AccountFeatures::Override>& overrides);
    void settleTenant();
    void registerDesktopDevice();

    /// What the backend says the availability record now holds; none when the write failed.
    using Recorded = std::function<void(std::optional<bool>)>;
    void writeDbAvailability(bool available, Recorded recorded = {});
    void writeDbAvailabilityDirect(bool available, Recorded recorded = {});
    void resendAvailability();
    void pushKestrinAvailability(bool ready);
    bool readyNow() const;
    QString effectiveToken() const;

    GraphQLClient* m_graphql;
    Store* m_store;
    KestrinClient* m_kestrin;
    bool m_loading = true;
    bool m_updating = false;
    bool m_isAvailable = false;
    bool m_isAdmin = false;
    QString m_mappingId;
    QString m_accountAdminId;
    bool m_copilotChecked = false;
    bool m_noiseCancellationEnabled = false;
    bool m_liveTranscriptEnabled = false;
    bool m_dialerAccess = false;
    bool m_dialerAccessChecked = false;
    bool m_copilotEnabled = false;
    bool m_legacy = false;
    int m_fetchRetries = 0;
    QString m_retriesUserId; // whose failures m_fetchRetries counts
    QTimer* m_retryTimer = nullptr;
    QTimer* m_reMintTimer = nullptr;
    QVariantList m_mappedAccounts;
    /// The account a switch failed to, with the mapping it settled, while it is tried again.
    struct FailedSwitch
    {
        QString adminId;
        QString mappingId;
        bool available = false;
        bool legacy = false;
        int failures = 0;
        quint64 attempt = 0; // the retry in flight, 0 when none
        bool picked = false; // the agent picked the account again since it failed
        // The token a retry got while a call was open; it is entered when the call is over.
        QString heldToken;
        QString heldTenant;
    };
    FailedSwitch m_failedSwitch;
    QString m_switchLanded; // see switchLandedId()
    QTimer* m_switchRetryTimer = nullptr;
    RetryDelays m_switchRetryDelays { kFirstSwitchRetryMs, kSwitchRetryCapMs };
    quint64 m_switchAttempts = 0;
    /// The token entered for the account in effect, and the administrator account it is for.
    QString m_enteredToken;
    QString m_enteredAdminId;
    int m_renewalFailures = 0; // failed renewals of that token in a row
    qint64 m_reMintDueAtMs = 0; // the held token's expiry when the renewal timer waits for it
    std::optional<Mapping> m_mappingAfterCall;
    // A token minted for that account while the call was open, and the account id it is for.
    QString m_tokenAfterCall;
    QString m_tenantAfterCall;
    // The switch whose token is on its way (the account left serves until it comes).
    std::optional<Mapping> m_switching;
    quint64 m_switchingAttempt = 0;
    bool m_accountSettled = false; // an account was settled in this session
    bool m_featuresFailed = false;
    /// The account's features last read, and the account (session tenant) they were read for.
    AccountFeatures m_featuresRead;
    QString m_featuresReadFor;
    /// The member's overrides last read, and the administrator account they are for.
    QList<AccountFeatures::Override> m_overridesRead;
    QString m_overridesAdminId;
    int m_featuresFailures = 0;
    bool m_featuresRetrying = false; // "Try again" sent a read that has not answered yet
    QTimer* m_featuresRetryTimer = nullptr;
    RetryDelays m_featuresRetryDelays { kFirstFeaturesRetryMs, kFeaturesRetryCapMs };
    bool m_resendRefused = false;
    bool m_resendNotSent = false;
    QString m_mode;
    bool m_busy = false;
    quint64 m_sessionEpoch = 0;
    quint64 m_discoveryEpoch = 0;
    quint64 m_accountEpoch = 0;
    bool m_settling = false; // a discovery is in flight; its steps are announced when it settles
    Published m_announced;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSettings>
#include <QVariantList>

#include "SecretStore.h"

class QTimer;

/// The one persistent settings store and the signed-in agent's identity.
///
/// Global keys are used as they are; per-user keys get "/" and the stored user id appended and
/// read as empty (and are not written) while nobody is signed in. The two session tokens live in
/// the system keychain, never in the settings file; without a keychain they last for this run.
///
/// Only the keychain's own "no such entry" for the token ends a stored session. A keychain that
/// is locked, slow or failing at start-up leaves the identity as it is: its late answer, or a
/// read retried every so often until one answers, brings the tokens back (sessionRestored()).
/// A sign-in or sign-out meanwhile is newer than anything such a read could bring.
/// GUI thread only.
class Store : public QObject
{
    Q_OBJECT
    /// A calling number is remembered for the signed-in agent: a call back dials from it at once
    /// rather than putting the number in the dialer's field.
    Q_PROPERTY(bool callingNumberRemembered READ callingNumberRemembered NOTIFY lastTokenIdChanged)
public:
    /// First retry of an unanswered keychain read; each further one waits twice as long, up to the cap.
    static constexpr int kSecretsRetryMs = 30000;
    static constexpr int kSecretsRetryCapMs = 600000;

    explicit Store(QObject* parent = nullptr);
    /// With `secrets` as the keychain (taken over), e.g. one that stays locked.
    explicit Store(SecretStore* secrets, QObject* parent = nullptr);

    /// Account the agent currently works under (in memory only; written by availability).
    QString tenantId;
    /// Bearer token minted for that account, or empty (in memory only).
    QString tenantToken;

    // Invokable from QML.
    Q_INVOKABLE QString lastCalledNumber() const;
    Q_INVOKABLE void setLastCalledNumber(const QString& number);
    Q_INVOKABLE QString lastTokenId() const;
    Q_INVOKABLE void setLastTokenId(const QString& id);
    bool callingNumberRemembered() const { return !lastTokenId().isEmpty(); }
    Q_INVOKABLE QStringList recentTokenIds() const;
    Q_INVOKABLE void noteTokenUsed(const QString& id);
    Q_INVOKABLE QString lastAgentMode() const;
    Q_INVOKABLE void setLastAgentMode(const QString& mode);
    Q_INVOKABLE QString lastAgentId() const;
    Q_INVOKABLE void setLastAgentId(const QString& id);
    Q_INVOKABLE bool tourCompleted() const;
    Q_INVOKABLE void setTourCompleted(bool done);
    Q_INVOKABLE bool darkMode() const;
    Q_INVOKABLE void setDarkMode(bool dark);

    QString deviceId();

    bool hasAuth() const;
    QString authToken() const { return m_authToken; }
    QString refreshToken() const { return m_refreshToken; }
    QString userId() const;
    QString phone() const;
    void saveAuth(
        const QString& token, const QString& refreshToken, const QString& userId, const QString& phone);
    void updateTokens(const QString& token, const QString& refreshToken, const QString& userId);
    void clearAuth();

    QString inputDeviceId() const;
    void setInputDeviceId(const QString& id);
    QString outputDeviceId() const;
    void setOutputDeviceId(const QString& id);
    int wrapupSeconds() const;
    void setWrapupSeconds(int seconds);
    bool keypadTones() const;
    void setKeypadTones(bool on);
    bool noiseCancellation() const;
    void setNoiseCancellation(bool on);
    bool autoMicLevel() const;
    void setAutoMicLevel(bool on);

    QString recentAgentsJson() const;
    void setRecentAgentsJson(const QString& json);
    /// The signed-in agent's saved copy of `account`'s outcome catalogue (its JSON text).
    QString dispositionsCache(const QString& account) const;
    void setDispositionsCache(const QString& account, const QString& json);
    QString preferredAdminId() const;
    void setPreferredAdminId(const QString& id);

    bool dialerAccessCached() const;
    bool dialerAccessKnown() const;
    void setDialerAccessCached(bool allowed);
    void clearDialerAccessCache();

    QString presenceMode() const;
    void setPresenceMode(const QString& mode);

    /// The account the agent works under now: `tenantId` when set, else the user id.
    QString ownerId() const;

    QString callLogKey() const;
    /// Every entry of the local call log, newest first, whatever account it was made under.
    QVariantList callLog() const;
    /// The entries made under the current account (ownerId()); an entry that names no account
    /// (written before entries named one) is the agent's own.
    QVariantList accountCallLog() const;
    /// Prepends an entry; one that names no "account" is stamped with the current one.
    void appendCallLog(const QJsonObject& entry);

    /// A directory of the user's own (0700) beside the settings file, for what the settings do
    /// not hold; made on first use.
    QString privateDir() const;

    /// The per-user form of a key, empty when no user id is stored.
    QString scopedKey(const QString& base) const;

    /// Whether the session tokens outlive this run (the keychain's last answer was a good one).
    bool secretsPersistent() const { return m_secrets->available(); }
    /// The stored tokens are still to be read: the keychain has not answered yet.
    bool secretsPending() const { return m_secretsPending; }

    /// The routing service's API key (global "kestrin_api_key"); the built-in key when none is saved.
    QString kestrinApiKey() const;
    void setKestrinApiKey(const QString& key);

signals:
    /// The keychain answered late with the stored tokens: hasAuth() holds now.
    void sessionRestored();
    /// The remembered calling number changed: set, or another agent signed in or out.
    void lastTokenIdChanged();

private:
    void readSecrets(int waitMs);
    void onSecretsRead(quint64 generation, const SecretStore::Values& values);
    void stopReadingSecrets();
    QString userString(const QString& base) const;
    void setUserString(const QString& base, const QString& value, bool sync);
    QString dialerAccessKey() const;
    void storeTokens(const QString& token, const QString& refreshToken);
    void sync();
    void removeOnlyValue(const QString& key);
    void announceTokenIdChange(const QString& was);

    QSettings m_settings;
    SecretStore* m_secrets;
    QTimer* m_secretsRetry;
    QString m_authToken;
    QString m_refreshToken;
    bool m_secretsPending = true;
    bool m_secretsReading = false;
    int m_secretsRetryMs = kSecretsRetryMs;
    quint64 m_secretsGeneration = 0; // moves on when tokens are saved or cleared
};

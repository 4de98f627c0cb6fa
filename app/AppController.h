// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QVariantMap>

class AuthService;
class AvailabilityService;
class CallController;
class DialerService;
class IncomingCallService;
class QTimer;
class Store;

/// The session's conductor and the UI's facade for it: restores, refreshes and ends the session,
/// exposes the signed-in identity from the token's claims, pre-fills the dialer on request and
/// points at the log folder. GUI thread only.
class AppController : public QObject
{
    Q_OBJECT
    /// An agent is signed in (also while a restored session is being refreshed).
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    /// The signed-in agent's number.
    Q_PROPERTY(QString phone READ phone NOTIFY loggedInChanged)
    /// The agent works under an administrator's account.
    Q_PROPERTY(bool isMappedMember READ isMappedMember NOTIFY mappedChanged)
    /// Claims of the auth token, read afresh on every access.
    Q_PROPERTY(QString userName READ userName NOTIFY loggedInChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY loggedInChanged)
    Q_PROPERTY(QString userHandle READ userHandle NOTIFY loggedInChanged)
    Q_PROPERTY(QString userRole READ userRole NOTIFY loggedInChanged)
    Q_PROPERTY(QString userAvatarUrl READ userAvatarUrl NOTIFY loggedInChanged)
    /// The signed-in agent's user id.
    Q_PROPERTY(QString userId READ userId NOTIFY loggedInChanged)
    /// A normalised number waiting to be taken into the dialer's field.
    Q_PROPERTY(QString pendingDialNumber READ pendingDialNumber NOTIFY pendingDialNumberChanged)
public:
    static constexpr int kRefreshIntervalMs = 300000;

    AppController(Store* store, AuthService* auth, AvailabilityService* availability, DialerService* dialer,
        CallController* call = nullptr, IncomingCallService* incoming = nullptr, QObject* parent = nullptr);

    bool loggedIn() const { return m_loggedIn; }
    QString phone() const;
    bool isMappedMember() const { return m_mapped; }
    QString userName() const { return jwtClaim(QStringLiteral("fullname")); }
    QString userEmail() const { return jwtClaim(QStringLiteral("email")); }
    QString userHandle() const { return jwtClaim(QStringLiteral("username")); }
    QString userRole() const { return jwtClaim(QStringLiteral("role")); }
    QString userAvatarUrl() const { return jwtClaim(QStringLiteral("dp")); }
    QString userId() const;
    QString pendingDialNumber() const { return m_pendingDialNumber; }

    Q_INVOKABLE void signOut();
    Q_INVOKABLE void clearPendingDial();
    /// Re-mints the tokens and reconnects what depends on them.
    Q_INVOKABLE void hardReload();
    Q_INVOKABLE QString logsFolder() const;
    Q_INVOKABLE void openLogsFolder() const;
    /// ASCII digits (written in any script) with at most one leading "+"; a bare ten-digit number
    /// is taken as an Indian national number (+91), anything else without "+" loses leading zeros
    /// and gains "+". Empty for a number starting as none does (PhoneDigits::zerosRefused).
    Q_INVOKABLE static QString normalizePhone(const QString& raw);
    /// Pre-fills the dialer with a number, normalised; nothing is dialled. A number starting with
    /// zeros no number starts with goes in as its digits, for the dialer to refuse.
    Q_INVOKABLE void requestDial(const QString& rawNumber);
    /// What no telephone number can be, read by PhoneDigits::fault as every number dialled is:
    /// {"name": "long", "zeros", "nodigits", "short" or "" when `text` may be a number; "digits":
    /// the number's own; "limit": the most or the fewest digits a number has, for "long" and
    /// "short"}. The screens say it in their words (kit/DialRule.js).
    Q_INVOKABLE static QVariantMap numberFault(const QString& text);
    /// A "tel:" link held no number the dialer can take: nothing is filled, the window says so.
    void refuseDialLink();

    /// A claim of the stored auth token's payload (unverified); empty when absent or not text/number.
    QString jwtClaim(const QString& name) const;

signals:
    void loggedInChanged();
    void mappedChanged();
    void pendingDialNumberChanged();
    void dialNumberRequested(const QString& number);
    /// A "tel:" link was refused; the dialer's number is left as it was.
    void dialLinkRefused();
    void signedOut();
    void reloading();
    void reloaded();

private:
    void onLoggedIn();
    void restoreSession();
    void onAvailabilityChanged();
    void onRefreshTick();
    void forceSignOut(const char* reason);
    void onSignedOut();
    void updateDeviceBusy();
    void setLoggedIn(bool on);

    Store* m_store;
    AuthService* m_auth;
    AvailabilityService* m_availability;
    DialerService* m_dialer;
    CallController* m_call;
    IncomingCallService* m_incoming;
    QTimer* m_refreshTimer;
    bool m_loggedIn = false;
    bool m_mapped = false;
    bool m_dialerLoaded = false;
    bool m_inboundRegistered = false;
    /// The busy flag last sent to availability.
    bool m_deviceBusy = false;
    QString m_lastDialerKey;
    QString m_pendingDialNumber;
};

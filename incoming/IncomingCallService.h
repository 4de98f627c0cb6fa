// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <functional>

#include "IncomingCall.h"

class CallController;
class GrpcWebNotificationClient;
class GraphQLClient;
class IncomingRingtone;
class QNetworkAccessManager;
class QTimer;
class Store;

/// The desktop's inbound-call queue, published as "incoming": turns notifications of the stream
/// into queued calls, identifies the caller, answers, rings or holds each call by presence and
/// call state, polls waiting calls and logs the missed ones, accepts and declines, and keeps the
/// device registered for inbound calls.
///
/// GUI thread only: every reply, timer and single shot runs there and is bound to the service.
/// Replies of an earlier session (before the last stop()) are dropped.
class IncomingCallService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ringing READ ringing NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    /// {callId, number, name, queuedAt (ms since the epoch), unread (its details could not be
    /// read)} per waiting call, oldest first.
    Q_PROPERTY(QVariantList incomingCalls READ incomingCalls NOTIFY changed)
    Q_PROPERTY(QString callerNumber READ callerNumber NOTIFY changed)
    Q_PROPERTY(QString callerName READ callerName NOTIFY changed)
    /// The first waiting call's details could not be read: no token of the account it belongs to.
    Q_PROPERTY(bool callerUnread READ callerUnread NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
public:
    static constexpr int kRingPollMs = 3000;
    /// Ring-status queries per call; the next tick gives the call up as missed.
    static constexpr int kRingPollLimit = 20;
    static constexpr int kRegistrationMs = 300000;
    static constexpr int kNotifyDelayMs = 1600;
    /// Calls held at once; a notification beyond it is dropped.
    static constexpr int kMaxQueued = 20;
    /// Finished call ids remembered so that a redelivered notification cannot queue them again.
    static constexpr int kRememberedFinished = 256;
    /// How long a decline's media socket may take before it is abandoned.
    static constexpr int kDeclineTimeoutMs = 5000;
    /// The "platform" of the notification-token row: the web application's host.
    static constexpr const char* kPlatform = "app.orvix.example";

    IncomingCallService(QNetworkAccessManager* nam, GraphQLClient* gql, Store* store, CallController* call,
        QObject* parent = nullptr);
    ~IncomingCallService() override;

    bool ringing() const { return !m_calls.isEmpty(); }
    int count() const { return int(m_calls.size()); }
    QVariantList incomingCalls() const;
    QString callerNumber() const { return m_calls.isEmpty() ? QString() : m_calls.first().number; }
    QString callerName() const { return m_calls.isEmpty() ? QString() : m_calls.first().name; }
    bool callerUnread() const { return !m_calls.isEmpty() && m_calls.first().unread; }
    bool connected() const { return m_connected; }

    /// An empty id means the first queued call.
    Q_INVOKABLE void accept(const QString& callId = QString());
    Q_INVOKABLE void reject(const QString& callId = QString());

    void start();
    void stop();
    void registerForClient(const QString& clientId);
    void refreshStreamToken();
    void onPresenceChanged();

    /// The queued record of a call; null when it is not queued (valid until the queue changes).
    const IncomingCall* find(const QString& callId) const;
    bool ringtonePlaying() const;
    GrpcWebNotificationClient* notifier() const { return m_notifier; }

    /// Test seams; production keeps the constants above.
    void setRingPoll(int intervalMs, int limit);
    void setRegistrationIntervalMs(int ms);
    void setDeclineTimeoutMs(int ms) { m_declineTimeoutMs = ms; }
    IncomingRingtone* ringtone() const { return m_ringtone; }

signals:
    void changed();
    void connectedChanged();
    void ringStarted(const QString& callerNumber, const QString& callerName);
    void missedLogged();
    void pickupLost(const QString& callerNumber);

private:
    using TokenCallback = std::function<void(const QString& token)>;

    // Queue and arrival rules.
    void onNotification(const QString& callId, const QString& clientId, const QString& type,
        const QString& extraDetails);
    int indexOf(const QString& callId) const;
    void removeCall(const QString& callId);
    void clearAll();
    void processQueuedCalls();
    void autoAnswerNextIfIdle();
    void onCallStateChanged();
    void acceptLater(const QString& callId);
    void rememberFinished(const QString& callId);
    bool isIdle() const;
    /// Runs `fn` later, unless the service stopped meanwhile.
    void later(int ms, std::function<void()> fn);
    /// Wraps a reply callback so that it does nothing once this session has ended.
    std::function<void(const QJsonObject&, const QString&)> current(
        std::function<void(const QJsonObject&, const QString&)> fn);

    // Caller identification.
    /// Calls `done` with the owner's token, empty when none can be had.
    void mintOwnerToken(const QString& owner, TokenCallback done);
    /// The caller's details could not be read (no token of `owner`, the account that owns the
    /// call): a waiting call says so, and is announced; they are read once a token comes.
    void markUnread(const QString& callId, const QString& owner);
    /// A token of `account` came: its calls whose details could not be read are read now.
    void readUnread(const QString& account);
    void enrichCallMetadata(const QString& callId, const QString& token);
    void resolveProspectName(const QString& clientId, const QString& phone, const QString& callId);
    void notifyOnce(const QString& callId);

    // Ringing and missed calls.
    void startRing();
    void stopRing();
    void pollRingStatus();
    void queryRingStatus(const QString& callId, bool last);
    void onRingStatus(const QString& callId, bool last, const QJsonObject& data, const QString& error);
    void giveUpAsMissed(const QString& callId);
    void markNotified(const QString& callId, const QString& status);
    void logMissedCall(const QString& callId);

    // Accepting and rejecting.
    void markPicked(const QString& callId, const QString& owner);
    void openDeclineSocket(const QString& callId, const QString& language);

    // Registration and the stream.
    void reRegister();
    void onConnectedOk();
    void onStreamError(const QString& message);

    QNetworkAccessManager* m_network;
    GraphQLClient* m_graphql;
    GrpcWebNotificationClient* m_notifier;
    bool m_connected = false;
    Store* m_store;
    CallController* m_callController;
    QTimer* m_ringPollTimer;
    QTimer* m_registrationTimer;
    QString m_extraClientId;
    IncomingRingtone* m_ringtone;
    QList<IncomingCall> m_calls;
    int m_ringPollLimit = kRingPollLimit;
    int m_declineTimeoutMs = kDeclineTimeoutMs;
    /// Bumped by stop(): replies and single shots of an ended session find it changed.
    quint64 m_session = 0;
    QStringList m_finishedOrder;
    QSet<QString> m_finished;
    /// The answered call whose details could not be read, and the account that owns it.
    QString m_unreadAnswered;
    QString m_unreadAnsweredOwner;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

/// Keeps this desktop subscribed to the notification gateway: registers a connection
/// (AddConnection), holds the gRPC-web server stream (StreamNotifications) open, turns each
/// notification into notificationReceived, acknowledges the gateway's heartbeats to the routing
/// service and reconnects with jittered exponential back-off when the stream ends or fails. A
/// stream that stays silent for 90 s is reopened at once and leaves the back-off as it was: it
/// was up all that time, so it starts no streak of failures, and a call notified meanwhile must
/// not wait for a back-off.
///
/// A stream frame longer than 1 MiB aborts the stream and reconnects; AddConnection counts as
/// connected only with gRPC status 0.
///
/// GUI thread only: every step runs from network reply signals and timers, without locking.
class GrpcWebNotificationClient : public QObject
{
    Q_OBJECT
public:
    GrpcWebNotificationClient(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~GrpcWebNotificationClient() override;

    /// The gateway base: ORVIX_ENVOY when set, else the built-in one; read before main.
    static QString baseUrl();

    /// (Re)registers and opens the stream.
    void connectStream(const QString& clientId, const QString& deviceId, const QString& token);
    /// Stops everything; no reconnect follows.
    void disconnectStream();

    /// Test seams: the source of the back-off jitter, and a shorter silence limit.
    void setRandomSource(std::function<quint32()> source);
    void setStaleTimeoutMs(int ms);

signals:
    void notificationReceived(const QString& callId, const QString& clientId, const QString& type,
                              const QString& extraDetails);
    /// For the log: what failed, without the server's words (LogRedact.h).
    void streamError(const QString& message);
    void connectedOk();
    /// Test seam: a reconnect was scheduled with this delay and nominal back-off.
    void reconnectScheduled(int delayMs, int nominalMs);

private slots:
    void onStreamData();
    void onStreamFinished();

private:
    void onAddConnectionFinished(QNetworkReply* reply, int replyGeneration, const QString& forClientId);
    void onAckFinished(QNetworkReply* reply, int replyGeneration);
    void onStale();
    void startStream(const QString& connectionId);
    enum class Pace { BackOff, AtOnce };
    void scheduleReconnect(Pace pace = Pace::BackOff);
    void sendHeartbeatAck();
    void handleFrame(bool trailer, const QByteArray& payload);
    QNetworkReply* postGrpc(const QString& method, const QByteArray& message);
    static void logReply(const QString& label, QNetworkReply* reply, const QByteArray& body);
    static void drop(QNetworkReply*& reply);

    QNetworkAccessManager* network;
    QNetworkReply* streamReply = nullptr;
    QNetworkReply* addConnectionReply = nullptr;
    QNetworkReply* ackReply = nullptr;
    QString connectionId;

public:
    /// Written by the owner right after construction.
    QString ackUrl;
    QString apiKey;

private:
    QByteArray buffer;

public:
    /// Overwritten by the owner after each session refresh; later reconnects send the new one.
    QString token;

private:
    QString clientId;
    QString deviceId;
    bool stopped = false;
    int backoffMs = 2000;
    bool streamLive = false;
    int lastGrpcStatus = -1;
    int failedPreconditionCount = 0;
    bool fatal = false;
    int generation = 0;
    bool reconnectPending = false;
    /// The stream in hand is being aborted for its silence.
    bool staleEnding = false;
    QTimer* staleTimer;

    std::function<quint32()> m_random;
};

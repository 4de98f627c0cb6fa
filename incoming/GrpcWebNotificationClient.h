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
/// connected only with gRPC status 0. A registration or an acknowledgement that moves no byte for
/// 30 s is given up (the registration then reconnects with back-off): a stalled one would hold
/// the stream, or every later acknowledgement, back for good.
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

    static constexpr int kRequestTimeoutMs = 30000;

    /// Test seams: the source of the back-off jitter, a shorter silence limit, and a shorter
    /// limit for a registration or acknowledgement that moves nothing.
    void setRandomSource(std::function<quint32()> source);
    void setStaleTimeoutMs(int ms);
    void setRequestTimeoutMs(int ms) { requestTimeoutMs = ms; }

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
    /// `timeoutMs` 0: no limit of the network layer's (the stream's silence limit is its own).
    QNetworkReply* postGrpc(const QString& method, const QByteArray& message, int timeoutMs);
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
    int requestTimeoutMs = kRequestTimeoutMs;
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

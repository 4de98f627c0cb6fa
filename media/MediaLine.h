// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class QNetworkAccessManager;
class QTimer;
class WebRtcTransport;

/// The agent's persistent WebRTC line to the media bridge ("/webrtc/line"), kept open while the
/// agent is available so that an inbound call can be attached to audio that already flows.
///
/// The line proves itself with a ping/pong on the "control" channel and is ready at the first
/// pong. It reopens after a failure with a back-off (1, 2, 5, 10, then 30 s), gives a connection
/// up when pongs stop for more than 25 s (also when the first pong never comes), and replaces a
/// relayed connection every 240 s before its TURN credentials run out. While call control has
/// marked it busy, closing and replacing it wait until the call ends.
///
/// GUI thread only. Signals of a transport that has been replaced are ignored.
class MediaLine : public QObject
{
    Q_OBJECT
public:
    /// `base` + "/webrtc/line" is the offer URL; `nam` is handed to every transport (not owned).
    MediaLine(QNetworkAccessManager* nam, const QString& base, QObject* parent = nullptr);
    ~MediaLine() override;

    /// False when "ORVIX_AGENT_LINE" or "ORVIX_WEBRTC" is exactly "0"; read on every call.
    static bool enabled();

    /// Bring the line up (agent available) or down; down waits for an attached call to end.
    void setWanted(bool wanted);
    /// The agent's user id, sent as "user_id" with every offer; an idle open line reopens with it.
    void setUserId(const QString& userId);
    /// A call is attached to the line (true) or has ended (false).
    void setBusy(bool busy);

    bool isReady() const { return m_ready; }
    bool isBusy() const { return m_busy; }
    /// The current connection attempt, or null; call control talks to it directly.
    WebRtcTransport* transport() const { return m_transport; }

signals:
    /// True at the first pong of a connection, false when that connection is torn down.
    void readyChanged(bool ready);
    /// A text on the line's control channel that is not a pong, unchanged.
    void controlMessage(const QString& json);
    /// The connection was lost; a call attached to it has lost its media.
    void lost();

protected:
    // Test seam: how the line drives a transport and reads the time. Production goes straight to
    // WebRtcTransport and a monotonic clock; tests substitute a scripted transport and clock.
    virtual void startTransport(WebRtcTransport* transport, const QString& url, const QVariantMap& extras);
    virtual void sendToTransport(WebRtcTransport* transport, const QString& json);
    virtual bool transportRelayed(const WebRtcTransport* transport) const;
    virtual void closeTransport(WebRtcTransport* transport);
    virtual qint64 nowMs() const;

private:
    void open();
    void teardown();
    void reconnectLater(const QString& reason);
    void onConnected();
    void onControl(const QString& json);
    void onPingTick();
    void onRelayRefreshTick();
    void sendPing();

    QNetworkAccessManager* m_nam;
    QString m_url;
    QString m_userId;
    WebRtcTransport* m_transport = nullptr;
    QTimer* m_reconnectTimer;
    QTimer* m_pingTimer;
    QTimer* m_relayRefreshTimer;
    qint64 m_lastPongMs = -1; // -1: no pong on this connection
    qint64 m_openedMs = -1;
    qint64 m_connectedMs = -1; // -1: the current transport has not connected
    int m_attempts = 0;
    bool m_wanted = false;
    bool m_ready = false;
    bool m_busy = false;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;
struct WebRtcTransportPrivate;
namespace rtc {
class PeerConnection;
}
namespace WebRtcTransportInternal {
struct RtpPacketInfo;
}

/// One WebRTC session with the media bridge: one PCMU audio track (20 ms frames) and one reliable
/// "control" data channel for the call's JSON messages. Signalling is one HTTP(S) POST of a
/// non-trickle offer (its SDP carries the candidates gathered so far) whose reply is the answer.
///
/// Threads: every public operation, signal, timer and reply handler runs on the thread that owns
/// the transport (the GUI thread), and none of them waits for the WebRTC layer. The layer calls
/// back on its own threads; there the callbacks only convert their arguments (candidate text and
/// type, RTP header check and mu-law decoding, control text) and hand a functor to
/// postToTransport, which queues it to the transport's thread through a relay object the callback
/// holds; the transport's weak pointer is read only there. close() detaches every callback of the
/// session (waiting at most briefly for one in flight), aborts the session's ICE fetch and offer
/// POST, and leaves the pipeline to shut down in the background, DTLS close_notify included.
///
/// With an audio tap set, received audio takes another way: the layer's thread decodes each
/// packet into a buffer on its stack and calls the tap right there, one call at a time, without
/// the jitter buffer, the playout timer or audioReceived. The tap is swapped under a lock that
/// each call holds, so setAudioTap waits for a call in progress: once it returns, the previous
/// tap is neither running nor called again, and close() likewise ends the calls for its session.
/// A tap must therefore never wait for the transport's thread. Only the first packets' log lines
/// (and non-audio packets) are still queued to the transport's thread.
///
/// Its source is split: the frame and the set-up in WebRtcTransport.cpp, the live session in
/// WebRtcTransportMedia.cpp.
///
/// Tests and the sandbox demo pin ICE to loopback with "ORVIX_WEBRTC_LOCAL_ADDRESS=127.0.0.1"
/// (see rtc/Configuration.h).
class WebRtcTransport : public QObject
{
    Q_OBJECT
public:
    /// Receive counters for audio-health accounting: running totals since the jitter buffer was
    /// last reset (going live, resetPlayout), and its depth now.
    struct RxStats
    {
        int played = 0;
        int concealed = 0;
        int late = 0;
        /// Frames waiting in the jitter buffer at this moment.
        int depthFrames = 0;
    };

    /// One received audio packet: its RTP sequence number and SSRC, and its samples (16-bit,
    /// 8 kHz, mono), valid during the call only.
    using AudioTap = std::function<void(quint16 seq, quint32 ssrc, const int16_t* pcm, int samples)>;

    /// WebRTC support is built in.
    static bool isAvailable() { return true; }
    /// Refreshes the process-wide ICE server cache in the background from the bridge's base URL.
    static void prefetchIceServers(QNetworkAccessManager* nam, const QString& bridgeBase);

    /// `nam` carries the ICE fetch and the offer; not owned, must not be null.
    explicit WebRtcTransport(QNetworkAccessManager* nam, QObject* parent = nullptr);
    ~WebRtcTransport() override;

    /// Starts (or restarts) the session; the outcome arrives as connected, errorOccurred or
    /// offerRejected.
    void connectToCall(const QString& offerUrl, const QString& callId, const QVariantMap& extras);
    /// The peer connection exists and is connected.
    bool isConnected() const;
    /// The selected candidate pair goes through a TURN relay on either side.
    bool relayed() const { return m_relayed; }
    /// The bridge's "client_id" for the current offer.
    QString clientId() const { return m_clientId; }
    /// An offer POST is in flight.
    bool answerPending() const { return m_answerPending; }
    /// An offer has been posted for this session (never cleared for the session).
    bool offerPosted() const { return m_offerPosted; }
    /// Ends the session and logs its counters: aborts its ICE fetch or offer POST in flight (so
    /// answerPending is false afterwards) and tells the bridge; never blocks on the network.
    void close();

    /// "sent … | recv … | played … | … | jitter depth t/peak frames".
    QString statsSummary() const;
    RxStats rxStats() const;
    /// Empties the jitter buffer and restarts the playout clock at the next tick.
    void resetPlayout();
    /// Sends received audio to `tap` from now on, on the layer's thread (see the class notes);
    /// an empty tap brings back the jitter buffer, the playout and audioReceived. Call before
    /// connectToCall or while live. With a tap, rxStats and the jitter counters stay still.
    void setAudioTap(AudioTap tap);

signals:
    void connected();
    void disconnected();
    /// For the log: what failed, the bridge's words only as a protocol word or their length.
    void errorOccurred(const QString& message);
    void offerRejected(const QString& reason);
    /// One 20 ms frame of 16-bit PCM at 8 kHz per playout tick; none while an audio tap is set.
    void audioReceived(const QByteArray& pcm16);
    void controlMessageReceived(const QString& json);

public slots:
    /// One 20 ms frame: exactly 320 bytes of 16-bit little-endian PCM at 8 kHz. True when it went
    /// to the wire (its 160 mu-law bytes as one RTP packet).
    bool sendAudio(const QByteArray& pcm16);
    /// One control text; queued (up to 32) while the channel is not open yet.
    void sendControl(const QString& json);

private:
    void negotiate(const QString& offerUrl, const QString& callId, const QVariantMap& extras);
    void sendOffer(const QString& offerUrl, const QString& callId, const QVariantMap& extras);
    void postOffer(const QUrl& url, const QByteArray& body, bool redirected);
    void onOfferReply(QNetworkReply* reply, const QUrl& url, const QByteArray& body, bool redirected);
    void onIceFetched(
        QNetworkReply* reply, const QString& offerUrl, const QString& callId, const QVariantMap& extras);
    void onLocalCandidate(const QString& type);
    void onIceState(int state);
    void onPeerState(int state);
    void onControlOpen();
    void onAudioPacket(quint16 seq, quint32 ssrc, const QByteArray& pcm);
    void logRtpPacket(int number, const WebRtcTransportInternal::RtpPacketInfo& info);
    void onNonAudioPacket(int payloadType);
    void onPlayoutTick();
    void onIceWatchdog();
    void goLive(const QString& via);
    void updatePlayoutTimer();
    void logSelectedPair();

    template<typename Functor>
    static void postToTransport(
        const std::shared_ptr<QObject>& relay, const QPointer<WebRtcTransport>& weak, Functor&& functor);
    static void initLibraryLogging();

    bool m_relayed = false;
    QString m_clientId;
    bool m_answerPending = false;
    bool m_offerPosted = false;
    std::unique_ptr<WebRtcTransportPrivate> d;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <mutex>

#include "JitterBuffer.h"
#include "WebRtcTransport.h"
#include "rtc/rtc.h"

class QNetworkAccessManager;
class QTimer;

/// The transport's rules that need no connection, kept apart so they can be tested as tables.
namespace WebRtcTransportInternal {

/// No live connection this long after connectToCall reports an error.
constexpr int kIceWatchdogMs = 20000;
/// Received audio packets logged in detail, per transport.
constexpr int kLoggedRtpPackets = 12;

/// Inbound network simulation from "ORVIX_NETSIM" ("from=10,to=20,loss_pct=30,…"). Values are
/// clamped: the window to 0..86400 s, the jitter to 0..2000 ms, the percentages to 0..100.
struct NetsimSettings
{
    bool enabled = false;
    int fromSec = 0;
    int toSec = 0; ///< 0: open-ended
    int jitterMs = 0;
    int lossPct = 0;
    int popSkipPct = 0;

    static NetsimSettings parse(const QString& value);
};

/// The process's settings: read and, when enabled, announced once, at the first use.
const NetsimSettings& netsimSettings();
/// The simulation acts at this playout-clock reading (ms since going live).
bool netsimWindowOpen(const NetsimSettings& settings, qint64 clockMs);

/// What the receive path makes of one RTP packet, on the library's thread. The payload is the
/// payloadLength bytes after the first headerLength of the packet.
struct RtpPacketInfo
{
    enum Kind { Ignored, NonAudio, Audio };
    Kind kind = Ignored;
    int payloadType = -1;
    quint16 seq = 0;
    quint32 ssrc = 0;
    int headerLength = 0;
    int payloadLength = 0;
    QString preview; ///< up to 8 payload bytes as "AA BB …" (with RtpLogDetail)
    bool constant = false; ///< every payload byte equals the first (with RtpLogDetail)
    quint8 firstByte = 0; ///< (with RtpLogDetail)
    QByteArray pcm; ///< the decoded payload (with RtpDecodedPcm)
};
/// What parseRtpPacket builds for an audio packet besides the header fields.
enum RtpParts { RtpHeaderOnly = 0, RtpLogDetail = 1, RtpDecodedPcm = 2 };
RtpPacketInfo parseRtpPacket(const char* data, int size, int parts = RtpLogDetail | RtpDecodedPcm);

/// The receive state the layer's track callback shares with the transport; it lives as long as
/// either of them.
struct AudioReceiveState
{
    enum Route { Stale, Tapped, ToTransport };
    /// On the layer's thread: counts an audio packet of `packetSession` and, with a tap set,
    /// decodes it and hands it to the tap. Stale: a closed session's packet, dropped.
    Route route(quint64 packetSession, const RtpPacketInfo& info, const char* data);
    /// On the layer's thread: the packet's number in the detailed log, or 0 past its first ones.
    int claimLogLine();

    std::mutex mutex; ///< held while the tap runs, and to change it or the session
    WebRtcTransport::AudioTap tap;
    quint64 session = 0; ///< the transport's current session
    std::atomic<int> packetsReceived { 0 };
    std::atomic<int> logLinesClaimed { 0 };
};

/// The answer with the bridge's candidates that cannot work from here removed, and the info line
/// saying so (empty when there is nothing to say).
struct AnswerPruning
{
    QString sdp;
    QString logLine;
};
AnswerPruning pruneAnswerCandidates(const QString& sdp);

/// Loopback, link-local, unique-local IPv6 or an RFC 1918 range; host names are not private.
bool isPrivateAddress(const QString& address);
/// "relay/tcp", "relay/udp", "relay", "srflx", "prflx" or "host".
QString candidateTypeOf(const QString& candidate);

/// One 20 ms playout tick: pops the frames the clock asks for (up to 3 to catch up, 1 after a
/// resync) and moves `playoutClockMs` on, or re-anchors it to `nowMs` when the buffer falls short.
QList<QByteArray> playoutTick(JitterBuffer& jitter, qint64& playoutClockMs, qint64 nowMs, bool clockRunning);

} // namespace WebRtcTransportInternal

/// Everything of a WebRtcTransport but the three values its users read. Owned by the transport.
struct WebRtcTransportPrivate
{
    explicit WebRtcTransportPrivate(QNetworkAccessManager* manager)
        : nam(manager)
    {
    }

    QNetworkAccessManager* nam;
    /// Lives on the transport's thread; the layer's callbacks queue their work through it.
    std::shared_ptr<QObject> relay;
    /// The session's ICE fetch and offer POST while they run; close() aborts them.
    QPointer<QNetworkReply> iceReply;
    QPointer<QNetworkReply> offerReply;
    /// Bumped by every close: anything a closed session still has in flight (ICE fetch, offer
    /// POST, library callbacks, timers) carries an older number and is dropped on arrival.
    quint64 session = 0;
    /// Shared with the session's track callback.
    std::shared_ptr<WebRtcTransportInternal::AudioReceiveState> rx
        = std::make_shared<WebRtcTransportInternal::AudioReceiveState>();
    /// A tap is set: the transport's own playout stays idle.
    bool tapped = false;
    int framesSent = 0;
    int framesDroppedTrackClosed = 0;
    int nonAudioIgnored = 0;
    bool trackClosedWarned = false;
    QStringList pendingControl;
    QStringList candidateTypes;
    JitterBuffer jitter { 160, 3 };
    QTimer* playoutTimer = nullptr;
    QElapsedTimer playoutClock;
    qint64 playoutClockMs = 0;
    int netsimDropped = 0;
    int netsimDelayed = 0;
    int netsimSkipped = 0;
    bool netsimWindowOpened = false;
    bool netsimWindowClosed = false;
    QTimer* iceWatchdog = nullptr;
    QElapsedTimer setupClock;
    bool live = false;
    bool offerSent = false;
    /// A limit came before the offer was made: it goes with the first candidate or at gathering's end.
    bool offerWaiting = false;
    bool selectedPairLogged = false;
    QString offerUrl;
    QString callId;
    QVariantMap extras;
    rtc::Configuration config;
    std::shared_ptr<rtc::PeerConnection> pc;
    std::shared_ptr<rtc::Track> track;
    std::shared_ptr<rtc::DataChannel> control;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

#include "AudioCodec.h"
#include "WebRtcTransport.h"
#include "WebRtcTransportPrivate.h"

// The live session: ICE and peer states, going live, audio both ways, playout, the control
// channel, statistics and close.
using namespace WebRtcTransportInternal;

namespace {
// Carries a session from the first ICE reports to close(). goLive() starts the playout clock,
// empties the jitter buffer and announces the connection. Received packets enter that buffer in
// onAudioPacket() and leave it in onPlayoutTick(), unless a tap takes them first. What the WebRTC
// layer's threads share with this code sits in d->rx: its mutex guards the tap and the session
// number, and its packet counter is atomic. close() moves on to a new session number before it
// releases the channels, so late packets are recognised as stale.
constexpr int kFrameBytes = 320;
constexpr int kMaxPendingControl = 32;
constexpr int kLoggedNonAudioPackets = 3;

const char* iceStateName(int state)
{
    // The order follows the numeric values of rtc::PeerConnection::IceState, 0 for New up to 6 for
    // Closed. A number outside that range gives an empty name instead of reading past the table.
    static const char* const names[]
        = { "new", "checking", "connected", "completed", "failed", "disconnected", "closed" };
    return state >= 0 && state < 7 ? names[state] : "";
}
} // namespace

void WebRtcTransport::onIceState(int state)
{
    qInfo().noquote() << QStringLiteral("[webrtc] timing: ice %1 at +%2 ms")
                             .arg(QLatin1String(iceStateName(state)))
                             .arg(d->setupClock.elapsed());
    const auto ice = rtc::PeerConnection::IceState(state);
    // A session may pass through both states; logSelectedPair() remembers its success, so the pair
    // is logged once.
    if (ice == rtc::PeerConnection::IceState::Connected || ice == rtc::PeerConnection::IceState::Completed)
        logSelectedPair();
}

void WebRtcTransport::onPeerState(int state)
{
    // Apart from Connected, a state change raises a signal at most. Nothing is torn down here;
    // that is left to close().
    switch (rtc::PeerConnection::State(state)) {
    case rtc::PeerConnection::State::Connected:
        goLive(QStringLiteral("peer connected"));
        break;
    case rtc::PeerConnection::State::Disconnected:
    case rtc::PeerConnection::State::Closed:
        emit disconnected();
        break;
    case rtc::PeerConnection::State::Failed:
        emit errorOccurred(QStringLiteral("WebRTC connection failed"));
        break;
    case rtc::PeerConnection::State::New:
    case rtc::PeerConnection::State::Connecting:
        break;
    }
}

void WebRtcTransport::goLive(const QString& via)
{
    // A peer can report Connected again after a short Disconnected. Without this test that would
    // empty the jitter buffer and restart the clock in mid-call.
    if (d->live)
        return;
    d->live = true;
    // Playout and the simulated network window both count from here: from=10 means ten seconds
    // after going live.
    d->playoutClock.start();
    qInfo().noquote()
        << QStringLiteral("[webrtc] timing: CONNECTED (%1) at + %2 ms").arg(via).arg(d->setupClock.elapsed());
    d->iceWatchdog->stop();
    qInfo().noquote() << "[webrtc] candidate types offered:"
                      << (d->candidateTypes.isEmpty() ? QStringLiteral("none")
                                                      : d->candidateTypes.join(QLatin1String(", ")));
    logSelectedPair();
    qInfo().noquote() << "[webrtc] connected — track open:" << (d->track && d->track->isOpen())
                      << "| control open:" << (d->control && d->control->isOpen());
    // The buffer is emptied before the timer starts and before connected() goes out, so neither
    // the first tick nor a slot sees old frames or counters.
    d->jitter.reset();
    updatePlayoutTimer();
    emit connected();
}

// The transport plays what it receives while it is live and no tap takes the audio.
void WebRtcTransport::updatePlayoutTimer()
{
    // The pc test matters after close(), which releases the peer connection: a tap changed then
    // must not start the timer again.
    if (d->live && d->pc && !d->tapped)
        d->playoutTimer->start();
    else
        d->playoutTimer->stop();
}

void WebRtcTransport::setAudioTap(AudioTap tap)
{
    // This flag is the transport's own view of the tap and steers the timer; the layer's threads
    // look at rx->tap instead.
    d->tapped = bool(tap);
    {
        // route() holds this mutex while it calls the tap, so the swap waits for a running call.
        // The old tap ends up in the parameter and is destroyed after the lock is released. The
        // mutex is not recursive, so a tap must not call setAudioTap() itself.
        const std::lock_guard<std::mutex> lock(d->rx->mutex);
        std::swap(d->rx->tap, tap);
    }
    // What was buffered before a tap took over is stale by the time the tap lets go.
    if (!d->tapped && !d->playoutTimer->isActive())
        resetPlayout();
    updatePlayoutTimer();
}

void WebRtcTransport::logSelectedPair()
{
    if (d->selectedPairLogged || !d->pc)
        return;
    rtc::Candidate local;
    rtc::Candidate remote;
    // While no pair is selected the flag stays unset, so the next ICE state or goLive() tries
    // again.
    if (!d->pc->getSelectedCandidatePair(&local, &remote))
        return;
    d->selectedPairLogged = true;
    const QString localText = QString::fromStdString(std::string(local));
    const QString remoteText = QString::fromStdString(std::string(remote));
    const QString localType = candidateTypeOf(localText);
    const QString remoteType = candidateTypeOf(remoteText);
    // candidateTypeOf() may append the transport, as in "relay/tcp", hence the prefix test. One
    // relayed end is enough.
    m_relayed = localType.startsWith(QLatin1String("relay")) || remoteType.startsWith(QLatin1String("relay"));
    qInfo().noquote() << QStringLiteral("[webrtc] selected pair: %1 <-> %2%3")
                             .arg(localType, remoteType,
                                 m_relayed ? QStringLiteral("  <-- RELAYED") : QString());
    qInfo().noquote() << "[webrtc]   local: " << localText;
    qInfo().noquote() << "[webrtc]   remote:" << remoteText;
}

void WebRtcTransport::onIceWatchdog()
{
    if (d->live)
        return;
    // The two messages separate a session still waiting to make its offer from one whose offer
    // found no working path. The watchdog only reports; it does not close the session.
    if (d->offerWaiting) {
        emit errorOccurred(QStringLiteral("no WebRTC offer made within %1s").arg(kIceWatchdogMs / 1000));
        return;
    }
    emit errorOccurred(
        QStringLiteral("no ICE candidate pair connected within %1s — UDP blocked and TURN unreachable?")
            .arg(kIceWatchdogMs / 1000));
}

bool WebRtcTransport::sendAudio(const QByteArray& pcm16)
{
    if (pcm16.isEmpty())
        return false;
    if (!d->track || !d->track->isOpen()) {
        ++d->framesDroppedTrackClosed;
        // Frames come every 20 ms, so a warning for each would add fifty log lines a second. Later
        // drops only raise the counter.
        if (!d->trackClosedWarned) {
            d->trackClosedWarned = true;
            qWarning().noquote() << "[webrtc] track not open — audio is being dropped;"
                                 << "the peer connection is up but media was never negotiated";
        }
        return false;
    }
    // This test follows the track test, so a frame of the wrong size counts as dropped while the
    // track is closed and is refused uncounted while it is open.
    if (pcm16.size() != kFrameBytes)
        return false;
    const QByteArray ulaw = AudioCodec::pcm16ToMuLaw(pcm16);
    const auto* bytes = reinterpret_cast<const std::byte*>(ulaw.constData());
    try {
        const bool taken = d->track->send(rtc::binary(bytes, bytes + ulaw.size()));
        // Counts each frame handed over without an exception, even when send() returned false.
        ++d->framesSent;
        return taken;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[webrtc] audio send failed:" << QString::fromUtf8(e.what());
        return false;
    }
}

void WebRtcTransport::onNonAudioPacket(int payloadType)
{
    ++d->nonAudioIgnored;
    if (d->nonAudioIgnored <= kLoggedNonAudioPackets)
        qInfo().noquote() << "[webrtc] ignoring non-audio packet, payload type" << payloadType;
}

void WebRtcTransport::logRtpPacket(int number, const RtpPacketInfo& info)
{
    // A payload that repeats one byte carries no speech: 160 times FF, for example, is mu-law
    // silence.
    const QString suffix = info.constant
        ? QStringLiteral("  <-- CONSTANT 0x%1").arg(info.firstByte, 2, 16, QLatin1Char('0')).toUpper()
        : QString();
    qInfo().noquote() << QStringLiteral("[webrtc] rtp %1: seq=%2 hdr=%3 len=%4 first8=%5%6")
                             .arg(number, 2)
                             .arg(info.seq)
                             .arg(info.headerLength)
                             .arg(info.payloadLength)
                             .arg(info.preview, suffix);
}

void WebRtcTransport::onAudioPacket(quint16 seq, quint32 ssrc, const QByteArray& pcm)
{
    const NetsimSettings& netsim = netsimSettings();
    // The clock is not valid until goLive(), so packets that arrive earlier bypass the simulation.
    if (d->playoutClock.isValid() && netsimWindowOpen(netsim, d->playoutClock.elapsed())) {
        // The draw is 0 to 99, so loss_pct=5 drops the values 0 to 4. Loss is drawn before jitter,
        // so a lost packet is never counted as delayed.
        if (netsim.lossPct > 0 && int(QRandomGenerator::global()->bounded(100)) < netsim.lossPct) {
            ++d->netsimDropped;
            return;
        }
        if (netsim.jitterMs > 0) {
            ++d->netsimDelayed;
            // The delay runs from 0 to jitterMs inclusive. Each packet draws its own, so a later
            // packet can overtake an earlier one and the jitter buffer sees real reordering. The
            // timer's context object drops the push if the transport is destroyed first.
            const int delay = int(QRandomGenerator::global()->bounded(netsim.jitterMs + 1));
            QTimer::singleShot(delay, this, [this, seq, pcm, ssrc] { d->jitter.push(seq, pcm, ssrc); });
            return;
        }
    }
    d->jitter.push(seq, pcm, ssrc);
}

void WebRtcTransport::onPlayoutTick()
{
    const NetsimSettings& netsim = netsimSettings();
    const bool running = d->playoutClock.isValid();
    const qint64 now = running ? d->playoutClock.elapsed() : 0;
    if (running && netsimWindowOpen(netsim, now)) {
        if (!d->netsimWindowOpened) {
            d->netsimWindowOpened = true;
            qWarning().noquote() << "[netsim] window OPEN — degrading inbound audio now";
        }
        // A skipped tick leaves playoutClockMs alone, so the debt shows at the next one: with the
        // clock at 1000 and the next tick at 1040, playoutTick() asks for two frames.
        if (netsim.popSkipPct > 0 && int(QRandomGenerator::global()->bounded(100)) < netsim.popSkipPct) {
            ++d->netsimSkipped;
            return;
        }
    } else if (d->netsimWindowOpened && !d->netsimWindowClosed && running && netsim.enabled) {
        d->netsimWindowClosed = true;
        qWarning().noquote() << QStringLiteral(
            "[netsim] window CLOSED — dropped %1 by loss, delayed %2, skipped %3 "
            "playout ticks; watch recovery from here")
                                    .arg(d->netsimDropped)
                                    .arg(d->netsimDelayed)
                                    .arg(d->netsimSkipped);
    }
    // The frames are taken out before the first signal, so a slot that resets the playout cannot
    // disturb this loop. A late tick may deliver up to three.
    const QList<QByteArray> frames = playoutTick(d->jitter, d->playoutClockMs, now, running);
    for (const QByteArray& frame : frames)
        emit audioReceived(frame);
}

void WebRtcTransport::sendControl(const QString& json)
{
    if (!d->control)
        return;
    if (!d->control->isOpen()) {
        // A full queue keeps its oldest 32 texts and drops the new one without a log line.
        if (d->pendingControl.size() < kMaxPendingControl)
            d->pendingControl << json;
        return;
    }
    try {
        // A std::string goes out as a text message, whereas rtc::binary would make it a binary
        // one. A text whose send throws is logged and not queued again.
        d->control->send(json.toUtf8().toStdString());
    } catch (const std::exception& e) {
        qWarning().noquote() << "[webrtc] control send failed:" << QString::fromUtf8(e.what());
    }
}

void WebRtcTransport::onControlOpen()
{
    qInfo().noquote() << "[webrtc] control channel open —" << d->pendingControl.size()
                      << "queued message(s) flushing";
    // The queue is taken before it is walked: a text that finds the channel closed again goes
    // back into the (now empty) queue and waits for the next open.
    const QStringList queued = std::exchange(d->pendingControl, QStringList());
    // sendControl() tests the channel for each text, and the texts leave in the order they were
    // queued.
    for (const QString& json : queued)
        sendControl(json);
}

QString WebRtcTransport::statsSummary() const
{
    const JitterBuffer& j = d->jitter;
    // The depth shown is the buffer's target and its peak, not the frames stored now, which
    // rxStats() gives. The received count includes tapped packets; the jitter figures do not.
    return QStringLiteral("sent %1 | recv %2 | played %3 | concealed %4 | reordered %5 | late %6 | dup %7 | "
                          "cap-discarded %8 | jitter depth %9/%10 frames")
        .arg(d->framesSent)
        .arg(d->rx->packetsReceived.load())
        .arg(j.playedCount())
        .arg(j.concealedCount())
        .arg(j.reorderedCount())
        .arg(j.lateCount())
        .arg(j.duplicateCount())
        .arg(j.capDiscardCount())
        .arg(j.targetFrames())
        .arg(j.peakTargetFrames());
}

WebRtcTransport::RxStats WebRtcTransport::rxStats() const
{
    // The values must stand in the order in which RxStats declares its fields.
    return { d->jitter.playedCount(), d->jitter.concealedCount(), d->jitter.lateCount(),
        d->jitter.storedFrames() };
}

void WebRtcTransport::resetPlayout()
{
    d->jitter.reset();
    // Zero means "not started" to playoutTick(), which then takes the current time as its new
    // base.
    d->playoutClockMs = 0;
}

bool WebRtcTransport::isConnected() const
{
    // The peer is asked directly because d->live stays set when the connection drops.
    return d->pc && d->pc->state() == rtc::PeerConnection::State::Connected;
}

void WebRtcTransport::close()
{
    const int received = d->rx->packetsReceived.load();
    if (d->framesSent || d->framesDroppedTrackClosed || received) {
        const JitterBuffer& j = d->jitter;
        qInfo().noquote() << "[webrtc] session ended — sent" << d->framesSent << "| received" << received
                          << "| played" << j.playedCount() << "| concealed" << j.concealedCount()
                          << "| reordered" << j.reorderedCount() << "| late" << j.lateCount() << "| dup"
                          << j.duplicateCount() << "| cap-discarded" << j.capDiscardCount()
                          << "| dropped (track closed)" << d->framesDroppedTrackClosed
                          << "| non-audio ignored" << d->nonAudioIgnored;
    }
    ++d->session;
    {
        // The session's track callback may still be running: from here on it neither counts
        // nor taps anything.
        const std::lock_guard<std::mutex> lock(d->rx->mutex);
        // Taking the lock waits for a tap call in progress. Afterwards route() finds that the old
        // number no longer matches and returns Stale.
        d->rx->session = d->session;
    }
    // Nothing of a closed session stays in flight: its replies would only be dropped.
    for (QPointer<QNetworkReply>* pending : { &d->iceReply, &d->offerReply }) {
        if (QNetworkReply* reply = pending->data()) {
            reply->disconnect(this); // abort() finishes it at once
            reply->abort();
            reply->deleteLater();
        }
        pending->clear();
    }
    // The reply's handler was disconnected above and can no longer clear this flag.
    m_answerPending = false;
    d->playoutTimer->stop();
    d->iceWatchdog->stop();
    d->control.reset();
    d->track.reset();
    // There is no peer connection if close() comes before one is made or runs a second time.
    if (d->pc) {
        d->pc->close();
        d->pc.reset();
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call's audio as the controller sees it: opening and closing the pipeline, sending the
// microphone's frames on the live path, received-audio bookkeeping, device changes, settings.
#include "CallController.h"

#include <QDateTime>
#include <QTimer>
#include <QWebSocket>

#include "AudioCodec.h"
#include "AudioDevices.h"
#include "CallDebugLog.h"
#include "FrameInbox.h"
#include "LogRedact.h"
#include "NetworkMeter.h"
#include "RxTrace.h"
#include "Store.h"
#include "WebRtcTransport.h"

namespace {
// A WebRTC audio packet on the wire: the payload (one mu-law byte a sample) behind a 12-byte RTP
// header and a 10-byte SRTP authentication tag. As with the WebSocket's 6 bytes of framing, the
// headers below (UDP and IP; TLS, TCP and IP) are left out on both paths.
constexpr int kRtpOverhead = 12 + 10;
// WebRTC carries 8 kHz audio whatever rate the session URL names.
constexpr int kWebRtcRate = 8000;
// Hold times for setSpeaker. Every new report restarts the countdown, so pauses shorter than these
// values don't end the speaking state.
constexpr int kUserSpeakingMs = 400;
constexpr int kAgentSpeakingMs = 700;

qint64 epochMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

// Null is accepted: startAudio then leaves the setup's input and output at their defaults, and
// onAudioDevicesChanged returns at once.
void CallController::setAudioDevices(AudioDevices* devices)
{
    m_audioDevices = devices;
    if (devices)
        connect(devices, &AudioDevices::changed, this, &CallController::onAudioDevicesChanged);
}

void CallController::startAudio()
{
    AudioPipeline::Setup setup;
    if (m_audioDevices) {
        setup.input = m_audioDevices->inputDevice();
        setup.output = m_audioDevices->outputDevice();
    }
    setup.wireRate = m_wire.rate;
    setup.frameSamples = m_wire.frameSamples;
    setup.strongNoiseSuppression = noiseCancellationActive();
    setup.autoGain = m_mic.autoLevel;
    m_audio->open(setup);
    m_audioOpen = true;
    m_rxTrace->start();
    // Mute and answer state live in the controller and may have been set before the pipeline
    // existed, so they are pushed again after each open. Without this a call muted early would
    // start with the pipeline's own idea of mute.
    m_audio->setMuted(m_muted);
    m_audio->setPlaying(m_answered);
    updateMetering();
}

void CallController::stopAudio()
{
    // Makes repeated calls harmless: the flag is cleared straight away, so the summary is logged
    // and the pipeline closed once per startAudio.
    if (!m_audioOpen)
        return;
    m_audioOpen = false;
    const AudioPipeline::Snapshot& s = m_audioSnapshot;
    if (s.aecActive) {
        qInfo().noquote() << "[AEC] call ended — backend" << s.backend << "| captured" << s.capturedFrames
                          << "| reference in" << s.referenceFrames << "| underruns" << s.underruns
                          << "| playback dropped" << m_counters.playbackDropped << "| sink restarts"
                          << m_counters.sinkRestarts << "| mute toggles" << m_counters.muteToggleCount
                          << "| aec resets" << m_counters.aecResets;
    }
    m_audio->close();
    m_rxTrace->close();
}

void CallController::onAudioOpened(const AudioPipeline::Opened& opened)
{
    // The ids kept here are the baseline onAudioDevicesChanged compares against, so they must name
    // the devices really opened, not the ones requested.
    m_audioOpened = opened;
    m_micDeviceId = opened.micDeviceId;
    m_speakerDeviceId = opened.speakerDeviceId;
}

void CallController::updateMetering()
{
    // Depends on three pieces of state, so it has to be called again whenever the answer, mute or
    // held state changes.
    m_audio->setMetering(m_answered && !m_muted && !m_conduct.othersHeld);
}

// ---- uplink -----------------------------------------------------------------------------

void CallController::sendChunk(const QByteArray& pcm16)
{
    if (!m_audioOpen)
        return;
    // WebRTC takes precedence over the socket. Once this branch is entered the frame never falls
    // through to the WebSocket, even if sendAudio refuses it, so a frame can't go out on both
    // paths.
    if (m_media.webrtcConnected && m_media.transport) {
        m_wire.legacyBytes += quint64(legacyFrameBytes(int(pcm16.size())));
        if (m_media.transport->sendAudio(pcm16)) {
            // Two PCM bytes make one mu-law byte: a 320-byte chunk is 160 samples, counted as 160
            // + 22 = 182 bytes. Only frames the transport accepts are counted.
            const int bytes = int(pcm16.size() / 2) + kRtpOverhead;
            m_wire.bytesSent += quint64(bytes);
            NetworkMeter::instance()->addSent(bytes);
        }
        return;
    }
    // With no connected socket the frame is dropped rather than queued, since late microphone
    // audio is of no use on a live call.
    if (!m_media.socket || m_media.socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_wire.legacyBytes += quint64(legacyFrameBytes(int(pcm16.size())));
    if (m_wire.binary) {
        const QByteArray payload = m_wire.muLaw ? AudioCodec::pcm16ToMuLaw(pcm16) : pcm16;
        // The codec tag must follow the same m_wire.muLaw test as the payload above, or the
        // receiver would decode the bytes in the wrong format.
        const QByteArray frame = AudioCodec::buildFrame(
            AudioCodec::Uplink, m_wire.muLaw ? AudioCodec::MuLaw : AudioCodec::Pcm16, payload);
        m_wire.bytesSent += quint64(frame.size() + CallWire::kWsFraming);
        NetworkMeter::instance()->addSent(frame.size() + CallWire::kWsFraming);
        m_media.socket->sendBinaryMessage(frame);
        return;
    }
    // This path runs for every microphone frame, so the flag limits the warning to one.
    if (!m_wire.jsonFallbackWarned) {
        m_wire.jsonFallbackWarned = true;
        qWarning().noquote() << "[Call] no wireAck from vantor — sending JSON base64 L16"
                             << "(519 bytes/20ms instead of 164). Binary mu-law was requested.";
    }
    const QString json = QStringLiteral(
        R"({"event":"media","media":{"contentType":"audio/x-l16","sampleRate":%1,"payload":"%2"}})")
                             .arg(m_wire.rate)
                             .arg(QLatin1String(pcm16.toBase64()));
    // The text is pure ASCII (a fixed template, a number and base64), so the QString's length
    // equals its UTF-8 byte count on the wire.
    m_wire.bytesSent += quint64(json.size() + CallWire::kWsFraming);
    NetworkMeter::instance()->addSent(json.size() + CallWire::kWsFraming);
    m_media.socket->sendTextMessage(json);
}

void CallController::onUserSpeaking()
{
    if (!m_muted)
        setSpeaker(QStringLiteral("user"), kUserSpeakingMs);
}

void CallController::setSpeaker(const QString& who, int holdMs)
{
    if (m_speaker != who) {
        m_speaker = who;
        emit speakerChanged();
    }
    // Restarted even when the speaker is unchanged. Agent frames at 0 ms and 500 ms keep the timer
    // running until 1200 ms, with a single speakerChanged.
    m_speakerTimer->start(holdMs);
}

// ---- downlink ---------------------------------------------------------------------------

void CallController::onInboundAudio(const QByteArray& pcm16)
{
    if (pcm16.isEmpty())
        return;
    // Must come before the m_answered test below: on an inbound call this can mark the call
    // answered, and the very frame that did so is then played instead of lost.
    noteInboundAudio();
    m_rxTrace->frame(reinterpret_cast<const int16_t*>(pcm16.constData()), int(pcm16.size() / 2), m_wire.rate);
    if (m_answered && !m_finished)
        m_audio->pushReceived(pcm16);
}

// Steps every received frame takes, whichever thread played it: answer, watchdog, speaker.
void CallController::noteInboundAudio()
{
    const qint64 now = epochMs();
    m_lastInboundAudioMs = now;
    // -1 stands for "media connect time not known" in the log lines.
    const qint64 sinceMedia = m_mediaConnectedAtMs > 0 ? now - m_mediaConnectedAtMs : -1;
    if (!m_inboundMediaSeen) {
        m_inboundMediaSeen = true;
        qInfo().noquote() << "[Call] first inbound audio" << sinceMedia
                          << "ms after WS — transport is up (NOT an answer)";
    }
    if (m_finished)
        return;
    if (m_answered) {
        m_silenceTimer->start();
    } else {
        CallDebugLog::write(QStringLiteral("FIRST playAudio — AUDIO CONNECTED (%1 ms after WS) callId=%2")
                                .arg(sinceMedia)
                                .arg(logId(m_callId)));
    }
    // Received audio counts as an answer only for inbound calls. In other directions it may arrive
    // before anyone picks up, so it proves just that the transport works.
    if (m_direction == QLatin1String("inbound"))
        markAnswered();
    // Tested afresh because markAnswered may have changed it just above.
    if (m_answered)
        setSpeaker(QStringLiteral("agent"), kAgentSpeakingMs);
}

void CallController::onInboundActivity()
{
    // Done ahead of the early return so that bytes already tallied by the tap still reach the
    // counters after WebRTC or the audio has gone down.
    takeTappedBytes();
    // WebSocket audio is accounted frame by frame where it arrives; this is the WebRTC audio
    // that goes straight to the audio thread.
    if (!m_media.webrtcConnected || !m_audioOpen)
        return;
    noteInboundAudio();
}

// Drains the byte count the transport tap gathers in the trace and adds it to the call and network
// totals. Taking the count, rather than reading it, keeps bytes from being added twice.
void CallController::takeTappedBytes()
{
    const qint64 bytes = m_rxTrace->takeReceivedBytes();
    if (bytes <= 0)
        return;
    m_wire.bytesReceived += quint64(bytes);
    NetworkMeter::instance()->addRecv(bytes);
}

void CallController::tapTransportAudio(WebRtcTransport* transport)
{
    if (!transport)
        return;
    // The callback may run on another thread, so it captures its own inbox and trace handles
    // instead of this, and touches no controller state. Bookkeeping for these frames happens
    // later, in onInboundActivity.
    transport->setAudioTap(
        [inbox = m_audio->inbox(), trace = m_rxTrace](quint16 seq, quint32 ssrc, const int16_t* pcm, int n) {
            // One mu-law byte per sample, so n = 160 counts as 182 bytes, matching the uplink's
            // sum.
            trace->addReceivedBytes(n + kRtpOverhead);
            trace->frame(pcm, n, kWebRtcRate);
            inbox->push(int(seq), ssrc, pcm, n);
        });
}

// ---- devices ----------------------------------------------------------------------------

void CallController::onAudioDevicesChanged()
{
    // Changes while no audio is open need no action, because startAudio asks for the current
    // devices itself.
    if (!m_audioDevices || !m_audioOpen)
        return;
    const QAudioDevice input = m_audioDevices->inputDevice();
    const QString inputId = AudioDevices::hexId(input);
    // The signal doesn't say what changed, so the ids decide. An empty id means no usable device,
    // and the current capture is then left alone. The new id is stored before reopening, so a
    // repeated signal for the same device does nothing.
    if (m_audioOpened.micOpen && !inputId.isEmpty() && inputId != m_micDeviceId) {
        qInfo("[Call] microphone changed mid-call — reopening capture");
        m_micDeviceId = inputId;
        m_audio->reopenInput(input);
    }
    const QAudioDevice output = m_audioDevices->outputDevice();
    const QString outputId = AudioDevices::hexId(output);
    // Judged separately from the microphone, so switching one side doesn't interrupt the other.
    if (m_audioOpened.sinkOpen && !outputId.isEmpty() && outputId != m_speakerDeviceId) {
        qInfo("[Call] speaker changed mid-call — reopening playback");
        m_speakerDeviceId = outputId;
        m_audio->reopenOutput(output);
    }
}

// ---- settings ---------------------------------------------------------------------------

void CallController::setNoiseCancellationAllowed(bool allowed)
{
    if (allowed == m_mic.noiseCancellationAllowed)
        return;
    m_mic.noiseCancellationAllowed = allowed;
    // Must follow the assignment, since the active state is worked out from the stored fields. The
    // pipeline receives that combined result, not the raw permission.
    m_audio->setStrongNoiseSuppression(noiseCancellationActive());
    qInfo().noquote() << "[AEC] noise cancellation entitlement=" << allowed
                      << "-> active=" << noiseCancellationActive();
    emit noiseCancellationChanged();
}

void CallController::setNoiseCancellation(bool on)
{
    if (on == m_mic.noiseCancellation)
        return;
    m_mic.noiseCancellation = on;
    // The user's wish is saved even while it isn't allowed, so it can take effect when
    // setNoiseCancellationAllowed later grants it.
    if (m_store)
        m_store->setNoiseCancellation(on);
    m_audio->setStrongNoiseSuppression(noiseCancellationActive());
    qInfo().noquote() << "[AEC] noise cancellation wanted=" << on
                      << "allowed=" << m_mic.noiseCancellationAllowed
                      << "-> active=" << noiseCancellationActive();
    emit noiseCancellationChanged();
}

void CallController::setAutoMicLevel(bool on)
{
    if (on == m_mic.autoLevel)
        return;
    m_mic.autoLevel = on;
    if (m_store)
        m_store->setAutoMicLevel(on);
    m_audio->setAutoGain(on);
    emit autoMicLevelChanged();
}

void CallController::dismissMicTooQuiet()
{
    if (m_mic.tooQuietDismissed)
        return;
    // Read before the flag is set, because dismissing can change the answer. The signal is sent
    // only if the notice was showing.
    const bool was = micTooQuiet();
    m_mic.tooQuietDismissed = true;
    if (was)
        emit micTooQuietChanged();
}

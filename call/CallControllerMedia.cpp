// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call's media connection to the bridge: the media WebSocket, its events and the send rule.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>

#include "AssistState.h"
#include "AudioCodec.h"
#include "CallController.h"
#include "CallDebugLog.h"
#include "CallOutcome.h"
#include "CallStatusWords.h"
#include "Endpoints.h"
#include "LogRedact.h"
#include "MediaSessionUrl.h"
#include "NetworkMeter.h"
#include "WebRtcTransport.h"

namespace {

// Runs the call over its media connection and turns what the bridge says into call state.
// openSessionOverWebSocket checks the address and builds the socket; onWsConnected settles the
// wire format and starts the audio; the message handlers then play sound, mark the answer or end
// the call. WebRTC shares onWsConnected and sendControlMessage, and m_media.webrtcConnected
// decides which channel is used. Failures end through endLocally, where m_mediaConnectedAtMs
// separates media that never came up from media that was lost. Ends the bridge reports go straight
// to finishCall.
constexpr quint64 kMaxMessageBytes = 512 * 1024;
// "playAudio" carries at most about a second of audio.
constexpr int kMaxPlayAudioMs = 1100;

// The bridge's words this client acts on: its events, the call's status words, the wire's
// codecs and the call's directions. Any other is of the bridge's choosing, and may be a name.
const QStringList& bridgeWords()
{
    // Built on first use and kept. The assist events and outcome words are taken from their own
    // classes, so a word added there is known to the log as well.
    static const QStringList words = QStringList { QStringLiteral("wireAck"), QStringLiteral("error"),
        QStringLiteral("ringback"), QStringLiteral("peerLeft"), QStringLiteral("playAudio"),
        QStringLiteral("peerJoined"), QStringLiteral("transcript"), QStringLiteral("transcriptionStarted"),
        QStringLiteral("checkpoint"), QStringLiteral("suggestion"), QStringLiteral("holdChanged"),
        QStringLiteral("transcriptionLanguageChanged"), QStringLiteral("clearAudio"), QStringLiteral("ulaw"),
        QStringLiteral("l16"), QStringLiteral("inbound"), QStringLiteral("outbound") }
        + AssistState::events() + CallOutcome::words();
    return words;
}

// A bridge message as the log may show it: its keys, ids and protocol words, cut to `limit`.
// Text that is not a JSON object may be anything at all, so only its length is shown.
QString rawForLog(const QJsonObject& object, const QString& message, int limit)
{
    // Text that does not parse arrives as an empty object, and so does a literal "{}"; both show
    // only their length.
    if (object.isEmpty())
        return logLength(message);
    // Cut after the filtering: cutting the raw message first would leave broken JSON.
    return logJson(object, bridgeWords()).left(limit);
}

} // namespace

void CallController::resetSessionState()
{
    clearTranscript();
    clearSuggestion();
    m_assist->reset();
    // -1 means that the bridge has not yet named our speaker; transcriptionStarted accepts indexes
    // from 0 upwards.
    m_conduct.ownSpeakerIndex = -1;
    resetConductState();
}

// Opens the media socket for a call. The address is checked before anything else is touched, so a
// refused one ends the call without a socket ever being made.
void CallController::openSessionOverWebSocket(const QUrl& requested)
{
    // The binary wire is requested first, so the check below sees the very address that will be
    // opened.
    const QUrl url = MediaSessionUrl::withBinaryWire(requested);
    const QString refusal = MediaSessionUrl::refusal(url);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "[Call] media URL refused:" << MediaSessionUrl::forLog(url);
        // Set before endLocally, so the reason is in place when the end of the call is signalled.
        m_errorMessage = refusal;
        emit errorMessageChanged();
        endLocally(QStringLiteral("failed"), QStringLiteral("error"));
        return;
    }
    qInfo().noquote() << "[Call] opening media socket (binary mu-law requested):"
                      << MediaSessionUrl::forLog(url);
    // The real connection takes over from the warm one. Its signals are cut before the abort, so
    // dropping it does not reach this object as an error.
    if (QSslSocket* warm = m_media.warmSocket) {
        m_media.warmSocket = nullptr;
        warm->disconnect(this);
        warm->abort();
        warm->deleteLater();
    }
    resetSessionState();

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    m_media.socket = socket;
    // The largest legitimate message is a second of 48 kHz audio in base64 inside JSON.
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    // One second of 16-bit mono at 48 kHz is 96,000 bytes, or 128,000 characters in base64, well
    // below the limit of 524,288. The frame limit is the same because a message may come as a
    // single frame.
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    connect(socket, &QWebSocket::connected, this, &CallController::onWsConnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &CallController::onWsTextMessage);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &CallController::onWsBinaryMessage);
    connect(socket, &QWebSocket::disconnected, this, &CallController::onWsDisconnected);
    // Qt 6.4 names the error signal error().
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError code) { onWsError(code); });
    // Every new socket starts on JSON; the binary wire is used only after the bridge confirms it
    // with wireAck.
    m_wire.binary = m_wire.muLaw = m_wire.jsonFallbackWarned = false;
    // Kept because onWsConnected reads an outbound call's sample rate from it.
    m_media.url = url;
    CallDebugLog::write(QStringLiteral("openSession: connecting to %1").arg(MediaSessionUrl::forLog(url)));
    socket->open(url);
    // A bridge that takes the connection and never answers the upgrade would leave the call
    // "connecting" until a watchdog measured in minutes.
    m_media.connectTimer->start();
}

void CallController::onMediaConnectTimeout()
{
    // Nothing to do if the socket is gone or open, or if media has already come up, which may have
    // been over WebRTC.
    if (!m_media.socket || m_media.socket->state() == QAbstractSocket::ConnectedState
        || m_mediaConnectedAtMs != 0)
        return;
    mediaCouldNotConnect(
        QStringLiteral("media socket not open after %1 ms").arg(m_media.connectTimer->interval()));
}

// The common end for a timeout, a socket error and a close before the media was up. These can
// follow one another for the same failure; the first one finishes the call and the others return
// at the check.
void CallController::mediaCouldNotConnect(const QString& why)
{
    if (m_finished || m_hangupRequested)
        return;
    qWarning().noquote() << "[Call] audio could not connect (" << why << ") — ending the call";
    // A message already set, such as the socket's own error text from onWsError, is more exact and
    // is kept.
    if (m_errorMessage.isEmpty()) {
        m_errorMessage = QStringLiteral("Audio could not connect");
        emit errorMessageChanged();
    }
    endLocally(QLatin1String(CallOutcome::kAudioFailed), QStringLiteral("error"));
}

// Runs when the media is up, over the WebSocket or over WebRTC. The order matters: control
// messages that were waiting go out, the wire rate is settled, and only then does the audio start.
void CallController::onWsConnected()
{
    m_media.connectTimer->stop();
    QString path;
    if (m_media.webrtcConnected) {
        const bool relay = m_media.transport && m_media.transport->relayed();
        path = m_media.onLine
            ? (relay ? QStringLiteral("WebRTC · line · relay") : QStringLiteral("WebRTC · line · direct"))
            : (relay ? QStringLiteral("WebRTC · relay") : QStringLiteral("WebRTC · direct"));
    } else {
        path = m_media.fellBack ? QStringLiteral("WebSocket · fallback") : QStringLiteral("WebSocket");
    }
    // Signalled only when the text changes, so a repeated connect does not disturb the display.
    if (path != m_media.path) {
        m_media.path = path;
        emit mediaPathChanged();
    }
    emit m_assist->syncRequested();
    // An agent learned while no channel was up has been waiting in m_agentSyncPending; it can be
    // sent now.
    flushAgentSync();

    // WebRTC carries 8 kHz PCMU in 20 ms frames whatever rate the session URL names; the URL's
    // rate is the WebSocket's. Settled here, before the microphone starts.
    if (m_media.webrtcConnected)
        m_wire.rate = 8000;
    else if (m_direction == QLatin1String("outbound"))
        m_wire.rate = MediaSessionUrl::wireRateOf(m_media.url);
    // 160 samples at 8000 Hz are 20 ms. Any other rate takes 320, which is 20 ms at 16000 Hz. An
    // inbound call on the WebSocket keeps the 8000 set when it was answered.
    m_wire.frameSamples = m_wire.rate == 8000 ? 160 : 320;

    // From here on a closed connection counts as lost and no longer as one that could not connect.
    m_mediaConnectedAtMs = QDateTime::currentMSecsSinceEpoch();
    CallDebugLog::write(
        QStringLiteral("WS CONNECTED (%1) — mic+sink starting, awaiting first playAudio; callId=%2")
            .arg(m_direction, logId(m_callId)));
    startAudio();
    if (m_direction == QLatin1String("inbound"))
        qInfo().noquote() << "[Call] WS connected (inbound, role=" << kDialerMediaRole
                          << ") — mic+sink up, awaiting first playAudio bridge from vantor; callId="
                          << logId(m_callId);
    // An inbound call was already accepted by the agent, so only an outbound one still waiting for
    // its answer goes to ringing.
    if (m_direction == QLatin1String("outbound") && !m_answered)
        setState(QStringLiteral("ringing"));
    // The backend may have reported the answer while the media was still coming up.
    if (m_answered)
        announceAnswer();
    // Restarted: the first read after the media is up comes a full second later, so an inbound
    // call's first audio gets to answer it.
    if (!m_callId.isEmpty())
        m_pollTimer->start();
}

void CallController::onWsDisconnected()
{
    // Logged before the checks, so a close that follows a hang-up leaves a trace too.
    logMediaGone();
    if (m_hangupRequested || m_finished)
        return;
    if (m_mediaConnectedAtMs == 0) {
        mediaCouldNotConnect(QStringLiteral("media connection closed before it came up"));
        return;
    }
    // Nobody said the customer left: the client ends the call because its media went away.
    qInfo("[Call] media connection lost — ending the call");
    // The status is given, so finishCall keeps it whatever the source. As backendEnded is not set,
    // finishCall also hangs the call up on the backend, where it may still be running.
    endLocally(QLatin1String(CallOutcome::kConnectionLost), QStringLiteral("server"));
}

void CallController::logMediaGone()
{
    // -1 marks that there was no socket left to ask for a close code.
    const int code = m_media.socket ? int(m_media.socket->closeCode()) : -1;
    const QString reason = m_media.socket ? m_media.socket->closeReason() : QString();
    // The reason is the far end's text: a protocol word shows, anything else only as its length.
    qInfo().noquote() << "[Call] WS disconnected — manuallyEnded=" << m_hangupRequested
                      << "closeCode=" << code << "reason=" << logCode(reason) << "answered=" << m_answered;
    CallDebugLog::write(
        QStringLiteral("WS DISCONNECTED — manuallyEnded=%1 closeCode=%2 reason='%3' answered=%4")
            .arg(QString::number(int(m_hangupRequested)), QString::number(code), logCode(reason),
                QString::number(int(m_answered))));
}

void CallController::onWsError(int code)
{
    m_errorMessage = m_media.socket ? m_media.socket->errorString() : QStringLiteral("WebSocket error");
    emit errorMessageChanged();
    CallDebugLog::write(QStringLiteral("WS ERROR (%1): %2  <-- call cannot connect")
                            .arg(QString::number(code), logError(m_errorMessage)));
    // A socket that fails before connecting (refused, handshake rejected) reports no disconnect
    // and may stay "connecting": without this the call would wait for the two-minute watchdog
    // with nothing to carry it.
    const QPointer<QWebSocket> socket = m_media.socket;
    // Put off until control is back in the event loop, so the socket can finish its own handling
    // of the error first. If a disconnect has ended the call by then, the check inside or the one
    // in mediaCouldNotConnect stops a second end.
    QTimer::singleShot(0, this, [this, socket, code] {
        // The socket may have been deleted, or released or replaced by another, while this was
        // waiting; its error then says nothing about the current connection.
        if (!socket || socket != m_media.socket || m_mediaConnectedAtMs != 0 || m_hangupRequested)
            return;
        // An error on a socket that is still connected does not end the call here; if the
        // connection then goes, onWsDisconnected deals with it.
        if (socket->state() == QAbstractSocket::ConnectedState)
            return;
        mediaCouldNotConnect(QStringLiteral("media socket error %1").arg(code));
    });
}

// Tests the same two channels as sendControlMessage, so the two must be changed together.
bool CallController::controlChannelUp() const
{
    return (m_media.webrtcConnected && m_media.transport)
        || (m_media.socket && m_media.socket->state() == QAbstractSocket::ConnectedState);
}

// Prefers WebRTC over the WebSocket. With neither up the message is dropped without a word, so a
// caller that must not lose it checks controlChannelUp first, as flushAgentSync does.
void CallController::sendControlMessage(const QString& json)
{
    if (m_media.webrtcConnected && m_media.transport) {
        m_media.transport->sendControl(json);
        return;
    }
    if (m_media.socket && m_media.socket->state() == QAbstractSocket::ConnectedState) {
        m_media.socket->sendTextMessage(json);
        m_wire.bytesSent += json.size() + CallWire::kWsFraming;
        NetworkMeter::instance()->addSent(json.size() + CallWire::kWsFraming);
    }
}

void CallController::onWsBinaryMessage(const QByteArray& frame)
{
    // Counted before parsing: a malformed frame has used the network as well.
    m_wire.bytesReceived += frame.size() + CallWire::kWsFraming;
    NetworkMeter::instance()->addRecv(frame.size() + CallWire::kWsFraming);
    AudioCodec::Type type;
    AudioCodec::Codec codec;
    QByteArray payload;
    // A bad frame costs only its own piece of audio; the call goes on.
    if (!AudioCodec::parseFrame(frame, &type, &codec, &payload)) {
        qWarning().noquote() << "[Call] dropping malformed binary frame," << frame.size() << "bytes";
        return;
    }
    if (type != AudioCodec::Downlink)
        return;
    // An empty frame still proves the line is alive.
    if (m_answered && !m_finished)
        m_silenceTimer->start();
    // Whatever the codec, audio is handed on as 16-bit PCM, the same form playAudio delivers.
    if (!payload.isEmpty())
        onInboundAudio(AudioCodec::payloadToPcm16(codec, payload));
}

// Handles one JSON message from the bridge. wireAck and assist events are dealt with first and
// return. The long chain then takes the events with a direct effect, and only "error" and names it
// does not know go on to the terminal and status checks at the end.
void CallController::onWsTextMessage(const QString& message)
{
    m_wire.bytesReceived += message.size() + CallWire::kWsFraming;
    NetworkMeter::instance()->addRecv(message.size() + CallWire::kWsFraming);
    // Text that is not a JSON object gives an empty object and an empty event name, so parsing
    // needs no error branch of its own.
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString event = object.value(QStringLiteral("event")).toString();
    // The name is the bridge's to choose: one this client does not act on shows as its length.
    const QString shownEvent = logKnown(event, bridgeWords());

    if (event == QLatin1String("wireAck")) {
        const QString codec = object.value(QStringLiteral("codec")).toString();
        // Only these two codecs switch the wire to binary. For any other, m_wire.binary stays
        // false and audio remains in JSON.
        if (codec == QLatin1String("ulaw") || codec == QLatin1String("l16")) {
            m_wire.binary = true;
            m_wire.muLaw = codec == QLatin1String("ulaw");
            qInfo().noquote() << "[Call] binary wire negotiated, codec=" << codec;
        } else {
            qWarning().noquote() << "[Call] vantor offered unknown wire codec"
                                 << logKnown(codec, bridgeWords()) << "— staying on JSON";
        }
        return;
    }
    // These belong to m_assist alone. They return even when unhandled, and before the silence
    // timer, so they do not count as a sign of life on the line.
    if (event.startsWith(QLatin1String("assist."))) {
        if (!m_assist->handle(event, object))
            qInfo().noquote() << "[assist] unhandled event:" << shownEvent << rawForLog(object, message, 200);
        return;
    }
    // playAudio comes with each piece of sound and would flood the log.
    if (event != QLatin1String("playAudio"))
        qInfo().noquote() << "[Call][ws] event=" << shownEvent << "raw=" << rawForLog(object, message, 300);
    // Any event that gets this far shows that the bridge is still there, so an answered call's
    // silence period starts afresh.
    if (m_answered)
        m_silenceTimer->start();
    if (m_direction == QLatin1String("inbound") && !m_answered)
        qInfo().noquote() << "[Call] inbound WS event (pre-answer):" << shownEvent;

    bool fallThrough = false;
    if (event == QLatin1String("error")) {
        const QString reason = object.value(QStringLiteral("reason")).toString();
        if (reason == QLatin1String("unsupported_language")) {
            qInfo().noquote() << "[Call] language switch rejected:"
                              << logError(object.value(QStringLiteral("message")).toString());
            // Only the language switch failed, not the call. Returning here keeps this error away
            // from the terminal check below.
            rollBackLanguage();
            return;
        }
        if (reason == QLatin1String("already_answered") && m_media.fellBack)
            qWarning(
                "[Call] fallback socket refused: this Vantor cannot swap out the failed WebRTC offer (no "
                "?replaces support)");
        fallThrough = true;
    } else if (event == QLatin1String("ringback")) {
        const bool active = object.value(QStringLiteral("active")).toBool(false);
        // Only the change from ringing to silent means an answer: active true followed by false
        // marks it, while a false with no ringback before it does nothing. A missing "active"
        // reads as false.
        if (m_conduct.ringbackActive && !active) {
            m_conduct.ringbackActive = false;
            qInfo("[Call] ringback stopped — far end joined");
            markAnswered();
        } else {
            m_conduct.ringbackActive = active;
        }
    } else if (event == QLatin1String("peerLeft")) {
        // A leg that leaves is only logged; this event alone does not end the call.
        qInfo().noquote() << "[Call] phone leg left ("
                          << logId(object.value(QStringLiteral("client_id")).toString()) << ")";
    } else if (event == QLatin1String("playAudio")) {
        const QString payload
            = object.value(QStringLiteral("media")).toObject().value(QStringLiteral("payload")).toString();
        // One invalid character rejects the whole payload. Skipping it would shift the bytes after
        // it and turn the sound into noise.
        const auto decoded
            = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Two bytes per sample at the wire's rate: 8000 Hz allows 8000 * 2 * 1100 / 1000 = 17,600
        // bytes and 16000 Hz allows 35,200. An odd length is refused too, since it would end in
        // half a sample.
        const qsizetype limit = qsizetype(m_wire.rate) * 2 * kMaxPlayAudioMs / 1000;
        if (!decoded || decoded.decoded.size() % 2 != 0 || decoded.decoded.size() > limit)
            qWarning().noquote() << "[Call] playAudio dropped: payload is not whole 16-bit audio of at most a second";
        else if (!decoded.decoded.isEmpty())
            onInboundAudio(decoded.decoded);
    } else if (event == QLatin1String("peerJoined")) {
        qInfo().noquote() << "[Call] phone leg joined ("
                          << logId(object.value(QStringLiteral("client_id")).toString())
                          << ") — poll status so far:"
                          << (m_backendStatus.isEmpty()
                                     ? QStringLiteral("<none>")
                                     : logKnown(m_backendStatus, CallStatusWords::known()));
        // On an outbound call the phone leg joining is the customer picking up. On an inbound call
        // it proves nothing of the kind, so the answer has to come from another sign.
        if (m_direction != QLatin1String("inbound") && !m_answered && !m_finished)
            markAnswered();
    } else if (event == QLatin1String("transcript")) {
        if (!m_answered) {
            // Speech from someone other than us also proves an answer. -99 stands for a message
            // without a speaker, kept apart from the -1 that marks our own index as unknown.
            const int speaker = speakerIndexOf(object, QStringLiteral("speaker"), -99);
            if (speaker != -99 && !isOwnSpeaker(speaker))
                markAnswered();
        }
        // Tested again and not in an else, so the very line that proved the answer can be kept.
        // Our own words before the answer are left out.
        if (m_answered)
            addTranscript(object);
    } else if (event == QLatin1String("transcriptionStarted")) {
        const int index = speakerIndexOf(object, QStringLiteral("speaker_id"), -1);
        // A missing index reads as -1 and is ignored; a repeated one changes nothing and is not
        // logged again.
        if (index >= 0 && index != m_conduct.ownSpeakerIndex) {
            m_conduct.ownSpeakerIndex = index;
            qInfo().noquote() << "[Call] our speaker index is" << index;
        }
    } else if (event == QLatin1String("checkpoint")) {
        // Answered on whichever channel carries the call's control messages.
        if (controlChannelUp())
            sendControlMessage(QStringLiteral(R"({"event":"playedStream","name":"audio"})"));
    } else if (event == QLatin1String("suggestion")) {
        onSuggestion(object);
    } else if (event == QLatin1String("holdChanged")) {
        onHoldChanged(object);
    } else if (event == QLatin1String("transcriptionLanguageChanged")) {
        onLanguageConfirmed(object);
    } else if (event == QLatin1String("clearAudio")) {
        m_audio->clearAudio();
    } else {
        fallThrough = true;
    }
    if (!fallThrough)
        return;

    if (CallOutcome::isTerminalEvent(event)) {
        qInfo().noquote() << "[Call] terminal WS event:" << event
                          << "— ending call. msg:" << rawForLog(object, message, 200);
        // Raised before finishCall, which would otherwise hang up a call the bridge has already
        // ended.
        m_ending.backendEnded = true;
        finishCall(QStringLiteral("remote"));
    } else if (CallOutcome::isStatusEvent(event)) {
        // The status may sit in any of three places, and a missing one reads as empty text. With
        // only "call_status" set to "completed", the joined text is "completed".
        QString status = object.value(QStringLiteral("status")).toString();
        status += object.value(QStringLiteral("call_status")).toString();
        status += object.value(QStringLiteral("data")).toObject().value(QStringLiteral("status")).toString();
        qInfo().noquote() << "[Call] status WS event:" << rawForLog(object, message, 200);
        if (CallOutcome::isTerminalStatus(status)) {
            // Stored before finishCall, so the reported status is kept instead of one derived from
            // "remote".
            m_ending.finalStatus = status.toLower();
            m_ending.backendEnded = true;
            finishCall(QStringLiteral("remote"));
        }
    } else if (!event.isEmpty()) {
        // A message without an event name is passed over here, having been logged above.
        qInfo().noquote() << "[Call] unhandled WS event:" << shownEvent
                          << "msg:" << rawForLog(object, message, 220);
    }
}

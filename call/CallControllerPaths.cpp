// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Which path carries a call's media: the agent's persistent line, a per-call WebRTC session
// with its watchdog, or the media WebSocket it falls back to; and the ICE server prefetch.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include "CallController.h"
#include "CallDebugLog.h"
#include "LogRedact.h"
#include "MediaLine.h"
#include "MediaSessionUrl.h"
#include "MeteredNetworkAccessManager.h"
#include "WebRtcTransport.h"

namespace {

// The line's call-level events; everything else on the line is the call's own vocabulary.
bool concernsCall(const QJsonObject& message, const QString& callId)
{
    // A message that names no call passes as the current call's, and only a different id is turned
    // away. With call "a1" on hand, a callEnded without call_id passes, while one for "b2" does
    // not.
    const QString id = message.value(QStringLiteral("call_id")).toString();
    return id.isEmpty() || id == callId;
}

} // namespace

// Made on first use and kept as a child of the controller, so the prefetch, the per-call
// transports and the line share one manager.
MeteredNetworkAccessManager* CallController::signalling()
{
    if (!m_media.signalling)
        m_media.signalling = new MeteredNetworkAccessManager(this);
    return m_media.signalling;
}

void CallController::prefetchIceServers()
{
    WebRtcTransport::prefetchIceServers(signalling(), MediaSessionUrl::bridgeHttpsOrigin());
}

// False from tryWebRtc means no attempt was begun, so the WebSocket is opened here. After true, a
// later failure finds its own way to the WebSocket. lineFallback also comes through here, for a
// call the line did not take.
void CallController::openSession(const QUrl& url)
{
    startStatusPoll();
    if (!tryWebRtc(url))
        openSessionOverWebSocket(url);
}

// True means an attempt is under way, not that media flows: the result comes later through signals
// or a timer.
bool CallController::tryWebRtc(const QUrl& url)
{
    if (qEnvironmentVariable("ORVIX_WEBRTC") == QLatin1String("0")) {
        qInfo("[Call] WebRTC disabled by ORVIX_WEBRTC=0 — using the media WebSocket");
        return false;
    }
    if (!WebRtcTransport::isAvailable()) {
        qInfo("[Call] ORVIX_WEBRTC=1 but this build has no WebRTC — using the WebSocket");
        return false;
    }
    const QVariantMap extras = MediaSessionUrl::offerExtras(url, m_agentId);
    const QString offerUrl = MediaSessionUrl::offerUrl(url);
    // Both fallbacks reopen the call from this URL and give up when it is empty. Clearing fellBack
    // gives the new attempt its own single fallback.
    m_media.url = url;
    m_media.fellBack = false;
    m_conduct.ownSpeakerIndex = -1;
    // lineRefused keeps a call that lineFallback sent back from choosing the same line again,
    // which would loop between the two.
    if (m_direction == QLatin1String("inbound") && !m_media.lineRefused && m_media.line
        && m_media.line->isReady() && !m_media.line->isBusy() && m_media.line->transport()) {
        attachViaLine(extras);
        return true;
    }
    if (!m_media.watchdog) {
        m_media.watchdog = new QTimer(this);
        m_media.watchdog->setSingleShot(true);
        m_media.watchdog->setTimerType(Qt::PreciseTimer);
        connect(m_media.watchdog, &QTimer::timeout, this, &CallController::onWebRtcWatchdog);
    }
    m_media.watchdogExtended = false;
    m_media.watchdog->start(m_media.watchdogMs);

    auto* transport = new WebRtcTransport(signalling(), this);
    m_media.transport = transport;
    m_media.ownsTransport = true;
    connect(transport, &WebRtcTransport::connected, this, &CallController::onWebRtcConnected);
    tapTransportAudio(transport);
    connect(transport, &WebRtcTransport::controlMessageReceived, this, &CallController::onWsTextMessage);
    connect(transport, &WebRtcTransport::offerRejected, this, &CallController::standDownAnsweredElsewhere);
    connect(transport, &WebRtcTransport::errorOccurred, this, &CallController::onWebRtcError);
    connect(transport, &WebRtcTransport::disconnected, this, &CallController::onWsDisconnected);
    // Started only after the signals are connected, so that no early result is missed.
    transport->connectToCall(offerUrl, m_callId, extras);
    return true;
}

// Without a transport or a posted offer the first timeout falls back at once. With limits of 100
// and 50 ms, a posted offer that stays unanswered falls back after about 150 ms, any other attempt
// after 100.
void CallController::onWebRtcWatchdog()
{
    // An offer that went out and has not been answered yet gets one extension.
    if (!m_media.transport || !m_media.transport->offerPosted() || m_media.watchdogExtended) {
        fallBackToWebSocket(
            QStringLiteral("not connected after %1 s").arg(m_media.watchdogExtended ? 12 : 8));
        return;
    }
    // Set before the restart, so that the next timeout takes the fallback branch instead of
    // extending again.
    m_media.watchdogExtended = true;
    qWarning().noquote() << "[Call] WebRTC not connected after" << 8
                         << "s and the answer is still on its way — waiting" << 4000
                         << "ms more before falling back";
    m_media.watchdog->start(m_media.extensionMs);
}

void CallController::onWebRtcConnected()
{
    // From here a transport error ends the call, and fallBackToWebSocket refuses to run.
    m_media.webrtcConnected = true;
    if (m_media.watchdog)
        m_media.watchdog->stop();
    qInfo("[Call] media on WebRTC");
    onWsConnected();
}

void CallController::onWebRtcError(const QString& message)
{
    if (!m_media.webrtcConnected) {
        fallBackToWebSocket(message);
        return;
    }
    // A transport that fails mid-call carries no more media: the call ends as on a disconnect.
    qWarning().noquote() << "[Call] WebRTC error mid-call:" << message;
    // Cutting the signals first keeps a disconnected signal from this transport from running
    // onWsDisconnected a second time.
    if (WebRtcTransport* transport = m_media.transport)
        transport->disconnect(this);
    onWsDisconnected();
}

// The watchdog and a transport error can both ask for this in one attempt; fellBack lets only the
// first through. A call that is connected, hung up or finished opens no new socket.
void CallController::fallBackToWebSocket(const QString& reason)
{
    if (m_media.webrtcConnected || m_media.fellBack || m_hangupRequested || m_finished
        || m_media.url.isEmpty())
        return;
    if (m_media.watchdog)
        m_media.watchdog->stop();
    qWarning().noquote() << "[Call] WebRTC could not connect (" << reason
                         << ") — FALLING BACK to the media WebSocket";
    QString clientId;
    if (WebRtcTransport* transport = m_media.transport) {
        clientId = transport->clientId();
        // The pointer is dropped and the signals are cut before close(), so that closing cannot
        // come back as a disconnect and end the call being rescued. Deletion is deferred because
        // this may run inside the transport's own errorOccurred signal.
        m_media.transport = nullptr;
        transport->disconnect(this);
        transport->close();
        transport->deleteLater();
    }
    m_media.fellBack = true;
    openSessionOverWebSocket(
        clientId.isEmpty() ? m_media.url : MediaSessionUrl::withReplaces(m_media.url, clientId));
}

// The line is made on the first call, even when it is not wanted, and its base address is read
// only then. An empty userId leaves the line's earlier one in place.
void CallController::setLineWanted(bool wanted, const QString& userId)
{
    if (!MediaLine::enabled())
        return;
    if (!m_media.line) {
        const QString base = qEnvironmentVariableIsSet("ORVIX_LINE_BASE")
            ? qEnvironmentVariable("ORVIX_LINE_BASE")
            : MediaSessionUrl::bridgeHttpsOrigin();
        m_media.line = new MediaLine(signalling(), base, this);
    }
    if (!userId.isEmpty())
        m_media.line->setUserId(userId);
    m_media.line->setWanted(wanted);
}

void CallController::attachViaLine(const QVariantMap& extras)
{
    m_media.onLine = true;
    m_media.transport = m_media.line->transport();
    // The transport is borrowed from the line, so leaveLine lets go of it without closing or
    // deleting it.
    m_media.ownsTransport = false;
    m_media.line->setBusy(true);
    m_media.transport->resetPlayout();
    // Connected anew for each call and cut in leaveLine; a connection left behind would deliver
    // every message twice on the next call.
    connect(m_media.line, &MediaLine::controlMessage, this, &CallController::onLineControl);
    connect(m_media.line, &MediaLine::lost, this, &CallController::onLineLost);
    if (!m_media.attachTimer) {
        m_media.attachTimer = new QTimer(this);
        m_media.attachTimer->setSingleShot(true);
        connect(m_media.attachTimer, &QTimer::timeout, this, [this] {
            lineFallback(QStringLiteral("no reply to attach in %1 ms").arg(m_media.attachWaitMs));
        });
    }
    QJsonObject attach { { QStringLiteral("event"), QStringLiteral("attach") },
        { QStringLiteral("call_id"), m_callId } };
    // Extras whose value gives an empty string are left out of the message.
    for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
        if (!it.value().toString().isEmpty())
            attach.insert(it.key(), it.value().toString());
    }
    m_media.attachClock.start();
    m_media.attachTimer->start(m_media.attachWaitMs);
    qInfo().noquote() << "[line] attaching call" << logId(m_callId);
    m_media.transport->sendControl(QString::fromUtf8(QJsonDocument(attach).toJson(QJsonDocument::Compact)));
}

void CallController::onLineControl(const QString& json)
{
    if (!m_media.onLine)
        return;
    const QJsonObject message = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString event = message.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("attached")) {
        // A repeated "attached" is ignored, as it would tap the audio and report the connection
        // twice.
        if (!concernsCall(message, m_callId) || m_media.webrtcConnected)
            return;
        // Left running, the timer would take an attached call off the line.
        m_media.attachTimer->stop();
        qInfo().noquote() << "[line] attached in" << m_media.attachClock.elapsed() << "ms as client"
                          << logId(message.value(QStringLiteral("client_id")).toString());
        m_media.webrtcConnected = true;
        // Before "attached" the line's audio is not this call's.
        tapTransportAudio(m_media.transport);
        qInfo("[Call] media on WebRTC (agent line)");
        onWsConnected();
    } else if (event == QLatin1String("attachRejected")) {
        if (!concernsCall(message, m_callId))
            return;
        m_media.attachTimer->stop();
        const QString reason = message.value(QStringLiteral("reason")).toString();
        // A call answered elsewhere must not be tried on another path, so this reason stands down
        // while the others go to a per-call connection.
        if (reason == QLatin1String("already_answered")) {
            leaveLine(false);
            standDownAnsweredElsewhere(reason);
        } else {
            lineFallback(QStringLiteral("attach rejected: ") + logCode(reason));
        }
    } else if (event == QLatin1String("callEnded")) {
        if (!concernsCall(message, m_callId))
            return;
        qInfo("[line] vantor ended the call — line stays up");
        // The line is freed before the call is finished, so it is no longer marked busy by then.
        // After a requested hangup, finishCall is not run from here.
        leaveLine(false);
        logMediaGone();
        // The bridge says the call is over: an end it reported, not a lost connection.
        if (!m_hangupRequested)
            finishCall(QStringLiteral("server"));
    } else {
        onWsTextMessage(json);
    }
}

void CallController::onLineLost()
{
    if (!m_media.onLine)
        return;
    // Read before leaveLine, which clears the flag. A call that was attached has lost its media;
    // one still attaching can use another path.
    if (m_media.webrtcConnected) {
        qWarning("[line] dropped mid-call — the call has lost its media");
        leaveLine(false);
        onWsDisconnected();
    } else {
        lineFallback(QStringLiteral("line dropped while attaching"));
    }
}

// Safe to repeat: the first run clears onLine and later ones return at once.
void CallController::leaveLine(bool sendDetach)
{
    if (!m_media.onLine)
        return;
    if (m_media.attachTimer)
        m_media.attachTimer->stop();
    // The line deletes its transport before it reports itself lost: the pointer may be gone.
    if (WebRtcTransport* transport = m_media.transport) {
        transport->disconnect(this);
        transport->setAudioTap({});
        if (sendDetach)
            transport->sendControl(QStringLiteral(R"({"event":"detach"})"));
    }
    if (m_media.line) {
        m_media.line->disconnect(this);
        m_media.line->setBusy(false);
    }
    m_media.transport = nullptr;
    // Left set, this would make fallBackToWebSocket refuse the per-call attempt that may follow.
    m_media.webrtcConnected = false;
    m_media.onLine = false;
}

void CallController::lineFallback(const QString& reason)
{
    if (!m_media.onLine)
        return;
    qWarning().noquote() << "[line] cannot take call" << logId(m_callId) << "(" << reason
                         << ") — using a per-call connection";
    // A detach is sent because after a timeout it is unknown whether the other end took the
    // attach.
    leaveLine(true);
    // Must be set before openSession, which would otherwise pick the line again if it is ready.
    m_media.lineRefused = true;
    if (m_hangupRequested || m_finished || m_media.url.isEmpty())
        return;
    openSession(m_media.url);
}

// The restarted wait counts in full from now, with no credit for time already passed: during the
// extension it runs for extension, otherwise for first.
void CallController::setWebRtcWatchdogMs(int first, int extension)
{
    m_media.watchdogMs = first;
    m_media.extensionMs = extension;
    // A running watchdog takes the new limit at once, so a test can end a wait it has seen through.
    if (m_media.watchdog && m_media.watchdog->isActive())
        m_media.watchdog->start(m_media.watchdogExtended ? extension : first);
}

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
    const QString id = message.value(QStringLiteral("call_id")).toString();
    return id.isEmpty() || id == callId;
}

} // namespace

MeteredNetworkAccessManager* CallController::signalling()
{
    if (!m_signallingNetwork)
        m_signallingNetwork = new MeteredNetworkAccessManager(this);
    return m_signallingNetwork;
}

void CallController::prefetchIceServers()
{
    WebRtcTransport::prefetchIceServers(signalling(), MediaSessionUrl::bridgeHttpsOrigin());
}

void CallController::openSession(const QUrl& url)
{
    startStatusPoll();
    if (!tryWebRtc(url))
        openSessionOverWebSocket(url);
}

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
    m_mediaUrl = url;
    m_fellBack = false;
    m_ownSpeakerIndex = -1;
    if (m_direction == QLatin1String("inbound") && !m_lineRefused && m_line && m_line->isReady()
        && !m_line->isBusy() && m_line->transport()) {
        attachViaLine(extras);
        return true;
    }
    if (!m_webrtcWatchdog) {
        m_webrtcWatchdog = new QTimer(this);
        m_webrtcWatchdog->setSingleShot(true);
        m_webrtcWatchdog->setTimerType(Qt::PreciseTimer);
        connect(m_webrtcWatchdog, &QTimer::timeout, this, &CallController::onWebRtcWatchdog);
    }
    m_watchdogExtended = false;
    m_webrtcWatchdog->start(m_webrtcWatchdogMs);

    auto* transport = new WebRtcTransport(signalling(), this);
    m_transport = transport;
    m_ownsTransport = true;
    connect(transport, &WebRtcTransport::connected, this, &CallController::onWebRtcConnected);
    tapTransportAudio(transport);
    connect(transport, &WebRtcTransport::controlMessageReceived, this, &CallController::onWsTextMessage);
    connect(transport, &WebRtcTransport::offerRejected, this, &CallController::standDownAnsweredElsewhere);
    connect(transport, &WebRtcTransport::errorOccurred, this, &CallController::onWebRtcError);
    connect(transport, &WebRtcTransport::disconnected, this, &CallController::onWsDisconnected);
    transport->connectToCall(offerUrl, m_callId, extras);
    return true;
}

void CallController::onWebRtcWatchdog()
{
    // An offer that went out and has not been answered yet gets one extension.
    if (!m_transport || !m_transport->offerPosted() || m_watchdogExtended) {
        fallBackToWebSocket(QStringLiteral("not connected after %1 s").arg(m_watchdogExtended ? 12 : 8));
        return;
    }
    m_watchdogExtended = true;
    qWarning().noquote() << "[Call] WebRTC not connected after" << 8
                         << "s and the answer is still on its way — waiting" << 4000
                         << "ms more before falling back";
    m_webrtcWatchdog->start(m_webrtcExtensionMs);
}

void CallController::onWebRtcConnected()
{
    m_webrtcConnected = true;
    if (m_webrtcWatchdog)
        m_webrtcWatchdog->stop();
    qInfo("[Call] media on WebRTC");
    onWsConnected();
}

void CallController::onWebRtcError(const QString& message)
{
    if (!m_webrtcConnected) {
        fallBackToWebSocket(message);
        return;
    }
    // A transport that fails mid-call carries no more media: the call ends as on a disconnect.
    qWarning().noquote() << "[Call] WebRTC error mid-call:" << message;
    if (WebRtcTransport* transport = m_transport)
        transport->disconnect(this);
    onWsDisconnected();
}

void CallController::fallBackToWebSocket(const QString& reason)
{
    if (m_webrtcConnected || m_fellBack || m_hangupRequested || m_finished || m_mediaUrl.isEmpty())
        return;
    if (m_webrtcWatchdog)
        m_webrtcWatchdog->stop();
    qWarning().noquote() << "[Call] WebRTC could not connect (" << reason
                         << ") — FALLING BACK to the media WebSocket";
    QString clientId;
    if (WebRtcTransport* transport = m_transport) {
        clientId = transport->clientId();
        m_transport = nullptr;
        transport->disconnect(this);
        transport->close();
        transport->deleteLater();
    }
    m_fellBack = true;
    openSessionOverWebSocket(
        clientId.isEmpty() ? m_mediaUrl : MediaSessionUrl::withReplaces(m_mediaUrl, clientId));
}

void CallController::setLineWanted(bool wanted, const QString& userId)
{
    if (!MediaLine::enabled())
        return;
    if (!m_line) {
        const QString base = qEnvironmentVariableIsSet("ORVIX_LINE_BASE")
            ? qEnvironmentVariable("ORVIX_LINE_BASE")
            : MediaSessionUrl::bridgeHttpsOrigin();
        m_line = new MediaLine(signalling(), base, this);
    }
    if (!userId.isEmpty())
        m_line->setUserId(userId);
    m_line->setWanted(wanted);
}

void CallController::attachViaLine(const QVariantMap& extras)
{
    m_onLine = true;
    m_transport = m_line->transport();
    m_ownsTransport = false;
    m_line->setBusy(true);
    m_transport->resetPlayout();
    connect(m_line, &MediaLine::controlMessage, this, &CallController::onLineControl);
    connect(m_line, &MediaLine::lost, this, &CallController::onLineLost);
    if (!m_attachTimer) {
        m_attachTimer = new QTimer(this);
        m_attachTimer->setSingleShot(true);
        connect(m_attachTimer, &QTimer::timeout, this,
            [this] { lineFallback(QStringLiteral("no reply to attach in %1 ms").arg(m_attachWaitMs)); });
    }
    QJsonObject attach { { QStringLiteral("event"), QStringLiteral("attach") },
        { QStringLiteral("call_id"), m_callId } };
    for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
        if (!it.value().toString().isEmpty())
            attach.insert(it.key(), it.value().toString());
    }
    m_attachClock.start();
    m_attachTimer->start(m_attachWaitMs);
    qInfo().noquote() << "[line] attaching call" << logId(m_callId);
    m_transport->sendControl(QString::fromUtf8(QJsonDocument(attach).toJson(QJsonDocument::Compact)));
}

void CallController::onLineControl(const QString& json)
{
    if (!m_onLine)
        return;
    const QJsonObject message = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString event = message.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("attached")) {
        if (!concernsCall(message, m_callId) || m_webrtcConnected)
            return;
        m_attachTimer->stop();
        qInfo().noquote() << "[line] attached in" << m_attachClock.elapsed() << "ms as client"
                          << logId(message.value(QStringLiteral("client_id")).toString());
        m_webrtcConnected = true;
        // Before "attached" the line's audio is not this call's.
        tapTransportAudio(m_transport);
        qInfo("[Call] media on WebRTC (agent line)");
        onWsConnected();
    } else if (event == QLatin1String("attachRejected")) {
        if (!concernsCall(message, m_callId))
            return;
        m_attachTimer->stop();
        const QString reason = message.value(QStringLiteral("reason")).toString();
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
    if (!m_onLine)
        return;
    if (m_webrtcConnected) {
        qWarning("[line] dropped mid-call — the call has lost its media");
        leaveLine(false);
        onWsDisconnected();
    } else {
        lineFallback(QStringLiteral("line dropped while attaching"));
    }
}

void CallController::leaveLine(bool sendDetach)
{
    if (!m_onLine)
        return;
    if (m_attachTimer)
        m_attachTimer->stop();
    // The line deletes its transport before it reports itself lost: the pointer may be gone.
    if (WebRtcTransport* transport = m_transport) {
        transport->disconnect(this);
        transport->setAudioTap({});
        if (sendDetach)
            transport->sendControl(QStringLiteral(R"({"event":"detach"})"));
    }
    if (m_line) {
        m_line->disconnect(this);
        m_line->setBusy(false);
    }
    m_transport = nullptr;
    m_webrtcConnected = false;
    m_onLine = false;
}

void CallController::lineFallback(const QString& reason)
{
    if (!m_onLine)
        return;
    qWarning().noquote() << "[line] cannot take call" << logId(m_callId) << "(" << reason
                         << ") — using a per-call connection";
    leaveLine(true);
    m_lineRefused = true;
    if (m_hangupRequested || m_finished || m_mediaUrl.isEmpty())
        return;
    openSession(m_mediaUrl);
}

void CallController::setWebRtcWatchdogMs(int first, int extension)
{
    m_webrtcWatchdogMs = first;
    m_webrtcExtensionMs = extension;
    // A running watchdog takes the new limit at once, so a test can end a wait it has seen through.
    if (m_webrtcWatchdog && m_webrtcWatchdog->isActive())
        m_webrtcWatchdog->start(m_watchdogExtended ? extension : first);
}

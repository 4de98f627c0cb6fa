// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MediaLine.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <array>

#include "Endpoints.h"
#include "WebRtcTransport.h"

namespace {
// Keeps one WebRTC transport open while the line is wanted and replaces it when it fails, stops
// answering or has run relayed for too long. open() creates the transport and hooks up its
// signals; connecting starts the ping and refresh timers, and the first pong makes the line ready.
// Failures go through reconnectLater(), which tears down and arms a single-shot timer that calls
// open() again. open() does nothing while a transport exists, so a replacement needs teardown()
// first.
constexpr int kPingIntervalMs = 10000;
constexpr int kRelayRefreshMs = 240000;
// Tested only on ping ticks, 10 s apart: a pong just after one tick is about 10 and 20 s old at
// the next two, which pass, and about 30 s old at the third, which gives the connection up.
constexpr qint64 kPongTimeoutMs = 25000;
constexpr std::array<int, 5> kBackoffMs { 1000, 2000, 5000, 10000, 30000 };
const QString kPing = QStringLiteral(R"({"event":"ping"})");
} // namespace

MediaLine::MediaLine(QNetworkAccessManager* nam, const QString& base, QObject* parent)
    : QObject(parent)
    , m_nam(nam)
    , m_url(base + Endpoints::WebRtcLinePath)
    , m_reconnectTimer(new QTimer(this))
    , m_pingTimer(new QTimer(this))
    , m_relayRefreshTimer(new QTimer(this))
{
    m_reconnectTimer->setObjectName(QStringLiteral("reconnect"));
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &MediaLine::open);

    m_pingTimer->setObjectName(QStringLiteral("ping"));
    m_pingTimer->setInterval(kPingIntervalMs);
    connect(m_pingTimer, &QTimer::timeout, this, &MediaLine::onPingTick);

    m_relayRefreshTimer->setObjectName(QStringLiteral("relayRefresh"));
    m_relayRefreshTimer->setInterval(kRelayRefreshMs);
    connect(m_relayRefreshTimer, &QTimer::timeout, this, &MediaLine::onRelayRefreshTick);
}

MediaLine::~MediaLine()
{
    // Virtual calls made during destruction resolve to this class, so a subclass's
    // closeTransport() is not reached from here.
    teardown();
}

bool MediaLine::enabled()
{
    if (qgetenv("ORVIX_AGENT_LINE") == "0")
        return false;
    if (qgetenv("ORVIX_WEBRTC") == "0")
        return false;
    return WebRtcTransport::isAvailable();
}

void MediaLine::setWanted(bool wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    qInfo().noquote() << "[line] wanted ->" << (wanted ? "true" : "false");
    if (wanted) {
        m_attempts = 0;
        // Does nothing if the line became unwanted during a call and is wanted again before that
        // call ends: the connection is still there and is kept.
        open();
    } else if (!m_busy) {
        m_reconnectTimer->stop();
        teardown();
    } else {
        qInfo().noquote() << "[line] closing after the call on it ends";
    }
}

void MediaLine::setUserId(const QString& userId)
{
    if (userId == m_userId)
        return;
    m_userId = userId;
    // Without a transport the id waits for the next open(). A busy line is not interrupted, so the
    // new id goes out with the next transport.
    if (m_transport && !m_busy) {
        teardown();
        open();
    }
}

void MediaLine::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        return;
    if (!m_wanted) {
        m_reconnectTimer->stop();
        // Carries out the close that setWanted(false) put off during the call.
        teardown();
    } else if (m_transport && transportRelayed(m_transport) && m_openedMs >= 0
        && nowMs() - m_openedMs > kRelayRefreshMs) {
        // Refresh ticks during a call are skipped, so the age is checked here. A line opened at 0
        // s whose call ends at 300 s missed its tick near 240 s and would otherwise wait until
        // about 480 s.
        qInfo().noquote() << "[line] replacing relayed line before its TURN credentials expire";
        teardown();
        open();
    }
}

void MediaLine::open()
{
    if (!m_wanted || m_transport)
        return;
    m_openedMs = nowMs();
    m_connectedMs = -1;
    qInfo().noquote() << "[line] opening" << m_url;

    m_transport = new WebRtcTransport(m_nam, this);
    // Captured by value, so each handler can compare its own transport with the one that is
    // current when the signal arrives.
    WebRtcTransport* t = m_transport;
    connect(t, &WebRtcTransport::connected, this, [this, t] {
        if (t == m_transport)
            onConnected();
    });
    connect(t, &WebRtcTransport::controlMessageReceived, this, [this, t](const QString& json) {
        if (t == m_transport)
            onControl(json);
    });
    connect(t, &WebRtcTransport::errorOccurred, this, [this, t](const QString& message) {
        if (t == m_transport)
            reconnectLater(message);
    });
    connect(t, &WebRtcTransport::disconnected, this, [this, t] {
        if (t == m_transport)
            reconnectLater(QStringLiteral("disconnected"));
    });
    // Started only after the handlers are connected, so a failure reported during the start is
    // still seen.
    startTransport(t, m_url, QVariantMap { { QStringLiteral("user_id"), m_userId } });
}

void MediaLine::onConnected()
{
    m_connectedMs = nowMs();
    qInfo().noquote() << "[line] connected in" << (m_connectedMs - m_openedMs) << "ms"
                      << (transportRelayed(m_transport) ? "(relayed)" : "(direct)") << "— waiting for pong";
    // Sent at once because the timer first fires after a full interval, and the line is not ready
    // before a pong.
    sendPing();
    m_pingTimer->start();
    m_relayRefreshTimer->start();
}

void MediaLine::onPingTick()
{
    if (!m_transport)
        return;
    // A connection that has stopped answering, or never answered, is as good as gone.
    const qint64 since = m_ready && m_lastPongMs >= 0 ? m_lastPongMs : m_connectedMs;
    if (since >= 0 && nowMs() - since > kPongTimeoutMs) {
        reconnectLater(QStringLiteral("no pong for %1 s").arg((nowMs() - since) / 1000));
        return;
    }
    sendPing();
}

void MediaLine::onRelayRefreshTick()
{
    if (!m_transport || !transportRelayed(m_transport) || m_busy)
        return;
    qInfo().noquote() << "[line] replacing relayed line before its TURN credentials expire";
    teardown();
    // A planned replacement: no back-off and no lost(), though teardown() still reports a ready
    // line as not ready.
    open();
}

void MediaLine::onControl(const QString& json)
{
    const QJsonObject message = QJsonDocument::fromJson(json.toUtf8()).object();
    // Text that is not a JSON object yields an empty object, so it counts as no pong and is
    // forwarded.
    if (message.value(QLatin1String("event")).toString() != QLatin1String("pong")) {
        emit controlMessage(json);
        return;
    }
    m_lastPongMs = nowMs();
    if (m_ready)
        return;
    qInfo().noquote() << "[line] ready," << (m_lastPongMs - m_openedMs) << "ms after opening";
    // Reset at the pong, not on connecting, so connections that open but never answer keep
    // lengthening the back-off.
    m_attempts = 0;
    m_ready = true;
    emit readyChanged(true);
}

void MediaLine::reconnectLater(const QString& reason)
{
    // Read before teardown() clears the pointer; lost() goes out afterwards, when transport() is
    // already null.
    const bool hadTransport = m_transport != nullptr;
    teardown();
    if (hadTransport)
        emit lost();
    // Tested after lost(), so a receiver that calls setWanted(false) there prevents the reopening.
    if (!m_wanted)
        return;
    // The index stops at the last entry: m_attempts 0 gives 1000 ms, 4 gives 30000 ms, and 9 still
    // gives 30000 ms.
    const int delay = kBackoffMs[std::min<size_t>(size_t(m_attempts), kBackoffMs.size() - 1)];
    ++m_attempts;
    qWarning().noquote() << "[line] down (" << reason << ") — reopening in" << delay << "ms";
    m_reconnectTimer->start(delay);
}

void MediaLine::teardown()
{
    m_pingTimer->stop();
    m_relayRefreshTimer->stop();
    m_lastPongMs = -1;
    m_connectedMs = -1;
    if (m_ready) {
        m_ready = false;
        emit readyChanged(false);
    }
    if (WebRtcTransport* t = m_transport) {
        m_transport = nullptr;
        // Disconnected before closing, so a signal raised by the close cannot schedule a
        // reconnect.
        disconnect(t, nullptr, this, nullptr);
        closeTransport(t);
        // Deletion is deferred because teardown() can run inside a handler of this transport's own
        // signal.
        t->deleteLater();
    }
}

void MediaLine::sendPing()
{
    sendToTransport(m_transport, kPing);
}

void MediaLine::startTransport(WebRtcTransport* transport, const QString& url, const QVariantMap& extras)
{
    transport->connectToCall(url, QString(), extras);
}

void MediaLine::sendToTransport(WebRtcTransport* transport, const QString& json)
{
    transport->sendControl(json);
}

bool MediaLine::transportRelayed(const WebRtcTransport* transport) const
{
    return transport->relayed();
}

void MediaLine::closeTransport(WebRtcTransport* transport)
{
    transport->close();
}

qint64 MediaLine::nowMs() const
{
    // One clock for all instances, reading about 0 at its first use. As 0 is a valid time, unset
    // times are -1 and tests use >= 0.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

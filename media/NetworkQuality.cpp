// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "NetworkQuality.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <cstdlib>

#include "Endpoints.h"

namespace {
constexpr int kIdleIntervalMs = 15000;
constexpr int kInCallIntervalMs = 5000;
constexpr int kProbeTimeoutMs = 4000;
constexpr int kWindow = 6;
constexpr int kBridgePort = 443;

QUrl bridgeBase()
{
    return QUrl(qEnvironmentVariableIsSet("ORVIX_VANTOR_BASE") ? qEnvironmentVariable("ORVIX_VANTOR_BASE")
                                                               : Endpoints::DefaultVantorBase);
}
} // namespace

NetworkQuality::NetworkQuality(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kIdleIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &NetworkQuality::probe);
    m_timer->start();
    probe();
}

int NetworkQuality::bars() const
{
    if (m_level == QLatin1String("good"))
        return 4;
    if (m_level == QLatin1String("fair"))
        return 3;
    if (m_level == QLatin1String("poor"))
        return m_rttMs <= 600 ? 2 : 1;
    return 0;
}

QString NetworkQuality::label() const
{
    if (m_level == QLatin1String("good"))
        return tr("Good connection");
    if (m_level == QLatin1String("fair"))
        return tr("Fair connection");
    if (m_level == QLatin1String("poor"))
        return tr("Poor connection");
    if (m_level == QLatin1String("offline"))
        return tr("No connection");
    return tr("Checking connection…");
}

QString NetworkQuality::detail() const
{
    const QString figures = tr("Latency %1 ms · jitter %2 ms").arg(m_rttMs).arg(m_jitterMs);
    if (m_level == QLatin1String("good"))
        return figures + tr("\nYour connection is good for calls.");
    if (m_level == QLatin1String("fair"))
        return figures + tr("\nUsable, but audio may occasionally break up.");
    if (m_level == QLatin1String("poor"))
        return figures + tr("\nCalls may sound choppy. Try a wired connection or move closer to the router.");
    if (m_level == QLatin1String("offline"))
        return tr("Can't reach the call server. Check your internet.");
    return tr("Measuring connection quality…");
}

void NetworkQuality::setInCall(bool inCall)
{
    if (inCall == m_inCall)
        return;
    m_inCall = inCall;
    m_timer->start(inCall ? kInCallIntervalMs : kIdleIntervalMs);
    if (inCall)
        probe();
}

void NetworkQuality::probe()
{
    if (m_socket || m_lookupInFlight)
        return;
    if (m_address.isNull())
        resolveThenProbe();
    else
        connectAndTime();
}

void NetworkQuality::resolveThenProbe()
{
    m_lookupInFlight = true;
    const QUrl base = bridgeBase();
    // The bridge listens on 443; a base that names its own port (a local stand-in) is used as is.
    m_port = quint16(base.port(kBridgePort));
    QHostInfo::lookupHost(base.host(QUrl::FullyDecoded), this, &NetworkQuality::lookedUp);
}

void NetworkQuality::lookedUp(const QHostInfo& info)
{
    m_lookupInFlight = false;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        addSample(-1);
        return;
    }
    m_address = info.addresses().constFirst();
    connectAndTime();
}

void NetworkQuality::connectAndTime()
{
    const quint64 generation = ++m_probeGeneration;
    m_socket = new QTcpSocket(this);
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    auto clock = std::make_shared<QElapsedTimer>();

    connect(m_socket, &QTcpSocket::connected, this,
        [this, generation, clock] { finishProbe(generation, int(clock->elapsed())); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this, generation] { finishProbe(generation, -1); });
    connect(m_timeout, &QTimer::timeout, this, [this, generation] { finishProbe(generation, -1); });

    clock->start();
    m_timeout->start(kProbeTimeoutMs);
    m_socket->connectToHost(m_address, m_port);
}

void NetworkQuality::finishProbe(quint64 generation, int ms)
{
    if (generation != m_probeGeneration || !m_socket)
        return; // an event for a probe that has already ended
    m_timeout->stop();
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_timeout->deleteLater();
    m_socket = nullptr;
    m_timeout = nullptr;
    addSample(ms);
}

void NetworkQuality::addSample(int ms)
{
    if (ms < 0) {
        m_address.clear();
        if (++m_failures < 2)
            return;
        m_samples.clear();
        m_rttMs = 0;
        m_jitterMs = 0;
        const bool wasOffline = m_level == QLatin1String("offline");
        m_level = QStringLiteral("offline");
        emit changed();
        if (!wasOffline)
            emit levelChanged(m_level);
        return;
    }
    m_failures = 0;
    m_samples.append(ms);
    while (m_samples.size() > kWindow)
        m_samples.removeFirst();
    recompute();
}

void NetworkQuality::recompute()
{
    const int n = int(m_samples.size());
    qint64 sum = 0;
    for (int s : std::as_const(m_samples))
        sum += s;
    m_rttMs = int(sum / n);
    qint64 deviation = 0;
    for (int s : std::as_const(m_samples))
        deviation += std::abs(qint64(s) - m_rttMs);
    m_jitterMs = int(deviation / n);

    const QString previous = m_level;
    if (m_rttMs <= 150 && m_jitterMs <= 30)
        m_level = QStringLiteral("good");
    else if (m_rttMs > 300 || m_jitterMs > 60)
        m_level = QStringLiteral("poor");
    else
        m_level = QStringLiteral("fair");
    emit changed();
    if (m_level != previous) {
        qInfo().noquote() << "[Network] quality ->" << m_level << "rtt=" << m_rttMs
                          << "ms jitter=" << m_jitterMs << "ms";
        emit levelChanged(m_level);
    }
}

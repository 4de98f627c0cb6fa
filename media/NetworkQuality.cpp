// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "NetworkQuality.h"

#include <QHostInfo>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Endpoints.h"

namespace {
// Rates the connection to the call server by timing TCP connects to it. A timer drives probe(),
// which resolves the host if no address is held and then has a worker thread time one connect. The
// worker only uses copies and posts its figure back to the object's thread, where finishProbe(),
// addSample() and recompute() update the figures and the level without locks. Only one lookup or
// probe runs at a time. bars(), label() and detail() are derived from that level.
constexpr int kIdleIntervalMs = 15000;
constexpr int kInCallIntervalMs = 5000;
// Shorter than the in-call interval, so a probe that runs into the limit has normally ended before
// the next tick.
constexpr int kProbeTimeoutMs = 4000;
// Six samples cover roughly 90 s when idle and 30 s in a call.
constexpr int kWindow = 6;
constexpr int kBridgePort = 443;

QUrl bridgeBase()
{
    return QUrl(qEnvironmentVariableIsSet("ORVIX_VANTOR_BASE") ? qEnvironmentVariable("ORVIX_VANTOR_BASE")
                                                               : Endpoints::DefaultVantorBase);
}

struct Target
{
    // Large enough for either address family, and a plain value that can be copied into the
    // worker.
    sockaddr_storage address {};
    socklen_t length = 0;
};

Target targetOf(const QHostAddress& address, quint16 port)
{
    Target t;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&t.address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        // These bytes are already in network order and are copied as they are, whereas
        // toIPv4Address() returns a host-order number that needs htonl().
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
        in6->sin6_scope_id = address.scopeId().toUInt();
        t.length = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&t.address);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        t.length = sizeof(sockaddr_in);
    }
    return t;
}

// On the worker: the connect time in whole ms, or -1 for a refusal, a failure, the time limit or
// a wake-up. The connection is dropped as soon as it opens; nothing is sent.
int timeConnect(const Target& target, int wakeFd)
{
    // Non-blocking, so connect() returns at once and the wait can happen in poll(), where the
    // wake-up is heard too.
    const int fd = ::socket(target.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // A fixed end point: a poll() restarted after a signal waits only for the time left.
    const Clock::time_point deadline = start + std::chrono::milliseconds(kProbeTimeoutMs);
    int result = -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target.address), target.length) == 0) {
        result = 0;
    } else if (errno == EINPROGRESS) {
        // The second entry lets the destructor cut the wait short. If wakeFd is -1, poll() ignores
        // it and the wait ends with the connect or the time limit.
        pollfd fds[2] = { { fd, POLLOUT, 0 }, { wakeFd, POLLIN, 0 } };
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Held at 0 or above because a negative timeout would make poll() wait indefinitely.
            const int ready = ::poll(fds, 2, int(std::max<qint64>(left.count(), 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            // A wake-up wins even if the connect finished at the same moment. On a timeout ready
            // is 0 and the result stays -1.
            if (ready > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
                const Clock::time_point done = Clock::now();
                int error = 0;
                socklen_t size = sizeof error;
                // A failed connect also makes the socket ready, so SO_ERROR has to tell success
                // from refusal.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                    result = int(std::chrono::duration_cast<std::chrono::milliseconds>(done - start).count());
            }
            break;
        }
    }
    ::close(fd);
    return result;
}
} // namespace

NetworkQuality::NetworkQuality(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kIdleIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &NetworkQuality::probe);
    m_timer->start();
    // Created before the first probe, because each worker gets a copy of the descriptor when it
    // starts.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    probe();
}

NetworkQuality::~NetworkQuality()
{
    if (m_worker.joinable()) {
        const quint64 one = 1;
        // Nobody reads the counter back, so it stays readable and ends the wait even if the worker
        // has not reached poll() yet.
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
        m_worker.join();
    }
    // Closed only after the join, as the worker may be polling it until then.
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

int NetworkQuality::bars() const
{
    if (m_level == QLatin1String("good"))
        return 4;
    if (m_level == QLatin1String("fair"))
        return 3;
    // Poor can come from jitter alone: 200 ms latency with 80 ms jitter shows 2 bars, while 700 ms
    // latency shows 1.
    if (m_level == QLatin1String("poor"))
        return m_rttMs <= 600 ? 2 : 1;
    // Both "offline" and a level not yet measured show no bars.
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
    // Restarts the countdown with the new interval; on entering a call the probe below gives a
    // figure without waiting for it.
    m_timer->start(inCall ? kInCallIntervalMs : kIdleIntervalMs);
    if (inCall)
        probe();
}

void NetworkQuality::probe()
{
    // A tick that finds a lookup or probe still running is skipped, not queued.
    if (m_probing || m_lookupInFlight)
        return;
    // The address is kept between probes until a failure clears it, so most ticks need no lookup.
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
        // A failed lookup counts just like a failed connect.
        addSample(-1);
        return;
    }
    m_address = info.addresses().constFirst();
    connectAndTime();
}

void NetworkQuality::connectAndTime()
{
    // Assigning to a std::thread that is still joinable would terminate the program, so even a
    // finished worker must be joined first.
    if (m_worker.joinable())
        m_worker.join(); // the previous probe's worker, finished when it queued its figure
    const quint64 generation = ++m_probeGeneration;
    m_probing = true;
    // The target is built here and captured by value, so the worker never reads m_address, which
    // addSample() may clear.
    m_worker = std::thread([this, generation, target = targetOf(m_address, m_port), wakeFd = m_wakeFd] {
        const int ms = timeConnect(target, wakeFd);
        // Posting to a live object: the destructor joins this thread before the object goes.
        QMetaObject::invokeMethod(
            this, [this, generation, ms] { finishProbe(generation, ms); }, Qt::QueuedConnection);
    });
}

void NetworkQuality::finishProbe(quint64 generation, int ms)
{
    if (generation != m_probeGeneration || !m_probing)
        return; // an answer for a probe that has already ended
    m_probing = false;
    addSample(ms);
}

void NetworkQuality::addSample(int ms)
{
    if (ms < 0) {
        // Makes the next probe look the host up again, in case its address has changed.
        m_address.clear();
        // A single failure leaves the level and figures as they are; the second in a row means
        // offline.
        if (++m_failures < 2)
            return;
        // Figures from before the outage must not be averaged with those after it.
        m_samples.clear();
        m_rttMs = 0;
        m_jitterMs = 0;
        const bool wasOffline = m_level == QLatin1String("offline");
        m_level = QStringLiteral("offline");
        emit changed();
        // changed() goes out for each further failure, levelChanged() only on the step into
        // offline.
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
    // At least 1, since addSample() appends before calling; the divisions below rely on that.
    const int n = int(m_samples.size());
    qint64 sum = 0;
    for (int s : std::as_const(m_samples))
        sum += s;
    m_rttMs = int(sum / n);
    qint64 deviation = 0;
    for (int s : std::as_const(m_samples))
        deviation += std::abs(qint64(s) - m_rttMs);
    // Mean distance from the average: five samples of 100 and one of 400 average 150, and the
    // deviations 5 × 50 + 250 = 500 give a jitter of 83. That rates as poor although the latency
    // alone would be good.
    m_jitterMs = int(deviation / n);

    const QString previous = m_level;
    // Good needs both figures within their limits, while either one alone can make it poor. 200 ms
    // with 20 ms jitter falls between and is fair.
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

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "IceServerCache.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <exception>
#include <limits>

#include "Endpoints.h"
#include "LogRedact.h"
#include "ReplyLimit.h"

namespace {
// ICE URLs may carry credentials ("turn:user:pass@host"); logs keep only what follows the last
// "@" before the host.
QString withoutCredentials(QString text)
{
    // The class admits "@" and is greedy, so it runs to the last one: "turn:user:p@ss@host:3478"
    // becomes "turn:host:3478". It stops at commas and spaces, so each URL in a joined list is
    // handled by itself.
    static const QRegularExpression userInfo(
        QStringLiteral("(turns?|stuns?):[^\\s,/?#]*@"), QRegularExpression::CaseInsensitiveOption);
    return text.replace(userInfo, QStringLiteral("\\1:"));
}
} // namespace

namespace {
constexpr int kTransferTimeoutMs = 3000;
constexpr qint64 kDefaultLifeMs = 240000;
constexpr qint64 kTtlMarginMs = 60000;
constexpr qint64 kPrefetchSkipMs = 90000;
constexpr int kFallbackStunPort = 19302;
// Google's public STUN service; ORVIX_FALLBACK_STUN replaces it (the tests point it at loopback).
constexpr char kFallbackStunHost[] = "stun.l.google.com";

qint64 monotonicMs()
{
    // Starts at the first call, so only differences between readings mean anything.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

int ttlOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return -1;
    const double d = value.toDouble();
    // JSON numbers arrive as doubles. The range is checked before the cast because converting an
    // out-of-range double to int is undefined; 1.5 and 1e12 both give -1.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return -1;
    return int(d);
}

// TURN over TCP or TLS is not something this build can relay through.
bool isUsableTransport(const QString& url)
{
    const QString u = url.trimmed().toLower();
    if (u.startsWith(QLatin1String("stun:")) || u.startsWith(QLatin1String("stuns:")))
        return true;
    if (u.startsWith(QLatin1String("turns:")))
        return false;
    // A "turn:" URL without a transport parameter passes. So do unknown schemes, which are left to
    // the rtc::IceServer constructor to judge.
    return !u.contains(QLatin1String("transport=tcp"));
}

bool hasPort(const QString& hostPort)
{
    // A bracketed IPv6 address has colons of its own, so only one right after the "]" marks a
    // port, as in "[::1]:3478".
    if (hostPort.startsWith(QLatin1Char('[')))
        return hostPort.contains(QLatin1String("]:"));
    return hostPort.count(QLatin1Char(':')) == 1;
}
} // namespace

IceServerCache& IceServerCache::instance()
{
    static IceServerCache cache;
    return cache;
}

IceServerCache::IceServerCache(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(monotonicMs))
{
}

IceServerCache::~IceServerCache()
{
    // A reply that outlives the cache must not call back into it.
    if (m_inFlight)
        QObject::disconnect(m_inFlight, nullptr, nullptr, nullptr);
}

IceServerCache::ServerList IceServerCache::parseIceServers(const QByteArray& body)
{
    ServerList list;
    // A body that is not a JSON object becomes an empty one here, so the result is an empty list
    // with ttl -1 and not an error.
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    list.ttl = ttlOf(root.value(QLatin1String("ttl_seconds")));
    const bool allTransports = qgetenv("ORVIX_WEBRTC_ALL_TRANSPORTS") == "1";

    QStringList skipped;
    const QJsonArray records = root.value(QLatin1String("ice_servers")).toArray();
    for (const QJsonValue& recordValue : records) {
        const QJsonObject record = recordValue.toObject();
        const QString username = record.value(QLatin1String("username")).toString();
        const QString credential = record.value(QLatin1String("credential")).toString();
        const QJsonArray urls = record.value(QLatin1String("urls")).toArray();
        for (const QJsonValue& urlValue : urls) {
            const QString url = urlValue.toString();
            if (url.isEmpty())
                continue;
            if (!allTransports && !isUsableTransport(url)) {
                skipped << url;
                continue;
            }
            // The constructor throws on a URL it rejects. Catching inside the loop costs that one
            // entry and keeps the rest.
            try {
                rtc::IceServer server(url.toStdString());
                // Without a username in the record, whatever the constructor took from the URL
                // stays in place.
                if (!username.isEmpty()) {
                    server.username = username.toStdString();
                    server.password = credential.toStdString();
                }
                // Servers and URLs are appended together, so the same index refers to the same
                // entry in both.
                list.servers.push_back(std::move(server));
                list.urls << url;
            } catch (const std::exception& e) {
                qWarning().noquote() << "[webrtc] ignoring bad ICE server" << withoutCredentials(url) << ":"
                                     << QString::fromUtf8(e.what());
            }
        }
    }
    if (!skipped.isEmpty())
        qInfo().noquote() << "[webrtc] skipped" << skipped.size() << "relay URL(s) this build cannot use:"
                          << withoutCredentials(skipped.join(QLatin1String(", ")));
    list.usable = !list.servers.empty();
    return list;
}

qint64 IceServerCache::lifeForTtl(int ttl)
{
    if (ttl < 0)
        return kDefaultLifeMs;
    // Widened before multiplying, so a large ttl cannot overflow int. A ttl of 300 gives 240000
    // ms; 45 gives 0, an entry that is never fresh but can still serve as the stale fallback.
    return qMax<qint64>(qint64(ttl) * 1000 - kTtlMarginMs, 0);
}

QString IceServerCache::fallbackStunUrl()
{
    QString hostPort = qEnvironmentVariable("ORVIX_FALLBACK_STUN").trimmed();
    if (hostPort.isEmpty())
        hostPort = QString::fromLatin1(kFallbackStunHost);
    if (!hasPort(hostPort))
        hostPort += QLatin1Char(':') + QString::number(kFallbackStunPort);
    return QStringLiteral("stun:") + hostPort;
}

QNetworkRequest IceServerCache::connectTimeRequest(const QString& offerUrl)
{
    // Only the path is replaced; scheme, host, port and query come from the offer URL.
    QUrl url(offerUrl);
    url.setPath(Endpoints::WebRtcIcePath);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

// Does not set m_inFlight, so isFetching() ignores this request and a prefetch may run beside it.
// The caller waits for the reply and passes it to resolveFetched().
QNetworkReply* IceServerCache::fetchAtConnect(QNetworkAccessManager* nam, const QString& offerUrl)
{
    QNetworkReply* reply = nam->get(connectTimeRequest(offerUrl));
    ReplyLimit::apply(reply, ReplyLimit::kSignallingBytes);
    return reply;
}

bool IceServerCache::isFresh() const
{
    // Strictly less, so a life of 0 is stale from the moment it is stored.
    return m_valid && ageMs() < m_lifeMs;
}

qint64 IceServerCache::ageMs() const
{
    return m_valid ? m_clock() - m_storedAtMs : 0;
}

qint64 IceServerCache::remainingMs() const
{
    return isFresh() ? m_lifeMs - ageMs() : 0;
}

void IceServerCache::prefetch(QNetworkAccessManager* nam, const QString& bridgeBase)
{
    if (!nam)
        return;
    // With a life of 240 s, a call 100 s after storing has 140 s left and sends nothing; at 160 s
    // only 80 s remain and the request goes out.
    if (isFresh() && remainingMs() > kPrefetchSkipMs)
        return;
    if (isFetching())
        return;

    QUrl url(bridgeBase);
    // The bridge address may be a WebSocket one, while this request is a plain HTTP GET. Other
    // schemes are left as they are.
    if (url.scheme() == QLatin1String("wss"))
        url.setScheme(QStringLiteral("https"));
    url.setPath(Endpoints::WebRtcIcePath);
    url.setQuery(QString());
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = nam->get(request);
    // Read whole: a list without end fails at the cap, as a failed fetch.
    ReplyLimit::apply(reply, ReplyLimit::kSignallingBytes);
    m_inFlight = reply;
    // With the reply as context the connection ends with the reply, but the lambda also holds
    // this, which is why the destructor disconnects a running request.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { onPrefetched(reply); });
}

void IceServerCache::onPrefetched(QNetworkReply* reply)
{
    // Deletion is deferred because this runs inside the reply's own signal; the reply can still be
    // read below.
    reply->deleteLater();
    // Cleared ahead of the early returns, or a failed fetch would leave isFetching() true until
    // the reply is deleted.
    m_inFlight.clear();
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "[webrtc] ICE server prefetch failed:"
                             << logError(reply->errorString(), reply->request().url());
        return;
    }
    const ServerList list = parseIceServers(reply->readAll());
    if (!list.usable) {
        qWarning().noquote() << "[webrtc] ICE server prefetch returned nothing usable";
        return;
    }
    const qint64 life = lifeForTtl(list.ttl);
    // A call's own fetch may have stored a newer list meanwhile. If 230 s remain, a reply with ttl
    // 200 lives 140 s and is dropped. After expiry the remainder is 0, so any positive life is
    // accepted.
    if (life <= remainingMs()) {
        qInfo().noquote()
            << QStringLiteral("[webrtc] ICE refresh not newer (ttl %1 s) — keeping cache").arg(list.ttl);
        return;
    }
    store(list, life);
    qInfo().noquote() << QStringLiteral("[webrtc] ICE servers cached: %1 server(s), ttl %2 s, good for %3 s")
                             .arg(list.servers.size())
                             .arg(list.ttl)
                             .arg(m_lifeMs / 1000);
}

std::vector<rtc::IceServer> IceServerCache::resolveFetched(QNetworkReply* reply)
{
    std::vector<rtc::IceServer> servers;
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "[webrtc] could not fetch ICE servers:"
                             << logError(reply->errorString(), reply->request().url());
    } else {
        const ServerList list = parseIceServers(reply->readAll());
        if (list.usable) {
            servers = list.servers;
            // No comparison with the current entry, unlike the prefetch: this list was fetched for
            // the call at hand.
            store(list, lifeForTtl(list.ttl));
        }
    }
    // Tests m_valid and not isFresh(), since an expired list is still preferred to the lone STUN
    // server.
    if (servers.empty() && m_valid) {
        qInfo().noquote() << "[webrtc] ICE fetch unusable — falling back to the stale cache";
        servers = m_config.iceServers;
    }
    if (servers.empty()) {
        const QString url = fallbackStunUrl();
        // The address may come from the environment, so a malformed one is logged and the call
        // gets an empty list instead of an exception.
        try {
            servers.emplace_back(url.toStdString());
        } catch (const std::exception& e) {
            qWarning().noquote() << "[webrtc] ignoring bad ICE server" << withoutCredentials(url) << ":"
                                 << QString::fromUtf8(e.what());
        }
    }
    qInfo().noquote() << "[webrtc]" << servers.size() << "ICE server(s) configured";
    return servers;
}

// Life and time stamp must change together, as freshness is computed from both. m_valid is never
// set back to false.
void IceServerCache::store(const ServerList& list, qint64 lifeMs)
{
    m_config.iceServers = list.servers;
    m_lifeMs = lifeMs;
    m_storedAtMs = m_clock();
    m_valid = true;
}

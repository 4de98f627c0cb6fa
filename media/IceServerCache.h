// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "rtc/Configuration.h"

class QNetworkAccessManager;
class QNetworkReply;

/// The STUN and TURN servers that the media bridge hands out at "/webrtc/ice", kept with their
/// time to live so that a call normally starts negotiating without asking the bridge first.
///
/// One per process (`instance()`, created on first use, destroyed at exit); refreshed in the
/// background by `prefetch` and at call set-up by the transport's own fetch (`resolveFetched`).
/// A stored list is never removed: once expired it still serves as the stale fallback. The list
/// is read whole, so a fetch that brings more than ReplyLimit::kSignallingBytes fails as any
/// failed fetch.
///
/// GUI thread only: requests, reply handlers and the cache itself; no lock.
class IceServerCache
{
public:
    /// What `parseIceServers` makes of a reply body.
    struct ServerList
    {
        /// The usable servers, in the order of the reply.
        std::vector<rtc::IceServer> servers;
        /// The URL each server was built from, as written.
        QStringList urls;
        /// "ttl_seconds"; -1 when missing or not an integral number.
        int ttl = -1;
        /// At least one server.
        bool usable = false;
    };

    /// Monotonic milliseconds; replaceable so tests can move time.
    using Clock = std::function<qint64()>;

    /// The process's cache.
    static IceServerCache& instance();

    explicit IceServerCache(Clock clock = {});
    ~IceServerCache();
    IceServerCache(const IceServerCache&) = delete;
    IceServerCache& operator=(const IceServerCache&) = delete;

    /// Parses a "/webrtc/ice" reply. Relay URLs over TCP or TLS are skipped (with one info line)
    /// unless "ORVIX_WEBRTC_ALL_TRANSPORTS" is "1"; URLs the rtc layer rejects are dropped.
    static ServerList parseIceServers(const QByteArray& body);
    /// How long a list with this ttl may be served as fresh: 240 s for a missing or negative
    /// ttl, else a minute less than the ttl (never below 0).
    static qint64 lifeForTtl(int ttl);
    /// The last-resort STUN server when the bridge's list cannot be had: "ORVIX_FALLBACK_STUN"
    /// ("host" or "host:port", read at each use; the port defaults to 19302), else a built-in host.
    static QString fallbackStunUrl();
    /// The connect-time request: the offer URL with the path "/webrtc/ice", 3000 ms transfer timeout.
    static QNetworkRequest connectTimeRequest(const QString& offerUrl);
    /// That request, sent through `nam`, its answer capped as the prefetch's is.
    static QNetworkReply* fetchAtConnect(QNetworkAccessManager* nam, const QString& offerUrl);

    /// An entry was stored and its life has not run out.
    bool isFresh() const;
    /// An entry has been stored at least once (it may have expired since).
    bool isValid() const { return m_valid; }
    /// Milliseconds since the entry was stored; 0 when none was.
    qint64 ageMs() const;
    /// Life left in ms while fresh, else 0.
    qint64 remainingMs() const;
    /// A prefetch request is in flight.
    bool isFetching() const { return !m_inFlight.isNull(); }
    /// The stored servers (only the server list is ever set).
    const rtc::Configuration& config() const { return m_config; }

    /// Background refresh from `bridgeBase` ("wss" becomes "https"). Sends nothing while more
    /// than 90 s of life remain or another prefetch is in flight; stores the reply only when it
    /// lives longer than what is left of the current entry.
    void prefetch(QNetworkAccessManager* nam, const QString& bridgeBase);

    /// The servers to use for a call from the finished connect-time request (the caller deletes
    /// the reply): the reply's list (stored unconditionally), else the stale entry, else the
    /// fallback STUN server. Never empty unless the fallback setting itself is unusable.
    std::vector<rtc::IceServer> resolveFetched(QNetworkReply* reply);

private:
    void onPrefetched(QNetworkReply* reply);
    void store(const ServerList& list, qint64 lifeMs);

    Clock m_clock;
    rtc::Configuration m_config;
    qint64 m_storedAtMs = 0;
    qint64 m_lifeMs = 0;
    bool m_valid = false;
    QPointer<QNetworkReply> m_inFlight; // the prefetch request, while it runs
};

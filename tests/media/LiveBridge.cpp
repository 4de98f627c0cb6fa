// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LiveBridge.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include "IceServerCache.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"
#include "WebRtcTransport.h"

namespace {
// Gives the live tests a connected WebRTC transport, a look at the bridge's newest session and a
// way to age the process-wide ICE server cache. All of it goes through the sandbox that
// SandboxTestMain holds, so that must be up first. Waiting runs the event loop for at most this
// long, and other objects' events are delivered meanwhile.
constexpr int kLiveConnectMs = TestWaits::kCeilingMs;
}

QString LiveBridge::url(const QString& path)
{
    return SandboxTestMain::sandbox().url(QStringLiteral("base")) + path;
}

QJsonObject LiveBridge::lastSession()
{
    const QJsonArray sessions = SandboxTestMain::sandbox()
                                    .admin("GET", QStringLiteral("bridge/sessions"))
                                    .value(QStringLiteral("sessions"))
                                    .toArray();
    return sessions.isEmpty() ? QJsonObject() : sessions.last().toObject();
}

WebRtcTransport* LiveBridge::connectLive(
    QNetworkAccessManager* nam, QObject* parent, const QVariantMap& extras)
{
    auto* transport = new WebRtcTransport(nam, parent);
    QSignalSpy connected(transport, &WebRtcTransport::connected);
    transport->connectToCall(url(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), extras);
    // On a timeout the transport is deleted here, so the caller gets either a connected one, owned
    // by parent, or null.
    if (!connected.wait(kLiveConnectMs)) {
        delete transport;
        return nullptr;
    }
    return transport;
}

void LiveBridge::staleIceCache(QNetworkAccessManager* nam)
{
    // The fault is set before the request below, so that this fetch receives the 0 s list; with
    // times at 1 it is then used up.
    SandboxTestMain::sandbox().fault(
        { { QStringLiteral("match"), QStringLiteral("/webrtc/ice") }, { QStringLiteral("times"), 1 },
            { QStringLiteral("body"),
                QJsonObject { { QStringLiteral("ttl_seconds"), 0 },
                    { QStringLiteral("ice_servers"),
                        QJsonArray { QJsonObject { { QStringLiteral("urls"),
                            QJsonArray { QStringLiteral("stun:127.0.0.1:9") } } } } } } } });
    QNetworkReply* reply = nam->get(IceServerCache::connectTimeRequest(url(QStringLiteral("/webrtc/offer"))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(kLiveConnectMs);
    // The cache reads the reply first; only then may it be deleted.
    IceServerCache::instance().resolveFetched(reply);
    delete reply;
}

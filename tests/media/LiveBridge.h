// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class QNetworkAccessManager;
class QObject;
class WebRtcTransport;

/// What the live WebRTC tests share: the sandbox's aiortc bridge (started by SandboxTestMain), in
/// a network namespace with only loopback.
namespace LiveBridge {

/// The bridge's base URL followed by path.
QString url(const QString& path);
/// The newest session the bridge holds, as its admin call describes it; empty when none.
QJsonObject lastSession();
/// A new transport (a child of parent) live on "/webrtc/offer" for "call-1", or null when it
/// did not connect within 10 s.
WebRtcTransport* connectLive(QNetworkAccessManager* nam, QObject* parent, const QVariantMap& extras = {});
/// Leaves the process's ICE server cache stale (a list that lives 0 s), so the next call fetches
/// the list again.
void staleIceCache(QNetworkAccessManager* nam);

} // namespace LiveBridge

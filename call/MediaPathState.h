// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUrl>

class MediaLine;
class MeteredNetworkAccessManager;
class QSslSocket;
class QTimer;
class QWebSocket;
class WebRtcTransport;

/// Which path carries a call's media and how far it got: the agent's persistent line, a per-call
/// WebRTC transport with its watchdog, or the media WebSocket it falls back to. Kept by the call
/// controller (GUI thread only), which owns the sockets, the timers and the line.
struct MediaPathState
{
    /// The persistent line, once wanted (null before); kept across calls.
    MediaLine* line = nullptr;
    /// The network of the WebRTC signalling and the ICE server lookups, made on first use.
    MeteredNetworkAccessManager* signalling = nullptr;
    /// Media flows over WebRTC: the per-call transport's, or the line's once attached.
    bool webrtcConnected = false;
    /// The call is on the line, attaching or attached.
    bool onLine = false;
    /// The line could not take this call: it goes per call from here on.
    bool lineRefused = false;
    /// The path as the call screen names it; empty until the media is up and between calls.
    QString path;
    /// The session the call's media goes to, kept for a fallback or a retry.
    QUrl url;
    /// WebRTC did not connect and the media WebSocket took over.
    bool fellBack = false;
    /// Falls back to the WebSocket when the per-call transport does not connect; made on first use.
    QTimer* watchdog = nullptr;
    /// The watchdog granted its one extension to an offer still awaiting its answer.
    bool watchdogExtended = false;
    /// The watchdog's first limit and its extension.
    int watchdogMs = 0;
    int extensionMs = 4000;
    /// How long the line's bridge may take to answer an attach; the timer is made on first use.
    QTimer* attachTimer = nullptr;
    int attachWaitMs = 0;
    /// Started when the attach goes out, for the log.
    QElapsedTimer attachClock;
    /// The per-call transport (owned), or the line's while a call is on it (borrowed: the line
    /// deletes it before it reports itself lost, hence the guarded pointer).
    QPointer<WebRtcTransport> transport;
    bool ownsTransport = false;
    /// The media WebSocket of the call, when it goes that way.
    QWebSocket* socket = nullptr;
    /// Ends the call when the media WebSocket's opening handshake takes too long.
    QTimer* connectTimer = nullptr;
    /// A connection to the bridge kept warm while inbound calls wait, until a session opens or the
    /// network cools.
    QSslSocket* warmSocket = nullptr;
};

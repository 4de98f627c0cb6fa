// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

/// The media bridge's addresses: the base (ORVIX_VANTOR_BASE, read at every use), its HTTPS
/// origin, the session URL templates and the rewrites a call's media URL goes through. URLs are
/// built item by item so server data can never change the shape of a query.
namespace MediaSessionUrl {

/// The bridge base URL: ORVIX_VANTOR_BASE, else the built-in one.
QString bridgeBase();
/// The base with "ws" turned into "http", anything else into "https"; no path, no query.
QString bridgeHttpsOrigin();
/// The session URL for answering an inbound call ("hi" when `language` is empty).
QUrl answerUrl(const QString& callId, const QString& language);
/// The session URL for declining an inbound call.
QUrl declineUrl(const QString& callId, const QString& language);
/// The session URL of the audio loop-back test.
QUrl loopbackUrl(const QString& sessionId);

/// The URL with every "wire" and "codec" item replaced by "wire=bin" and "codec=ulaw".
QUrl withBinaryWire(const QUrl& url);
/// The URL with "replaces" appended.
QUrl withReplaces(const QUrl& url, const QString& clientId);
/// The URL with its host replaced (ORVIX_CALL_VANTOR_HOST).
QUrl withHost(const QUrl& url, const QString& host);
/// The WebSocket wire rate: the "sampleRate" item when it is one of 8000, 16000, 24000, 32000 or
/// 48000, else 24000. WebRTC always carries 8 kHz.
int wireRateOf(const QUrl& url);
/// The WebRTC offer URL: "https" for "wss", else "http"; path "/webrtc/offer", no query.
QString offerUrl(const QUrl& url);
/// The offer extras: "role", "transcription_language" and "agent_id" (the URL's, else `agentId`).
QVariantMap offerExtras(const QUrl& url, const QString& agentId);

/// Why a media URL may not be opened, empty when it may: "ws" or "wss" only, and plain "ws" only
/// to a loopback host or when the bridge base itself is "ws".
QString refusal(const QUrl& url);
/// The URL for the log: the host and path as logUrl() shows them against the bridge's own
/// session URL, the query's keys the session knows, no values.
QString forLog(const QUrl& url);

} // namespace MediaSessionUrl

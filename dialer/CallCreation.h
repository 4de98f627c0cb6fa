// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QString>

/// What an outbound call's creation sends and reads, and the media URL the call then joins.
namespace CallCreation {

struct Outcome
{
    QString callId;
    QString websocketUrl;
    QString error;
};

/// Why `number` cannot be called, for the agent; empty when it can. What no telephone number can
/// be (PhoneDigits::fault: too many digits, too few or none, or zeros no number starts with) is
/// never sent.
QString numberError(const QString& number);

/// {"number", "client_token_id"} and "agent_id" only for a call with an AI agent.
QJsonObject variables(const QString& number, const QString& tokenId, const QString& agentId);

/// Reads a create-call reply object (GraphQL or REST): an error text wins; then a WebSocket URL
/// means success, the call's id taken from "call_id" or else from the URL's "callId" (empty when
/// neither has one); otherwise the backend's message, or a fixed text, is the error.
Outcome read(const QJsonObject& reply, const QString& error);

/// The bridge URL as this client joins it: "/ws/?" and a trailing "/ws/" fixed, and the query
/// items role, transcriptionLanguage, wire and codec forced (in that order, after the others).
QString normalizeWebsocketUrl(const QString& url, bool hasAgent);

} // namespace CallCreation

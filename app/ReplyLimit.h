// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QtGlobal>

class QNetworkReply;

/// Caps what an answer read whole at its end may bring. A reply that announces more, or holds
/// more unread, is aborted at once (it then finishes with an operation-cancelled error, which
/// exceeded() tells from any other), and its read buffer is held to just over the cap, so a
/// server that sends without end at full speed costs no more memory than that, however far the
/// thread that reads it falls behind. Runs on the reply's thread.
class ReplyLimit
{
public:
    /// A backend answer (GraphQL or REST): far above the largest page the client asks for
    /// (1000 rows of calls), far below what would strain an agent's PC.
    static constexpr qint64 kBackendAnswerBytes = 16LL * 1024 * 1024;
    /// The bridge's ICE servers, its answer to an offer, the gateway's unary answers and the
    /// acknowledgement of its heartbeats: a few kilobytes each.
    static constexpr qint64 kSignallingBytes = 1024 * 1024;

    /// Watches `reply` until it finishes; call it before the event loop runs again.
    static void apply(QNetworkReply* reply, qint64 maxBytes);
    /// Whether the cap ended `reply`.
    static bool exceeded(const QNetworkReply* reply);
};

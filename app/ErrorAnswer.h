// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

#include "GraphQLClient.h"

/// What a failed request's answer says of the session's token, and whether it may say anything
/// for good at all. Only the backend's own error answer, or an HTTP 401, speaks of the token. An
/// HTTP 408, 429 or 5xx never does, whatever its words, nor does an answer that tells of the
/// backend's own trouble: its host, service or connection not found or out of reach, a wait of
/// its own run out, too many requests.
struct ErrorAnswer
{
    /// The server gave up waiting (408), would not take the request so soon (429) or failed (5xx):
    /// the same request may go through later.
    static bool isTransientStatus(int httpStatus);
    /// The text tells of the backend's own trouble rather than of the request.
    static bool tellsTransientTrouble(const QString& error);
    /// The backend no longer takes the token the request carried: an HTTP 401, or its own answer
    /// naming the JWT, the authentication or authorization, or a token, session or signature that
    /// has expired.
    static bool refusesToken(const GraphQLClient::Result& result);
    /// The session can no longer be renewed: its token is refused as above, its refresh token is
    /// invalid, or its token, session or user is not found.
    static bool endsRenewal(const GraphQLClient::Result& result);
};

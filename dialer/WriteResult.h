// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

#include "GraphQLClient.h"

/// How the backend answered a write to a call's or a customer's record: stored, refused for
/// good (its error answer is a refusal the client knows: the request itself is wrong or not
/// allowed, and sending the same again cannot help), or not answered (no connection, no answer
/// in time, a server failure, a token it could not take, any error answer not known as a
/// refusal), which a later try may get through.
struct WriteResult
{
    enum Outcome { Stored, Refused, NotAnswered };

    Outcome outcome = NotAnswered;
    /// Empty when stored; else the backend's reason or the transport's.
    QString error;
    /// The answer's HTTP status (0: none came) and the backend's error code, for the log.
    int httpStatus = 0;
    QString code;
    /// The backend no longer takes the token the write carried (ErrorAnswer::refusesToken): a new
    /// one may get it through.
    bool tokenRefused = false;

    bool stored() const { return outcome == Stored; }

    /// What an answer without an error shows of the write: what was stored for all it sent; that
    /// the record it names is not there (refused); or neither (not answered: nothing says the
    /// write was stored, so it may go again).
    enum class Shows { Stored, NoRecord, Nothing };

    /// The outcome of a finished request.
    static WriteResult of(const GraphQLClient::Result& result, Shows shows);
    /// The outcome of asking for a token that acts for an account, `token` being what came back.
    static WriteResult ofToken(const GraphQLClient::Result& result, const QString& token);
    /// The backend's error answer mentions the session's token, so it is never a refusal of the
    /// write.
    static bool isSessionError(const QString& error);
    /// The backend's error answer is a refusal of the request the client knows: a code (its
    /// "extensions"."code", or a database's code of a class about the request) or, without a
    /// code, a whole message of a known shape, that says the request is invalid, not permitted,
    /// breaks a constraint, or that what the write names (its call, record, field or type) does
    /// not exist or is not of its kind. Anything else, whatever words it quotes (a host, a
    /// service or a connection of the backend's own not found), says nothing final about the
    /// request.
    static bool isRequestError(const QString& code, const QString& error);
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

#include "GraphQLClient.h"

/// How the backend answered a write to a call's or a customer's record: stored, refused for
/// good (its own error answer: sending the same again cannot help), or not answered at all (no
/// connection, no answer in time, a server failure, a token it could not take), which a later
/// try may get through.
struct WriteResult
{
    enum Outcome { Stored, Refused, NotAnswered };

    Outcome outcome = NotAnswered;
    /// Empty when stored; else the backend's reason or the transport's.
    QString error;

    bool stored() const { return outcome == Stored; }

    /// The outcome of a finished request; `stored` says whether an answer without an error
    /// holds what the write asked for.
    static WriteResult of(const GraphQLClient::Result& result, bool stored = true);
    /// The backend's error answer is about the session's token, not about the write.
    static bool isSessionError(const QString& error);
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "WriteResult.h"

WriteResult WriteResult::of(const GraphQLClient::Result& result, bool stored)
{
    if (result.error.isEmpty()) {
        if (stored)
            return { Stored, {} };
        return { Refused, QStringLiteral("The record to write was not found.") };
    }
    // Only the backend's own error answer is definite. A gateway's 5xx, a 401 and an expired or
    // missing token say nothing about the write itself.
    const bool definite = result.graphqlError && result.httpStatus < 500 && result.httpStatus != 401
        && !isSessionError(result.error);
    return { definite ? Refused : NotAnswered, result.error };
}

bool WriteResult::isSessionError(const QString& error)
{
    return error.contains(QLatin1String("jwt"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("authorization"), Qt::CaseInsensitive);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "WriteResult.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "ErrorAnswer.h"

WriteResult WriteResult::of(const GraphQLClient::Result& result, Shows shows)
{
    if (result.error.isEmpty()) {
        switch (shows) {
        case Shows::Stored:
            return { Stored, {}, 0, {} };
        case Shows::NoRecord:
            return { Refused, QStringLiteral("The record to write was not found."), result.httpStatus, {} };
        case Shows::Nothing:
            break;
        }
        return { NotAnswered, QStringLiteral("The answer did not show the write stored."), result.httpStatus,
            {} };
    }
    // Only the backend's own error answer can be definite. A gateway's 5xx, a 401 and an expired
    // or missing token say nothing about the write itself, nor does a failure inside the backend
    // (its database out of reach, an unexpected fault); a request it gave up waiting for (408) or
    // would not take so soon (429) may go again, whatever the words; nor does its own trouble,
    // whatever code it comes with.
    const int status = result.httpStatus;
    const bool definite = result.graphqlError && !ErrorAnswer::isTransientStatus(status) && status != 401
        && !isSessionError(result.error) && !ErrorAnswer::tellsTransientTrouble(result.error)
        && isRequestError(result.errorCode, result.error);
    return { definite ? Refused : NotAnswered, result.error, result.httpStatus, result.errorCode,
        ErrorAnswer::refusesToken(result) };
}

WriteResult WriteResult::ofToken(const GraphQLClient::Result& result, const QString& token)
{
    if (!result.error.isEmpty())
        return of(result, Shows::Nothing);
    if (token.isEmpty())
        return { NotAnswered, QStringLiteral("No token came back."), result.httpStatus, {} };
    return { Stored, {}, 0, {} };
}

bool WriteResult::isSessionError(const QString& error)
{
    return error.contains(QLatin1String("jwt"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("authorization"), Qt::CaseInsensitive);
}

bool WriteResult::isRequestError(const QString& code, const QString& error)
{
    if (!code.isEmpty()) {
        static const QStringList requestCodes { QStringLiteral("validation-failed"),
            QStringLiteral("parse-failed"), QStringLiteral("bad-request"), QStringLiteral("invalid-params"),
            QStringLiteral("permission-error"), QStringLiteral("permission-denied"),
            QStringLiteral("access-denied"), QStringLiteral("constraint-violation"),
            QStringLiteral("constraint-error"), QStringLiteral("not-found"), QStringLiteral("not-exists"),
            QStringLiteral("already-exists"), QStringLiteral("data-exception") };
        if (requestCodes.contains(code.toLower()))
            return true;
        // A database's own code: its classes of bad data (22), broken constraints (23) and
        // statements that are wrong or not allowed (42); every other class is about the server.
        static const QRegularExpression sqlState(
            QRegularExpression::anchoredPattern(QStringLiteral("(?:22|23|42)[0-9A-Z]{3}")));
        return sqlState.match(code).hasMatch();
    }
    // Without a code only a refusal the client knows, worded as the backend or its database words
    // it, is final: the message opens with the verdict and is nothing but it. A failure of the
    // server itself may quote any of these words further on ("could not access file …:
    // Permission denied"); whatever is not known is tried again.
    static const QRegularExpression refusal(
        QRegularExpression::anchoredPattern(QStringLiteral(
            // not allowed
            "permission denied(?:(?: for|:) .+)?"
            "|check constraint of an? (?:insert|update) permission has failed"
            // nothing of that name: the write's call, record, field or type, perhaps with its id
            // or quoted name (a host, service or connection not found is the backend's own)
            "|(?:the )?(?:(?:call|prospect|customer|contact)(?: record| row)?|record|row|field|column|type)"
            "(?: (?:\"[^\"]*\"|'[^']*'|\\S*[\\d_]\\S*|with (?:id|key) \\S+))? not found"
            "|field [\"'][^\"']+[\"'] not found in type: [\"'][^\"']+[\"']"
            // not valid: what one of the write's arguments or fields holds
            "|expected \\S.* for (?:(?:type|field|argument|column|variable|enum)\\b.*"
            "|\\$?(?:p_call_id|p_data|call_id|data|id)\\b(?!\\s+\\w).*)"
            "|invalid input (?:syntax|value) for (?:type|enum)\\b.+"
            "|value too long for type .+"
            // a constraint broken
            "|(?:foreign key|uniqueness|check constraint|not-null|exclusion) violation\\b.*"
            "|duplicate key value violates unique constraint .+"
            "|null value in column .+ violates not-null constraint.*"
            "|(?:insert or update|update or delete) on table .+ violates foreign key constraint .+"
            "|new row for relation .+ violates check constraint .+")),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return refusal.match(error.trimmed()).hasMatch();
}

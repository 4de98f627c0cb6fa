// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "WriteResult.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

WriteResult WriteResult::of(const GraphQLClient::Result& result, bool stored)
{
    if (result.error.isEmpty()) {
        if (stored)
            return { Stored, {} };
        return { Refused, QStringLiteral("The record to write was not found.") };
    }
    // Only the backend's own error answer can be definite. A gateway's 5xx, a 401 and an expired
    // or missing token say nothing about the write itself, nor does a failure inside the backend
    // (its database out of reach, an unexpected fault).
    const bool definite = result.graphqlError && result.httpStatus < 500 && result.httpStatus != 401
        && !isSessionError(result.error) && isRequestError(result.errorCode, result.error);
    return { definite ? Refused : NotAnswered, result.error, result.httpStatus, result.errorCode };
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
        return requestCodes.contains(code.toLower());
    }
    // Without a code only the text tells. A failure to reach the database, an upstream service
    // or a server, or to read what one sent back, says nothing of the request, whatever word it
    // quotes ("could not connect to server: Permission denied"); names the backend quotes
    // ("field \"connection_id\" not found") are not read for it. Otherwise words about the
    // request itself win, and anything else is tried again.
    const QString text = error.toLower();
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    const QString unquoted = QString(text).replace(quoted, QStringLiteral("\"\""));
    static const QStringList transportWords { QStringLiteral("could not connect"),
        QStringLiteral("connection refused"), QStringLiteral("connection reset"),
        QStringLiteral("connection closed"), QStringLiteral("connection timed out"),
        QStringLiteral("connection to server"), QStringLiteral("upstream"), QStringLiteral("remote schema"),
        QStringLiteral("received from the database"), QStringLiteral("response from the database") };
    const auto mentions = [&unquoted](const QString& words) { return unquoted.contains(words); };
    if (std::any_of(transportWords.begin(), transportWords.end(), mentions))
        return false;
    const auto hasWord = [&text](const QString& word) {
        // At the start of a word: "unexpected" is not "expected".
        for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
            if (at == 0 || !text.at(at - 1).isLetter())
                return true;
        }
        return false;
    };
    static const QStringList requestWords { QStringLiteral("not found"), QStringLiteral("permission"),
        QStringLiteral("denied"), QStringLiteral("not allowed"), QStringLiteral("forbidden"),
        QStringLiteral("violat"), QStringLiteral("constraint"), QStringLiteral("invalid"),
        QStringLiteral("validation"), QStringLiteral("expected "), QStringLiteral("does not exist"),
        QStringLiteral("unknown field"), QStringLiteral("malformed"), QStringLiteral("duplicate") };
    return std::any_of(requestWords.begin(), requestWords.end(), hasWord);
}

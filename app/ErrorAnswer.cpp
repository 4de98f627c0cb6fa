// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ErrorAnswer.h"

#include <QRegularExpression>

namespace {
constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;

// The answer may say something for good: the backend's own or a 401, and about the request.
bool maySayForGood(const GraphQLClient::Result& result)
{
    return !result.error.isEmpty() && (result.graphqlError || result.httpStatus == 401)
        && !ErrorAnswer::isTransientStatus(result.httpStatus)
        && !ErrorAnswer::tellsTransientTrouble(result.error);
}

bool namesRefusedToken(const QString& error)
{
    static const QRegularExpression refused(
        QStringLiteral(
            // what checks the token, by its name
            "jwt|authentication|authorization|unauthori[sz]ed"
            // the token, the session or its signature expired
            "|(?:token|session|signature|credentials?)(?:[\\s_-]+\\w+){0,2}?[\\s_-]*expired"
            "|expired[\\s_-]+(?:(?:access|auth|bearer|refresh)[\\s_-]+)?"
            "(?:token|session|signature|credentials?)"),
        kCaseless);
    return refused.match(error).hasMatch();
}
} // namespace

bool ErrorAnswer::isTransientStatus(int httpStatus)
{
    return httpStatus == 408 || httpStatus == 429 || httpStatus >= 500;
}

bool ErrorAnswer::tellsTransientTrouble(const QString& error)
{
    static const QRegularExpression trouble(
        QStringLiteral(
            // the backend's own host, service or connection not found, out of reach or failing
            "\\b(?:host(?:name)?|service|server|upstream|connection|database|db|socket|endpoint|webhook"
            "|dns)\\b"
            "(?:[\\s:]+\\S+){0,2}?[\\s:]+(?:is |was )?"
            "(?:not found|unavailable|unreachable|not responding|refused|reset|closed|down|timed out)\\b"
            "|\\b(?:could not|couldn't|cannot|can't|unable to|failed to) "
            "(?:connect|reach|resolve|contact|look ?up)\\b"
            "|\\bno (?:such|route to) host\\b|\\bdial tcp\\b"
            "|\\bE(?:CONNREFUSED|CONNRESET|NOTFOUND|AI_AGAIN|TIMEDOUT|HOSTUNREACH)\\b"
            // a wait of its own that ran out (a session's time-out is the session's)
            "|(?<!session )\\b(?:timed out|time-?out)\\b|\\bdeadline\\b|\\bexpected\\b.*\\bwithin\\b"
            // too many requests, or a passing state
            "|\\btoo many\\b|\\brate[\\s-]?limit|\\bthrottl|\\btry again later\\b|\\btemporar(?:y|ily)\\b"
            "|\\bbad gateway\\b"),
        kCaseless);
    return trouble.match(error).hasMatch();
}

bool ErrorAnswer::refusesToken(const GraphQLClient::Result& result)
{
    return maySayForGood(result) && (result.httpStatus == 401 || namesRefusedToken(result.error));
}

bool ErrorAnswer::endsRenewal(const GraphQLClient::Result& result)
{
    // What the renewal itself asked with: the refresh token and the user's id.
    static const QRegularExpression gone(
        QStringLiteral(
            "invalid[\\s_-]+refresh[\\s_-]*token"
            "|(?:token|session|user)(?:\\s+(?:\"[^\"]*\"|'[^']*'|\\S*\\d\\S*|with (?:id|key) \\S+))?"
            "[\\s_-]+not[\\s_-]+found"),
        kCaseless);
    return refusesToken(result) || (maySayForGood(result) && gone.match(result.error).hasMatch());
}

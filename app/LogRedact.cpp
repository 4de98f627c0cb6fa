// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogRedact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <cmath>

#include "GraphQLClient.h"

namespace {
// Fewer digits than this are a count, a code or an amount, never a phone or card number.
constexpr int kPhoneDigits = 7;
constexpr double kNumberShownBelow = 100000;
// Beyond this a double no longer holds a whole number exactly.
constexpr double kLargestWhole = 9007199254740992.0;

int digitCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            ++n;
    }
    return n;
}

// Ids and protocol words carry no customer data but say what a line is about.
bool namesThings(const QString& key)
{
    static const QSet<QString> words { QStringLiteral("event"), QStringLiteral("status"),
        QStringLiteral("call_status"), QStringLiteral("codec"), QStringLiteral("language"),
        QStringLiteral("type"), QStringLiteral("kind"), QStringLiteral("source"), QStringLiteral("role"),
        QStringLiteral("state"), QStringLiteral("direction") };
    return key == QLatin1String("id") || key.endsWith(QLatin1String("_id"))
        || key.endsWith(QLatin1String("Id")) || words.contains(key);
}

QJsonObject redactedObject(const QJsonObject& object);

// How a key's string value may show: a far end's reason is a failure's code at best.
enum class Shown { Length, Token, Code };

Shown shownFor(const QString& key)
{
    if (key == QLatin1String("reason"))
        return Shown::Code;
    return namesThings(key) ? Shown::Token : Shown::Length;
}

QJsonValue redacted(const QJsonValue& value, Shown shown)
{
    const bool namesThing = shown != Shown::Length;
    switch (value.type()) {
    case QJsonValue::String:
        if (shown == Shown::Code)
            return logCode(value.toString());
        return namesThing ? logToken(value.toString()) : logLength(value.toString());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        const double magnitude = std::abs(d);
        if (magnitude < kNumberShownBelow)
            return value;
        if (namesThing && magnitude < kLargestWhole && std::floor(d) == d)
            return logToken(QString::number(qint64(d)));
        return QStringLiteral("<number>");
    }
    case QJsonValue::Array: {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(redacted(item, shown));
        return out;
    }
    case QJsonValue::Object:
        return redactedObject(value.toObject());
    case QJsonValue::Bool:
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return value;
}

QJsonObject redactedObject(const QJsonObject& object)
{
    static const QRegularExpression keyWord(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]{0,63}$"));
    QJsonObject out;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        // A key that is no identifier is data itself.
        out.insert(keyWord.match(key).hasMatch() ? key : logLength(key), redacted(it.value(), shownFor(key)));
    }
    return out;
}
// The client's text for an answer that is not JSON, with any status of up to three digits.
QString notJsonPattern()
{
    QString pattern = QRegularExpression::escape(QString(GraphQLClient::kNotJsonError));
    pattern.replace(QLatin1String("\\%1"), QLatin1String("\\d{1,3}"));
    return QRegularExpression::anchoredPattern(pattern);
}

// What the network layer and this client say of a failed request, in their own fixed words: no
// server chose them. Anything else is shown as its length.
QString fixedErrorText(const QString& text)
{
    static const QSet<QString> fixed { GraphQLClient::kTimedOutError, GraphQLClient::kClosedUnansweredError,
        GraphQLClient::kFallbackError, QStringLiteral("Connection refused"),
        QStringLiteral("Connection closed"), QStringLiteral("Connection timed out"),
        QStringLiteral("Remote host closed"), QStringLiteral("Host not found"),
        QStringLiteral("Host unreachable"), QStringLiteral("Network unreachable"),
        QStringLiteral("Network operation timed out"), QStringLiteral("Socket operation timed out"),
        QStringLiteral("Socket is not connected"), QStringLiteral("SSL handshake failed"),
        QStringLiteral("Temporary network failure."), QStringLiteral("Network access is disabled."),
        QStringLiteral("Network error"), QStringLiteral("Data corrupted"),
        QStringLiteral("Too many redirects"), QStringLiteral("Insecure redirect"),
        QStringLiteral("Operation canceled"), QStringLiteral("Proxy connection refused"),
        QStringLiteral("Proxy connection closed prematurely"), QStringLiteral("Proxy server not found"),
        QStringLiteral("Proxy server connection timed out"), QStringLiteral("Proxy authentication failed"),
        QStringLiteral("Proxy requires authentication"), QStringLiteral("Host requires authentication"),
        QStringLiteral("Unknown error") };
    // The reason phrases of HTTP's status codes, as the network layer quotes a server's.
    static const QSet<QString> reasons { QStringLiteral("Bad Request"), QStringLiteral("Unauthorized"),
        QStringLiteral("Forbidden"), QStringLiteral("Not Found"), QStringLiteral("Method Not Allowed"),
        QStringLiteral("Request Timeout"), QStringLiteral("Conflict"), QStringLiteral("Gone"),
        QStringLiteral("Payload Too Large"), QStringLiteral("Content Too Large"),
        QStringLiteral("Unprocessable Entity"), QStringLiteral("Unprocessable Content"),
        QStringLiteral("Too Many Requests"), QStringLiteral("Internal Server Error"),
        QStringLiteral("Not Implemented"), QStringLiteral("Bad Gateway"),
        QStringLiteral("Service Unavailable"), QStringLiteral("Gateway Timeout"),
        QStringLiteral("Unknown Error") };
    static const QRegularExpression host(QStringLiteral("^Host [A-Za-z0-9.-]{1,253} not found$"));
    static const QRegularExpression notJson(notJsonPattern());
    static const QRegularExpression transfer(
        QStringLiteral("^Error transferring (\\S+) - server replied: (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    if (text.isEmpty() || fixed.contains(text) || host.match(text).hasMatch()
        || notJson.match(text).hasMatch())
        return text;
    const QRegularExpressionMatch m = transfer.match(text);
    if (m.hasMatch()) {
        // The URL is the client's own request; its query may carry what was asked for.
        const QUrl url(m.captured(1), QUrl::StrictMode);
        const QString reason = m.captured(2);
        if (url.isValid() && !url.scheme().isEmpty())
            return QStringLiteral("Error transferring %1 - server replied: %2")
                .arg(url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(),
                    reasons.contains(reason) ? reason : logLength(reason));
    }
    return logLength(text);
}

} // namespace

QString logPhone(const QString& number)
{
    if (number.isEmpty())
        return QString();
    QString digits;
    for (const QChar c : number) {
        if (c.isDigit())
            digits += c;
    }
    return QStringLiteral("…") + digits.right(4);
}

QString logLength(const QString& text)
{
    return QStringLiteral("<%1 chars>").arg(text.size());
}

QString logToken(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_.:-]{1,64}$"));
    // Digits alone, grouped or behind a scheme ("tel:15550100199"), are a number to call.
    static const QRegularExpression phone(
        QStringLiteral("^(?:[a-z]+:)?\\d[\\d.-]*$"), QRegularExpression::CaseInsensitiveOption);
    if (text.isEmpty())
        return text;
    if (!token.match(text).hasMatch())
        return logLength(text);
    if (digitCount(text) >= kPhoneDigits && phone.match(text).hasMatch())
        return logPhone(text);
    return text;
}

QString logCode(const QString& text)
{
    // Words of one case joined by separators; capitals and a number; an SQLSTATE; a number.
    static const QRegularExpression code(
        QStringLiteral("^(?:[a-z0-9]+(?:[_.:-][a-z0-9]+)+|[A-Z0-9]+(?:[_.:-][A-Z0-9]+)+|[A-Z]{1,8}\\d{1,6}"
                       "|(?=[0-9A-Z]*\\d)[0-9A-Z]{5}|\\d{1,6})$"));
    // A code without separator or digit is a word any name could be: only these are shown.
    static const QSet<QString> words { QStringLiteral("timeout"), QStringLiteral("busy"),
        QStringLiteral("user"), QStringLiteral("normal"), QStringLiteral("replaced"),
        QStringLiteral("forbidden"), QStringLiteral("unauthorized"), QStringLiteral("unauthenticated"),
        QStringLiteral("unavailable"), QStringLiteral("unexpected"), QStringLiteral("internal"),
        QStringLiteral("unknown"), QStringLiteral("cancelled"), QStringLiteral("canceled"),
        QStringLiteral("aborted"), QStringLiteral("expired"), QStringLiteral("invalid"),
        QStringLiteral("conflict"), QStringLiteral("duplicate"), QStringLiteral("declined"),
        QStringLiteral("rejected"), QStringLiteral("unsupported"), QStringLiteral("error"),
        QStringLiteral("failed"), QStringLiteral("shutdown"), QStringLiteral("overloaded") };
    if (text.isEmpty())
        return text;
    const bool oneCase = text == text.toLower() || text == text.toUpper();
    if (text.size() <= 64 && digitCount(text) < kPhoneDigits
        && (code.match(text).hasMatch() || (oneCase && words.contains(text.toLower()))))
        return text;
    return logLength(text);
}

QString logError(const QString& error)
{
    static const QRegularExpression replyBody(
        QStringLiteral(" \\[HTTP (\\d+): (.*)\\]\\z"), QRegularExpression::DotMatchesEverythingOption);
    QString head = error;
    QString tail;
    const qsizetype at = error.indexOf(QLatin1String(" [HTTP "));
    if (at >= 0) {
        const QRegularExpressionMatch m = replyBody.match(
            error, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            head = error.left(at);
            tail = QStringLiteral(" [HTTP %1: %2]").arg(m.captured(1), logLength(m.captured(2)));
        }
    }
    return fixedErrorText(head) + tail;
}

QString logFailure(const QString& error, int httpStatus, const QString& code)
{
    QString out = logError(error);
    if (!out.isEmpty())
        out += u' ';
    out += httpStatus > 0 ? QStringLiteral("(HTTP %1").arg(httpStatus) : QStringLiteral("(no HTTP answer");
    if (!code.isEmpty())
        out += QStringLiteral(", code ") + logCode(code);
    return out + u')';
}

QString logJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(redactedObject(object)).toJson(QJsonDocument::Compact));
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogRedact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <cmath>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "Uuid.h"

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

// Seven or more digits, apart by the separators an id, a word or a number may hold (however
// many stand between two digits), are a phone or card number wherever they stand.
const QRegularExpression& digitRun()
{
    static const QRegularExpression run(QStringLiteral("\\d(?:[-._:]*\\d){6,}"));
    return run;
}

QString withDigitRunsMasked(const QString& text)
{
    const QRegularExpression& run = digitRun();
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = run.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += logPhone(m.captured());
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// How a key's value may show. Ids and protocol words carry no customer data but say what a line
// is about, when they have the shape of an id or are words the client knows; a far end's reason
// is a failure's code at best.
enum class Shown { Length, Id, Word, Code };

Shown shownFor(const QString& key)
{
    static const QSet<QString> words { QStringLiteral("event"), QStringLiteral("status"),
        QStringLiteral("call_status"), QStringLiteral("codec"), QStringLiteral("language"),
        QStringLiteral("type"), QStringLiteral("kind"), QStringLiteral("source"), QStringLiteral("role"),
        QStringLiteral("state"), QStringLiteral("direction") };
    if (key == QLatin1String("reason"))
        return Shown::Code;
    if (key == QLatin1String("id") || key.endsWith(QLatin1String("_id")) || key.endsWith(QLatin1String("Id")))
        return Shown::Id;
    return words.contains(key) ? Shown::Word : Shown::Length;
}

// A number as the log line would write it ("0.9876501234", "9.876501234e-05").
QString writtenNumber(const QJsonValue& number)
{
    const QByteArray list = QJsonDocument(QJsonArray { number }).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(list.mid(1, list.size() - 2));
}

QJsonObject redactedObject(const QJsonObject& object, const QStringList& words);

QJsonValue redacted(const QJsonValue& value, Shown shown, const QStringList& words)
{
    switch (value.type()) {
    case QJsonValue::String:
        switch (shown) {
        case Shown::Code:
            return logCode(value.toString());
        case Shown::Id:
            return logId(value.toString());
        case Shown::Word:
            return logKnown(value.toString(), words);
        case Shown::Length:
            break;
        }
        return logLength(value.toString());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        const double magnitude = std::abs(d);
        if (magnitude < kNumberShownBelow && !digitRun().match(writtenNumber(value)).hasMatch())
            return value;
        if (shown == Shown::Id && magnitude < kLargestWhole && std::floor(d) == d)
            return logId(QString::number(qint64(d)));
        return QStringLiteral("<number>");
    }
    case QJsonValue::Array: {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(redacted(item, shown, words));
        return out;
    }
    case QJsonValue::Object:
        return redactedObject(value.toObject(), words);
    case QJsonValue::Bool:
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return value;
}

QJsonObject redactedObject(const QJsonObject& object, const QStringList& words)
{
    static const QRegularExpression keyWord(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_.-]{0,63}\\z"));
    QJsonObject out;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        // A key that is no identifier is data itself.
        out.insert(keyWord.match(key).hasMatch() ? withDigitRunsMasked(key) : logLength(key),
            redacted(it.value(), shownFor(key), words));
    }
    return out;
}

// The hosts and paths this client is built to reach; a server chose any other, an IP address
// too, which may be made of a customer's number.
struct OwnEndpoints
{
    QSet<QString> hosts;
    QSet<QString> paths;

    void add(const QString& base)
    {
        const QUrl u(base);
        if (!u.host().isEmpty())
            hosts.insert(u.host().toLower());
        if (u.path().size() > 1)
            paths.insert(u.path());
        QString below = u.path();
        while (below.endsWith(QLatin1Char('/')))
            below.chop(1);
        for (const QString& path : { Endpoints::MergeIntoCallPath, Endpoints::SipDirectWebhookPath,
                 Endpoints::RbacClientTokensPath, Endpoints::WebRtcOfferPath, Endpoints::WebRtcLinePath,
                 Endpoints::WebRtcIcePath, Endpoints::SetAvailabilityPath, Endpoints::HeartbeatAckPath }) {
            paths.insert(path);
            paths.insert(below + path);
        }
    }
};

const OwnEndpoints& fixedEndpoints()
{
    static const OwnEndpoints own = [] {
        OwnEndpoints e;
        for (const QString& url :
            { Endpoints::Orvix, Endpoints::Zephel, Endpoints::CapApi, Endpoints::Campaign,
                Endpoints::CallControl, Endpoints::DefaultVantorBase, Endpoints::Kestrin })
            e.add(url);
        e.hosts.insert(Endpoints::DefaultOrvixHost);
        e.hosts.insert(Endpoints::ProbeAddress.section(QLatin1Char(':'), 0, 0).toLower());
        // The loopback addresses the client is pointed at when its services run on the machine.
        e.hosts.insert(QStringLiteral("localhost"));
        e.hosts.insert(QStringLiteral("127.0.0.1"));
        e.hosts.insert(QStringLiteral("::1"));
        return e;
    }();
    return own;
}

// The bridge's base is read at every use, so it may have changed since the last line.
OwnEndpoints bridgeEndpoints()
{
    OwnEndpoints e;
    e.add(Endpoints::vantorBase());
    return e;
}

bool isOwnHost(const QString& host, const QUrl& asked)
{
    const QString lower = host.toLower();
    return !host.isEmpty()
        && (host.compare(asked.host(), Qt::CaseInsensitive) == 0 || fixedEndpoints().hosts.contains(lower)
            || bridgeEndpoints().hosts.contains(lower));
}

bool isOwnPath(const QString& path, const QUrl& asked)
{
    return path.size() <= 1 || (asked.isValid() && path == asked.path())
        || fixedEndpoints().paths.contains(path) || bridgeEndpoints().paths.contains(path);
}

QString shownHost(const QString& host, const QUrl& asked)
{
    return isOwnHost(host, asked) ? host : logLength(host);
}

// The client's text for an answer that is not JSON, with any status of up to three digits.
QString notJsonPattern()
{
    QString pattern = QRegularExpression::escape(QString(GraphQLClient::kNotJsonError));
    pattern.replace(QLatin1String("\\%1"), QLatin1String("\\d{1,3}"));
    return QRegularExpression::anchoredPattern(pattern);
}

// What the network layer and this client say of a failed request, in their own fixed words: no
// server chose them. The host and URL the network layer names are shown only where they are the
// client's own: a redirect's target, or a server's text made to look like these, is not.
// Anything else is shown as its length.
QString fixedErrorText(const QString& text, const QUrl& asked)
{
    static const QSet<QString> fixed { GraphQLClient::kTimedOutError, GraphQLClient::kClosedUnansweredError,
        GraphQLClient::kFallbackError, GraphQLClient::kTooLargeError, QStringLiteral("Connection refused"),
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
    static const QRegularExpression host(QStringLiteral("\\AHost (\\S{1,253}) not found\\z"));
    static const QRegularExpression notJson(notJsonPattern());
    static const QRegularExpression transfer(
        QStringLiteral("\\AError transferring (\\S+) - server replied: (.*)\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    if (text.isEmpty() || fixed.contains(text) || notJson.match(text).hasMatch() || isOwnText(text))
        return text;
    const QRegularExpressionMatch h = host.match(text);
    if (h.hasMatch())
        return QStringLiteral("Host %1 not found").arg(shownHost(h.captured(1), asked));
    const QRegularExpressionMatch m = transfer.match(text);
    const QUrl url = m.hasMatch() ? QUrl(m.captured(1), QUrl::StrictMode) : QUrl();
    if (!url.isValid())
        return logLength(text);
    const QString reason = m.captured(2);
    return QStringLiteral("Error transferring %1 - server replied: %2")
        .arg(logUrl(url, asked), reasons.contains(reason) ? reason : logLength(reason));
}

} // namespace

namespace {
// Few: each is a fixed sentence around one of the client's own field paths.
QMutex ownTextsLock;
QSet<QString>& ownTexts()
{
    static QSet<QString> texts;
    return texts;
}
} // namespace

void keepOwnText(const QString& text)
{
    const QMutexLocker lock(&ownTextsLock);
    ownTexts().insert(text);
}

bool isOwnText(const QString& text)
{
    const QMutexLocker lock(&ownTextsLock);
    return ownTexts().contains(text);
}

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
    static const QRegularExpression token(QStringLiteral("\\A[A-Za-z0-9_.:-]{1,64}\\z"));
    // Digits alone, grouped or behind a scheme ("tel:15550100199"), are a number to call.
    static const QRegularExpression phone(
        QStringLiteral("\\A(?:[a-z]+:)?\\d[\\d.-]*\\z"), QRegularExpression::CaseInsensitiveOption);
    if (text.isEmpty())
        return text;
    if (!token.match(text).hasMatch())
        return logLength(text);
    if (isUuid(text))
        return text;
    if (digitCount(text) >= kPhoneDigits && phone.match(text).hasMatch())
        return logPhone(text);
    return withDigitRunsMasked(text);
}

QString logId(const QString& text)
{
    // Generated ids carry hexadecimal digits of one case, a digit among them, behind one of the
    // prefixes the bridge and the gateway give theirs; a name's letters do not fit them.
    static const QRegularExpression generated(
        QStringLiteral("\\A(?:(?:cl|ln|leg|conn|CL|LN|LEG|CONN)[-_])?(?=[a-fA-F]*\\d)"
                       "(?:[0-9a-f]{6,64}|[0-9A-F]{6,64})\\z"));
    if (text.isEmpty() || isUuid(text))
        return text;
    return generated.match(text).hasMatch() ? withDigitRunsMasked(text) : logLength(text);
}

QString logKnown(const QString& text, const QStringList& known)
{
    return text.isEmpty() || known.contains(text, Qt::CaseInsensitive) ? text : logLength(text);
}

QString logCode(const QString& text)
{
    // A PostgREST code, an SQLSTATE (one of PostgreSQL's classes, then a subclass of at most one
    // letter) or a number: none of them has room for a name.
    static const QRegularExpression numbered(
        QStringLiteral("\\A(?:PGRST\\d{1,4}|(?:\\d\\d|0[ABFLPZ]|[23][BDF]|F0|HV|P0|XX)"
                       "(?:\\d{3}|[A-Z]\\d\\d|\\d[A-Z]\\d|\\d\\d[A-Z])|\\d{1,6})\\z"));
    // The codes of the servers and protocols this client speaks to, and a few plain words; any
    // other word, however code-like, may be a name.
    static const QSet<QString> known { QStringLiteral("timeout"), QStringLiteral("busy"),
        QStringLiteral("user"), QStringLiteral("normal"), QStringLiteral("replaced"),
        QStringLiteral("forbidden"), QStringLiteral("unauthorized"), QStringLiteral("unauthenticated"),
        QStringLiteral("unavailable"), QStringLiteral("unexpected"), QStringLiteral("internal"),
        QStringLiteral("unknown"), QStringLiteral("cancelled"), QStringLiteral("canceled"),
        QStringLiteral("aborted"), QStringLiteral("expired"), QStringLiteral("invalid"),
        QStringLiteral("conflict"), QStringLiteral("duplicate"), QStringLiteral("declined"),
        QStringLiteral("rejected"), QStringLiteral("unsupported"), QStringLiteral("error"),
        QStringLiteral("failed"), QStringLiteral("shutdown"), QStringLiteral("overloaded"),
        // The media bridge's.
        QStringLiteral("already_answered"), QStringLiteral("unsupported_language"),
        // GraphQL engines' ("extensions"."code").
        QStringLiteral("validation-failed"), QStringLiteral("parse-failed"), QStringLiteral("bad-request"),
        QStringLiteral("invalid-params"), QStringLiteral("invalid-headers"),
        QStringLiteral("permission-error"), QStringLiteral("permission-denied"),
        QStringLiteral("access-denied"), QStringLiteral("constraint-violation"),
        QStringLiteral("constraint-error"), QStringLiteral("not-found"), QStringLiteral("not-exists"),
        QStringLiteral("already-exists"), QStringLiteral("data-exception"), QStringLiteral("invalid-jwt"),
        QStringLiteral("jwt-invalid-claims"), QStringLiteral("jwt-missing-role-claims"),
        QStringLiteral("invalid-configuration"), QStringLiteral("postgres-error"),
        QStringLiteral("unexpected-payload"), QStringLiteral("not-supported"),
        QStringLiteral("remote-schema-error"), QStringLiteral("internal-error"),
        QStringLiteral("bad_user_input"), QStringLiteral("graphql_validation_failed"),
        QStringLiteral("graphql_parse_failed"), QStringLiteral("internal_server_error"),
        QStringLiteral("persisted_query_not_found"), QStringLiteral("bad_request"),
        // gRPC's status names.
        QStringLiteral("invalid_argument"), QStringLiteral("deadline_exceeded"), QStringLiteral("not_found"),
        QStringLiteral("already_exists"), QStringLiteral("permission_denied"),
        QStringLiteral("resource_exhausted"), QStringLiteral("failed_precondition"),
        QStringLiteral("out_of_range"), QStringLiteral("unimplemented"), QStringLiteral("data_loss") };
    if (text.isEmpty() || numbered.match(text).hasMatch())
        return text;
    const bool oneCase = text == text.toLower() || text == text.toUpper();
    return oneCase && known.contains(text.toLower()) ? text : logLength(text);
}

QString logUrl(const QUrl& url, const QUrl& asked)
{
    static const QSet<QString> schemes { QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("ws"), QStringLiteral("wss") };
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || !schemes.contains(scheme))
        return logLength(url.toString());
    const QString host = url.host();
    QString out = scheme + QLatin1String("://");
    if (!isOwnHost(host, asked))
        out += logLength(host);
    else if (host.contains(u':'))
        out += QLatin1Char('[') + host + QLatin1Char(']');
    else
        out += host;
    if (url.port() >= 0)
        out += QLatin1Char(':') + QString::number(url.port());
    const QString path = url.path();
    out += isOwnPath(path, asked) ? path : QLatin1Char('/') + logLength(path.mid(1));
    return out;
}

QString logError(const QString& error, const QUrl& asked)
{
    // The client quotes a reply body behind the answer's three-digit status.
    static const QRegularExpression replyBody(
        QStringLiteral(" \\[HTTP (\\d{3}): (.*)\\]\\z"), QRegularExpression::DotMatchesEverythingOption);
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
    return fixedErrorText(head, asked) + tail;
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

QString logHeaders(const QString& block)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    static const QRegularExpression status(QStringLiteral("\\A\\d{1,3}\\z"));
    static const QSet<QString> known { QStringLiteral("grpc-status"), QStringLiteral("grpc-message"),
        QStringLiteral("grpc-status-details-bin"), QStringLiteral("content-type") };
    QStringList shown;
    for (const QString& line : block.split(lineBreaks, Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        const QString name = line.left(colon).trimmed();
        if (colon < 0 || !known.contains(name.toLower())) {
            shown << logLength(line);
            continue;
        }
        const QString value = line.mid(colon + 1).trimmed();
        const bool number = name.compare(QLatin1String("grpc-status"), Qt::CaseInsensitive) == 0
            && status.match(value).hasMatch();
        shown << name + QLatin1Char(':') + (number ? value : logLength(value));
    }
    return shown.join(u' ');
}

QString logJson(const QJsonObject& object, const QStringList& words)
{
    return QString::fromUtf8(QJsonDocument(redactedObject(object, words)).toJson(QJsonDocument::Compact));
}

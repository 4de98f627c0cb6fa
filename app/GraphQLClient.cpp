// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "GraphQLClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "ErrorAnswer.h"
#include "OneShotUpload.h"
#include "ReplyLimit.h"

namespace {
// Sends JSON requests over the shared network manager and hands each answer to a callback as an
// object plus an error text, empty on success. The public calls build a request with
// makeRequest(), start it directly or through post(), and pass the reply to onFinished(), which
// caps it, reads it once it has ended and schedules its deletion. GraphQL answers are sorted into
// data or error in requestWithStatus(), which also announces a refused token; the plain JSON calls
// share deliverJsonDocument().
constexpr int kErrorBodyExcerpt = 400;

int httpStatus(QNetworkReply* reply)
{
    // 0 when no HTTP answer arrived, since the attribute is then unset.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool failed(QNetworkReply* reply)
{
    // Qt also reports HTTP 4xx and 5xx as errors, so a reply can fail here and still carry a body.
    return reply->error() != QNetworkReply::NoError;
}

// A transfer timeout surfaces as "Operation canceled", which says nothing to an agent.
QString transportError(QNetworkReply* reply)
{
    // Asked first, so that an answer over the limit is told as too large whatever error code the
    // reply ended with.
    if (ReplyLimit::exceeded(reply))
        return GraphQLClient::kTooLargeError;
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return GraphQLClient::kTimedOutError;
    // Only a request that may not be repeated ends so: it went out, and the answer never came.
    if (reply->error() == QNetworkReply::ContentReSendError)
        return GraphQLClient::kClosedUnansweredError;
    return reply->errorString();
}

QString errorWithBody(QNetworkReply* reply, const QByteArray& body)
{
    QString text = transportError(reply);
    if (!body.isEmpty()) {
        // The excerpt is cut in bytes, before decoding.
        text += QStringLiteral(" [HTTP %1: %2]")
                    .arg(httpStatus(reply))
                    .arg(QString::fromUtf8(body.left(kErrorBodyExcerpt)));
    }
    return text;
}

// A captive portal or a proxy answers 200 with a page of its own: that is no data at all.
QString notJsonError(QNetworkReply* reply)
{
    return QString(GraphQLClient::kNotJsonError).arg(httpStatus(reply));
}

void deliverJsonDocument(QNetworkReply* reply, const QByteArray& body, const GraphQLClient::Callback& done)
{
    // Only a 204 may be empty; an empty body with another status fails to parse and ends as the
    // not-JSON error.
    if (body.isEmpty() && httpStatus(reply) == 204) {
        done(QJsonObject(), QString());
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // The callback takes an object, so a top-level array travels under "_array": [1,2] arrives as
    // {"_array":[1,2]}.
    if (doc.isArray())
        done(QJsonObject { { QStringLiteral("_array"), doc.array() } }, QString());
    else if (doc.isObject())
        done(doc.object(), QString());
    else
        done(QJsonObject(), notJsonError(reply));
}
} // namespace

GraphQLClient::GraphQLClient(QNetworkAccessManager* nam, QObject* parent)
    : QObject(parent)
    , m_nam(nam)
{
}

QNetworkRequest GraphQLClient::makeRequest(
    const QString& url, const QString& token, int transferTimeoutMs) const
{
    QNetworkRequest req { QUrl(url, QUrl::TolerantMode) };
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Zero or a negative value means the client's own timeout.
    req.setTransferTimeout(transferTimeoutMs > 0 ? transferTimeoutMs : m_transferTimeoutMs);
    return req;
}

QNetworkReply* GraphQLClient::post(
    const QString& url, const QString& token, const QByteArray& payload, Resend resend, int transferTimeoutMs)
{
    QNetworkRequest req = makeRequest(url, token, transferTimeoutMs);
    if (resend == Resend::Allowed)
        return m_nam->post(req, payload);
    // Unbuffered, the body Qt would send again is the one-shot device itself, which cannot rewind.
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Qt does not buffer this body, so its length is stated here rather than measured.
    req.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    auto* body = new OneShotUpload(payload);
    QNetworkReply* reply = m_nam->post(req, body);
    // The device must outlive the upload, so the reply owns it and frees it with itself; there is
    // no reply to own it before post() returns.
    body->setParent(reply);
    return reply;
}

void GraphQLClient::onFinished(
    QNetworkReply* reply, std::function<void(QNetworkReply*, const QByteArray&)> handle)
{
    // Held whole until it ends: capped, so one without end fails instead of taking all memory.
    ReplyLimit::apply(reply, ReplyLimit::kBackendAnswerBytes);
    connect(reply, &QNetworkReply::finished, this, [reply, handle = std::move(handle)] {
        // Deletion waits for the event loop, so the handler below can still use the reply.
        reply->deleteLater();
        // A closed or over-limit reply gives the handler empty bytes; it must look at the reply
        // itself to learn why.
        const bool whole = reply->isOpen() && !ReplyLimit::exceeded(reply);
        handle(reply, whole ? reply->readAll() : QByteArray());
    });
}

void GraphQLClient::request(const QString& endpoint, const QString& query, const QJsonObject& variables,
    const QString& token, Callback done, Resend resend)
{
    // Drops the status and error code, but a refused token is still announced on this path.
    requestWithStatus(
        endpoint, query, variables, token,
        [done = std::move(done)](const Result& r) { done(r.data, r.error); }, resend);
}

void GraphQLClient::requestWithStatus(const QString& endpoint, const QString& query,
    const QJsonObject& variables, const QString& token, ResultCallback done, Resend resend,
    int transferTimeoutMs)
{
    QJsonObject body;
    body.insert(QStringLiteral("query"), query);
    body.insert(QStringLiteral("variables"), variables);
    // QJsonObject sorts its keys, which puts "query" before "variables" as the backend expects.
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    onFinished(post(endpoint, token, payload, resend, transferTimeoutMs),
        [this, token, done = std::move(done)](QNetworkReply* reply, const QByteArray& raw) {
            Result r;
            r.httpStatus = httpStatus(reply);
            const QJsonDocument doc = QJsonDocument::fromJson(raw);
            const QJsonObject root = doc.object();
            const QJsonObject data = root.value(QStringLiteral("data")).toObject();
            const QJsonArray errors = root.value(QStringLiteral("errors")).toArray();
            // Any entry in "errors" wins and the data beside it is dropped. Without one, a failed
            // reply still counts as success if it holds data: HTTP 500 with {"data":{"a":1}}
            // delivers a = 1.
            if (!errors.isEmpty() || (failed(reply) && data.isEmpty())) {
                const QJsonObject first = errors.isEmpty() ? QJsonObject() : errors.first().toObject();
                QString message = first.value(QStringLiteral("message")).toString();
                // Set before the fallbacks fill the message, so a transport error's text never
                // passes for the backend's own words, which ErrorAnswer relies on.
                r.graphqlError = !message.isEmpty();
                r.errorCode = first.value(QStringLiteral("extensions"))
                                  .toObject()
                                  .value(QStringLiteral("code"))
                                  .toString();
                if (message.isEmpty() && failed(reply))
                    message = transportError(reply);
                // Reached, for example, by HTTP 200 with {"errors":[{}]}: an error with no text
                // and no transport failure to name.
                if (message.isEmpty())
                    message = kFallbackError;
                r.error = message;
            } else if (!doc.isObject()) {
                r.error = notJsonError(reply);
            } else {
                // Missing or null "data" arrives as an empty object with no error.
                r.data = data;
            }
            // Emits the token this request carried, which may no longer be the current one, and
            // does so before the callback runs.
            if (!token.isEmpty() && ErrorAnswer::refusesToken(r))
                emit tokenRefused(token);
            done(r);
        });
}

void GraphQLClient::postJson(const QString& url, const QJsonObject& body, const QString& token, Callback done,
    Resend resend, Body answer)
{
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    onFinished(post(url, token, payload, resend),
        [done = std::move(done), answer](QNetworkReply* reply, const QByteArray& raw) {
            // Failure is tested before Body::Unread, which skips only the parsing of a successful
            // answer.
            if (failed(reply))
                done(QJsonObject(), errorWithBody(reply, raw));
            else if (answer == Body::Unread)
                done(QJsonObject(), QString());
            else
                deliverJsonDocument(reply, raw, done);
        });
}

void GraphQLClient::getJson(const QString& url, const QString& token, Callback done)
{
    onFinished(m_nam->get(makeRequest(url, token)),
        [done = std::move(done)](QNetworkReply* reply, const QByteArray& raw) {
            if (failed(reply))
                done(QJsonObject(), transportError(reply));
            else
                deliverJsonDocument(reply, raw, done);
        });
}

QNetworkReply* GraphQLClient::postWithApiKey(const QString& url, const QString& apiKey, Callback done)
{
    QNetworkRequest req = makeRequest(url, QString());
    if (!apiKey.isEmpty())
        req.setRawHeader("X-API-KEY", apiKey.toUtf8());
    // Sent as a byte array, not through post(), so Qt can send the body again if the connection
    // drops.
    QNetworkReply* reply = m_nam->post(req, QByteArrayLiteral("{}"));
    onFinished(reply, [done = std::move(done)](QNetworkReply* reply, const QByteArray& raw) {
        if (failed(reply))
            done(QJsonObject(), transportError(reply));
        else
            deliverJsonDocument(reply, raw, done);
    });
    // The reply is deleted after it finishes, so a caller must not keep a bare pointer beyond
    // that.
    return reply;
}

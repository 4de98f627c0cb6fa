// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

/// The one HTTP/JSON client of the backend.
///
/// Every operation calls its callback exactly once, on the GUI thread, with either the reply's
/// data object and an empty error, or an empty object and a non-empty error text. A reply that
/// never finishes is ended after a transfer timeout and reported like any other network error; a
/// successful one whose body is not JSON (a captive portal, a proxy's page) is an error too, and so
/// is one larger than ReplyLimit::kBackendAnswerBytes, ended as soon as it says or shows so.
class GraphQLClient : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QJsonObject& data, const QString& error)>;

    /// One finished operation, with whether the server answered at all.
    struct Result
    {
        QJsonObject data;
        QString error;
        /// HTTP status of the answer; 0 when none came (refused, unreachable, dropped, timed out).
        int httpStatus = 0;
        /// The error text is the backend's own: the first entry of a GraphQL "errors" array.
        bool graphqlError = false;
        /// That entry's "extensions"."code" (for example "validation-failed"); empty when none.
        QString errorCode;
    };
    using ResultCallback = std::function<void(const Result&)>;

    static constexpr int kDefaultTransferTimeoutMs = 30000;

    // The client's own error texts. The log shows them as they stand, so it reads these too.
    /// A request that made no progress within the transfer timeout.
    static constexpr QLatin1String kTimedOutError { "The server did not answer in time." };
    /// A request that may not be repeated went out, and its answer never came.
    static constexpr QLatin1String kClosedUnansweredError {
        "The connection to the server closed before it answered."
    };
    /// A failed answer that says nothing of its own.
    static constexpr QLatin1String kFallbackError { "Request failed. Please try again." };
    /// An answer past ReplyLimit's cap for a backend answer, announced or as it came.
    static constexpr QLatin1String kTooLargeError { "The server's reply was too large." };
    /// A successful answer that is not JSON; %1 is its HTTP status.
    static constexpr QLatin1String kNotJsonError {
        "The server's reply was not understood (HTTP %1, not JSON)."
    };

    /// Whether Qt may send a POST a second time by itself, as it does when a kept-alive
    /// connection closes before the answer. A request the backend acts on where a repeat does
    /// harm (placing a call rings the customer) goes at most once and fails instead.
    enum class Resend { Allowed, Never };
    /// Whether a successful answer's body is read (and must be JSON), or any answer the server
    /// gave without an error status is enough: a report whose body says nothing.
    enum class Body { Read, Unread };

    GraphQLClient(QNetworkAccessManager* nam, QObject* parent = nullptr);

    /// POSTs {"query", "variables"}; a bearer header is sent only for a non-empty token.
    void request(const QString& endpoint, const QString& query, const QJsonObject& variables,
        const QString& token, Callback done, Resend resend = Resend::Allowed);
    /// As request(), also telling a failure of the network from an answer of the backend;
    /// `transferTimeoutMs` above 0 replaces the client's limit for this request.
    void requestWithStatus(const QString& endpoint, const QString& query, const QJsonObject& variables,
        const QString& token, ResultCallback done, Resend resend = Resend::Allowed,
        int transferTimeoutMs = 0);
    /// POSTs a JSON object to a REST endpoint; a JSON array reply arrives as {"_array": [...]}, an
    /// answer whose body is not read as an empty object.
    void postJson(const QString& url, const QJsonObject& body, const QString& token, Callback done,
        Resend resend = Resend::Allowed, Body answer = Body::Read);
    /// POSTs "{}" authorised by an X-API-KEY header (sent only for a non-empty key); the reply as
    /// postJson() gives it. The request is returned so that a caller may abort it, which ends it
    /// with an error; it is deleted after its callback.
    QNetworkReply* postWithApiKey(const QString& url, const QString& apiKey, Callback done);
    /// GETs a JSON document.
    void getJson(const QString& url, const QString& token, Callback done);

    /// How long a request may go without progress before it is abandoned.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

signals:
    /// A GraphQL answer said the backend no longer takes `token`, the one its request carried
    /// (ErrorAnswer::refusesToken); emitted before the request's own callback hears it.
    void tokenRefused(const QString& token);

private:
    QNetworkRequest makeRequest(const QString& url, const QString& token, int transferTimeoutMs = 0) const;
    QNetworkReply* post(const QString& url, const QString& token, const QByteArray& payload, Resend resend,
        int transferTimeoutMs = 0);
    void onFinished(QNetworkReply* reply, std::function<void(QNetworkReply*, const QByteArray&)> handle);

    QNetworkAccessManager* m_nam;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
};

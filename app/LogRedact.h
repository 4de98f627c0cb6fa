// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// What a log line may show of the customer. The log goes to support: field values, quotes,
// queries, transcript and suggestion text appear only as their length, phone numbers only as
// their last four digits, names not at all; keys and ids stay, so a line still says what
// happened to what. Callable from any thread.

/// A phone number as a log line may show it: "…" and its last four digits ("…0199"). Nothing
/// else of the text is kept, so a number never reaches the log file in full; an empty text stays
/// empty.
QString logPhone(const QString& number);

/// A text the log may not show, as its length: "<12 chars>".
QString logLength(const QString& text);

/// A word of the client's own choosing (a key of its data board) as it came ("callback_time";
/// empty stays empty), except that seven or more digits in it, grouped or not (by "-", ".", "_"
/// or ":"), show as a phone number does ("cust_987_654_3210" as "cust_…3210"; a UUID stays
/// whole); anything that is not one word shows as its length. One word may still be a name: what
/// a server chose goes through logId(), logKnown() or logCode() instead.
QString logToken(const QString& text);

/// An id a server chose, only in a shape that cannot carry a customer's name, address or number:
/// a UUID as it came, or a generated id, a run of hexadecimal digits of one case with a digit
/// among them, alone or behind the prefix the bridge or the gateway gives its ids ("cl", "ln",
/// "leg" or "conn", in one case, then "-" or "_": "cl-3a9f0c21b7d4", "CONN_5E0F19A2C4D8"), its
/// digit runs as logToken() shows them. Anything else ("priya-sharma", "ravi-0a1b2c",
/// "cust-sunita") shows as its length.
QString logId(const QString& text);

/// A server's word for a kind of thing (a notification's type, a call's status, a bridge event)
/// as it came when it is one of `known`, in any case, else as its length.
QString logKnown(const QString& text, const QStringList& known);

/// A failure's code or reason word as it came when it is one the client knows: the codes of
/// GraphQL servers, of gRPC, of the media bridge and a few plain protocol words, in one case
/// ("validation-failed", "BAD_USER_INPUT", "already_answered", "timeout"); a PostgREST code
/// ("PGRST116"), an SQLSTATE of one of PostgreSQL's classes with at most one letter after it
/// ("23505", "22P02", "HV00B") or a number of up to six digits. A backend or the
/// bridge may put a customer's name there instead ("Meenakshi", "priya-sharma", "SUNITA_IYER"):
/// anything else shows as its length.
QString logCode(const QString& text);

/// A URL a server chose (a redirect's target, a download's location) as the log may show it:
/// the scheme (http, https, ws or wss) and the port; the host when it is the one `asked` names,
/// the host of one of this client's endpoints (as the environment sets them) or the loopback
/// address ("127.0.0.1", "::1", "localhost"); the path when it is `asked`'s, an endpoint's or one
/// the client asks for below an endpoint ("/orvix/merge-into-call", "/webrtc/offer"). Another
/// host, an IP address among them, or another path shows as its length, user info, query and
/// fragment never. Any other URL shows as its length.
QString logUrl(const QUrl& url, const QUrl& asked = QUrl());

/// A failed request's or a service's error text, never its words: a backend or the bridge may
/// fill them with a customer's name or details, which no pattern tells from other words. The
/// network layer's and this client's own fixed texts stay as they are ("Connection refused",
/// "The server did not answer in time.", "Host api.orvix.example not found", "Error transferring
/// <URL> - server replied: Not Found", the host and the URL as logUrl() shows them against
/// `asked`, the URL of the request that failed when the caller has it), and so do those given to
/// keepOwnText(); any other text shows as its length, and so does a reply body quoted at its end
/// (" [HTTP 500: <40 chars>]").
QString logError(const QString& error, const QUrl& asked = QUrl());

/// Marks a text of this client's own making, no word of which a server chose (a reply's reading
/// naming the field it missed), as one logError() shows as it is.
void keepOwnText(const QString& text);
/// keepOwnText() was given `text`.
bool isOwnText(const QString& text);

/// A finished request's failure: the text as logError() shows it, then the HTTP status of the
/// answer (or that none came) and the backend's error code as logCode() shows it, when it sent
/// one: "<53 chars> (HTTP 200, code validation-failed)".
QString logFailure(const QString& error, int httpStatus, const QString& code = QString());

/// Header lines a server sent (a gRPC-web trailer frame), one after another on one line: a
/// "grpc-status" number as it came, every other value of a header the client knows as its length
/// ("grpc-status:13 grpc-message:<52 chars>"), any other line as its length.
QString logHeaders(const QString& block);

/// A JSON message, compact, keeping its structure and keys: the values of ids ("id", "…_id",
/// "…Id") as logId() shows them, of the protocol's words ("event", "status", …) as logKnown()
/// does against `words`, a "reason" as logCode() does, booleans, null and numbers below 100000
/// written with fewer than seven digits in a run (0.25, 12.5, but not 0.9876501234); every other
/// value as its length, or "<number>".
QString logJson(const QJsonObject& object, const QStringList& words = QStringList());

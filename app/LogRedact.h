// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QString>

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

/// An id or a protocol word as it came ("CA3f9e", "in-progress"; empty stays empty); a value
/// that has the digits of a phone number shows as one, and anything that is not one word as its
/// length.
QString logToken(const QString& text);

/// A failure's code or reason word as it came, when it has the form protocols give them: lower-
/// or upper-case words joined by "_", "-", "." or ":" ("already_answered", "validation-failed",
/// "BAD_USER_INPUT"), letters and a number ("PGRST116"), an SQLSTATE ("23505", "22P02"), a
/// number, or one of a few plain protocol words ("timeout", "FORBIDDEN"). A backend or the
/// bridge may put a customer's name there instead ("Meenakshi", "customer_Sunita_Iyer_dnc"):
/// anything else shows as its length, and a code with the digits of a phone number too.
QString logCode(const QString& text);

/// A failed request's or a service's error text, never its words: a backend or the bridge may
/// fill them with a customer's name or details, which no pattern tells from other words. The
/// network layer's and this client's own fixed texts stay as they are ("Connection refused",
/// "The server did not answer in time.", "Error transferring <URL without its query> - server
/// replied: Not Found"); any other text shows as its length, and so does a reply body quoted at
/// its end (" [HTTP 500: <40 chars>]").
QString logError(const QString& error);

/// A finished request's failure: the text as logError() shows it, then the HTTP status of the
/// answer (or that none came) and the backend's error code as logCode() shows it, when it sent
/// one: "<53 chars> (HTTP 200, code validation-failed)".
QString logFailure(const QString& error, int httpStatus, const QString& code = QString());

/// A JSON message, compact, keeping its structure and keys: the values of ids and of the
/// protocol's words ("event", "status", …) as logToken shows them, a "reason" as logCode does,
/// booleans, null and numbers below 100000; every other value as its length.
QString logJson(const QJsonObject& object);

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallCreation.h"

#include <QUrl>
#include <QUrlQuery>

#include "Endpoints.h"
#include "PhoneDigits.h"

// Covers a call's creation from checking the number to the address the client joins. numberError()
// vets the number, variables() builds the request, and read() turns the reply into an outcome
// holding either a media URL or an error, never both. normalizeWebsocketUrl() then rewrites such a
// URL; read() itself returns it untouched.
QString CallCreation::numberError(const QString& number)
{
    // Counted on the dialable form, so the figure shown in the messages can differ from the length
    // of the text typed.
    const qsizetype digits = PhoneDigits::numberDigits(PhoneDigits::dialable(number));
    switch (PhoneDigits::fault(number)) {
    case PhoneDigits::Fault::TooLong:
        return QStringLiteral("A phone number has at most %1 digits; this one has %2.")
            .arg(PhoneDigits::kMaxDigits)
            .arg(digits);
    case PhoneDigits::Fault::Zeros:
        return QStringLiteral("No phone number starts with these zeros.");
    case PhoneDigits::Fault::NoDigits:
        return QStringLiteral("There is no phone number to call.");
    case PhoneDigits::Fault::TooShort:
        return QStringLiteral("A phone number has at least %1 digits with its country code; this one has %2.")
            .arg(PhoneDigits::kMinDigits)
            .arg(digits);
    case PhoneDigits::Fault::None:
        break;
    }
    return QString();
}

QJsonObject CallCreation::variables(const QString& number, const QString& tokenId, const QString& agentId)
{
    QJsonObject vars { { QStringLiteral("number"), number }, { QStringLiteral("client_token_id"), tokenId } };
    if (!agentId.isEmpty())
        vars.insert(QStringLiteral("agent_id"), agentId);
    return vars;
}

CallCreation::Outcome CallCreation::read(const QJsonObject& reply, const QString& error)
{
    if (!error.isEmpty())
        return { {}, {}, error };
    // With its media address the call is placed and the customer's phone rings: it is joined,
    // with or without its id.
    const QString websocket = reply.value(QStringLiteral("websocket")).toString();
    if (!websocket.isEmpty()) {
        QString callId = reply.value(QStringLiteral("call_id")).toString();
        // For example, a URL ending in "/ws?callId=7" gives "7" when the reply has no "call_id".
        if (callId.isEmpty())
            callId = QUrlQuery(QUrl(websocket, QUrl::TolerantMode)).queryItemValue(QStringLiteral("callId"));
        return { callId, websocket, {} };
    }
    const QString message = reply.value(QStringLiteral("message")).toString();
    return { {}, {}, message.isEmpty() ? QStringLiteral("Failed to start call") : message };
}

QString CallCreation::normalizeWebsocketUrl(const QString& url, bool hasAgent)
{
    QString text = url;
    // Two cases: "/ws/?a=1" becomes "/ws?a=1", while a URL without a query is caught by the check
    // for a trailing "/ws/".
    text.replace(QLatin1String("/ws/?"), QLatin1String("/ws?"));
    if (text.endsWith(QLatin1String("/ws/")))
        text.chop(1);

    QUrl parsed(text, QUrl::TolerantMode);
    QUrlQuery query(parsed);
    const auto force = [&query](const QString& key, const QString& value) {
        // Removing every earlier item of that key first leaves exactly one value, placed at the
        // end of the query.
        query.removeAllQueryItems(key);
        query.addQueryItem(key, value);
    };
    force(QStringLiteral("role"), kDialerMediaRole);
    force(QStringLiteral("transcriptionLanguage"), hasAgent ? QStringLiteral("en") : QStringLiteral("hi"));
    // Both old items go before either new one is added, so wire and codec close the query in that
    // order.
    query.removeAllQueryItems(QStringLiteral("wire"));
    query.removeAllQueryItems(QStringLiteral("codec"));
    query.addQueryItem(QStringLiteral("wire"), QStringLiteral("bin"));
    query.addQueryItem(QStringLiteral("codec"), QStringLiteral("ulaw"));
    parsed.setQuery(query);
    return parsed.toString();
}

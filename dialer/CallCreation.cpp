// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallCreation.h"

#include <QUrl>
#include <QUrlQuery>

#include "Endpoints.h"
#include "PhoneDigits.h"

QString CallCreation::numberError(const QString& number)
{
    int digits = 0;
    for (const QChar c : number) {
        if (c.isDigit())
            ++digits;
    }
    if (digits > kMaxNumberDigits) {
        return QStringLiteral("A phone number has at most %1 digits; this one has %2.")
            .arg(kMaxNumberDigits)
            .arg(digits);
    }
    if (PhoneDigits::zerosRefused(PhoneDigits::dialable(number)))
        return QStringLiteral("No phone number starts with these zeros.");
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
    const QString websocket = reply.value(QStringLiteral("websocket")).toString();
    if (!websocket.isEmpty())
        return { reply.value(QStringLiteral("call_id")).toString(), websocket, {} };
    const QString message = reply.value(QStringLiteral("message")).toString();
    return { {}, {}, message.isEmpty() ? QStringLiteral("Failed to start call") : message };
}

QString CallCreation::normalizeWebsocketUrl(const QString& url, bool hasAgent)
{
    QString text = url;
    text.replace(QLatin1String("/ws/?"), QLatin1String("/ws?"));
    if (text.endsWith(QLatin1String("/ws/")))
        text.chop(1);

    QUrl parsed(text, QUrl::TolerantMode);
    QUrlQuery query(parsed);
    const auto force = [&query](const QString& key, const QString& value) {
        query.removeAllQueryItems(key);
        query.addQueryItem(key, value);
    };
    force(QStringLiteral("role"), kDialerMediaRole);
    force(QStringLiteral("transcriptionLanguage"), hasAgent ? QStringLiteral("en") : QStringLiteral("hi"));
    query.removeAllQueryItems(QStringLiteral("wire"));
    query.removeAllQueryItems(QStringLiteral("codec"));
    query.addQueryItem(QStringLiteral("wire"), QStringLiteral("bin"));
    query.addQueryItem(QStringLiteral("codec"), QStringLiteral("ulaw"));
    parsed.setQuery(query);
    return parsed.toString();
}

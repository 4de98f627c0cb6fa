// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "InboundNumber.h"

// A "did" of 15550100 is shown as +15550100, and one that already has its plus is left alone.
QVariantMap InboundNumber::fromRow(const QJsonObject& row, const QHash<QString, QString>& tokenNames)
{
    QString number = tokenNames.value(row.value(QStringLiteral("client_token_id")).toString());
    if (number.isEmpty()) {
        number = row.value(QStringLiteral("did")).toString();
        if (!number.startsWith(QLatin1Char('+')))
            number.prepend(QLatin1Char('+'));
    }
    // Only a JSON true counts as on; null, a missing field or another type reads as off.
    const QJsonValue enabled = row.value(QStringLiteral("need_incoming"));
    // "mine" can be fixed to true because fetchInbound() passes on only rows assigned to the
    // current account.
    return { { QStringLiteral("id"), row.value(QStringLiteral("id")).toString() },
        { QStringLiteral("number"), number },
        { QStringLiteral("enabled"), enabled.isBool() && enabled.toBool() },
        { QStringLiteral("hasAgent"), !row.value(QStringLiteral("incoming_agent_id")).toString().isEmpty() },
        { QStringLiteral("mine"), true } };
}

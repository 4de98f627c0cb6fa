// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallingToken.h"

#include <QHash>

// Builds calling-number maps of one shape from two reply layouts, both readers going through
// make(). The direct reply keeps the spam flag in a separate array that has to be joined by token
// id, while the role-based reply carries it in each row.
QVariantMap CallingToken::make(const QString& id, const QString& name, const QString& service, bool isSpam)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("service"), service }, { QStringLiteral("is_spam"), isSpam } };
}

QVariantList CallingToken::fromDirectReply(const QJsonObject& data)
{
    // Collected before the tokens are read, so that each token can look up its flag whatever the
    // order of the rows.
    QHash<QString, bool> spam;
    for (const QJsonValue& row : data.value(QStringLiteral("orvix_phone_numbers")).toArray()) {
        const QJsonObject o = row.toObject();
        const QString tokenId = o.value(QStringLiteral("client_token_id")).toString();
        if (!tokenId.isEmpty())
            spam.insert(tokenId, o.value(QStringLiteral("is_spam")).toBool());
    }
    QVariantList list;
    for (const QJsonValue& row : data.value(QStringLiteral("orvix_client_tokens")).toArray()) {
        const QJsonObject o = row.toObject();
        const QString id = o.value(QStringLiteral("id")).toString();
        // A token that no phone-number row names counts as not spam.
        list.append(make(id, o.value(QStringLiteral("name")).toString(),
            o.value(QStringLiteral("service")).toString(), spam.value(id, false)));
    }
    return list;
}

QVariantList CallingToken::fromRoleBased(const QJsonArray& tokens)
{
    QVariantList list;
    for (const QJsonValue& row : tokens) {
        const QJsonObject o = row.toObject();
        // A missing or non-boolean "is_spam" reads as false.
        list.append(make(o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("name")).toString(),
            o.value(QStringLiteral("service")).toString(), o.value(QStringLiteral("is_spam")).toBool()));
    }
    return list;
}

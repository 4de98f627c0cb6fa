// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

/// The "key" of each row of a list a service gives QML (outcomes, board fields, record pairs).
inline QStringList keysOf(const QVariantList& rows)
{
    QStringList keys;
    for (const QVariant& row : rows)
        keys << row.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

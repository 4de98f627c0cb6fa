// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

/// The permissions service's answer naming `ids` as the agent's own calls, all of them on one
/// page: a scripted reply of DialerMyCallIds.
inline QJsonObject myCallIds(const QStringList& ids)
{
    QJsonArray calls;
    for (const QString& id : ids)
        calls.append(QJsonObject { { QStringLiteral("call_id"), id } });
    return QJsonObject { { QStringLiteral("data"),
        QJsonObject { { QStringLiteral("dialer_my_calls"),
            QJsonObject {
                { QStringLiteral("total"), int(ids.size()) }, { QStringLiteral("calls"), calls } } } } } };
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

/// Small readers and log formatters shared by the dialer service's source files.
namespace DialerReplies {

inline QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

inline QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

inline const char* boolText(bool value)
{
    return value ? "true" : "false";
}

/// A mutation's "affected_rows", or `missing` when the reply has none.
inline int affectedRows(const QJsonObject& data, const QString& field, int missing)
{
    const QJsonValue rows = data.value(field).toObject().value(QStringLiteral("affected_rows"));
    return rows.isDouble() ? rows.toInt() : missing;
}

} // namespace DialerReplies

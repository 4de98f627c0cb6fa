// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ReplyShows.h"

#include <QJsonArray>
#include <QStringList>

namespace ReplyShows {

QJsonValue at(const QJsonObject& data, const QString& path)
{
    const QStringList steps = path.split(QLatin1Char('.'));
    QJsonValue value = data;
    for (const QString& step : steps) {
        if (!value.isObject())
            return QJsonValue(QJsonValue::Undefined);
        value = value.toObject().value(step);
    }
    return value;
}

QString readError(const QJsonObject& data, const QString& path, Read kind, const QString& error)
{
    if (!error.isEmpty())
        return error;
    const QJsonValue value = at(data, path);
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("The server's reply has no \"%1\".").arg(path);
    bool shown = true;
    switch (kind) {
    case Read::Value:
        break;
    case Read::Object:
        shown = value.isObject();
        break;
    case Read::List:
        shown = value.isArray();
        break;
    case Read::Rows:
        if (value.isArray() && value.toArray().isEmpty())
            return QStringLiteral("The server's reply has no rows in \"%1\".").arg(path);
        shown = value.isArray();
        break;
    case Read::Text:
        shown = value.isString() && !value.toString().isEmpty();
        break;
    case Read::Number:
        shown = value.isDouble();
        break;
    }
    return shown ? QString()
                 : QStringLiteral("The server's reply has no \"%1\" of the kind asked for.").arg(path);
}

QString writeError(const QJsonObject& data, const QString& path, Write kind, const QString& error)
{
    if (!error.isEmpty())
        return error;
    const QJsonValue value = at(data, path);
    bool shown = false;
    switch (kind) {
    case Write::Flag:
        shown = value.isBool() && value.toBool();
        break;
    case Write::RowsChanged: {
        const QJsonValue rows = value.toObject().value(QStringLiteral("affected_rows"));
        shown = rows.isDouble() && rows.toDouble() > 0;
        break;
    }
    case Write::Row: {
        const QJsonValue id = value.toObject().value(QStringLiteral("id"));
        shown = (id.isString() && !id.toString().isEmpty()) || id.isDouble();
        break;
    }
    }
    return shown ? QString() : QStringLiteral("The server's reply does not show \"%1\" done.").arg(path);
}

} // namespace ReplyShows

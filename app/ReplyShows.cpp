// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ReplyShows.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStringList>

#include "LogRedact.h"

namespace ReplyShows {
namespace {

// The texts name the client's own paths: the log shows them whole.
QString own(const QString& text)
{
    keepOwnText(text);
    return text;
}

QString missing(const QString& path)
{
    return own(QStringLiteral("The server's reply has no \"%1\".").arg(path));
}

} // namespace

QString incompleteText()
{
    return QCoreApplication::translate("ReplyShows", "The server's answer was incomplete. Please try again.");
}

QString unconfirmedText()
{
    return QCoreApplication::translate(
        "ReplyShows", "The server did not confirm the change. Please try again.");
}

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
        return missing(path);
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
            return own(QStringLiteral("The server's reply has no rows in \"%1\".").arg(path));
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
                 : own(QStringLiteral("The server's reply has no \"%1\" of the kind asked for.").arg(path));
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
    case Write::NotRefused:
        if (value.isBool() && !value.toBool())
            return own(QStringLiteral("The server's reply says \"%1\" was not done.").arg(path));
        return QString();
    }
    return shown ? QString() : own(QStringLiteral("The server's reply does not show \"%1\" done.").arg(path));
}

QString forAgent(const QString& error)
{
    if (!isOwnText(error))
        return error;
    const bool write = error.startsWith(QLatin1String("The server's reply does not show"))
        || error.startsWith(QLatin1String("The server's reply says"));
    return write ? unconfirmedText() : incompleteText();
}

} // namespace ReplyShows

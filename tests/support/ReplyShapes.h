// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

/// Answers that come back "successful" without what a read asked for, as sandbox faults
/// (SandboxHelpers::fault): a read must take each of them as a failure, never as an empty list.
namespace ReplyShapes {

struct Shape
{
    const char* name;
    QJsonObject fault;
};

inline QList<Shape> withoutData()
{
    const auto body = [](const QJsonValue& b) { return QJsonObject { { QStringLiteral("body"), b } }; };
    return {
        { "an empty object", body(QJsonObject()) },
        { "data null, errors empty",
            body(QJsonObject {
                { QStringLiteral("data"), QJsonValue::Null }, { QStringLiteral("errors"), QJsonArray() } }) },
        { "errors empty, no data", body(QJsonObject { { QStringLiteral("errors"), QJsonArray() } }) },
        { "the field missing",
            body(QJsonObject { { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("__typename"), QStringLiteral("query_root") } } } }) },
        { "a web page with 200",
            QJsonObject {
                { QStringLiteral("body"), QStringLiteral("<html><body>Sign in to continue</body></html>") },
                { QStringLiteral("content_type"), QStringLiteral("text/html") } } },
    };
}

} // namespace ReplyShapes

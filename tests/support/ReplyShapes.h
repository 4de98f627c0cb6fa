// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QTest>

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

/// A table of every read named with every shape: columns "read" (QString) and "shape" (the fault),
/// rows "<read>: <shape>".
inline void addRows(std::initializer_list<const char*> reads)
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QJsonObject>("shape");
    for (const char* read : reads) {
        for (const Shape& s : withoutData())
            QTest::newRow(
                qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(read), QLatin1String(s.name))))
                << QString::fromLatin1(read) << s.fault;
    }
}

/// Runs the row's read through `readWith(read, shape, failure)`, which sets `failure` to how the
/// read took the answer (empty: as data), and fails the case unless it took it as a failure.
template<typename ReadWith> void expectFailedRead(ReadWith readWith)
{
    QFETCH(QString, read);
    QFETCH(QJsonObject, shape);
    QString failure;
    readWith(read, shape, failure);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!failure.isEmpty(), "the answer was taken as data");
}

} // namespace ReplyShapes

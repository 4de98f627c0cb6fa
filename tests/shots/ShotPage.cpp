// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ShotPage.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <algorithm>

namespace {

// Carries text between QML pages and the checks. Warnings from the message handler and errors from
// evaluate() end in one process-wide list, which the caller clears and reads, and compareFaults()
// matches fault texts against expectations. This pointer is set by watchWarnings() and receives
// every message after it has been looked at.
QtMessageHandler g_previousHandler = nullptr;

// Release builds may leave the context's file empty, so text such as "Page.qml:12" counts too.
bool isQmlWarning(const QMessageLogContext& context, const QString& message)
{
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    return category.startsWith("qml") || category.startsWith("js")
        || QByteArray(context.file ? context.file : "").endsWith(".qml")
        || message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String(".js:"));
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isQmlWarning(context, message))
        ShotPage::warnings() << message;
    g_previousHandler(type, context, message);
}

} // namespace

namespace ShotPage {

QStringList& warnings()
{
    static QStringList list;
    return list;
}

void watchWarnings()
{
    // Call once: a second call would store messageHandler as its own predecessor, and it would
    // call itself without end.
    g_previousHandler = qInstallMessageHandler(messageHandler);
}

QVariant evaluate(QQuickItem* root, const QString& js)
{
    QQmlExpression expression(qmlContext(root), root, js);
    const QVariant value = expression.evaluate();
    // The value is then invalid, which stringList() turns into an empty list.
    if (expression.hasError())
        warnings() << expression.error().toString();
    return value;
}

QStringList stringList(const QVariant& v)
{
    QStringList out;
    for (const QVariant& e : v.toList())
        out << e.toString();
    return out;
}

QString stateName(const QString& state)
{
    return state.isEmpty() ? QStringLiteral("default") : state;
}

void compareFaults(
    const QString& where, const QStringList& faults, const QStringList& expected, QStringList* failures)
{
    for (const QString& fault : faults) {
        // One expectation can cover several faults: "overlaps" accepts both "A overlaps B" and "C
        // overlaps D".
        if (std::none_of(expected.cbegin(), expected.cend(), [&](const QString& e) { return fault.contains(e); }))
            *failures << where + QLatin1String("unexpected: ") + fault;
    }
    for (const QString& e : expected) {
        if (std::none_of(faults.cbegin(), faults.cend(), [&](const QString& f) { return f.contains(e); }))
            *failures << where + QLatin1String("not found: ") + e;
    }
}

} // namespace ShotPage

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StartupCheck.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <memory>

namespace {
// Loads the main window's QML in an engine of its own and reports success as a bool, logging the
// component's errors on failure; Compile stops before any window object is made.
void logErrors(const QQmlComponent& component)
{
    for (const QQmlError& e : component.errors())
        qCritical().noquote() << "QML:" << e.toString();
}
} // namespace

bool StartupCheck::mainWindowLoads(Depth depth)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Must finish loading here: isReady() is asked at once, and a component still loading would
    // count as failed.
    QQmlComponent component(&engine, QUrl(kMainWindowQml), QQmlComponent::PreferSynchronous);
    if (!component.isReady()) {
        logErrors(component);
        return false;
    }
    if (depth == Depth::Compile)
        return true;
    // Declared after the engine, so the window is destroyed before the engine it runs in.
    const std::unique_ptr<QObject> window(component.create());
    if (!window)
        logErrors(component);
    return window != nullptr;
}

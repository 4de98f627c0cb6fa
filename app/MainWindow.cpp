// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MainWindow.h"

#include <QQmlApplicationEngine>
#include <QWindow>

// Finds the QML engine's window and brings it forward; without an engine, a root object or a
// window as first root, raising does nothing.
QWindow* mainWindow(QQmlApplicationEngine* engine)
{
    if (!engine || engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QWindow*>(engine->rootObjects().first());
}

void raiseMainWindow(QQmlApplicationEngine* engine)
{
    QWindow* window = mainWindow(engine);
    if (!window)
        return;
    // A maximised or full-screen window must skip showNormal(), which would shrink it.
    const QWindow::Visibility v = window->visibility();
    if (v == QWindow::Hidden || v == QWindow::Minimized)
        window->showNormal();
    window->raise();
    window->requestActivate();
    window->requestUpdate();
}

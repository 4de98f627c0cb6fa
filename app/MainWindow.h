// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

class QQmlApplicationEngine;
class QWindow;

/// The engine's first root object as a window, or null.
QWindow* mainWindow(QQmlApplicationEngine* engine);

/// Brings the main window to the front, restoring it when hidden or minimised.
void raiseMainWindow(QQmlApplicationEngine* engine);

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AskedQuit.h"

#include <QGuiApplication>

#include "QuitSignals.h"
#include "TrayIcon.h"
#include "TrialMarks.h"

// Routes the last window closing, a quit signal and the tray's Quit to one mark; `app` owns the
// QuitSignals watcher, and a null tray is skipped.
void AskedQuit::markForTrial(QGuiApplication* app, TrayIcon* tray)
{
    QObject::connect(app, &QGuiApplication::lastWindowClosed, app, &TrialMarks::markQuitAsked);
    QObject::connect(new QuitSignals(app), &QuitSignals::received, app, &TrialMarks::markQuitAsked);
    if (tray)
        QObject::connect(tray, &TrayIcon::quitRequested, app, &TrialMarks::markQuitAsked);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

class QGuiApplication;
class TrayIcon;

/// The ways the agent asks the running client to quit: the last window closed, the tray's Quit,
/// a quit signal (a log-out, `kill`, a closed terminal). Each leaves the trial's "quit" mark
/// (TrialMarks), so that the installed launcher does not take that end for a failed version and
/// switch back from it. A start handed to the running client is marked where it is handed off.
///
/// Threads: the GUI thread only.
class AskedQuit
{
public:
    /// Call once the main loop is about to run: from here the quit signals are watched.
    /// `tray`: null where the desktop has no system tray.
    static void markForTrial(QGuiApplication* app, TrayIcon* tray);
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QString>

/// What the installed launcher (packaging/launcher.bash) tells the client it starts in place of
/// the one `current` named: that it went back from a version that failed its trial, or that
/// `current` named nothing it may run. It comes in the environment (ORVIX_LAUNCHER_NOTE), so it
/// reaches the client when the install's disk has no room for the `undone` note; the updater says
/// it in the window.
///
/// Threads: the GUI thread only (a process-wide value, which take() replaces).
struct LauncherNote
{
    static inline const char* const kVariable = "ORVIX_LAUNCHER_NOTE";

    enum class Kind { None, Undone, Damaged };
    Kind kind = Kind::None;
    /// Undone: the plain version gone back from.
    QString version;

    /// "undone <plain version>" or "damaged"; anything else is no note.
    static LauncherNote parse(const QByteArray& text);
    /// Takes the note from the environment and removes the variable, so that nothing this client
    /// starts (a newer version among them) is told.
    static void take();
    /// What take() found.
    static LauncherNote taken();
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <functional>

/// What a client on trial tells the installed launcher (packaging/launcher.bash), which keeps a
/// version just switched to on trial and switches back from one that ends early unasked. The
/// launcher makes a directory for each run and names it in ORVIX_TRIAL_MARKS: in the user's
/// runtime folder ("orvix-dialer-trial-…"), so that a full disk does not stop the watch, else in
/// the install root (".trial-…"). The client leaves "up" there once it has come up, and "quit"
/// when it was asked to quit (the window closed, the tray's Quit, a quit signal, a start handed to
/// the running client). A client that quits for a newer version leaves none: `current` names
/// another version by then, which the launcher leaves as it is. Each mark holds the process id,
/// so nothing but this very process can mark its run. Without the variable, for a client that
/// runs from anywhere but an install, or when it names anything but such a directory of this
/// user's alone, right in one of those two folders and reached through no link, nothing is written.
///
/// Threads: the GUI thread only (a process-wide descriptor, which take() replaces).
class TrialMarks
{
public:
    static inline const char* const kVariable = "ORVIX_TRIAL_MARKS";

    /// Takes the directory from the environment and removes the variable, so that nothing this
    /// client starts (a newer version among them) marks this run. `installRoot` says where this
    /// client is installed, or empty when it runs from anywhere else; it is asked only when the
    /// variable is set.
    static void take(const std::function<QString()>& installRoot);
    /// Whether take() found a directory to mark.
    static bool active();

    static void markUp();
    static void markQuitAsked();

private:
    static void mark(const char* name);
};

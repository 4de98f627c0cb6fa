// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

/// The per-user install that scripts/install lays out: <root>/versions/<version>/bin/orvix-dialer
/// beside each other, and <root>/current, a relative link to the version that runs. Installing
/// unpacks a new version beside the old ones, checks that its binary reports the expected
/// version and gets as far as its main window ("--self-check"), then switches `current` with one
/// rename; the previous version stays, and can be switched back to. Each step leaves a runnable
/// `current` behind if the process dies there. Blocking (tar and the probes run as child
/// processes): call it from the GUI thread only once nothing else is pending.
class LinuxInstaller
{
public:
    enum class Step { Unpacked, Moved, Switched };

    static inline const QString kBinary = QStringLiteral("bin/orvix-dialer");

    /// The install root when `executable` (resolved) is <root>/versions/<v>/bin/orvix-dialer and
    /// <root>/current exists; empty when the client runs from anywhere else.
    static QString rootForExecutable(const QString& executable);
    /// The default root: $XDG_DATA_HOME (or ~/.local/share) + "/orvix-dialer".
    static QString defaultRoot();

    explicit LinuxInstaller(const QString& root);

    /// Test seam: called after each step; returning false stops there, as a kill would.
    void setStepHook(std::function<bool(Step)> hook) { m_stepHook = std::move(hook); }

    /// Installs the archive open at `fd` as `version` (already a plain version). Empty on success,
    /// else why it failed; `current` is untouched on every failure.
    QString install(int fd, const QString& version);
    /// After a failed install(): whether the archive itself was at fault (refused, no runnable
    /// binary, a wrong version or a failed start-up check), not the machine.
    bool versionRefused() const { return m_refused; }

    /// After install(): points `current` back at the version it named before and removes the
    /// new one. Empty on success, else why it failed.
    QString switchBack();
    /// Removes every installed version but those named (never the hidden work directories).
    void removeVersionsExcept(const QStringList& keep) const;

    /// What a restart runs: <root>/launcher, which keeps a version on trial and switches back
    /// from one that fails early; <root>/current/bin/orvix-dialer in a layout without it.
    QString launcher() const;
    /// The version the launcher switched back from since the last call (it leaves a note), or
    /// empty; the note is gone afterwards.
    QString takeUndoneNote() const;
    /// The last version that ran well, which the launcher switches back to (<root>/good), or empty.
    QString goodVersion() const;
    /// The version `current` points at, or empty.
    QString currentVersion() const;
    /// The version `current` named before the last install() switched it; empty before.
    QString previousVersion() const { return m_previous; }

private:
    QString unpack(int fd, const QString& into) const;
    QString probeVersion(const QString& binary, const QString& expected) const;
    QString probeStart(const QString& binary) const;
    QString switchCurrent(const QString& version) const;
    void removeLeftovers() const;
    bool step(Step s) const { return !m_stepHook || m_stepHook(s); }

    QString m_root;
    QString m_previous;
    QString m_installed;
    bool m_refused = false;
    std::function<bool(Step)> m_stepHook;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QProcess;

/// The per-user install that scripts/install lays out: <root>/versions/<version>/bin/orvix-dialer
/// beside each other, and <root>/current, a relative link to the version that runs. Installing
/// unpacks a new version beside the old ones, checks that its binary reports the expected
/// version and gets as far as its main window ("--self-check"), then switches `current` with one
/// rename; the previous version stays, and can be switched back to. Each step leaves a runnable
/// `current` behind if the process dies there. An archive that would not fit on the disk, with
/// room to spare, is declined before anything is unpacked.
///
/// install() blocks (tar and the probes run as child processes, each within its limit; tar and
/// the version probe at a lower priority, the start-up check at the client's own): it runs on a
/// thread of its own (InstallJob), never the window's, and refuses to run inside the application
/// thread's event loop. One thread at a time uses an installer; only the stop flag handed to
/// install() is touched from another, while install() runs.
class LinuxInstaller
{
public:
    enum class Step { Unpacked, Moved, Switched };

    static inline const QString kBinary = QStringLiteral("bin/orvix-dialer");
    /// Kept free beyond what the new version takes, for everything else the user writes.
    static constexpr qint64 kHeadroomBytes = 32LL * 1024 * 1024;

    /// How long each child process may take before it is killed and the install fails.
    struct Limits
    {
        int unpackMs = 120000;
        int versionMs = 15000;
        /// Loading the whole window offscreen takes longer than printing a version.
        int startCheckMs = 60000;
    };
    /// The bytes free to this user on the file system holding `path`; -1 when unknown.
    using FreeSpace = std::function<qint64(const QString& path)>;
    static qint64 freeSpaceAt(const QString& path);

    /// The install root when `executable` (resolved) is <root>/versions/<v>/bin/orvix-dialer and
    /// <root>/current exists; empty when the client runs from anywhere else.
    static QString rootForExecutable(const QString& executable);
    /// The default root: $XDG_DATA_HOME (or ~/.local/share) + "/orvix-dialer".
    static QString defaultRoot();

    explicit LinuxInstaller(const QString& root);

    /// Test seam: called after each step; returning false stops there, as a kill would.
    void setStepHook(std::function<bool(Step)> hook) { m_stepHook = std::move(hook); }
    void setLimits(const Limits& limits) { m_limits = limits; }
    /// Test seam: how free space is read.
    void setFreeSpace(FreeSpace freeSpace) { m_freeSpace = std::move(freeSpace); }

    /// Installs the archive open at `fd` as `version` (already a plain version). Empty on success,
    /// else why it failed; `current` is untouched on every failure. Once `stop` (when given) is
    /// set, from any thread, a child process still running is killed and the install ends at the
    /// next step with "stopped", leaving nothing of the new version.
    QString install(int fd, const QString& version, const std::atomic<bool>* stop = nullptr);
    /// After a failed install(): whether the archive itself was at fault (refused, no runnable
    /// binary, a wrong version or a failed start-up check), not the machine.
    bool versionRefused() const { return m_refused; }
    /// After a failed install(): whether the start-up check ran out of its limit (not refused).
    bool timedOut() const { return m_timedOut; }
    /// After an install() declined for want of room, or that ran out of it unpacking: the bytes it
    /// needs free and those that are, both once the archive is gone (on its disk a new download
    /// takes its room again); 0 and 0 otherwise.
    qint64 roomNeeded() const { return m_roomNeeded; }
    qint64 roomFree() const { return m_roomFree; }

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
    /// The version the last install() switched `current` to, until switchBack(); else empty.
    QString installedVersion() const { return m_installed; }

private:
    /// `full` says whether tar ran out of room.
    QString unpack(int fd, const QString& into, bool* full) const;
    QString probeVersion(const QString& binary, const QString& expected) const;
    QString probeStart(const QString& binary);
    /// Waits for `process` to end within `ms`, killing it on the limit or a stop; false then, and
    /// `outOfTime` (when given) says whether the limit ended it.
    bool finishes(QProcess& process, int ms, bool* outOfTime = nullptr) const;
    bool stopped() const { return m_stop && m_stop->load(); }
    QString switchCurrent(const QString& version) const;
    void removeLeftovers() const;
    bool step(Step s) const { return !m_stepHook || m_stepHook(s); }

    QString m_root;
    QString m_previous;
    QString m_installed;
    bool m_refused = false;
    bool m_timedOut = false;
    qint64 m_roomNeeded = 0;
    qint64 m_roomFree = 0;
    Limits m_limits;
    FreeSpace m_freeSpace = freeSpaceAt;
    const std::atomic<bool>* m_stop = nullptr;
    std::function<bool(Step)> m_stepHook;
};

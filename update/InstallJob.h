// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class LinuxInstaller;
class QThread;

/// Runs one LinuxInstaller::install() on a thread of its own, so the window's thread never waits
/// for the archive check, tar, the version probe or the start-up check: it goes on drawing and
/// taking calls meanwhile.
///
/// Threads: made, started and destroyed on the GUI thread, where finished() arrives. From start()
/// until finished() the installer and the archive's descriptor belong to the job's thread alone:
/// the owner touches neither. Destroying the job stops the install (a child process still
/// running is killed within a moment) and waits for its thread to end; the updater does so only
/// when the application quits.
class InstallJob : public QObject
{
    Q_OBJECT
public:
    InstallJob(LinuxInstaller* installer, int fd, const QString& version, QObject* parent = nullptr);
    ~InstallJob() override;

    void start();

signals:
    /// Once, after install() returned: empty on success, else why it failed.
    void finished(const QString& error);

private:
    LinuxInstaller* m_installer;
    int m_fd;
    QString m_version;
    std::atomic<bool> m_stop { false };
    // A QThread, not a bare one: the child processes' notifiers need its event dispatcher.
    std::unique_ptr<QThread> m_thread;
};

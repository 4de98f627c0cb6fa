// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "LauncherNote.h"
#include "LinuxInstaller.h"
#include "TransferFloor.h"
#include "UpdateManifest.h"
#include "VerifiedDownload.h"

class InstallJob;
class QNetworkAccessManager;
class QSettings;
class QTimer;
class RestartHandover;

/// The "updater": checks the update feed, offers a newer version, downloads and verifies it, and
/// installs it beside the running one in the per-user layout of scripts/install, then restarts.
/// A client running from anywhere else reports updates but does not install them. Nothing is
/// installed or restarted while the agent is busy (setBusy). The new version is started with a
/// handover (RestartHandover), through the layout's launcher, and this client quits only once it
/// has reported that it is up; otherwise `current` is switched back and this client keeps running.
/// A version refused, failing its checks or switched back from (here or by the launcher, which
/// leaves a note shown once at start) is remembered in the settings and not offered again until
/// the feed names another version or archive. A `current` the launcher could not run is said at
/// start too. An archive that would not fit on the disk is declined before it is unpacked, with
/// the room it needs said, and offered again by a check that finds that room (it is not refused);
/// so is one whose start-up check ran out of its limit, which a busy machine may cause. An install
/// that ends while the agent is busy waits in "ready" for them to be free before the new version
/// starts; quitting meanwhile switches back and removes it (it never ran through the launcher's
/// trial), and it is offered again at the next start. Lives on the GUI thread; so do all its
/// callbacks. The install itself runs on a thread of its own (InstallJob), so does the download
/// (VerifiedDownload), and the feed and the download end once they crawl (TransferFloor) or bring
/// more than their cap (a feed past UpdateManifest::kMaxBytes fails as one that could not be
/// reached), so no state waits for good and none takes all memory: each leads back to a check.
class LinuxUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY changed)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(int downloadPercent READ downloadPercent NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool canInstall READ canInstall CONSTANT)
public:
    /// What differs between the application and a test.
    struct Options
    {
        QString currentVersion = runningVersion();
        /// The per-user install root; empty when this copy cannot install updates itself.
        QString installRoot = installRootOfThisProcess();
        /// Where private download directories are made.
        QString downloadParent = defaultDownloadParent();
        qint64 maxBytes = VerifiedDownload::kDefaultMaxBytes;
        /// The windows in which the feed and the download must each move TransferFloor's floor.
        int feedStallWindowMs = TransferFloor::kWindowMs;
        int downloadStallWindowMs = TransferFloor::kWindowMs;
        /// How long the install's child processes may take.
        LinuxInstaller::Limits installLimits;
        /// How free space on the install's disk is read.
        LinuxInstaller::FreeSpace freeSpace = LinuxInstaller::freeSpaceAt;
        bool timers = true;
        /// How long the new version may take to report that it is up. The launcher's trial starts
        /// only at "up", so a version that misses this limit is never taken as good, however the
        /// two lengths compare; the launcher holds "up" to the same limit of its own, should this
        /// client be gone before it runs out.
        int handoverMs = 60000;
        /// Ends this process once the new version is up; default: the application quits.
        std::function<void()> quit;
        /// The settings file that remembers a refused version; empty: the application's settings.
        QString settingsFile;
        /// What the launcher told this client when it started it.
        LauncherNote launcherNote = LauncherNote::taken();
    };

    /// The version this build reports (also `orvix-dialer --version`).
    static QString runningVersion();
    static QString installRootOfThisProcess();
    static QString defaultDownloadParent();

    LinuxUpdater(QNetworkAccessManager* nam, QObject* parent = nullptr);
    LinuxUpdater(QNetworkAccessManager* nam, Options options, QObject* parent = nullptr);
    ~LinuxUpdater() override;

    QString currentVersion() const { return m_options.currentVersion; }
    QString latestVersion() const { return m_latestVersion; }
    bool updateAvailable() const { return m_updateAvailable; }
    QString releaseNotes() const { return m_releaseNotes; }
    QString state() const { return m_state; }
    int downloadPercent() const { return m_downloadPercent; }
    QString errorMessage() const { return m_errorMessage; }
    bool canInstall() const { return !m_options.installRoot.isEmpty(); }
    QString installRoot() const { return m_options.installRoot; }

    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void downloadAndInstall();
    Q_INVOKABLE void dismiss();

    /// Whether the agent is busy: a call or its wrap-up, or an inbound call ringing, waiting or
    /// being answered. A verified update waits in "ready" until that ends, and a new version that
    /// is up waits for it before this client quits.
    void setBusy(bool busy);

    static bool isNewer(const QString& a, const QString& b) { return UpdateManifest::isNewer(a, b); }
    static bool isTrustedDownload(const QString& url) { return UpdateManifest::isTrustedDownload(url); }

    /// The settings keys of the last refused offer: its version and digest (empty: any digest).
    static inline const QString kRefusedVersionKey = QStringLiteral("update/refusedVersion");
    static inline const QString kRefusedDigestKey = QStringLiteral("update/refusedDigest");
    /// The offer being installed, so a switch back by the launcher refuses that very archive.
    static inline const QString kTrialVersionKey = QStringLiteral("update/trialVersion");
    static inline const QString kTrialDigestKey = QStringLiteral("update/trialDigest");

    /// Test seam: the download, for planting a link before its file is created.
    VerifiedDownload* download() const { return m_download; }

signals:
    void changed();

private:
    void check(bool userAsked);
    void endFailedCheck(bool userAsked, const QString& message);
    void onDownloadFinished(VerifiedDownload::Outcome outcome);
    void installWhenIdle();
    void onInstalled(const QString& version, const QString& error);
    void startNewVersion();
    QString roomMessage(const QString& version, qint64 needed, qint64 free) const;
    void onNewVersionUp();
    void onNewVersionFailed(const QString& reason);
    bool installUnderWay() const;
    void fail(const QString& message);
    void setState(const QString& state);
    std::unique_ptr<QSettings> settings() const;
    void refuse(const QString& version, const QString& sha256);
    bool refused(const UpdateManifest& m) const;
    void readLauncherNote();

    QNetworkAccessManager* m_nam;
    Options m_options;
    VerifiedDownload* m_download;
    QTimer* m_repeat;
    std::unique_ptr<LinuxInstaller> m_installer; // the install under way, or whose new version starts
    InstallJob* m_job = nullptr; // while the installer runs on its thread
    RestartHandover* m_handover = nullptr;
    QString m_latestVersion;
    QString m_releaseNotes;
    QString m_state = QStringLiteral("idle");
    QString m_errorMessage;
    QString m_downloadUrl;
    QString m_expectedSha256;
    QString m_pendingVersion; // the verified download's version, held while a call is up
    QString m_refusedVersion; // refused with m_refusedDigest: not offered again until the feed changes
    QString m_refusedDigest;
    QString m_installingVersion; // the offer being installed, and its digest
    QString m_installingDigest;
    int m_downloadPercent = 0;
    bool m_updateAvailable = false;
    bool m_dismissed = false;
    bool m_busy = false;
    bool m_quitWhenIdle = false; // the new version is up and waits for this one to quit
    bool m_startWhenIdle = false; // installed while the agent became busy: started once free
    // The offer declined for want of room, and the room it needs: offered again once it is there.
    QString m_roomVersion;
    QString m_roomDigest;
    qint64 m_roomNeeded = 0;
    bool m_holdNotice = false; // a switch back at start is shown until the agent acts on it
};

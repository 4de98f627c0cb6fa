// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LinuxUpdater.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <unistd.h>
#include <utility>

#include "InstallJob.h"
#include "LinuxInstaller.h"
#include "LogRedact.h"
#include "ReplyLimit.h"
#include "RestartHandover.h"
#include "SingleInstance.h"

#ifndef ORVIX_APP_VERSION
#error "ORVIX_APP_VERSION must name the version of this build"
#endif

namespace {
constexpr int kFirstCheckMs = 8000;
// The product is 21,600,000 ms, which fits an int; a much longer interval would need checking
// against the limit of about 24.8 days.
constexpr int kRepeatMs = 6 * 60 * 60 * 1000;
const QString kArchiveName = QStringLiteral("orvix-dialer-update.tar.gz");

// Marks where a text from the feed or an error begins and ends in a log line written with
// noquote(). An inner quote is escaped, so a"b is logged as "a\"b".
QString quoted(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The call is queued, so the slot that asked for the quit returns before the event loop is told to
// end.
void quitApplication()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
} // namespace

QString LinuxUpdater::runningVersion()
{
    return QStringLiteral(ORVIX_APP_VERSION);
}

QString LinuxUpdater::installRootOfThisProcess()
{
    return LinuxInstaller::rootForExecutable(QCoreApplication::applicationFilePath());
}

QString LinuxUpdater::defaultDownloadParent()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/orvix-dialer/updates");
}

LinuxUpdater::LinuxUpdater(QNetworkAccessManager* nam, QObject* parent)
    : LinuxUpdater(nam, Options(), parent)
{
}

LinuxUpdater::LinuxUpdater(QNetworkAccessManager* nam, Options options, QObject* parent)
    : QObject(parent)
    , m_nam(nam)
    , m_options(std::move(options))
    , m_download(new VerifiedDownload(this))
    , m_repeat(new QTimer(this))
{
    // Filled in once here, so later code calls m_options.quit() without testing it for empty.
    if (!m_options.quit)
        m_options.quit = quitApplication;
    m_download->setMaxBytes(m_options.maxBytes);
    m_download->setStallWindowMs(m_options.downloadStallWindowMs);
    connect(m_download, &VerifiedDownload::progress, this, [this](qint64 received, qint64 total) {
        // The total is -1 while the server has not told the size; this test also keeps the
        // division below away from zero.
        if (total < 1)
            return;
        // Multiplying first keeps the fraction: 512 of 2048 bytes gives 51200 / 2048 = 25. The
        // product is 64 bits wide, and changed() goes out only when the whole percent moves, not
        // with every block received.
        const int percent = int(received * 100 / total);
        if (percent != m_downloadPercent) {
            m_downloadPercent = percent;
            emit changed();
        }
    });
    connect(m_download, &VerifiedDownload::finished, this, &LinuxUpdater::onDownloadFinished);
    {
        // The refused pair has to be in memory before the first check can compare an offer with
        // it. The extra scope closes this settings object before readLauncherNote() opens its own.
        const auto s = settings();
        m_refusedVersion = s->value(kRefusedVersionKey).toString();
        m_refusedDigest = s->value(kRefusedDigestKey).toString();
    }
    readLauncherNote();
    // Both timers call check(false), so a failure in the background shows no message. With timers
    // off, a check starts only when it is asked for.
    if (m_options.timers) {
        QTimer::singleShot(kFirstCheckMs, this, [this] { check(false); });
        m_repeat->setInterval(kRepeatMs);
        connect(m_repeat, &QTimer::timeout, this, [this] { check(false); });
        m_repeat->start();
    }
}

LinuxUpdater::~LinuxUpdater()
{
    // Quitting mid-install stops it; its thread ends before the installer goes.
    delete std::exchange(m_job, nullptr);
    // Quitting before the new version said it is up: it is stopped, and the next start runs this one.
    if (m_installer && !m_installer->installedVersion().isEmpty()) {
        // The handover goes first, so it can no longer report up or failed while `current` is
        // being switched back. After a successful start onNewVersionUp() has already reset
        // m_installer, so an ordinary quit does not come through here.
        delete std::exchange(m_handover, nullptr);
        const QString error = m_installer->switchBack();
        if (!error.isEmpty())
            qWarning().noquote() << "[Updater] could not switch back" << quoted(error);
    }
}

// Opens a new settings object on each call and hands it to the caller; its changes are written at
// the latest when it is destroyed. Callers keep it in a short scope, so two of them do not
// overlap.
std::unique_ptr<QSettings> LinuxUpdater::settings() const
{
    if (m_options.settingsFile.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(m_options.settingsFile, QSettings::IniFormat);
}

// Ends a check that got no usable manifest. With a 404, a user's check ends in "check-failed" with
// its message, while a timed one goes back to "idle" with the message left as check() cleared it.
void LinuxUpdater::endFailedCheck(bool userAsked, const QString& message)
{
    // A timed check that failed says nothing: the agent did not ask.
    if (userAsked)
        m_errorMessage = message;
    setState(userAsked ? QStringLiteral("check-failed") : QStringLiteral("idle"));
    emit changed();
}

// Remembers one refused offer, in memory for this run and in the settings for later ones; a new
// refusal replaces the one before. An empty digest refuses every archive of that version.
void LinuxUpdater::refuse(const QString& version, const QString& sha256)
{
    qWarning().noquote() << "[Updater] version" << quoted(version)
                         << "refused — not offered again until the feed changes";
    m_refusedVersion = version;
    m_refusedDigest = sha256;
    const auto s = settings();
    s->setValue(kRefusedVersionKey, version);
    s->setValue(kRefusedDigestKey, sha256);
    // Written out at once, so the refusal is kept even if the process ends abruptly soon after.
    s->sync();
}

// With 2.1.0 and digest A remembered, 2.1.0 with digest A is refused, but 2.1.0 with digest B is a
// new archive and may be offered. If no digest was remembered, the version alone decides.
bool LinuxUpdater::refused(const UpdateManifest& m) const
{
    return !m_refusedVersion.isEmpty() && m.version == m_refusedVersion
        && (m_refusedDigest.isEmpty() || m.sha256 == m_refusedDigest);
}

// Runs inside the constructor, before anyone can be connected to changed(), so it sets m_state
// directly. If both notices apply, the one about the undone version replaces the one about the
// damaged version.
void LinuxUpdater::readLauncherNote()
{
    const LauncherNote& told = m_options.launcherNote;
    if (told.kind == LauncherNote::Kind::Damaged) {
        m_errorMessage = QStringLiteral("The version set to run was missing or damaged — you're on v%1")
                             .arg(m_options.currentVersion);
        m_state = QStringLiteral("error");
        m_holdNotice = true;
    }
    // The launcher switched back from a version that failed soon after it started: its note on
    // disk, or what it told this client when the disk had no room for the note.
    QString version = canInstall() ? LinuxInstaller(m_options.installRoot).takeUndoneNote() : QString();
    if (version.isEmpty() && told.kind == LauncherNote::Kind::Undone)
        version = told.version;
    if (version.isEmpty())
        return;
    // The stored digest counts only if it was saved for this very version. If the note names 2.1.0
    // and the trial keys hold 2.0.0, the digest stays empty and refuse() then blocks every archive
    // of 2.1.0.
    auto s = settings();
    const QString digest
        = s->value(kTrialVersionKey).toString() == version ? s->value(kTrialDigestKey).toString() : QString();
    s->remove(kTrialVersionKey);
    s->remove(kTrialDigestKey);
    // Closes this settings object, which writes out the removals, before refuse() opens another on
    // the same store.
    s.reset();
    refuse(version, digest);
    m_latestVersion = version;
    m_errorMessage = QStringLiteral("Version %1 stopped soon after it started and was undone — you're on v%2")
                         .arg(version, m_options.currentVersion);
    m_state = QStringLiteral("error");
    m_holdNotice = true;
}

// Emits changed() only when the state really differs. Callers that also changed a message or a
// flag therefore emit it themselves, or a second error in a row would not reach the window.
void LinuxUpdater::setState(const QString& state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit changed();
}

// Asking by hand counts as having seen the start-up notice, so the hold is lifted first and timed
// checks work again from here on.
void LinuxUpdater::checkForUpdates()
{
    m_holdNotice = false;
    check(true);
}

// Sends the feed request and returns; the outcome arrives in the lambda connected to finished. The
// state then leaves "checking" for "available", "checked", "error", "check-failed" or "idle".
void LinuxUpdater::check(bool userAsked)
{
    // A timed check leaves the notice of a switched-back version up until the agent has seen it.
    if (!userAsked && m_holdNotice)
        return;
    // "ready" needs no test of its own: in that state either m_pendingVersion is set, while a
    // download waits, or m_installer exists, while an installed version waits to be started.
    if (m_state == QLatin1String("downloading") || m_state == QLatin1String("checking")
        || m_state == QLatin1String("installing") || !m_pendingVersion.isEmpty() || m_installer)
        return;
    setState(QStringLiteral("checking"));
    m_errorMessage.clear();

    const QUrl feed = UpdateManifest::feedUrl();
    // Tested before the request is made, so nothing is sent to a feed address that does not pass.
    if (!UpdateManifest::isSecureTransport(feed)) {
        qWarning().noquote() << "[Updater] refusing insecure feed:" << feed.toString();
        endFailedCheck(userAsked, QStringLiteral("Couldn't reach the update server"));
        return;
    }
    QNetworkRequest request(feed);
    // AlwaysNetwork passes over Qt's own cache, and the Cache-Control header below asks proxies on
    // the way for a fresh answer too. An old manifest would hide a new version.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect to another scheme, host or port ends the reply with an error, which is handled
    // below like any other failed check.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    QNetworkReply* reply = m_nam->get(request);
    TransferFloor::watch(reply, m_options.feedStallWindowMs);
    // Read whole at its end: a feed that sends without end fails at the cap, not when memory ends.
    ReplyLimit::apply(reply, UpdateManifest::kMaxBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, userAsked, feed] {
        // The reply is still emitting its signal here, so it is deleted later from the event loop.
        // Being first, this covers every return below.
        reply->deleteLater();
        // An offer already on its way in is not replaced by a check that was still out.
        if (installUnderWay()) {
            qInfo("[Updater] check answered while an update installs — ignored");
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // The feed server's reason phrase, and a redirect's path, are its own words.
            if (TransferFloor::ended(reply))
                qInfo("[Updater] check failed: the feed stalled");
            else if (ReplyLimit::exceeded(reply))
                qInfo("[Updater] check failed: the answer is larger than any manifest");
            else
                qInfo().noquote() << "[Updater] check failed:" << logError(reply->errorString(), feed);
            // Without an HTTP answer the attribute is empty and the status becomes 0, which gives
            // the general message. Only a real 404 says that nothing has been published.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            endFailedCheck(userAsked,
                status == 404 ? QStringLiteral("No update has been published yet")
                              : QStringLiteral("Couldn't reach the update server"));
            return;
        }
        const UpdateManifest m = UpdateManifest::parse(reply->readAll());
        if (!m.readable) {
            // Something answered in the feed's place (a portal's sign-in page, a proxy): the feed
            // was not reached, which is not the same as nothing newer on it.
            qInfo("[Updater] check failed: the answer is no manifest");
            endFailedCheck(userAsked, QStringLiteral("Couldn't reach the update server"));
            return;
        }
        m_latestVersion = m.version;
        m_releaseNotes = m.notes;
        m_downloadUrl = m.url;
        m_expectedSha256 = m.sha256;
        const QString refusal = m.refusal(m_options.currentVersion);
        if (!refusal.isEmpty()) {
            qWarning().noquote() << "[Updater] refusing update:" << quoted(refusal)
                                 << quoted(logUrl(QUrl(m.url, QUrl::StrictMode), feed));
            // downloadAndInstall() fetches nothing while this address is empty; it starts a new
            // check instead.
            m_downloadUrl.clear();
            m_errorMessage = refusal;
            setState(QStringLiteral("error"));
            emit changed();
            return;
        }
        const bool newer = !m.version.isEmpty() && isNewer(m.version, m_options.currentVersion);
        if (newer && refused(m))
            qInfo().noquote() << "[Updater]" << quoted(m.version) << "was refused here before — not offered";
        // A version that is not newer, was refused before or comes after a dismissal still ends
        // the check normally, in "checked" rather than in an error.
        m_updateAvailable = newer && !m_dismissed && !refused(m);
        qInfo().noquote() << "[Updater] current=" << quoted(m_options.currentVersion)
                          << "latest=" << quoted(m_latestVersion)
                          << "updateAvailable=" << (m_updateAvailable ? "true" : "false");
        // The archive that did not fit is offered again only once there is room for it.
        if (m_updateAvailable && m.version == m_roomVersion && m.sha256 == m_roomDigest) {
            // A negative figure does not block the offer. With 300 MB needed and 200 MB free the
            // check ends in the room message; with 300 MB free the offer goes through.
            const qint64 free = m_options.freeSpace(m_options.installRoot + QStringLiteral("/versions"));
            if (free >= 0 && free < m_roomNeeded) {
                qInfo().noquote() << "[Updater]" << quoted(m.version) << "still has no room:" << m_roomNeeded
                                  << "bytes needed," << free << "free";
                fail(roomMessage(m.version, m_roomNeeded, free));
                return;
            }
        }
        setState(m_updateAvailable ? QStringLiteral("available") : QStringLiteral("checked"));
        emit changed();
    });
}

// Takes up the offer of the last check. Without a usable offer it checks again and stops there, so
// the agent has to accept what that check finds.
void LinuxUpdater::downloadAndInstall()
{
    // "checking" is not listed, so an earlier offer can be accepted while a new check is still
    // out. The answer to that check then sees installUnderWay() and leaves the version, address
    // and digest alone.
    if (m_state == QLatin1String("downloading") || m_state == QLatin1String("installing")
        || !m_pendingVersion.isEmpty() || m_installer)
        return;
    // Only an offer that a check found newer, and that passed the feed's rules, is fetched.
    if (m_downloadUrl.isEmpty() || !m_updateAvailable) {
        check(true);
        return;
    }
    if (!canInstall()) {
        fail(QStringLiteral("This copy can't update itself — install the new version with its package"));
        return;
    }
    if (!m_download->start(QUrl(m_downloadUrl), m_expectedSha256, m_options.downloadParent, kArchiveName)) {
        m_errorMessage = QStringLiteral("Could not write the update file");
        setState(QStringLiteral("error"));
        return;
    }
    m_pendingVersion.clear();
    // Reset before the state changes, so whoever reacts to "downloading" reads 0 and not the 100
    // of an earlier download.
    m_downloadPercent = 0;
    setState(QStringLiteral("downloading"));
}

// Only Verified leads on to an install. The other outcomes end in "error" but leave the offer and
// its address in place, so downloadAndInstall() can try again without a new check.
void LinuxUpdater::onDownloadFinished(VerifiedDownload::Outcome outcome)
{
    switch (outcome) {
    case VerifiedDownload::Verified:
        m_downloadPercent = 100;
        // m_latestVersion still names the archive just verified, because answers to checks are
        // ignored while installUnderWay() holds. The digest is copied along with it for a later
        // refusal or room record.
        m_pendingVersion = m_latestVersion;
        m_installingDigest = m_expectedSha256;
        setState(QStringLiteral("ready"));
        installWhenIdle();
        return;
    case VerifiedDownload::CannotWrite:
        m_errorMessage = QStringLiteral("Could not write the update file");
        break;
    case VerifiedDownload::Failed:
        m_errorMessage = QStringLiteral("Download failed — please try again");
        break;
    case VerifiedDownload::RedirectRefused:
        m_errorMessage = QStringLiteral("Update rejected: unexpected download location");
        break;
    case VerifiedDownload::TooLarge:
        m_errorMessage = QStringLiteral("Update was larger than allowed and was discarded");
        break;
    case VerifiedDownload::Mismatch:
        m_errorMessage = QStringLiteral("Update failed verification and was discarded");
        break;
    case VerifiedDownload::Stalled:
        m_errorMessage = QStringLiteral("The download stalled — please try again");
        break;
    }
    setState(QStringLiteral("error"));
    emit changed();
}

// Asked when the answer to a check arrives. It leaves out "checking", which is the normal state at
// that moment; with it, every answer would be thrown away.
bool LinuxUpdater::installUnderWay() const
{
    return m_state == QLatin1String("downloading") || m_state == QLatin1String("ready")
        || m_state == QLatin1String("installing") || !m_pendingVersion.isEmpty() || m_installer;
}

// Acts only on a change from busy to free, and then takes one waiting step, the furthest along
// first: quit for a version that is up, start an installed one, or install a verified download.
// Each flag is cleared before its step runs, so the step is not repeated after the next call.
void LinuxUpdater::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        return;
    if (m_quitWhenIdle) {
        m_quitWhenIdle = false;
        m_options.quit();
    } else if (m_startWhenIdle) {
        m_startWhenIdle = false;
        startNewVersion();
    } else if (!m_pendingVersion.isEmpty()) {
        installWhenIdle();
    }
}

// Reached when a download is verified and again from setBusy(false). While the agent is busy it
// changes nothing, and m_pendingVersion keeps the update for the next try.
void LinuxUpdater::installWhenIdle()
{
    if (m_busy) {
        qInfo("[Updater] update ready — waiting for the agent to be free");
        return;
    }
    const QString version = m_pendingVersion;
    // From here m_installer takes over from m_pendingVersion as the sign that an install is under
    // way. If the pending version stayed set, setBusy(false) would start a second install.
    m_pendingVersion.clear();
    m_installingVersion = version;
    setState(QStringLiteral("installing"));
    qInfo().noquote() << "[Updater] installing" << quoted(m_download->path());
    m_installer = std::make_unique<LinuxInstaller>(m_options.installRoot);
    m_installer->setLimits(m_options.installLimits);
    m_installer->setFreeSpace(m_options.freeSpace);
    // The window goes on meanwhile: calls ring, the agent may get busy.
    m_job = new InstallJob(m_installer.get(), m_download->fd(), version, this);
    // Connected before start(), so the end of even a very short install is not missed. The job
    // uses m_installer and the download's open file, so both must stay until it has finished.
    connect(m_job, &InstallJob::finished, this,
        [this, version](const QString& error) { onInstalled(version, error); });
    m_job->start();
}

QString LinuxUpdater::roomMessage(const QString& version, qint64 needed, qint64 free) const
{
    // Rounds up to whole megabytes: 1 byte gives 1 and 1,048,577 bytes give 2. A negative figure
    // counts as 0.
    const auto megabytes
        = [](qint64 bytes) { return (qMax<qint64>(bytes, 0) + 1024 * 1024 - 1) / (1024 * 1024); };
    return QStringLiteral("Not enough disk space for v%1 — it needs %2 MB free, only %3 MB are")
        .arg(version)
        .arg(megabytes(needed))
        .arg(megabytes(free));
}

// Sorts the end of an install into four cases: no room, version refused, another failure, or
// installed. Only a refused version is remembered as refused; the other failures leave it on offer
// unless the agent dismissed it meanwhile.
void LinuxUpdater::onInstalled(const QString& version, const QString& error)
{
    m_job->deleteLater();
    m_job = nullptr;
    // The job read the archive through this download's descriptor, so it is discarded only now
    // that the job has ended.
    m_download->discard();
    if (!error.isEmpty()) {
        qWarning().noquote() << "[Updater] install failed" << quoted(error);
        // Read out before reset(), which destroys the installer that holds these answers. It has
        // to be gone before fail(), since check() and downloadAndInstall() do nothing while it
        // exists.
        const bool versionRefused = m_installer->versionRefused();
        const bool timedOut = m_installer->timedOut();
        const qint64 needed = m_installer->roomNeeded();
        const qint64 free = m_installer->roomFree();
        m_installer.reset();
        if (needed > 0) {
            // Not the archive's fault: kept on offer, and offered again once there is room.
            m_roomVersion = version;
            m_roomDigest = m_installingDigest;
            m_roomNeeded = needed;
            m_updateAvailable = !m_dismissed;
            fail(roomMessage(version, needed, free));
            return;
        }
        if (versionRefused) {
            // Fetching the same archive again would fail the same way.
            refuse(version, m_installingDigest);
            m_updateAvailable = false;
            fail(QStringLiteral("Version %1 was refused — it won't be offered again").arg(version));
            return;
        }
        m_updateAvailable = !m_dismissed;
        fail(timedOut ? QStringLiteral("The new version took too long to start on this PC — please try again")
                      : QStringLiteral("The install failed — please try again"));
        return;
    }
    m_roomVersion.clear();
    m_roomDigest.clear();
    m_roomNeeded = 0;
    {
        // Saved before the new version is started. If the launcher undoes it later,
        // readLauncherNote() finds the digest here at the next start and refuses just that
        // archive.
        const auto s = settings();
        s->setValue(kTrialVersionKey, version);
        s->setValue(kTrialDigestKey, m_installingDigest);
        s->sync();
    }
    // A call that came in during the install is not shared with a starting client.
    if (m_busy) {
        qInfo("[Updater] installed — starting it once the agent is free");
        m_startWhenIdle = true;
        // Nothing runs meanwhile: it waits for the call's end, as a download does.
        setState(QStringLiteral("ready"));
        return;
    }
    startNewVersion();
}

// Called straight after an install, or from setBusy(false) if the agent was busy then. m_installer
// stays alive, because both answers of the handover still need it.
void LinuxUpdater::startNewVersion()
{
    setState(QStringLiteral("installing"));
    qInfo().noquote() << "[Updater] installed; starting it" << quoted(m_installer->launcher());
    delete m_handover;
    m_handover = new RestartHandover(this);
    connect(m_handover, &RestartHandover::up, this, &LinuxUpdater::onNewVersionUp);
    connect(m_handover, &RestartHandover::failed, this, &LinuxUpdater::onNewVersionFailed);
    // Both processes run side by side for a while, so the new one is given this one's process id.
    // The handover then ends in onNewVersionUp() or onNewVersionFailed().
    m_handover->start(m_installer->launcher(),
        { SingleInstance::kWaitPidArgument, QString::number(::getpid()) }, m_options.handoverMs);
}

void LinuxUpdater::onNewVersionUp()
{
    // The switch stands: what is older than the version it replaced goes, but for the one the
    // launcher switches back to should the new one fail its trial.
    m_installer->removeVersionsExcept({ m_installer->currentVersion(), m_installer->previousVersion(),
        m_options.currentVersion, m_installer->goodVersion() });
    // Must happen before the quit: the destructor switches back whenever an installer with an
    // installed version is still there, which would undo the update that has just succeeded.
    m_installer.reset();
    if (m_busy) {
        qInfo("[Updater] the new version is up — quitting once the agent is free");
        m_quitWhenIdle = true;
        return;
    }
    qInfo("[Updater] the new version is up — quitting");
    m_options.quit();
}

void LinuxUpdater::onNewVersionFailed(const QString& reason)
{
    qWarning().noquote() << "[Updater] the new version did not start" << quoted(reason);
    // Switched back before anything else, so the next start runs this version again. If that fails
    // it is only logged, and this client keeps running either way.
    const QString error = m_installer->switchBack();
    if (!error.isEmpty())
        qWarning().noquote() << "[Updater] could not switch back" << quoted(error);
    m_installer.reset();
    if (!RestartHandover::newVersionAtFault(reason)) {
        // This machine could not start it: the version itself may well be fine.
        m_updateAvailable = !m_dismissed;
        fail(QStringLiteral("The install failed — please try again"));
        return;
    }
    // m_pendingVersion was emptied when the install began, so the version comes from
    // m_installingVersion, together with the digest of the same archive.
    refuse(m_installingVersion, m_installingDigest);
    m_updateAvailable = false;
    fail(QStringLiteral("The new version didn't start — staying on this one"));
}

void LinuxUpdater::fail(const QString& message)
{
    m_errorMessage = message;
    setState(QStringLiteral("error"));
    emit changed();
}

// m_dismissed stays set for as long as this object lives, so later checks in this run end in
// "checked" even when a newer version is found. A restart of the client offers it again.
void LinuxUpdater::dismiss()
{
    m_holdNotice = false;
    m_updateAvailable = false;
    m_dismissed = true;
    // An install under way goes on, and says so until it ends.
    if (!m_installer)
        setState(QStringLiteral("idle"));
    emit changed();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LinuxInstaller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

#include "ArchiveCheck.h"
#include "UpdateManifest.h"

namespace {
// How often a wait for a child looks at the stop flag.
constexpr int kStopPollMs = 50;
const QString kIncoming = QStringLiteral(".incoming-");
const QString kRetired = QStringLiteral(".retired-");

// A link is removed itself, never what it points at.
void removeEntry(const QFileInfo& entry)
{
    if (entry.isSymLink() || !entry.isDir())
        QFile::remove(entry.filePath());
    else
        QDir(entry.filePath()).removeRecursively();
}

// A plain version from a small file of the layout's own; a link or anything else reads as none.
QString readNote(const QString& path)
{
    const QFileInfo info(path);
    QFile note(path);
    if (info.isSymLink() || !info.isFile() || info.size() > 64 || !note.open(QIODevice::ReadOnly))
        return QString();
    const QString version = QString::fromLatin1(note.readAll()).trimmed();
    return UpdateManifest::isPlainVersion(version) ? version : QString();
}

QString makeTempDir(const QString& pattern)
{
    QByteArray tmpl = QFile::encodeName(pattern + QStringLiteral("XXXXXX"));
    return ::mkdtemp(tmpl.data()) ? QFile::decodeName(tmpl) : QString();
}

// Inside the application thread's event loop: the window's thread, drawing and taking calls.
bool onTheWindowsThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() && QThread::currentThread()->loopLevel() > 0;
}

// Unpacking and the version probe yield to the calls and the window running beside them.
void startLowered(QProcess& process)
{
    process.setChildProcessModifier([] { [[maybe_unused]] const int niceness = ::nice(10); });
}

// The bytes of the archive at `fd` when it lies on the same file system as `dir`, else 0.
qint64 archiveBytesBeside(int fd, const QString& dir)
{
    struct stat archive;
    struct stat target;
    if (::fstat(fd, &archive) != 0 || ::stat(QFile::encodeName(dir).constData(), &target) != 0
        || archive.st_dev != target.st_dev)
        return 0;
    return qint64(archive.st_size);
}
} // namespace

QString LinuxInstaller::rootForExecutable(const QString& executable)
{
    const QFileInfo exe(QFileInfo(executable).canonicalFilePath());
    QDir dir = exe.dir(); // <root>/versions/<v>/bin
    if (exe.fileName() != QLatin1String("orvix-dialer") || dir.dirName() != QLatin1String("bin")
        || !dir.cdUp() || !dir.cdUp() || dir.dirName() != QLatin1String("versions") || !dir.cdUp())
        return QString();
    const QFileInfo current(dir.filePath(QStringLiteral("current")));
    return current.isSymLink() ? dir.absolutePath() : QString();
}

QString LinuxInstaller::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/orvix-dialer");
}

qint64 LinuxInstaller::freeSpaceAt(const QString& path)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

LinuxInstaller::LinuxInstaller(const QString& root)
    : m_root(root)
{
}

QString LinuxInstaller::launcher() const
{
    const QFileInfo script(m_root + QStringLiteral("/launcher"));
    if (!script.isSymLink() && script.isFile() && script.isExecutable())
        return script.filePath();
    return m_root + QStringLiteral("/current/") + kBinary;
}

QString LinuxInstaller::takeUndoneNote() const
{
    const QString path = m_root + QStringLiteral("/undone");
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists())
        return QString();
    const QString version = readNote(path);
    QFile::remove(path);
    return version;
}

QString LinuxInstaller::goodVersion() const
{
    return readNote(m_root + QStringLiteral("/good"));
}

QString LinuxInstaller::currentVersion() const
{
    const QString target = QFile::symLinkTarget(m_root + QStringLiteral("/current"));
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

QString LinuxInstaller::install(int fd, const QString& version, const std::atomic<bool>* stop)
{
    m_roomNeeded = 0;
    m_roomFree = 0;
    m_refused = false;
    m_timedOut = false;
    if (onTheWindowsThread()) {
        qCritical("[Updater] an install was started on the window's thread — refused; it runs on its own");
        return QStringLiteral("refused on the window's thread");
    }
    m_stop = stop;
    // Only while the install runs: the flag belongs to its caller.
    const auto forgetStop = qScopeGuard([this] { m_stop = nullptr; });
    const QString versions = m_root + QStringLiteral("/versions");
    if (!QDir().mkpath(versions))
        return QStringLiteral("cannot create ") + versions;
    if (version == currentVersion())
        return QStringLiteral("version already installed");
    removeLeftovers();
    m_previous = currentVersion();
    m_installed.clear();
    m_refused = true;

    QStringList files;
    qint64 unpacked = 0;
    const QString refused = ArchiveCheck::check(fd, &files, &unpacked);
    if (!refused.isEmpty())
        return QStringLiteral("archive refused: ") + refused;
    if (!files.contains(kBinary))
        return QStringLiteral("archive refused: no ") + kBinary;
    m_refused = false;
    if (stopped())
        return QStringLiteral("stopped");

    // Declined before anything is written: an archive that fills the disk fails late and leaves
    // the user's other files without room. The archive goes once the install ends, and a new
    // download takes its room again: on the same disk the room to ask for counts it.
    const qint64 archive = archiveBytesBeside(fd, versions);
    const qint64 free = m_freeSpace(versions);
    if (free >= 0 && free < unpacked + kHeadroomBytes) {
        m_roomNeeded = unpacked + kHeadroomBytes + archive;
        m_roomFree = free + archive;
        return QStringLiteral("not enough room: %1 bytes needed, %2 free").arg(m_roomNeeded).arg(m_roomFree);
    }

    const QString staging = makeTempDir(versions + QLatin1Char('/') + kIncoming);
    if (staging.isEmpty())
        return QStringLiteral("cannot create a staging directory");
    bool full = false;
    QString error = unpack(fd, staging, &full);
    if (error.isEmpty()) {
        error = probeVersion(staging + QLatin1Char('/') + kBinary, version);
        if (error.isEmpty())
            error = probeStart(staging + QLatin1Char('/') + kBinary);
        // A start-up check that ran out of time says nothing of the archive on a busy machine.
        m_refused = !error.isEmpty() && !m_timedOut;
    }
    if (stopped()) {
        error = QStringLiteral("stopped");
        m_refused = false;
        m_timedOut = false;
    }
    if (!error.isEmpty()) {
        QDir(staging).removeRecursively();
        if (full && !stopped()) {
            // The count fell short of what this file system takes: at least some more room.
            const qint64 freeNow = qMax<qint64>(m_freeSpace(versions), 0);
            m_roomNeeded = qMax(unpacked, freeNow) + kHeadroomBytes + archive;
            m_roomFree = freeNow + archive;
        }
        return error;
    }
    if (!step(Step::Unpacked))
        return QStringLiteral("stopped after unpacking");

    // An older copy of the same version (never the running one) makes room first.
    const QString target = versions + QLatin1Char('/') + version;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        const QString retired = makeTempDir(versions + QLatin1Char('/') + kRetired);
        if (retired.isEmpty()
            || ::rename(QFile::encodeName(target).constData(),
                   QFile::encodeName(retired + QStringLiteral("/old")).constData())
                != 0)
            return QStringLiteral("cannot replace ") + target;
    }
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("cannot move the new version into place");
    if (!step(Step::Moved))
        return QStringLiteral("stopped before switching");
    if (stopped()) {
        // Never switched to: nothing is left of it.
        removeEntry(QFileInfo(target));
        return QStringLiteral("stopped");
    }

    error = switchCurrent(version);
    if (!error.isEmpty())
        return error;
    m_installed = version;
    if (!step(Step::Switched))
        return QStringLiteral("stopped after switching");
    removeLeftovers();
    return QString();
}

QString LinuxInstaller::unpack(int fd, const QString& into, bool* full) const
{
    // The verified file itself, through its descriptor: its path may have been swapped since.
    QProcess tar;
    startLowered(tar);
    // Its messages in one language, for the full disk to be told from other failures.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tar.setProcessEnvironment(env);
    tar.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fd));
    tar.start(QStringLiteral("tar"),
        { QStringLiteral("-x"), QStringLiteral("-z"), QStringLiteral("-f"), QStringLiteral("-"),
            QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions"), QStringLiteral("-C"),
            into });
    if (!finishes(tar, m_limits.unpackMs))
        return QStringLiteral("unpacking failed");
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        const QString said = QString::fromUtf8(tar.readAllStandardError()).trimmed();
        *full = said.contains(QLatin1String("No space left on device"));
        return (*full ? QStringLiteral("not enough room: ") : QStringLiteral("unpacking failed: ")) + said;
    }
    return QString();
}

QString LinuxInstaller::probeVersion(const QString& binary, const QString& expected) const
{
    const QFileInfo info(binary);
    if (info.isSymLink() || !info.isFile() || !info.isExecutable())
        return QStringLiteral("the new version has no runnable binary");
    QProcess probe;
    startLowered(probe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.start(binary, { QStringLiteral("--version") });
    if (!finishes(probe, m_limits.versionMs))
        return QStringLiteral("the new version did not answer");
    const QString said = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0 || said != expected)
        return QStringLiteral("the new version reports \"%1\", expected \"%2\"").arg(said.left(64), expected);
    return QString();
}

QString LinuxInstaller::probeStart(const QString& binary)
{
    // At the client's own priority: lowered, its limit could run out on a busy PC, and a version
    // that works would be left on offer.
    QProcess probe;
    probe.setStandardOutputFile(QProcess::nullDevice());
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start(binary, { QStringLiteral("--self-check") });
    if (!finishes(probe, m_limits.startCheckMs, &m_timedOut))
        return QStringLiteral("the new version did not finish its start-up check");
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("the new version failed its start-up check");
    return QString();
}

bool LinuxInstaller::finishes(QProcess& process, int ms, bool* outOfTime) const
{
    const QDeadlineTimer deadline(ms);
    while (!process.waitForFinished(kStopPollMs)) {
        if (process.state() == QProcess::NotRunning)
            return process.error() != QProcess::FailedToStart;
        if (stopped() || deadline.hasExpired()) {
            if (outOfTime)
                *outOfTime = !stopped();
            process.kill();
            process.waitForFinished(-1);
            return false;
        }
    }
    return true;
}

QString LinuxInstaller::switchBack()
{
    if (m_installed.isEmpty() || m_previous.isEmpty())
        return QStringLiteral("nothing to switch back to");
    const QString error = switchCurrent(m_previous);
    if (!error.isEmpty())
        return error;
    removeEntry(QFileInfo(m_root + QStringLiteral("/versions/") + std::exchange(m_installed, QString())));
    return QString();
}

void LinuxInstaller::removeVersionsExcept(const QStringList& keep) const
{
    const QDir versions(m_root + QStringLiteral("/versions"));
    for (const QFileInfo& entry :
        versions.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (!keep.contains(entry.fileName()))
            removeEntry(entry);
}

QString LinuxInstaller::switchCurrent(const QString& version) const
{
    // A new link beside `current`, renamed over it: readers see the old or the new one, never none.
    const QString current = m_root + QStringLiteral("/current");
    const QString dir = makeTempDir(m_root + QStringLiteral("/.switch-"));
    if (dir.isEmpty())
        return QStringLiteral("cannot switch versions");
    const QByteArray link = QFile::encodeName(dir + QStringLiteral("/current"));
    const QByteArray target = QFile::encodeName(QStringLiteral("versions/") + version);
    const bool ok = ::symlink(target.constData(), link.constData()) == 0
        && ::rename(link.constData(), QFile::encodeName(current).constData()) == 0;
    ::unlink(link.constData());
    ::rmdir(QFile::encodeName(dir).constData());
    return ok ? QString() : QStringLiteral("cannot switch versions");
}

void LinuxInstaller::removeLeftovers() const
{
    // What a stopped install left: staging and retired directories, never a version in use.
    const QDir versions(m_root + QStringLiteral("/versions"));
    for (const QString& name : versions.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(kIncoming) || name.startsWith(kRetired))
            QDir(versions.filePath(name)).removeRecursively();
    const QDir root(m_root);
    for (const QString& name : root.entryList({ QStringLiteral(".switch-*") }, QDir::Dirs | QDir::Hidden))
        QDir(root.filePath(name)).removeRecursively();
}

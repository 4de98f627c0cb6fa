// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The install goes on beside the window's work, against the sandbox's feed and gateway: an
// inbound call's notification arrives while the new version's start-up check still runs,
// quitting mid-install stops it, an archive that would not fit is declined before it is unpacked
// and offered again once there is room, and every state of the updater leads back to a check.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "ArchiveCheck.h"
#include "GrpcWebNotificationClient.h"
#include "LinuxInstaller.h"
#include "LinuxUpdater.h"
#include "LogCapture.h"
#include "SandboxTestMain.h"
#include "StallReport.h"
#include "StallWatch.h"
#include "TestWaits.h"

namespace {
const QString kRunning = QStringLiteral("1.5.6");
const QString kClient = QStringLiteral("5b0e7c2a-1d4f-4e8a-9b3c-6a7d8e9f0a1b");
const QString kArchivePath = QStringLiteral("/update/linux/archive.tar.gz");

QString feedCase(const QString& name)
{
    return SandboxTestMain::sandbox().url(QStringLiteral("base")) + QStringLiteral("/update/linux/") + name
        + QStringLiteral(".json");
}

// Alive, and not a zombie waiting for its parent.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

QList<qint64> processesRunning(const QString& binary)
{
    QList<qint64> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (isPid && running(pid) && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == binary)
            found << pid;
    }
    return found;
}

// The niceness of a process, from its stat line.
int niceness(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -100;
    const QByteArray line = stat.readAll();
    // After the name in brackets: state is the first field, nice the seventeenth.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 16 ? fields.at(16).toInt() : -100;
}

int archiveRequests()
{
    return int(SandboxTestMain::sandbox().requests(kArchivePath).size());
}

// The states in which the version card offers "Check for updates".
bool offersACheck(const QString& state)
{
    return state == QLatin1String("idle") || state == QLatin1String("checked")
        || state == QLatin1String("check-failed") || state == QLatin1String("error");
}
} // namespace

class TestUpdateInstallWhileWorking : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_nam;
    std::unique_ptr<QTemporaryDir> m_home;
    int m_quits = 0;

    QString root() const { return m_home->filePath(QStringLiteral("orvix-dialer")); }
    QString cache() const { return m_home->filePath(QStringLiteral("cache")); }
    QString settingsFile() const { return m_home->filePath(QStringLiteral("settings.ini")); }
    // Its presence ends a held start-up check.
    QString release() const { return m_home->filePath(QStringLiteral("release")); }
    bool held() const { return QFileInfo::exists(release() + QStringLiteral(".held")); }
    QList<qint64> newVersionProcesses() const
    {
        return processesRunning(root() + QStringLiteral("/versions/1.5.7/bin/orvix-dialer"));
    }
    qint64 heldPid() const
    {
        QFile f(release() + QStringLiteral(".held"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toLongLong() : 0;
    }
    void releaseTheCheck()
    {
        QFile f(release());
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    LinuxUpdater::Options options()
    {
        LinuxUpdater::Options o;
        o.currentVersion = kRunning;
        o.installRoot = root();
        o.downloadParent = cache();
        o.settingsFile = settingsFile();
        o.timers = false;
        o.quit = [this] { ++m_quits; };
        return o;
    }
    static bool offered(LinuxUpdater& u)
    {
        u.checkForUpdates();
        return QTest::qWaitFor(
            [&] { return u.state() == QLatin1String("available"); }, TestWaits::kCeilingMs);
    }
    static bool settled(LinuxUpdater& u)
    {
        return QTest::qWaitFor([&] { return offersACheck(u.state()); }, TestWaits::kCeilingMs);
    }
    QStringList versions() const
    {
        return QDir(root() + QStringLiteral("/versions"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Serves a package of 1.5.7 whose binary is the stand-in `program`, with `padding` bytes
    // that do not compress beside it.
    void publish(const QString& program, qsizetype padding = 0)
    {
        const QString package = m_home->filePath(QStringLiteral("package"));
        QVERIFY(QDir().mkpath(package + QStringLiteral("/bin")));
        const QString binary = package + QStringLiteral("/bin/orvix-dialer");
        QFile::remove(binary);
        QVERIFY(QFile::copy(QStringLiteral(ORVIX_STANDIN_DIR "/") + program, binary));
        QFile::remove(package + QStringLiteral("/bin/padding"));
        if (padding > 0) {
            QFile pad(package + QStringLiteral("/bin/padding"));
            QVERIFY(pad.open(QIODevice::WriteOnly));
            QByteArray bytes(padding, Qt::Uninitialized);
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), padding / 4);
            pad.write(bytes);
        }
        const QString archive = m_home->filePath(QStringLiteral("package.tar.gz"));
        QProcess tar;
        tar.start(QStringLiteral("tar"),
            { QStringLiteral("--format=ustar"), QStringLiteral("-czf"), archive, QStringLiteral("-C"),
                package, QStringLiteral("bin") });
        QVERIFY(tar.waitForFinished(TestWaits::kCeilingMs));
        QCOMPARE(tar.exitCode(), 0);
        SandboxTestMain::sandbox().admin(
            "POST", QStringLiteral("update/publish"), { { "path", archive }, { "version", "1.5.7" } });
    }

private slots:
    void init()
    {
        m_quits = 0;
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/versions/1.5.6/bin")));
        QFile binary(root() + QStringLiteral("/versions/1.5.6/bin/orvix-dialer"));
        QVERIFY(binary.open(QIODevice::WriteOnly));
        binary.write("running");
        binary.close();
        QVERIFY(QFile::link(QStringLiteral("versions/1.5.6"), root() + QStringLiteral("/current")));
        QVERIFY(QDir().mkpath(cache()));
        qputenv("ORVIX_STANDIN_HOLD_CHECK", release().toUtf8());
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(QStringLiteral("newer")).toUtf8());
    }
    void cleanup()
    {
        // No start-up check is left waiting.
        QFile(release()).open(QIODevice::WriteOnly);
        qunsetenv("ORVIX_STANDIN_HOLD_CHECK");
    }

    // The window's thread turns all through the install: a call rung while the new version's
    // start-up check runs is seen then, not once the install is over; and the new version is
    // started only once the agent is free of that call.
    void inboundCallSeenWhileInstalling()
    {
        publish(QStringLiteral("update_standin_157"));
        GrpcWebNotificationClient notifications(&m_nam);
        QSignalSpy connected(&notifications, &GrpcWebNotificationClient::connectedOk);
        notifications.connectStream(kClient, QStringLiteral("device-1"), QStringLiteral("tok-1"));
        QVERIFY(connected.wait(TestWaits::kCeilingMs));
        QVERIFY(QTest::qWaitFor(
            [] {
                return SandboxTestMain::sandbox()
                           .requests(QStringLiteral("/notification.NotificationService/StreamNotifications"))
                           .size()
                    == 1;
            },
            TestWaits::kCeilingMs));

        auto u = std::make_unique<LinuxUpdater>(&m_nam, options());
        // The window's thread answers throughout: download, unpacking, the checks, the switch.
        StallWatch watch(StallWatch::Options {});
        QStringList statesWhenRung;
        // As the application does, a ringing call makes the agent busy.
        connect(&notifications, &GrpcWebNotificationClient::notificationReceived, this, [&] {
            statesWhenRung << u->state() + (held() && !QFileInfo::exists(release()) ? "+held" : "");
            u->setBusy(true);
        });
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY2(QTest::qWaitFor([&] { return u->state() == QLatin1String("installing") && held(); },
                     TestWaits::kCeilingMs),
            qPrintable(u->state() + QLatin1Char(' ') + u->errorMessage()));

        SandboxTestMain::sandbox().admin("POST", QStringLiteral("grpc/notify"),
            { { "client_id", kClient },
                { "fields", QJsonObject { { "call_id", "c-1" }, { "type", "ring" } } } });
        QTRY_COMPARE(statesWhenRung, QStringList { QStringLiteral("installing+held") });

        // Installed during the call: the new version waits for its end rather than start beside it,
        // and says it waits.
        LogCapture log;
        releaseTheCheck();
        QVERIFY(QTest::qWaitFor(
            [&] { return log.contains("[Updater] installed — starting it once the agent is free"); },
            TestWaits::kCeilingMs));
        QCOMPARE(u->state(), QStringLiteral("ready"));
        QCOMPARE(LinuxInstaller(root()).currentVersion(), QStringLiteral("1.5.7"));
        QCOMPARE(newVersionProcesses(), QList<qint64>());

        // The call ends: the new version starts, says it is up, and this client quits.
        u->setBusy(false);
        QCOMPARE(u->state(), QStringLiteral("installing"));
        QTRY_COMPARE(m_quits, 1);
        QVERIFY(watch.heartbeats() > 0);
        const QList<StallWatch::Stall> stalls = watch.stalls();
        QVERIFY2(stalls.isEmpty(), qPrintable(StallReport::text(stalls)));
        const QList<qint64> started = newVersionProcesses();
        QCOMPARE(started.size(), 1);
        for (const qint64 pid : started)
            ::kill(pid_t(pid), SIGKILL);
    }

    // Quitting while the install runs stops it at once: the start-up check is ended, nothing is
    // switched, nothing is left half-unpacked and nothing restarts.
    void quitDuringTheInstallStopsIt()
    {
        publish(QStringLiteral("update_standin_157"));
        auto u = std::make_unique<LinuxUpdater>(&m_nam, options());
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor(
            [&] { return u->state() == QLatin1String("installing") && held(); }, TestWaits::kCeilingMs));
        const qint64 check = heldPid();
        QVERIFY(check > 0);
        QVERIFY(running(check));
        // At the client's own priority: lowered, a busy PC could run it out of its limit.
        QCOMPARE(niceness(check), niceness(::getpid()));
        u.reset();
        QVERIFY(!running(check));
        QCOMPARE(LinuxInstaller(root()).currentVersion(), kRunning);
        QCOMPARE(versions(), QStringList { kRunning });
        QCOMPARE(
            QDir(cache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(m_quits, 0);
    }

    // An archive that would not fit is declined before anything is unpacked, saying the room it
    // needs; it is not refused: a check offers it again, not before there is room. The archive
    // itself takes room on the same disk while it waits to be installed: room enough only once it
    // is gone is no room, as a new download takes it again.
    void anArchiveThatCannotFitIsOfferedAgainOnceThereIsRoom_data()
    {
        QTest::addColumn<QString>("room");
        QTest::newRow("far too little") << "far too little";
        QTest::newRow("enough only without the archive") << "without the archive";
    }
    void anArchiveThatCannotFitIsOfferedAgainOnceThereIsRoom()
    {
        QFETCH(QString, room);
        releaseTheCheck();
        publish(QStringLiteral("update_standin_157"));
        // What the package takes unpacked, with the room kept free beside it, and the archive's size.
        qint64 unpacked = 0;
        qint64 archiveBytes = 0;
        {
            QFile archive(m_home->filePath(QStringLiteral("package.tar.gz")));
            QVERIFY(archive.open(QIODevice::ReadOnly));
            QCOMPARE(ArchiveCheck::check(archive.handle(), nullptr, &unpacked), QString());
            archiveBytes = archive.size();
        }
        const qint64 needed = unpacked + LinuxInstaller::kHeadroomBytes;
        // The disk's free room, less what the files in the download folder take.
        qint64 total = room == QLatin1String("far too little") ? 5 * 1024 * 1024 : needed + archiveBytes / 2;
        LinuxUpdater::Options o = options();
        o.freeSpace = [&total, this](const QString&) {
            qint64 taken = 0;
            QDirIterator files(cache(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext())
                taken += QFileInfo(files.next()).size();
            return total - taken;
        };
        auto u = std::make_unique<LinuxUpdater>(&m_nam, o);
        QVERIFY(offered(*u));
        u->downloadAndInstall();
        QVERIFY(settled(*u));
        const QString said = u->errorMessage();
        QVERIFY2(said.startsWith(QStringLiteral("Not enough disk space for v1.5.7 — it needs "))
                && said.endsWith(QStringLiteral(" MB free, only %1 MB are")
                                     .arg((total + 1024 * 1024 - 1) / (1024 * 1024))),
            qPrintable(said));
        QCOMPARE(u->state(), QStringLiteral("error"));
        QVERIFY(u->updateAvailable());
        QCOMPARE(versions(), QStringList { kRunning });
        QVERIFY(!QSettings(settingsFile(), QSettings::IniFormat).contains(LinuxUpdater::kRefusedVersionKey));

        // Still no room: said again, and nothing fetched for it.
        const int fetched = archiveRequests();
        u->checkForUpdates();
        QVERIFY(settled(*u));
        QCOMPARE(u->errorMessage(), said);
        QCOMPARE(archiveRequests(), fetched);

        // Room for the archive and what it unpacks to: offered, and it installs.
        total = needed + archiveBytes + 1024 * 1024;
        QVERIFY(offered(*u));
        QVERIFY(u->updateAvailable());
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return LinuxInstaller(root()).currentVersion() == QLatin1String("1.5.7")
                    || offersACheck(u->state());
            },
            TestWaits::kCeilingMs));
        QCOMPARE(u->errorMessage(), QString());
        QCOMPARE(LinuxInstaller(root()).currentVersion(), QStringLiteral("1.5.7"));
        u.reset();
        for (const qint64 pid : newVersionProcesses())
            ::kill(pid_t(pid), SIGKILL);
    }

    // From every state the agent gets back to "Check for updates": by itself (a stall limit, a
    // start-up check's limit, the agent becoming free) or by the one control that state offers.
    void everyStateLeadsBackToACheck_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("feed");
        // What the agent reads where the check is offered again.
        QTest::addColumn<QString>("said");
        const QString refused = QStringLiteral("Version 1.5.7 was refused — it won't be offered again");
        QTest::newRow("idle") << "idle"
                              << ""
                              << "";
        QTest::newRow("checking, the feed crawls") << "checking"
                                                   << "crawl-newer"
                                                   << "Couldn't reach the update server";
        QTest::newRow("checked") << "checked"
                                 << "same"
                                 << "";
        QTest::newRow("check-failed") << "check-failed"
                                      << "missing"
                                      << "No update has been published yet";
        QTest::newRow("available, dismissed") << "available"
                                              << "newer"
                                              << "";
        QTest::newRow("downloading, the download crawls") << "downloading"
                                                          << "crawl"
                                                          << "The download stalled — please try again";
        // Slower than its window is long, but well above the floor: it completes and installs (the
        // package's start-up check fails, as in every row that installs).
        QTest::newRow("downloading, a steady download longer than its window") << "downloading"
                                                                               << "steady" << refused;
        QTest::newRow("ready while the agent is busy") << "ready"
                                                       << "newer" << refused;
        // A check that runs out of time is not the archive's fault: it stays on offer.
        QTest::newRow("installing, the start-up check hangs")
            << "installing"
            << "newer"
            << "The new version took too long to start on this PC — please try again";
        QTest::newRow("error") << "error"
                               << "off-host"
                               << "Update rejected: unexpected download location";
    }
    void everyStateLeadsBackToACheck()
    {
        QFETCH(QString, state);
        QFETCH(QString, feed);
        QFETCH(QString, said);
        if (state != QLatin1String("installing"))
            releaseTheCheck();
        // A package that takes a few of the steady download's windows.
        publish(
            QStringLiteral("update_standin_157_fails_check"), feed == QLatin1String("steady") ? 2 << 20 : 0);
        if (!feed.isEmpty())
            qputenv("ORVIX_LINUX_FEED_URL", feedCase(feed).toUtf8());
        // Short limits only on the transfer the row waits out: elsewhere a slow machine must not
        // meet them. The steady download's window holds forty times the floor.
        LinuxUpdater::Options o = options();
        if (feed == QLatin1String("crawl-newer"))
            o.feedStallWindowMs = 300;
        if (feed == QLatin1String("crawl"))
            o.downloadStallWindowMs = 300;
        if (feed == QLatin1String("steady"))
            o.downloadStallWindowMs = 1000;
        if (state == QLatin1String("installing"))
            o.installLimits.startCheckMs = 300;
        auto u = std::make_unique<LinuxUpdater>(&m_nam, o);

        // Into the state.
        if (state == QLatin1String("ready"))
            u->setBusy(true);
        if (state == QLatin1String("checking")) {
            u->checkForUpdates();
        } else if (state != QLatin1String("idle")) {
            u->checkForUpdates();
            QVERIFY(QTest::qWaitFor(
                [&] { return u->state() != QLatin1String("checking"); }, TestWaits::kCeilingMs));
        }
        if (state == QLatin1String("downloading") || state == QLatin1String("ready")
            || state == QLatin1String("installing")) {
            QCOMPARE(u->state(), QStringLiteral("available"));
            u->downloadAndInstall();
        }
        if (state == QLatin1String("ready") || state == QLatin1String("installing"))
            QVERIFY(QTest::qWaitFor([&] { return u->state() == state; }, TestWaits::kCeilingMs));
        QCOMPARE(u->state(), state);

        // And out of it.
        if (state == QLatin1String("available"))
            u->dismiss();
        if (state == QLatin1String("ready"))
            u->setBusy(false);
        QVERIFY2(settled(*u), qPrintable(u->state()));
        QCOMPARE(u->errorMessage(), said);
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).contains(LinuxUpdater::kRefusedVersionKey),
            said.contains(QLatin1String("refused")));
        u->checkForUpdates();
        QCOMPARE(u->state(), QStringLiteral("checking"));
        QCOMPARE(m_quits, 0);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestUpdateInstallWhileWorking)
#include "tst_UpdateInstallWhileWorking.moc"

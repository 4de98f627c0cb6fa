// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The verified download against the sandbox: a transfer dropped half-way, a flipped byte, an
// oversized file, a redirect to another host and a link planted where the file goes each end in
// "error" with the reason, leave the installed version as it was and leave no file behind.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include "BusyCores.h"
#include "LinuxInstaller.h"
#include "LinuxUpdater.h"
#include "SandboxTestMain.h"
#include "StallReport.h"
#include "StallWatch.h"
#include "TestWaits.h"

namespace {
// Doubles as the updater's current version and the only entry expected under versions; init()
// spells 1.5.6 out in its paths, so both change together.
const QString kRunningVersion = QStringLiteral("1.5.6");

// The name picks the feed: "drop" gives the sandbox's base address followed by
// /update/linux/drop.json.
QString downloadFeedCase(const QString& name)
{
    return SandboxTestMain::sandbox().url(QStringLiteral("base")) + QStringLiteral("/update/linux/") + name
        + QStringLiteral(".json");
}
} // namespace

// Each test points ORVIX_LINUX_FEED_URL at one feed before it makes its updater, lets the download
// fail, and ends with verifyUntouched() on the home that init() laid out.
class TestUpdateDownload : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_nam;
    // Replaced by init() before each test and each data row; dropping the old one deletes its
    // folder, so no leftovers reach the next.
    std::unique_ptr<QTemporaryDir> m_home;

    QString root() const { return m_home->filePath(QStringLiteral("orvix-dialer")); }
    QString cache() const { return m_home->filePath(QStringLiteral("cache")); }

    std::unique_ptr<LinuxUpdater> makeUpdater(qint64 maxBytes)
    {
        LinuxUpdater::Options o;
        o.currentVersion = kRunningVersion;
        o.installRoot = root();
        o.downloadParent = cache();
        o.maxBytes = maxBytes;
        o.settingsFile = m_home->filePath(QStringLiteral("settings.ini"));
        o.timers = false;
        // QFAIL marks the test failed but returns only from this lambda, so the test itself runs
        // on.
        o.quit = [] { QFAIL("no restart expected"); };
        return std::make_unique<LinuxUpdater>(&m_nam, o);
    }

    // Offered, then fetched: ends in whatever the download ended in.
    static bool fetch(LinuxUpdater& u)
    {
        u.checkForUpdates();
        if (!QTest::qWaitFor([&] { return u.state() == QLatin1String("available"); }, TestWaits::kCeilingMs))
            return false;
        u.downloadAndInstall();
        // Waits for the end of "downloading" rather than for "error", so an unexpected success
        // comes back at once and shows in the caller's comparison. It needs the state to be
        // "downloading" already when downloadAndInstall() returns, or the wait ends immediately.
        return QTest::qWaitFor([&] { return u.state() != QLatin1String("downloading"); }, 30000);
    }

    // A failed check here returns only from this helper, which is why the tests call it last.
    void verifyUntouched()
    {
        QCOMPARE(LinuxInstaller(root()).currentVersion(), kRunningVersion);
        // Hidden entries are listed too, so a half-made dot folder would also count as a change.
        QCOMPARE(QDir(root() + QStringLiteral("/versions")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { kRunningVersion });
        // Read through the link, so this covers both where `current` leads and the bytes init()
        // wrote.
        QFile binary(root() + QStringLiteral("/current/bin/orvix-dialer"));
        QVERIFY(binary.open(QIODevice::ReadOnly));
        QCOMPARE(binary.readAll(), QByteArrayLiteral("running"));
        QCOMPARE(QDir(cache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

private slots:
    void initTestCase()
    {
        SandboxTestMain::sandbox().admin("POST", QStringLiteral("update/publish"),
            { { "size", 1024 * 1024 }, { "version", "1.5.7" } });
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/versions/1.5.6/bin")));
        QFile binary(root() + QStringLiteral("/versions/1.5.6/bin/orvix-dialer"));
        QVERIFY(binary.open(QIODevice::WriteOnly));
        binary.write("running");
        binary.close();
        // The target is relative to the link's own folder, so it resolves to versions/1.5.6 under
        // root() whatever the working directory is.
        QVERIFY(QFile::link(QStringLiteral("versions/1.5.6"), root() + QStringLiteral("/current")));
        QVERIFY(QDir().mkpath(cache()));
    }

    // The 64 MiB cap keeps the size limit out of the other rows; only "oversized" lowers it, to 2
    // MiB (2097152 bytes).
    void failures_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("dropped half-way") << "drop" << qint64(64) * 1024 * 1024 << "Download failed — please try again";
        QTest::newRow("flipped byte")
            << "flipped" << qint64(64) * 1024 * 1024 << "Update failed verification and was discarded";
        QTest::newRow("oversized")
            << "oversized" << qint64(2) * 1024 * 1024 << "Update was larger than allowed and was discarded";
        QTest::newRow("redirect to another host")
            << "redirect" << qint64(64) * 1024 * 1024 << "Update rejected: unexpected download location";
    }
    void failures()
    {
        QFETCH(QString, feed);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, message);
        qputenv("ORVIX_LINUX_FEED_URL", downloadFeedCase(feed).toUtf8());
        auto u = makeUpdater(maxBytes);
        // True only means that the download ended; the state and message below tell how.
        QVERIFY(fetch(*u));
        QCOMPARE(u->state(), QStringLiteral("error"));
        QCOMPARE(u->errorMessage(), message);
        verifyUntouched();
    }

    // The archive is written and hashed off the window's thread: one that comes at full speed
    // and without end, on cores kept busy, leaves that thread answering until the cap ends it.
    void aFastDownloadLeavesTheWindowsThreadFree()
    {
        qputenv("ORVIX_LINUX_FEED_URL", downloadFeedCase(QStringLiteral("endless")).toUtf8());
        auto u = makeUpdater(qint64(256) * 1024 * 1024);
        u->checkForUpdates();
        QVERIFY(
            QTest::qWaitFor([&] { return u->state() == QLatin1String("available"); }, TestWaits::kCeilingMs));
        // Started only once the update is on offer, so the load and the watch cover the download
        // and not the feed check.
        BusyCores busy(4);
        StallWatch watch(StallWatch::Options {});
        u->downloadAndInstall();
        QVERIFY(QTest::qWaitFor(
            [&] { return u->state() != QLatin1String("downloading"); }, 6 * TestWaits::kCeilingMs));
        QCOMPARE(u->errorMessage(), QStringLiteral("Update was larger than allowed and was discarded"));
        // Without a heartbeat the watch saw nothing, and an empty list of stalls would prove
        // nothing.
        QVERIFY(watch.heartbeats() > 0);
        QVERIFY2(watch.stalls().isEmpty(), qPrintable(StallReport::text(watch.stalls())));
        verifyUntouched();
    }

    void plantedLinkIsNotFollowed()
    {
        qputenv("ORVIX_LINUX_FEED_URL", downloadFeedCase(QStringLiteral("newer")).toUtf8());
        const QString victim = m_home->filePath(QStringLiteral("victim"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
        file.close();
        auto u = makeUpdater(qint64(64) * 1024 * 1024);
        QString planted;
        // The path is learned only from this callback, so the link is planted here, just before
        // the file is opened.
        u->download()->setAboutToOpen([&](const QString& path) {
            planted = path;
            QVERIFY(QFile::link(victim, path));
        });
        u->checkForUpdates();
        QVERIFY(
            QTest::qWaitFor([&] { return u->state() == QLatin1String("available"); }, TestWaits::kCeilingMs));
        u->downloadAndInstall();
        // No wait comes first: the callback and the failure to open must both happen inside
        // downloadAndInstall().
        QVERIFY(!planted.isEmpty());
        QCOMPARE(u->state(), QStringLiteral("error"));
        QCOMPARE(u->errorMessage(), QStringLiteral("Could not write the update file"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArrayLiteral("precious"));
        // Removes the link itself, not the victim. The test's own link would otherwise fail the
        // empty-cache check; rmdir takes only an empty folder, so anything else left there still
        // shows.
        QFile::remove(planted);
        QDir().rmdir(QFileInfo(planted).path());
        verifyUntouched();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestUpdateDownload)
#include "tst_UpdateDownload.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The update check against the sandbox's feed: what each manifest case ends in, the rules a
// download URL must pass, and that nothing is fetched before a check offered a newer version.
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "LinuxUpdater.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"
#include "UpdateManifest.h"

namespace {
const QString kRunning = QStringLiteral("1.5.6");

QString feedCase(const QString& name)
{
    return SandboxTestMain::sandbox().url(QStringLiteral("base")) + QStringLiteral("/update/linux/") + name
        + QStringLiteral(".json");
}
} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_nam;
    QTemporaryDir m_home;

    std::unique_ptr<LinuxUpdater> makeUpdater()
    {
        LinuxUpdater::Options o;
        o.currentVersion = kRunning;
        o.installRoot = m_home.filePath(QStringLiteral("orvix-dialer"));
        o.downloadParent = m_home.filePath(QStringLiteral("cache"));
        o.settingsFile = m_home.filePath(QStringLiteral("settings.ini"));
        o.timers = false;
        o.quit = [] { QFAIL("no restart expected"); };
        return std::make_unique<LinuxUpdater>(&m_nam, o);
    }
    static bool settled(LinuxUpdater& u)
    {
        return QTest::qWaitFor([&] { return u.state() != QLatin1String("checking"); }, TestWaits::kCeilingMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        SandboxTestMain::sandbox().admin("POST", QStringLiteral("update/publish"),
            { { "size", 4096 }, { "version", "1.5.7" } });
    }

    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        QTest::newRow("minor") << "1.6" << "1.5.6" << true;
        QTest::newRow("equal") << "1.5.6" << "1.5.6" << false;
        QTest::newRow("trailing zero") << "1.5.6.0" << "1.5.6" << false;
        QTest::newRow("major") << "2" << "1.9.9" << true;
        QTest::newRow("suffix cut per piece") << "1.5.7-beta" << "1.5.6" << true;
        QTest::newRow("suffix dropped") << "1.5.6-2" << "1.5.6" << false;
        QTest::newRow("rc reads a fourth piece") << "1.6.0-rc.1" << "1.6.0" << true;
        QTest::newRow("prefix reads 0") << "v1.6" << "1.5.6" << false;
        QTest::newRow("numeric not lexical") << "1.10" << "1.9" << true;
    }
    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QCOMPARE(LinuxUpdater::isNewer(a, b), newer);
    }

    void downloadLocation_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("trusted");
        const QString feed = UpdateManifest::feedUrl().toString(QUrl::RemovePath);
        QTest::newRow("feed host over loopback http") << feed + "/a.tar.gz" << true;
        QTest::newRow("download host https") << "https://downloads.orvix.example/a.tar.gz" << true;
        QTest::newRow("download host, case ignored") << "HTTPS://Downloads.Orvix.Example/a.tar.gz" << true;
        QTest::newRow("download host plain http") << "http://downloads.orvix.example/a.tar.gz" << false;
        QTest::newRow("other host https") << "https://evil.example/a.tar.gz" << false;
        QTest::newRow("ftp on the feed host") << "ftp://127.0.0.1/a.tar.gz" << false;
        QTest::newRow("look-alike host") << "https://downloads.orvix.example.evil.example/a" << false;
    }
    void downloadLocation()
    {
        QFETCH(QString, url);
        QFETCH(bool, trusted);
        QCOMPARE(LinuxUpdater::isTrustedDownload(url), trusted);
    }

    void manifestCases_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer") << "newer" << "available" << "" << true;
        QTest::newRow("same") << "same" << "checked" << "" << false;
        QTest::newRow("older") << "older" << "checked" << "" << false;
        QTest::newRow("malformed version")
            << "malformed-version" << "error" << "Update rejected: invalid version" << false;
        QTest::newRow("pre-release suffix")
            << "suffix-version" << "error" << "Update rejected: invalid version" << false;
        QTest::newRow("version and a line feed")
            << "newline-version" << "error" << "Update rejected: invalid version" << false;
        QTest::newRow("no digest") << "no-digest" << "error" << "Update rejected: no valid checksum" << false;
        QTest::newRow("digest not hex") << "wrong-digest" << "error" << "Update rejected: no valid checksum" << false;
        QTest::newRow("off-host url")
            << "off-host" << "error" << "Update rejected: unexpected download location" << false;
        QTest::newRow("plain http url")
            << "plain-http" << "error" << "Update rejected: unexpected download location" << false;
        QTest::newRow("not published")
            << "missing" << "check-failed" << "No update has been published yet" << false;
    }
    void manifestCases()
    {
        QFETCH(QString, feed);
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(bool, available);
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(feed).toUtf8());
        auto u = makeUpdater();
        u->checkForUpdates();
        QVERIFY(settled(*u));
        QCOMPARE(u->state(), state);
        QCOMPARE(u->errorMessage(), message);
        QCOMPARE(u->updateAvailable(), available);

        // A refused offer is never fetched: asking for it only checks again.
        const int before = SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/archive.tar.gz")).size();
        if (state != QLatin1String("available")) {
            u->downloadAndInstall();
            QVERIFY(settled(*u));
            QCOMPARE(u->state(), state);
            QCOMPARE(SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/archive.tar.gz")).size(), before);
        }
    }

    // Before anything is published the feed is absent: the check finds nothing to offer and no
    // manifest to refuse.
    void unpublishedFeedOffersNothing()
    {
        SandboxTestMain::sandbox().admin("POST", QStringLiteral("update/withdraw"), {});
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(QStringLiteral("newer")).toUtf8());
        auto u = makeUpdater();
        u->checkForUpdates();
        QVERIFY(settled(*u));
        const QString state = u->state();
        const QString message = u->errorMessage();
        const bool available = u->updateAvailable();
        SandboxTestMain::sandbox().admin("POST", QStringLiteral("update/publish"),
            { { "size", 4096 }, { "version", "1.5.7" } });
        QCOMPARE(state, QStringLiteral("check-failed"));
        QCOMPARE(message, QStringLiteral("No update has been published yet"));
        QVERIFY(!available);
    }

    void dismissedOfferIsNotFetched()
    {
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(QStringLiteral("newer")).toUtf8());
        auto u = makeUpdater();
        u->checkForUpdates();
        QVERIFY(settled(*u));
        QCOMPARE(u->state(), QStringLiteral("available"));
        u->dismiss();
        u->checkForUpdates();
        QVERIFY(settled(*u));
        QCOMPARE(u->state(), QStringLiteral("checked"));
        QCOMPARE(u->latestVersion(), QStringLiteral("1.5.7"));
        QVERIFY(!u->updateAvailable());
    }

    // A check still out when the download starts is not let take the state back from it.
    void checkAnsweredDuringTheDownloadIsIgnored()
    {
        // Large and paced: the download runs well past the check's answer.
        SandboxTestMain::sandbox().admin("POST", QStringLiteral("update/publish"),
            { { "size", 4 * 1024 * 1024 }, { "version", "1.5.7" } });
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(QStringLiteral("newer")).toUtf8());
        auto u = makeUpdater();
        u->checkForUpdates();
        QVERIFY(settled(*u));
        QCOMPARE(u->state(), QStringLiteral("available"));
        QStringList states;
        connect(u.get(), &LinuxUpdater::changed, this, [&] {
            if (states.isEmpty() || states.last() != u->state())
                states << u->state();
        });
        const int checks
            = SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/newer.json")).size();
        u->checkForUpdates();
        u->downloadAndInstall();
        QCOMPARE(u->state(), QStringLiteral("downloading"));
        QVERIFY(QTest::qWaitFor([&] { return u->state() != QLatin1String("downloading"); }, 60000));
        // The check was answered meanwhile; nothing but the download's own end followed it.
        QCOMPARE(SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/newer.json")).size(),
            checks + 1);
        QCOMPARE(states.mid(0, 3), (QStringList { "checking", "downloading", "ready" }));
        SandboxTestMain::sandbox().admin(
            "POST", QStringLiteral("update/publish"), { { "size", 4096 }, { "version", "1.5.7" } });
    }

    void outsideTheLayoutOffersButDoesNotInstall()
    {
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(QStringLiteral("newer")).toUtf8());
        LinuxUpdater::Options o;
        o.currentVersion = kRunning;
        o.installRoot.clear();
        o.settingsFile = m_home.filePath(QStringLiteral("outside.ini"));
        o.timers = false;
        LinuxUpdater u(&m_nam, o);
        QVERIFY(!u.canInstall());
        u.checkForUpdates();
        QVERIFY(settled(u));
        QCOMPARE(u.state(), QStringLiteral("available"));
        const int before = SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/archive.tar.gz")).size();
        u.downloadAndInstall();
        QCOMPARE(u.state(), QStringLiteral("error"));
        QVERIFY(u.errorMessage().contains(QStringLiteral("can't update itself")));
        QCOMPARE(SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/archive.tar.gz")).size(), before);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestUpdateCheck)
#include "tst_UpdateCheck.moc"

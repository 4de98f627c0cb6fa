// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The update check against the sandbox's feed: what each manifest case ends in, the rules a
// download URL must pass, and that nothing is fetched before a check offered a newer version.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "LauncherNote.h"
#include "LinuxUpdater.h"
#include "LogCapture.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"
#include "UpdateManifest.h"

namespace {
const QString kRunning = QStringLiteral("1.5.6");

// Builds the address of one manifest case on the sandbox, so "newer" becomes
// <base>/update/linux/newer.json. The tests that script a fault or count requests rely on the same
// path.
QString feedCase(const QString& name)
{
    return SandboxTestMain::sandbox().url(QStringLiteral("base")) + QStringLiteral("/update/linux/") + name
        + QStringLiteral(".json");
}
} // namespace

// Each feed test points ORVIX_LINUX_FEED_URL at a manifest case, makes a new updater, starts a
// check, waits in settled() and then compares the state, the message and the offer. The sandbox,
// the environment variable and m_home are shared by the tests and outlive each of them. The feed
// tests count on version 1.5.7 being published, so a test that withdraws or enlarges it publishes
// the small archive again at its end.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_nam;
    // Holds the install root, the download folder and the settings of the updaters from
    // makeUpdater(). They share one settings file, so what one updater writes there is in place
    // for the next.
    QTemporaryDir m_home;

    // Makes an updater that has not checked yet. Callers set ORVIX_LINUX_FEED_URL before they call
    // this. The network manager is borrowed from the test object, which outlives the updater.
    std::unique_ptr<LinuxUpdater> makeUpdater()
    {
        LinuxUpdater::Options o;
        o.currentVersion = kRunning;
        o.installRoot = m_home.filePath(QStringLiteral("orvix-dialer"));
        o.downloadParent = m_home.filePath(QStringLiteral("cache"));
        o.settingsFile = m_home.filePath(QStringLiteral("settings.ini"));
        // The tests start their checks themselves. An extra check would use up a fault scripted
        // for one request, or upset the request counts.
        o.timers = false;
        // QFAIL marks the test as failed but returns from this lambda alone, so the test function
        // itself runs on.
        o.quit = [] { QFAIL("no restart expected"); };
        return std::make_unique<LinuxUpdater>(&m_nam, o);
    }
    // Waits until the state is anything but "checking"; false means the ceiling passed first. It
    // tells nothing of how the check ended, so callers compare the state next. It has a meaning
    // only after checkForUpdates(), because an updater that never began a check counts as settled
    // at once.
    static bool settled(LinuxUpdater& u)
    {
        return QTest::qWaitFor([&] { return u.state() != QLatin1String("checking"); }, TestWaits::kCeilingMs);
    }
    // An updater whose check the agent asked for, once, of the feed as `script` answers it.
    std::unique_ptr<LinuxUpdater> checkedAgainst(QJsonObject script)
    {
        // The fault is laid over the feed that offers 1.5.7. Once it is used up, the same address
        // answers with a good manifest, which feedOverItsCapFails needs for its second check.
        const QString feed = feedCase(QStringLiteral("newer"));
        // The sandbox is given the path alone, without scheme, host and port.
        script.insert(QStringLiteral("match"), QUrl(feed).path());
        script.insert(QStringLiteral("times"), 1);
        // The fault has to be in place before the check sends its request, or the ordinary
        // manifest would answer.
        SandboxTestMain::sandbox().fault(script);
        qputenv("ORVIX_LINUX_FEED_URL", feed.toUtf8());
        auto u = makeUpdater();
        u->checkForUpdates();
        // Null stands for a check that did not settle, so callers verify the pointer before they
        // use it. The move must be written out: inside a conditional expression a local is not
        // moved by itself, and a unique_ptr cannot be copied.
        return settled(*u) ? std::move(u) : nullptr;
    }

private slots:
    // Runs once, before the other tests, and publishes the 1.5.7 that the later feed cases offer.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        SandboxTestMain::sandbox().admin(
            "POST", QStringLiteral("update/publish"), { { "size", 4096 }, { "version", "1.5.7" } });
    }

    // The rows fix how a version is read: it is split at the dots, each piece gives its leading
    // number, and a piece that is absent counts as 0.
    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        QTest::newRow("minor") << "1.6"
                               << "1.5.6" << true;
        QTest::newRow("equal") << "1.5.6"
                               << "1.5.6" << false;
        // The fourth piece is 0 on one side and absent on the other, so the two are equal and
        // neither is newer.
        QTest::newRow("trailing zero") << "1.5.6.0"
                                       << "1.5.6" << false;
        QTest::newRow("major") << "2"
                               << "1.9.9" << true;
        // The third piece "7-beta" reads as 7, and 7 is more than 6.
        QTest::newRow("suffix cut per piece") << "1.5.7-beta"
                                              << "1.5.6" << true;
        // "6-2" reads as 6. What follows the hyphen does not count, so this equals 1.5.6.
        QTest::newRow("suffix dropped") << "1.5.6-2"
                                        << "1.5.6" << false;
        QTest::newRow("rc reads a fourth piece") << "1.6.0-rc.1"
                                                 << "1.6.0" << true;
        // "v1" has no leading digit and reads as 0, and 0.6 is below 1.5.6.
        QTest::newRow("prefix reads 0") << "v1.6"
                                        << "1.5.6" << false;
        // The second pieces are compared as the numbers 10 and 9. Compared as text, "1.10" would
        // come before "1.9".
        QTest::newRow("numeric not lexical") << "1.10"
                                             << "1.9" << true;
    }
    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        // False covers both equal and older; the rows do not ask for the reverse order.
        QCOMPARE(LinuxUpdater::isNewer(a, b), newer);
    }

    void downloadLocation_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("trusted");
        // Dropping the path leaves the scheme, host and port, so the first row names a file on the
        // very server the manifest comes from.
        const QString feed = UpdateManifest::feedUrl().toString(QUrl::RemovePath);
        QTest::newRow("feed host over loopback http") << feed + "/a.tar.gz" << true;
        QTest::newRow("download host https") << "https://downloads.orvix.example/a.tar.gz" << true;
        QTest::newRow("download host, case ignored") << "HTTPS://Downloads.Orvix.Example/a.tar.gz" << true;
        // Plain http passes for the feed's own loopback host in the first row, but not for the
        // download host.
        QTest::newRow("download host plain http") << "http://downloads.orvix.example/a.tar.gz" << false;
        QTest::newRow("other host https") << "https://evil.example/a.tar.gz" << false;
        // The host alone is not enough: the scheme counts on the feed host as well.
        QTest::newRow("ftp on the feed host") << "ftp://127.0.0.1/a.tar.gz" << false;
        // The name begins with the download host's but belongs to another domain, so a comparison
        // by prefix would accept it.
        QTest::newRow("look-alike host") << "https://downloads.orvix.example.evil.example/a" << false;
    }
    void downloadLocation()
    {
        QFETCH(QString, url);
        QFETCH(bool, trusted);
        QCOMPARE(LinuxUpdater::isTrustedDownload(url), trusted);
    }

    // A check ends in one of four ways here: "available" for an offer, "checked" when the feed has
    // nothing newer, "error" when a manifest was read and refused, and "check-failed" when there
    // was no manifest to judge.
    void manifestCases_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer") << "newer"
                               << "available"
                               << "" << true;
        QTest::newRow("same") << "same"
                              << "checked"
                              << "" << false;
        QTest::newRow("older") << "older"
                               << "checked"
                               << "" << false;
        QTest::newRow("malformed version") << "malformed-version"
                                           << "error"
                                           << "Update rejected: invalid version" << false;
        // isNewer() would read a version with a suffix and might rank it higher, but a manifest
        // that carries one is refused before it becomes an offer.
        QTest::newRow("pre-release suffix") << "suffix-version"
                                            << "error"
                                            << "Update rejected: invalid version" << false;
        QTest::newRow("version and a line feed") << "newline-version"
                                                 << "error"
                                                 << "Update rejected: invalid version" << false;
        QTest::newRow("no digest") << "no-digest"
                                   << "error"
                                   << "Update rejected: no valid checksum" << false;
        // A digest that is present but malformed gives the same message as one that is absent.
        QTest::newRow("digest not hex") << "wrong-digest"
                                        << "error"
                                        << "Update rejected: no valid checksum" << false;
        QTest::newRow("off-host url") << "off-host"
                                      << "error"
                                      << "Update rejected: unexpected download location" << false;
        QTest::newRow("plain http url") << "plain-http"
                                        << "error"
                                        << "Update rejected: unexpected download location" << false;
        // An absent feed has its own message, apart from the one for a server that could not be
        // reached.
        QTest::newRow("not published") << "missing"
                                       << "check-failed"
                                       << "No update has been published yet" << false;
    }
    // Checks one manifest case, then asks for the download anyway when the case made no offer, and
    // proves by the sandbox's request count that the archive was left alone.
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
        const int before
            = SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/archive.tar.gz")).size();
        // The row with an offer is left out, since downloadAndInstall() would really start a
        // download there.
        if (state != QLatin1String("available")) {
            // Without an offer this call starts another check, hence the second wait. The feed is
            // unchanged, so the same state must come back.
            u->downloadAndInstall();
            QVERIFY(settled(*u));
            QCOMPARE(u->state(), state);
            // Compared with the count taken before the call rather than with 0, so requests made
            // by other tests do not matter.
            QCOMPARE(
                SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/archive.tar.gz")).size(),
                before);
        }
    }

    // The feed server chooses its reason phrase and the download URL it offers: a customer's
    // name, address, card or phone number planted there reaches the log only as a length.
    void theFeedServersWordsStayOutOfTheLog_data()
    {
        // A reason phrase of the failing check, or the download URL of a refused offer.
        QTest::addColumn<QString>("where");
        // For "reason" this is the whole phrase sent with the status; for "url" it is the
        // manifest's download URL.
        QTest::addColumn<QString>("planted");
        // The line as the log shows it, with %1 for the feed's URL.
        QTest::addColumn<QString>("shown");
        // The place marker stays open here and the test body fills in the feed's address. Only the
        // server's own words after "replied: " are turned into a length: "Customer Meenakshi
        // Venkataraman" is 8 + 1 + 9 + 1 + 12 = 31 characters.
        const QString failed
            = QStringLiteral("[Updater] check failed: Error transferring %1 - server replied: ");
        QTest::newRow("reason phrase, a name") << "reason"
                                               << "Customer Meenakshi Venkataraman" << failed + "<31 chars>";
        QTest::newRow("reason phrase, an e-mail address")
            << "reason"
            << "Customer meenakshi.v@example.org" << failed + "<32 chars>";
        QTest::newRow("reason phrase, card digits") << "reason"
                                                    << "Card 4111 1111 1111 1111" << failed + "<24 chars>";
        QTest::newRow("reason phrase, a phone number") << "reason"
                                                       << "Call +91 98123 45670" << failed + "<20 chars>";
        // The inner quotes belong to the logged line. Unlike the reason rows, these fill the
        // marker at once, with the shortened URL.
        const QString refused = QStringLiteral(
            "[Updater] refusing update: \"Update rejected: unexpected download location\" \"%1\"");
        // Host and path are counted apart: "meenakshi-venkataraman.example" has 30 characters, and
        // "orvix-dialer.tar.gz" has 19 without its leading slash.
        QTest::newRow("download URL, a name") << "url"
                                              << "https://meenakshi-venkataraman.example/orvix-dialer.tar.gz"
                                              << refused.arg("https://<30 chars>/<19 chars>");
        // The part before the @ is user information, not host. It is left out altogether, and 11
        // is the length of "example.org" alone.
        QTest::newRow("download URL, an e-mail address")
            << "url"
            << "https://meenakshi.v@example.org/orvix-dialer.tar.gz"
            << refused.arg("https://<11 chars>/<19 chars>");
        QTest::newRow("download URL, card digits") << "url"
                                                   << "https://mirror.example/4111111111111111.tar.gz"
                                                   << refused.arg("https://<14 chars>/<23 chars>");
        // The path is the single letter "d". The query, which carries the number, is dropped
        // without even a length.
        QTest::newRow("download URL, a phone number")
            << "url"
            << "https://mirror.example/d?to=919812345670" << refused.arg("https://<14 chars>/<1 chars>");
    }
    // Plants the words in the feed's answer, runs one check under a log capture, and then looks
    // for the shortened line and for the absence of the planted words.
    void theFeedServersWordsStayOutOfTheLog()
    {
        QFETCH(QString, where);
        QFETCH(QString, planted);
        QFETCH(QString, shown);
        const QString feed = feedCase(QStringLiteral("newer"));
        QJsonObject fault { { "match", QUrl(feed).path() }, { "times", 1 } };
        if (where == QLatin1String("reason")) {
            // An error status makes the request fail, and the reason phrase then becomes part of
            // the network error's text.
            fault.insert("status", 503);
            fault.insert("reason", planted);
        } else {
            // The version is newer than the running one and the digest has the 64 hex digits of a
            // SHA-256, so the download URL is the one thing left to refuse.
            fault.insert("body",
                QJsonObject { { "version", "1.5.7" }, { "url", planted },
                    { "sha256", QString(64, QLatin1Char('a')) } });
        }
        SandboxTestMain::sandbox().fault(fault);
        qputenv("ORVIX_LINUX_FEED_URL", feed.toUtf8());
        // Must exist before the check starts, so that the line it logs is captured.
        LogCapture log;
        auto u = makeUpdater();
        u->checkForUpdates();
        QVERIFY(settled(*u));

        const QString text = log.lines().join(u'\n');
        // Only the reason rows still have an open marker. QString::arg() on a text without one
        // prints a warning.
        QVERIFY2(text.contains(where == QLatin1String("reason") ? shown.arg(feed) : shown), qPrintable(text));
        // Looked for in every row and without regard to case, since host names may be logged in
        // lower case.
        for (const QString& secret :
            { QStringLiteral("meenakshi"), QStringLiteral("venkataraman"), QStringLiteral("example.org") })
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(text));
        // Spaces and plus signs go first, so a number written in groups, such as "4111 1111 1111
        // 1111", is found as one run of digits.
        QString digits = text;
        digits.remove(QRegularExpression(QStringLiteral("[ +]")));
        // The first seven digits are enough to fail, so a number that was logged only in part is
        // caught too.
        for (const QString& number : { QStringLiteral("4111111111111111"), QStringLiteral("919812345670") })
            QVERIFY2(!digits.contains(number.left(7)), qPrintable(text));
    }

    // An answer that is no manifest at all (a captive portal's page, a proxy's text, a body cut
    // short) tells nothing of the feed: the check failed, it did not find the client up to date.
    // A manifest without members is still one, offering nothing.
    void answerThatIsNoManifest_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        const QString portal = QStringLiteral("<html><body>Sign in to the guest network</body></html>");
        QTest::newRow("a web page") << portal << "text/html"
                                    << "check-failed"
                                    << "Couldn't reach the update server";
        QTest::newRow("plain text") << "Service Unavailable"
                                    << "text/plain"
                                    << "check-failed"
                                    << "Couldn't reach the update server";
        // The content type promises JSON, but the text ends before the object is closed and cannot
        // be parsed.
        QTest::newRow("cut short") << R"({"version":"1.5.7","url":)"
                                   << "application/json"
                                   << "check-failed"
                                   << "Couldn't reach the update server";
        // This parses as JSON. It fails because the outermost value is a list and not an object,
        // even though the list holds a manifest.
        QTest::newRow("a list") << R"([{"version":"1.5.7"}])"
                                << "application/json"
                                << "check-failed"
                                << "Couldn't reach the update server";
        QTest::newRow("an empty body") << ""
                                       << "application/json"
                                       << "check-failed"
                                       << "Couldn't reach the update server";
        // An object without a version ends in "checked" with no message, while a version that is
        // present but malformed ends in "error".
        QTest::newRow("an object without members") << "{}"
                                                   << "application/json"
                                                   << "checked"
                                                   << "";
    }
    void answerThatIsNoManifest()
    {
        QFETCH(QString, body);
        QFETCH(QString, contentType);
        QFETCH(QString, state);
        QFETCH(QString, message);
        // The body and its content type replace the feed's answer for this one check.
        const auto u = checkedAgainst({ { "body", body }, { "content_type", contentType } });
        QVERIFY(u);
        QCOMPARE(u->state(), state);
        QCOMPARE(u->errorMessage(), message);
        QVERIFY(!u->updateAvailable());
    }

    // A feed that answers without end is read only up to a few kilobytes past the largest
    // manifest: the check fails as one that could not reach the server, and can be made again.
    // A manifest with long release notes is still read.
    void feedOverItsCapFails_data()
    {
        // The row's script goes to checkedAgainst() as it is, which adds the path to match and the
        // limit of one use.
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        // Paced, so that a client without the cap is not let to take gigabytes before the wait ends.
        QTest::newRow("without end") << QJsonObject { { "endless", true }, { "per_second", 16 << 20 } }
                                     << "check-failed"
                                     << "Couldn't reach the update server";
        // Here the answer also announces a length, 1 << 20 or 1048576, which is already far past
        // the cap. The outcome must be the same as when the excess shows only while reading.
        QTest::newRow("announced over the cap")
            << QJsonObject { { "endless", true }, { "length", 1 << 20 }, { "per_second", 65536 } }
            << "check-failed"
            << "Couldn't reach the update server";
        // 8192 characters of notes must still fit under the cap. The edit changes that one member,
        // so the version, URL and digest stay valid and the offer stands.
        const QString notes(8 * 1024, u'n');
        QTest::newRow("long release notes")
            << QJsonObject { { "edit", QJsonObject { { "path", "notes" }, { "value", notes } } } }
            << "available"
            << "";
    }
    void feedOverItsCapFails()
    {
        QFETCH(QJsonObject, script);
        QFETCH(QString, state);
        QFETCH(QString, message);
        const auto u = checkedAgainst(script);
        QVERIFY(u);
        QCOMPARE(u->state(), state);
        QCOMPARE(u->errorMessage(), message);
        // The full length shows that the notes came through whole, not cut off at a limit.
        if (state == QLatin1String("available"))
            QCOMPARE(u->releaseNotes().size(), 8 * 1024);
        // The agent can ask again, and the feed as it is now answers.
        u->checkForUpdates();
        QVERIFY(settled(*u));
        // The scripted answer was spent on the first check, so the published manifest answers this
        // one and offers 1.5.7 in every row.
        QCOMPARE(u->state(), QStringLiteral("available"));
    }

    // Before anything is published the feed is absent: the check finds nothing to offer and no
    // manifest to refuse.
    void unpublishedFeedOffersNothing()
    {
        // This changes the sandbox for the whole program, not just for this test.
        SandboxTestMain::sandbox().admin("POST", QStringLiteral("update/withdraw"), {});
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(QStringLiteral("newer")).toUtf8());
        auto u = makeUpdater();
        u->checkForUpdates();
        QVERIFY(settled(*u));
        // The results are kept in locals and compared after the feed is published again. A failed
        // QCOMPARE returns at once, and comparing here would then leave the feed withdrawn for the
        // tests that follow.
        const QString state = u->state();
        const QString message = u->errorMessage();
        const bool available = u->updateAvailable();
        SandboxTestMain::sandbox().admin(
            "POST", QStringLiteral("update/publish"), { { "size", 4096 }, { "version", "1.5.7" } });
        QCOMPARE(state, QStringLiteral("check-failed"));
        QCOMPARE(message, QStringLiteral("No update has been published yet"));
        QVERIFY(!available);
    }

    // Dismisses the offer of 1.5.7 and checks again against the same feed. The check still learns
    // the version and reports it as the latest, but ends in "checked" and offers nothing.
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
        // The first check has to end in an offer, because downloadAndInstall() without one would
        // only check again.
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(QStringLiteral("newer")).toUtf8());
        auto u = makeUpdater();
        u->checkForUpdates();
        QVERIFY(settled(*u));
        QCOMPARE(u->state(), QStringLiteral("available"));
        QStringList states;
        // Connected after the first check, so the record begins with the second. A change that
        // leaves the state as it was, such as progress, adds no entry.
        connect(u.get(), &LinuxUpdater::changed, this, [&] {
            if (states.isEmpty() || states.last() != u->state())
                states << u->state();
        });
        const int checks
            = SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/newer.json")).size();
        // No event loop runs between these two calls, so the answer to the check cannot arrive
        // before the download has begun.
        u->checkForUpdates();
        u->downloadAndInstall();
        QCOMPARE(u->state(), QStringLiteral("downloading"));
        // This wait also delivers the answer to the check. It gets 60 s, more than the usual
        // ceiling, because the archive is 4 MiB and paced.
        QVERIFY(QTest::qWaitFor([&] { return u->state() != QLatin1String("downloading"); }, 60000));
        // The check was answered meanwhile; nothing but the download's own end followed it.
        QCOMPARE(SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/newer.json")).size(),
            checks + 1);
        // Had the late answer been taken, its state would stand between "downloading" and "ready".
        // What comes after the third entry is not compared.
        QCOMPARE(states.mid(0, 3), (QStringList { "checking", "downloading", "ready" }));
        // Puts the small archive back for the tests that follow.
        SandboxTestMain::sandbox().admin(
            "POST", QStringLiteral("update/publish"), { { "size", 4096 }, { "version", "1.5.7" } });
    }

    // An empty install root stands for a copy that runs outside the installed layout. It may check
    // and show an offer, but asking for the download must fail before the archive is requested.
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
        const int before
            = SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/archive.tar.gz")).size();
        u.downloadAndInstall();
        // Compared without a wait: the refusal is in place when the call returns.
        QCOMPARE(u.state(), QStringLiteral("error"));
        QVERIFY(u.errorMessage().contains(QStringLiteral("can't update itself")));
        QCOMPARE(SandboxTestMain::sandbox().requests(QStringLiteral("/update/linux/archive.tar.gz")).size(),
            before);
    }

    // What the installed launcher tells the client it started in place of another is said in the
    // window (the banner shows `errorMessage` in "error"), whether or not its note reached the
    // disk; a version gone back from is not offered again.
    void launcherNoteIsSaid_data()
    {
        // The note can come by the environment, by the file or by both, and one of them is enough.
        // The rows pair each way with the message it must give and with whether 1.5.7 is offered
        // afterwards.
        QTest::addColumn<QByteArray>("told"); // in the environment
        QTest::addColumn<QByteArray>("onDisk"); // the `undone` note, or empty
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offered"); // 1.5.7, by the next check
        const QString undone
            = QStringLiteral("Version 1.5.7 stopped soon after it started and was undone — you're on v1.5.6");
        const QString damaged
            = QStringLiteral("The version set to run was missing or damaged — you're on v1.5.6");
        QTest::newRow("gone back, the note on disk too")
            << QByteArray("undone 1.5.7") << QByteArray("1.5.7\n") << true << undone << false;
        QTest::newRow("gone back, no room for the note")
            << QByteArray("undone 1.5.7") << QByteArray() << true << undone << false;
        QTest::newRow("gone back, the note on disk alone")
            << QByteArray() << QByteArray("1.5.7\n") << true << undone << false;
        // This note names no version, so nothing is held back and 1.5.7 is still offered.
        QTest::newRow("current was damaged")
            << QByteArray("damaged") << QByteArray() << true << damaged << true;
        // Without an install root the copy cannot update itself, yet the message is shown and the
        // offer is still made.
        QTest::newRow("current is a directory, so this copy cannot install")
            << QByteArray("damaged") << QByteArray() << false << damaged << true;
        // A version that holds a path is not accepted as a note: no message appears, the state
        // stays "idle" and 1.5.7 is still offered.
        QTest::newRow("not a note") << QByteArray("undone ../1.5.7") << QByteArray() << true << QString()
                                    << true;
        QTest::newRow("nothing told") << QByteArray() << QByteArray() << true << QString() << true;
    }
    void launcherNoteIsSaid()
    {
        QFETCH(QByteArray, told);
        QFETCH(QByteArray, onDisk);
        QFETCH(bool, installed);
        QFETCH(QString, message);
        QFETCH(bool, offered);
        qputenv("ORVIX_LINUX_FEED_URL", feedCase(QStringLiteral("newer")).toUtf8());
        // A folder for each row, so the note and the settings of one row cannot reach the next.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString root = home.filePath(QStringLiteral("orvix-dialer"));
        QVERIFY(QDir().mkpath(root));
        if (!onDisk.isEmpty()) {
            QFile note(root + QStringLiteral("/undone"));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write(onDisk);
        }
        // Left unset for an empty note, as when the launcher has nothing to tell.
        if (!told.isEmpty())
            qputenv(LauncherNote::kVariable, told);
        // Must come before the updater is made, which shows the note it took as soon as it is
        // constructed.
        LauncherNote::take();
        // The variable is unset by then, so this second take() finds nothing and the row's note
        // does not carry over to the next. The guard also runs when a failed check returns early.
        const auto forget = qScopeGuard([] { LauncherNote::take(); });
        // Taken once: nothing this client starts is told.
        QVERIFY(!qEnvironmentVariableIsSet(LauncherNote::kVariable));

        LinuxUpdater::Options o;
        o.currentVersion = kRunning;
        o.installRoot = installed ? root : QString();
        o.settingsFile = home.filePath(QStringLiteral("settings.ini"));
        o.timers = false;
        LinuxUpdater u(&m_nam, o);
        QCOMPARE(u.errorMessage(), message);
        // The state comes from the constructor alone; no check has been made yet.
        QCOMPARE(u.state(), message.isEmpty() ? QStringLiteral("idle") : QStringLiteral("error"));
        // The updater removes the file once it has read it, so the same message is not said at the
        // next start.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/undone")));
        u.checkForUpdates();
        QVERIFY(settled(u));
        // The version gone back from stays withheld although its file is already gone.
        QCOMPARE(u.updateAvailable(), offered);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestUpdateCheck)
#include "tst_UpdateCheck.moc"

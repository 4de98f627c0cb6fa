// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "IceServerCache.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"

namespace {
Sandbox& sandbox()
{
    return SandboxTestMain::sandbox();
}

QString bridgeBase()
{
    return sandbox().url(QStringLiteral("base"));
}

// Builds an answer with a single record holding all the URLs. The credential is always "pw"; with
// the default empty username the record's credentials do not replace those in a URL, as the
// credentials test shows.
QByteArray iceBody(int ttl, const QStringList& urls, const QString& username = QString())
{
    QJsonObject record { { QStringLiteral("urls"), QJsonArray::fromStringList(urls) },
        { QStringLiteral("username"), username }, { QStringLiteral("credential"), QStringLiteral("pw") } };
    return QJsonDocument(QJsonObject { { QStringLiteral("ttl_seconds"), ttl },
                             { QStringLiteral("ice_servers"), QJsonArray { record } } })
        .toJson(QJsonDocument::Compact);
}

// The next GET of /webrtc/ice answers this body.
void scriptIce(const QByteArray& body)
{
    // One use only: the request after that gets the sandbox's ordinary answer again, which
    // prefetchFailuresLeaveCache needs for its second try.
    sandbox().fault({ { QStringLiteral("match"), QStringLiteral("/webrtc/ice") },
        { QStringLiteral("body"), QString::fromUtf8(body) }, { QStringLiteral("times"), 1 } });
}

void scriptIceFault(const QJsonObject& fault)
{
    // Works on a copy, and insert replaces existing keys, so a "match" or "times" in the caller's
    // object would be overwritten.
    QJsonObject scripted = fault;
    scripted.insert(QStringLiteral("match"), QStringLiteral("/webrtc/ice"));
    scripted.insert(QStringLiteral("times"), 1);
    sandbox().fault(scripted);
}

// Counts what reached the sandbox, which is how the tests tell a prefetch that was skipped from
// one that was sent.
int iceRequests()
{
    return sandbox().requests(QStringLiteral("/webrtc/ice")).size();
}

// Gives each server as "host:port" in list order, so whole lists compare as plain strings.
QStringList hostsOf(const std::vector<rtc::IceServer>& servers)
{
    QStringList out;
    for (const rtc::IceServer& s : servers)
        out << QString::fromStdString(s.hostname) + QLatin1Char(':') + QString::number(s.port);
    return out;
}

// A cache whose clock the test moves by hand.
struct Fixture
{
    qint64 now = 1000000;
    // The lambda holds this Fixture's address and reads now at each call, so a test ages the cache
    // just by adding to now. No real time passes for the cache otherwise.
    IceServerCache cache { [this] { return now; } };
    QNetworkAccessManager nam;

    bool prefetch()
    {
        // True means that no fetch is running any more, not that one succeeded: a prefetch that
        // sends nothing or fails returns true as well. Callers therefore check the request count
        // or the cache afterwards.
        cache.prefetch(&nam, bridgeBase());
        return QTest::qWaitFor([this] { return !cache.isFetching(); }, TestWaits::kCeilingMs);
    }

    std::vector<rtc::IceServer> fetchAtConnect(const QString& offerUrl)
    {
        // The two halves of a connect-time fetch: a static call starts the request, and once it
        // has finished, resolveFetched on this cache turns the reply into servers, with the
        // fallbacks, and stores a good list. The reply is deleted here after that. If it does not
        // finish in time the result is an empty list.
        QNetworkReply* reply = IceServerCache::fetchAtConnect(&nam, offerUrl);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(TestWaits::kCeilingMs))
            return {};
        std::vector<rtc::IceServer> servers = cache.resolveFetched(reply);
        delete reply;
        return servers;
    }
};
} // namespace

// Drives the cache against a local sandbox server: parsing and lifetimes directly, then the two
// ways a list gets in. A prefetch refreshes the cache ahead of a call and gives way to an entry
// that lives longer; a connect-time fetch stores even a short list and must come back with
// something to use. Tests script the next answer, move the Fixture's clock and then look at the
// request count, the cache state and the log lines.
class TestIceServerCache : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Runs before each data row too, so scripted answers and environment settings from one row
        // do not reach the next: parse sets the transports variable and fallbackStunSetting
        // changes the fallback. The loopback address lets connectTimeFallbacks expect a known
        // server.
        sandbox().reset();
        qunsetenv("ORVIX_WEBRTC_ALL_TRANSPORTS");
        qputenv("ORVIX_FALLBACK_STUN", "127.0.0.1:9");
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("allTransports");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<int>("ttl");

        // The order matters, as the first row picks its expected URLs by index. Entries 1 and 2
        // are the TLS and TCP relays, written in capitals to show that case is ignored. Entry 4,
        // stuns, is kept although it uses TLS, because the skipping concerns relays.
        const QStringList mixed { QStringLiteral("stun:s.example:3478"),
            QStringLiteral("TURNS:t.example:443"), QStringLiteral("turn:t.example:3478?TRANSPORT=TCP"),
            QStringLiteral("turn:t.example:3478?transport=udp"), QStringLiteral("stuns:s.example"),
            QStringLiteral("turn:t.example") };
        QTest::newRow("tcp and tls relays skipped")
            << iceBody(600, mixed) << false << QStringList { mixed[0], mixed[3], mixed[4], mixed[5] } << 600;
        QTest::newRow("all transports") << iceBody(600, mixed) << true << mixed << 600;
        QTest::newRow("ttl missing") << QByteArray(R"({"ice_servers":[{"urls":["stun:a.example"]}]})")
                                     << false << QStringList { "stun:a.example" } << -1;
        // A ttl that is not a whole number counts as missing and reads -1. A negative whole number
        // is passed on as it is, as the -5 row shows, and is left for lifeForTtl to deal with.
        QTest::newRow("ttl fractional")
            << QByteArray(R"({"ttl_seconds":60.5,"ice_servers":[]})") << false << QStringList() << -1;
        QTest::newRow("ttl as text") << QByteArray(R"({"ttl_seconds":"600","ice_servers":[]})") << false
                                     << QStringList() << -1;
        QTest::newRow("ttl negative") << QByteArray(R"({"ttl_seconds":-5})") << false << QStringList() << -5;
        QTest::newRow("not json") << QByteArray("<html>") << false << QStringList() << -1;
        // A string in place of the array yields no URLs, yet the ttl beside it is still read.
        QTest::newRow("urls as a single string")
            << QByteArray(R"({"ttl_seconds":600,"ice_servers":[{"urls":"stun:a.example"}]})") << false
            << QStringList() << 600;
        QTest::newRow("order kept across records, empty url skipped")
            << QByteArray(
                   R"({"ice_servers":[{"urls":["turn:b.example",""]},"junk",{"urls":["stun:a.example"]}]})")
            << false << QStringList { "turn:b.example", "stun:a.example" } << -1;
        // The skip test trims and lower-cases; the server is built from the text as written.
        QTest::newRow("untrimmed url rejected by the parser")
            << QByteArray(R"({"ice_servers":[{"urls":[" stun:a.example","stun:","stun:b.example"]}]})")
            << false << QStringList { "stun:b.example" } << -1;
    }

    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, allTransports);
        QFETCH(QStringList, used);
        QFETCH(int, ttl);
        if (allTransports)
            qputenv("ORVIX_WEBRTC_ALL_TRANSPORTS", "1");

        const IceServerCache::ServerList list = IceServerCache::parseIceServers(body);
        QCOMPARE(list.urls, used);
        // urls and servers stay in step: a URL the server parser rejects must be missing from both
        // lists.
        QCOMPARE(int(list.servers.size()), used.size());
        QCOMPARE(list.ttl, ttl);
        // Usable means at least one server. The ttl plays no part, so a list without one is usable
        // with ttl -1.
        QCOMPARE(list.usable, !used.isEmpty());
    }

    void parseLogsSkippedAndBadUrls()
    {
        // Expected messages are registered before the call, and the test fails if one of them
        // never comes. The text must match exactly, so this also proves that the user name and
        // password of the first URL stay out of the log.
        QTest::ignoreMessage(QtInfoMsg,
            "[webrtc] skipped 2 relay URL(s) this build cannot use: turns:t.example, "
            "turn:t.example?transport=tcp");
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^\\[webrtc\\] ignoring bad ICE server stun: : .+"));
        // Credentials go up to the last "@" before the host, a raw "@" in the user name too.
        IceServerCache::parseIceServers(iceBody(600,
            { "turns:agent@corp.example:S3cretPass@t.example", "turn:t.example?transport=tcp",
                "stun:", "stun:a.example" }));
    }

    void credentials()
    {
        // The colon inside the user name must survive, since it comes from the record's own field
        // and is not split as it would be in a URL. An empty credential is passed on as an empty
        // password.
        const auto withUser = IceServerCache::parseIceServers(R"({"ice_servers":[{"urls":["turn:t.example"],
            "username":"1700000000:agent","credential":""}]})");
        QCOMPARE(withUser.servers.size(), size_t(1));
        QCOMPARE(withUser.servers[0].username, std::string("1700000000:agent"));
        QCOMPARE(withUser.servers[0].password, std::string());

        // Credentials written into the URL stay when the record carries no user name.
        const auto inUrl = IceServerCache::parseIceServers(
            R"({"ice_servers":[{"urls":["turn:u:p@t.example"],"username":"","credential":"x"}]})");
        // With an empty username the record's credential "x" is ignored too, so the user name and
        // password come from the same source.
        QCOMPARE(inUrl.servers[0].username, std::string("u"));
        QCOMPARE(inUrl.servers[0].password, std::string("p"));
    }

    void life_data()
    {
        QTest::addColumn<int>("ttl");
        QTest::addColumn<qint64>("lifeMs");
        // The life is the ttl less a minute, in milliseconds and not below 0: 61 s gives 1000. A
        // missing or negative ttl gets 240000, the same as a ttl of 300 would.
        QTest::newRow("missing") << -1 << qint64(240000);
        QTest::newRow("negative") << -300 << qint64(240000);
        QTest::newRow("zero") << 0 << qint64(0);
        QTest::newRow("one minute") << 60 << qint64(0);
        QTest::newRow("just over a minute") << 61 << qint64(1000);
        QTest::newRow("an hour") << 3600 << qint64(3540000);
        // 2147483647 s come to 2147483587000 ms, far beyond 32 bits, so the multiplication has to
        // be done in 64 bits.
        QTest::newRow("largest") << std::numeric_limits<int>::max()
                                 << qint64(std::numeric_limits<int>::max()) * 1000 - 60000;
    }

    void life()
    {
        QFETCH(int, ttl);
        QFETCH(qint64, lifeMs);
        QCOMPARE(IceServerCache::lifeForTtl(ttl), lifeMs);
    }

    void prefetchStoresAndSkipsWhileLongLived()
    {
        Fixture f;
        QTest::ignoreMessage(
            QtInfoMsg, "[webrtc] ICE servers cached: 1 server(s), ttl 3600 s, good for 3540 s");
        QVERIFY(f.prefetch());
        QCOMPARE(iceRequests(), 1);
        QVERIFY(f.cache.isFresh());
        QCOMPARE(f.cache.config().iceServers.size(), size_t(1));
        QCOMPARE(f.cache.config().iceServers[0].hostname, std::string("127.0.0.1"));

        // The entry lives 3540000 ms, so this leaves 90001 ms, one more than the limit at which a
        // prefetch asks again. The unchanged request count below proves the skip.
        f.now += 3540000 - 90001; // 90.001 s left: nothing sent
        QVERIFY(f.prefetch());
        QCOMPARE(iceRequests(), 1);

        f.now += 1; // exactly 90 s left: refreshed, and the new list lives longer
        QTest::ignoreMessage(
            QtInfoMsg, "[webrtc] ICE servers cached: 1 server(s), ttl 3600 s, good for 3540 s");
        QVERIFY(f.prefetch());
        QCOMPARE(iceRequests(), 2);
        // The new life counts from the moved clock, in full, and is not added to the 90 s that
        // were left.
        QCOMPARE(f.cache.remainingMs(), qint64(3540000));
    }

    void prefetchOneAtATime()
    {
        Fixture f;
        // The delay keeps the first request in flight while the second prefetch is called, so the
        // single request counted below shows that the second one was dropped.
        scriptIceFault({ { QStringLiteral("delay_ms"), 300 } });
        f.cache.prefetch(&f.nam, bridgeBase());
        f.cache.prefetch(&f.nam, bridgeBase());
        QVERIFY(f.cache.isFetching());
        QTRY_VERIFY(!f.cache.isFetching());
        QCOMPARE(iceRequests(), 1);
        QVERIFY(f.cache.isFresh());
    }

    void prefetchKeepsLongerLivedEntry_data()
    {
        QTest::addColumn<qint64>("ageMs"); // of the current hour-long entry when the refresh arrives
        QTest::addColumn<int>("newTtl");
        QTest::addColumn<bool>("stored");
        // At this age 90000 ms are left, just few enough for a prefetch to send its request. A ttl
        // of 149 would live 89000 ms, 150 exactly 90000 and 151 lives 91000, so only a strictly
        // longer life replaces the entry.
        QTest::newRow("shorter than what is left") << qint64(3540000 - 90000) << 149 << false;
        QTest::newRow("as long as what is left") << qint64(3540000 - 90000) << 150 << false;
        QTest::newRow("longer than what is left") << qint64(3540000 - 90000) << 151 << true;
        // One millisecond past expiry nothing is left to beat, but a ttl of 60 gives life 0 and is
        // still refused, while 61 gives 1000 ms and is stored.
        QTest::newRow("life 0 never stored") << qint64(3540000 + 1) << 60 << false;
        QTest::newRow("after expiry, any life") << qint64(3540000 + 1) << 61 << true;
    }

    void prefetchKeepsLongerLivedEntry()
    {
        QFETCH(qint64, ageMs);
        QFETCH(int, newTtl);
        QFETCH(bool, stored);
        Fixture f;
        QVERIFY(f.prefetch());
        f.now += ageMs;
        scriptIce(iceBody(newTtl, { QStringLiteral("stun:other.example") }));
        if (!stored)
            QTest::ignoreMessage(QtInfoMsg,
                qPrintable(
                    QStringLiteral("[webrtc] ICE refresh not newer (ttl %1 s) — keeping cache").arg(newTtl)));
        QVERIFY(f.prefetch());
        // Two requests show that the refresh really went out, so an unchanged host below means the
        // answer was turned down rather than never asked for.
        QCOMPARE(iceRequests(), 2);
        // Compares two booleans: the new host must be there when stored is true and absent when it
        // is false.
        QCOMPARE(f.cache.config().iceServers[0].hostname == "other.example", stored);
    }

    void prefetchFailuresLeaveCache_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("warning");
        QTest::newRow("http error") << QJsonObject { { "status", 502 } }
                                    << "^\\[webrtc\\] ICE server prefetch failed: .+";
        // The bridge's own status line may say anything: it shows by its length.
        QTest::newRow("a name as the reason phrase")
            << QJsonObject { { "status", 502 }, { "reason", "Meenakshi Venkataraman" } }
            << "^\\[webrtc\\] ICE server prefetch failed: Error transferring http://\\S+/webrtc/ice - "
               "server replied: <22 chars>$";
        // This answer arrives without an HTTP error, but its one URL is a TLS relay and is
        // skipped, so the warning differs from that of a failed fetch.
        QTest::newRow("nothing usable")
            << QJsonObject { { "body", QString::fromUtf8(iceBody(3600, { "turns:t.example" })) } }
            << "^\\[webrtc\\] ICE server prefetch returned nothing usable$";
        // Read whole, a list is capped: one without end fails as any failed fetch.
        QTest::newRow("an answer without end") << QJsonObject { { "endless", true },
            { "per_second", 16 << 20 } } << "^\\[webrtc\\] ICE server prefetch failed: .+";
    }

    void prefetchFailuresLeaveCache()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, warning);
        Fixture f;
        QVERIFY(f.prefetch());
        // Exactly the full life, so 0 ms are left, and that already counts as expired.
        f.now += 3540000; // expired: any good list would be stored
        scriptIceFault(fault);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QVERIFY(f.prefetch());
        // The two states differ: isFresh asks for life left, isValid for a stored list of any age.
        // The failed prefetch must keep the old list as a stale reserve.
        QVERIFY(!f.cache.isFresh());
        QVERIFY(f.cache.isValid());
        // The next prefetch tries again.
        QVERIFY(f.prefetch());
        QVERIFY(f.cache.isFresh());
    }

    void prefetchTimesOut()
    {
        Fixture f;
        scriptIceFault({ { QStringLiteral("stall"), true } });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[webrtc\\] ICE server prefetch failed: "));
        // Real time is measured here, because the Fixture's own clock stands still unless a test
        // moves it.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(f.prefetch());
        QVERIFY(clock.elapsed() >= 2500); // a coarse timer may fire up to 5 % early
        QVERIFY(!f.cache.isValid());
    }

    void connectTimeFetchGoesToOfferHost()
    {
        Fixture f;
        QTest::ignoreMessage(QtInfoMsg, "[webrtc] 1 ICE server(s) configured");
        // The list is asked for on the host of the offer URL, with the path changed to /webrtc/ice
        // and the query kept, so room=7 has to arrive with the request.
        const auto servers = f.fetchAtConnect(bridgeBase() + QStringLiteral("/webrtc/offer?room=7"));
        QCOMPARE(hostsOf(servers).size(), 1);
        const QJsonArray seen = sandbox().requests(QStringLiteral("/webrtc/ice"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].toObject().value(QStringLiteral("query")).toString(), QStringLiteral("room=7"));
        QVERIFY(f.cache.isFresh());
    }

    void connectTimeStoresEvenShortLists()
    {
        Fixture f;
        QVERIFY(f.prefetch());
        // A ttl of 30 is below the minute taken off, so the list has no life at all. A prefetch
        // would refuse it and keep the hour-long entry; a connect-time fetch replaces that entry,
        // since this is the newest answer.
        scriptIce(iceBody(30, { QStringLiteral("stun:short.example:1") }));
        const auto servers = f.fetchAtConnect(bridgeBase() + QStringLiteral("/webrtc/offer"));
        QCOMPARE(hostsOf(servers), QStringList { "short.example:1" });
        // Stored, but never served as fresh: it only stands by as the stale list.
        QVERIFY(!f.cache.isFresh());
        QCOMPARE(hostsOf(f.cache.config().iceServers), QStringList { "short.example:1" });
    }

    void connectTimeFallbacks_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<QJsonObject>("fault");
        const QJsonObject unusable { { "body", QString::fromUtf8(iceBody(3600, { "turns:t.example" })) } };
        QTest::newRow("error, stale entry") << true << QJsonObject { { "status", 500 } };
        QTest::newRow("unusable, stale entry") << true << unusable;
        QTest::newRow("error, nothing stored") << false << QJsonObject { { "status", 500 } };
        QTest::newRow("unusable, nothing stored") << false << unusable;
        const QJsonObject endless { { "endless", true }, { "per_second", 16 << 20 } };
        QTest::newRow("without end, stale entry") << true << endless;
        QTest::newRow("without end, nothing stored") << false << endless;
    }

    void connectTimeFallbacks()
    {
        QFETCH(bool, storedBefore);
        QFETCH(QJsonObject, fault);
        Fixture f;
        // The order of fallback is the stored list, however old, and then the configured STUN
        // server. This value stands when nothing was stored.
        QStringList expected { QStringLiteral("127.0.0.1:9") }; // ORVIX_FALLBACK_STUN
        if (storedBefore) {
            QVERIFY(f.prefetch());
            // Read before the failing fetch, so the result is compared with what the cache held.
            // 3600000 ms is 60 s past the entry's life of 3540000 ms.
            expected = hostsOf(f.cache.config().iceServers); // the sandbox's own STUN server
            f.now += 3600000; // long expired
        }
        scriptIceFault(fault);
        // Only a fetch that fails logs this. The unusable rows get a complete answer and go
        // straight to the fallback, so expecting the warning there would fail the test.
        if (fault.contains(QLatin1String("status")) || fault.contains(QLatin1String("endless")))
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^\\[webrtc\\] could not fetch ICE servers: "));
        if (storedBefore)
            QTest::ignoreMessage(QtInfoMsg, "[webrtc] ICE fetch unusable — falling back to the stale cache");
        QTest::ignoreMessage(QtInfoMsg, "[webrtc] 1 ICE server(s) configured");
        const auto servers = f.fetchAtConnect(bridgeBase() + QStringLiteral("/webrtc/offer"));
        QCOMPARE(hostsOf(servers), expected);
        // Neither the bad answer nor the fallback server is stored: a cache that was empty stays
        // empty, and an old entry stays in place.
        QCOMPARE(f.cache.isValid(), storedBefore);
    }

    void fallbackStunSetting_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("url");
        // Port 19302 is added when the value has none. In the IPv6 rows the colons inside the
        // brackets must not be taken for the start of a port.
        QTest::newRow("host") << QByteArray("stun.test.example") << "stun:stun.test.example:19302";
        QTest::newRow("host and port") << QByteArray("127.0.0.1:3478") << "stun:127.0.0.1:3478";
        QTest::newRow("ipv6") << QByteArray("[::1]") << "stun:[::1]:19302";
        QTest::newRow("ipv6 and port") << QByteArray("[::1]:3478") << "stun:[::1]:3478";
        QTest::newRow("empty") << QByteArray("") << "stun:stun.l.google.com:19302";
    }

    void fallbackStunSetting()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, url);
        // Replaces the value init set; init puts its own back before the next row.
        qputenv("ORVIX_FALLBACK_STUN", value);
        QCOMPARE(IceServerCache::fallbackStunUrl(), url);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIceServerCache)
#include "tst_IceServerCache.moc"

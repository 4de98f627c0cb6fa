// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The statistics read from the sandbox: paging past 2000 calls, the cap, one "today" per refresh,
// replies dropped after reset, the own-calls scope and the wait for the permissions.
#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AgentSession.h"
#include "AnalyticsFetch.h"
#include "AnalyticsService.h"
#include "DialerPermissions.h"
#include "LogCapture.h"
#include "MyCallIds.h"
#include "RowKeys.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

namespace {
// The test agent's fixture calls (sandbox/fixtures/dialer_calls.json) of 29 May to 3 Jun 2025.
const QString kCall0603 = QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432"); // "interested"
const QString kCall0529 = QStringLiteral("2c92140a-5d40-54a6-b554-b3be324de7fd"); // "callback"
// The week ending on this day starts on 29 May, which puts kCall0529 in bucket 0 and kCall0603 in
// bucket 5.
const QDate kJun4(2025, 6, 4); // a Wednesday

// The total of each bucket in series order, for comparing a whole week at once.
QList<int> totals(const QVariantList& series)
{
    QList<int> out;
    for (const QVariant& b : series)
        out.append(b.toMap().value("total").toInt());
    return out;
}
} // namespace

// Runs a real AnalyticsService against the sandbox. A test scripts replies, delays or faults by
// operation name first, then refreshes, and checks both the figures shown and the requests the
// sandbox received.
class TestAnalyticsFetch : public QObject
{
    Q_OBJECT

    std::unique_ptr<AgentSession> m_session;
    // Built on the session's gql and store, so it is made after the session restarts and dropped
    // before the next restart.
    std::unique_ptr<AnalyticsService> m_analytics;

    AnalyticsService& analytics() { return *m_analytics; }
    // Refreshes and waits for the load to end; true if it ended without an error. This works
    // because refresh() raises loading() before it returns; while the service waits for the
    // permissions loading() stays false, so this would come back at once. A failed read of the
    // dispositions does not set error() and still gives true.
    bool refreshed()
    {
        analytics().refresh();
        return QTest::qWaitFor([&] { return !analytics().loading(); }, TestWaits::kCeilingMs)
            && analytics().error().isEmpty();
    }
    // The next outcome read: the agent's transfer on 3 June, the assistant's outcome on 29 May.
    void scriptOneTransfer()
    {
        // The agent list feeds the dispositions and the transferred count, the assist list feeds
        // the outcomes. Both calls lie in the week ending on kJun4.
        const QJsonArray agent { QJsonObject { { "call_id", kCall0603 }, { "value", "transferred" } } };
        const QJsonArray assist { QJsonObject { { "call_id", kCall0529 }, { "value", "PTP_CB" } } };
        script("GetDispositions",
            QJsonObject { { "data", QJsonObject { { "agent", agent }, { "assist", assist } } } });
    }
    // Fills the sandbox with `calls` calls, with a fixed seed. Six days fit inside the seven-day
    // week. A failed check here leaves this helper alone, not the test that called it, though the
    // test is then marked as failed.
    void generate(int calls)
    {
        const QJsonObject reply = sandbox().admin("POST", "records/generate",
            QJsonObject { { "calls", calls }, { "days", 6 }, { "seed", 7 }, { "ties", 2 } });
        QCOMPARE(reply.value("calls").toInt(), calls);
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }
    // Runs before every data row as well, so request counts and scripted replies start from
    // nothing each time. The service takes its gql and store from the session, hence the restart
    // comes first.
    void init()
    {
        QVERIFY(m_session->restart());
        m_analytics = std::make_unique<AnalyticsService>(m_session->gql(), m_session->store());
    }
    void cleanup() { m_analytics.reset(); }

    void pagesPastTwoThousand_data()
    {
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<QList<int>>("limits");
        // Pages hold 1000 calls. The third brings back 600, fewer than asked for, which ends the
        // paging.
        QTest::newRow("three pages") << 2600 << AnalyticsFetch::kMaxCalls << 2600 << false
                                     << QList<int> { 1000, 1000, 1000 };
        // The fetch asks for one call beyond the cap, 1000 + 1000 + 501 = 2501. That extra call
        // arriving shows that more exist; it is left out of the total, and the result is marked as
        // truncated.
        QTest::newRow("cut by the cap") << 2600 << 2500 << 2500 << true << QList<int> { 1000, 1000, 501 };
        // The last request asks for the one call beyond the cap and gets none, so reaching the cap
        // exactly is not a truncation.
        QTest::newRow("exactly the cap") << 2000 << 2000 << 2000 << false << QList<int> { 1000, 1000, 1 };
    }

    void pagesPastTwoThousand()
    {
        QFETCH(int, calls);
        QFETCH(int, cap);
        QFETCH(int, total);
        QFETCH(bool, truncated);
        QFETCH(QList<int>, limits);
        generate(calls);
        // The cap must be set before the refresh, whose page sizes are worked out from it.
        analytics().fetch()->setMaxCalls(cap);
        QVERIFY(refreshed());
        QCOMPARE(analytics().totalCalls(), total);
        QCOMPARE(analytics().truncated(), truncated);
        // Every generated call is inside the week, so each one counted lands in a bucket.
        int inBuckets = 0;
        for (int n : totals(analytics().series()))
            inBuckets += n;
        QCOMPARE(inBuckets, total);
        QVERIFY(!analytics().dispositions().isEmpty());

        // Replays the requests in the order sent: each offset must equal the sum of the limits
        // before it, here 0, 1000 and 2000. Offset paging also needs a complete sort order, or
        // calls with equal times could be repeated on one page and lost from another.
        QList<int> sentLimits;
        int offset = 0;
        for (const Sent& s : sent("GetAnalyticsCalls")) {
            QCOMPARE(s.variables().value("offset").toInt(), offset);
            QVERIFY2(s.body.value("query").toString().contains("{ id: desc }"), "ties need a fixed order");
            sentLimits.append(s.variables().value("limit").toInt());
            offset += sentLimits.last();
        }
        QCOMPARE(sentLimits, limits);
        // The dispositions are asked for once for the whole window, not once a page.
        QCOMPARE(count("GetDispositions"), 1);
    }

    // A call without its id is in no figure and is counted, for the pages to say so; calls of
    // which none can be read are a failed read, never a window without calls.
    void callsThatCannotBeRead_data()
    {
        QTest::addColumn<QJsonObject>("edit");
        // The expected number of unread calls; -1 stands for a read that must fail as a whole.
        QTest::addColumn<int>("unread");
        QTest::newRow("a null call") << QJsonObject { { "path", "orvix_calls" }, { "op", "first" },
            { "value", QJsonValue() } }
                                     << 1;
        QTest::newRow("a call without its id")
            << QJsonObject { { "path", "orvix_calls" }, { "op", "first_without" }, { "member", "id" } } << 1;
        QTest::newRow("only a null call")
            << QJsonObject { { "path", "orvix_calls" }, { "op", "only" }, { "value", QJsonValue() } } << -1;
    }
    void callsThatCannotBeRead()
    {
        QFETCH(QJsonObject, edit);
        QFETCH(int, unread);
        generate(6);
        // A clean read first gives the total that the edited read is compared with.
        QVERIFY(refreshed());
        const int all = analytics().totalCalls();
        QCOMPARE(all, 6);
        QCOMPARE(analytics().callsUnread(), 0);
        sandbox().fault({ { "match", "GetAnalyticsCalls" }, { "edit", edit }, { "times", 1 } });
        analytics().refresh();
        QVERIFY(QTest::qWaitFor([&] { return !analytics().loading(); }, TestWaits::kCeilingMs));
        // Makes sure the edit reached the reply; without this a fault that matched nothing could
        // go unnoticed.
        QVERIFY(sent("GetAnalyticsCalls").last().edited);
        // A read that fails as a whole reports itself through error(), so the unread count stays 0
        // instead of saying the same thing twice.
        if (unread < 0) {
            QVERIFY(!analytics().error().isEmpty());
            QCOMPARE(analytics().callsUnread(), 0);
            return;
        }
        QVERIFY2(analytics().error().isEmpty(), qPrintable(analytics().error()));
        // One of the six calls is unreadable: five are counted and one is reported as unread.
        QCOMPARE(analytics().totalCalls(), all - 1);
        QCOMPARE(analytics().callsUnread(), unread);
    }

    // The window and the buckets come from the same date, however late the reply arrives.
    void refreshAcrossMidnight()
    {
        QDate today = kJun4;
        // The clock reads the variable, so changing `today` later changes what the service would
        // be told if it asked again.
        analytics().setClock([&] { return today; });
        // The reply is held back so that the date changes while the request is still under way.
        delay("GetAnalyticsCalls", 300);
        analytics().refresh();
        // From here a second look at the clock would give Thursday 5 June and move every bucket by
        // a day.
        today = today.addDays(1);
        QVERIFY(QTest::qWaitFor([&] { return !analytics().loading(); }, TestWaits::kCeilingMs));
        // Midnight of 29 May in India.
        QCOMPARE(
            sent("GetAnalyticsCalls").first().variables().value("since").toString(), "2025-05-28T18:30:00Z");
        QCOMPARE(analytics().series().last().toMap().value("label").toString(), "Wed");
        // The calls are of 29 May and 1, 2 and 3 June, which are buckets 0, 3, 4 and 5 of a week
        // starting on 29 May.
        QCOMPARE(totals(analytics().series()), QList<int>({ 1, 0, 0, 1, 1, 1, 0 }));
        QCOMPARE(analytics().totalCalls(), 4);
    }

    void failures()
    {
        analytics().setClock([] { return kJun4; });
        // Two agent dispositions of one call: the later one counts.
        const QJsonArray agent { QJsonObject { { "call_id", kCall0603 }, { "value", "callback" } },
            QJsonObject { { "call_id", kCall0603 }, { "value", "transferred" } } };
        script("GetDispositions",
            QJsonObject { { "data", QJsonObject { { "agent", agent }, { "assist", QJsonArray() } } } });
        QVERIFY(refreshed());
        // One call gives one disposition: "transferred" replaces "callback" instead of being
        // counted beside it.
        QCOMPARE(analytics().transferredCalls(), 1);
        QCOMPARE(analytics().dispositions().size(), 1);

        // A failed read of the calls keeps the last results and shows the error.
        fail("GetAnalyticsCalls", "database query failed");
        // The range is the same as in the first load, which is why its four calls may stay on show
        // beside the error.
        analytics().refresh();
        QVERIFY(QTest::qWaitFor([&] { return !analytics().loading(); }, TestWaits::kCeilingMs));
        QCOMPARE(analytics().error(), "database query failed");
        QCOMPARE(analytics().totalCalls(), 4);
    }

    // Dispositions that could not be read are no "none recorded": the totals load, the outcome
    // figures of the last good read stay and say they are stale, and the next good read replaces
    // them.
    void outcomesThatFailToLoad_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("GraphQL error") << QJsonObject { { "error", "call data unavailable" } };
        QTest::newRow("server error") << QJsonObject { { "status", 503 } };
        QTest::newRow("reply without the lists")
            << QJsonObject { { "body", QJsonObject { { "data", QJsonObject() } } } };
        // An empty agent list is a valid answer, but a missing assist list makes the whole reply
        // unusable.
        QTest::newRow("reply without the assist list") << QJsonObject { { "body",
            QJsonObject { { "data", QJsonObject { { "agent", QJsonArray() } } } } } };
    }

    void outcomesThatFailToLoad()
    {
        QFETCH(QJsonObject, fault);
        QDate today = kJun4;
        analytics().setClock([&] { return today; });
        scriptOneTransfer();
        QVERIFY(refreshed());
        QCOMPARE(analytics().totalCalls(), 4);
        QCOMPARE(analytics().transferredCalls(), 1);
        // Copies of the good read's tallies, to be compared after the failed one.
        const QVariantList dispositions = analytics().dispositions();
        const QVariantList outcomes = analytics().outcomes();
        QCOMPARE(outcomes.size(), 1);
        QVERIFY(!analytics().outcomesFailed());

        // Two days on the window holds three of the calls.
        today = kJun4.addDays(2);
        // The full name is needed: the test's own variable `fault` hides the helper.
        SandboxHelpers::fault(fault, "GetDispositions");
        // Must be set up before the refresh that logs the warning. It also makes the test fail if
        // the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Analytics\\] disposition fetch failed"));
        // The refresh as a whole succeeds, since only the dispositions failed.
        QVERIFY(refreshed());
        // The window now starts on 31 May and loses the call of 29 May, while the outcome figures
        // below still come from the earlier window. That mix is what outcomesFailed() tells the
        // page.
        QCOMPARE(analytics().totalCalls(), 3);
        QVERIFY(analytics().outcomesFailed());
        QCOMPARE(analytics().transferredCalls(), 1);
        QCOMPARE(analytics().dispositions(), dispositions);
        QCOMPARE(analytics().outcomes(), outcomes);

        // Trying again reads the sandbox's own values of the window's calls.
        QVERIFY(refreshed());
        // The scripted transfer was used up by the first read, so the count of 1 going to 0 shows
        // that the held figures were really replaced.
        QVERIFY(!analytics().outcomesFailed());
        QCOMPARE(analytics().transferredCalls(), 0);
        QCOMPARE(analytics().dispositions().size(), 1);
        QCOMPARE(analytics().dispositions().first().toMap().value("key").toString(), "interested");
        QVERIFY(analytics().outcomes().isEmpty());
        // Three refreshes made three reads, so the failed one was not repeated by itself.
        QCOMPARE(count("GetDispositions"), 3);

        analytics().reset();
        QVERIFY(!analytics().outcomesFailed());
    }

    // Figures held from a load of another range answer another question: a failed read in the
    // new range leaves none of them beside its totals or under its title.
    void heldFiguresOfAnotherRange_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("totalCalls");
        // With the outcomes failing the month's own total of six calls is shown; with the calls
        // failing there is no total of the month, and the week's four must not stand in for it.
        QTest::newRow("outcomes") << "GetDispositions" << 6;
        QTest::newRow("calls") << "GetAnalyticsCalls" << 0;
    }

    void heldFiguresOfAnotherRange()
    {
        QFETCH(QString, failing);
        QFETCH(int, totalCalls);
        analytics().setClock([] { return kJun4; });
        scriptOneTransfer();
        QVERIFY(refreshed());
        QCOMPARE(analytics().totalCalls(), 4);
        QCOMPARE(analytics().transferredCalls(), 1);
        QVERIFY(!analytics().outcomes().isEmpty());

        SandboxHelpers::fault(QJsonObject { { "status", 503 } }, failing);
        if (failing == "GetDispositions")
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^\\[Analytics\\] disposition fetch failed"));
        // Changing the range starts the load itself, so no refresh() follows.
        analytics().setRange("month");
        QVERIFY(QTest::qWaitFor([&] { return !analytics().loading(); }, TestWaits::kCeilingMs));
        // The two failures are reported apart: calls that cannot be read set error(), outcomes
        // that cannot be read set outcomesFailed().
        QCOMPARE(analytics().error().isEmpty(), failing == "GetDispositions");
        QCOMPARE(analytics().outcomesFailed(), failing == "GetDispositions");
        QCOMPARE(analytics().totalCalls(), totalCalls);
        // The week's one transfer must be gone in both cases.
        QCOMPARE(analytics().transferredCalls(), 0);
        QVERIFY(analytics().dispositions().isEmpty());
        QVERIFY(analytics().outcomes().isEmpty());
        // One read for the week and one for the month.
        QCOMPARE(count(failing), 2);
    }

    // An outcome that names no call is in no figure and is counted for the page to say so; one
    // without a value leaves its call's earlier outcome; a list of only outcomes that name no call
    // is a failed read, never "none recorded".
    void outcomesThatCannotBeRead_data()
    {
        QTest::addColumn<QJsonArray>("agent");
        QTest::addColumn<QJsonArray>("assist");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QStringList>("dispositions");
        QTest::addColumn<QStringList>("outcomes");
        // An undefined call or value leaves the member out.
        const QJsonValue none(QJsonValue::Undefined);
        // Builds one list entry. Undefined leaves a member out, while a null QJsonValue writes the
        // member with the value null, so the rows can test the two cases apart.
        const auto entry = [](const QJsonValue& call, const QJsonValue& value) {
            QJsonObject e;
            if (!call.isUndefined())
                e.insert("call_id", call);
            if (!value.isUndefined())
                e.insert("value", value);
            return e;
        };
        const QJsonObject transferred = entry(kCall0603, "transferred");
        const QJsonObject ptp = entry(kCall0529, "PTP_CB");
        // The unread count covers both lists: one null in the agent list and one in the assist
        // list make 2.
        QTest::newRow("a null entry among good ones")
            << QJsonArray { QJsonValue(), transferred } << QJsonArray { ptp, QJsonValue() } << false << 2
            << QStringList { "transferred" } << QStringList { "PTP_CB" };
        QTest::newRow("an entry that is no object")
            << QJsonArray { transferred, "interested" } << QJsonArray { ptp } << false << 1
            << QStringList { "transferred" } << QStringList { "PTP_CB" };
        // A missing call id and an empty one are treated alike: both entries name no call and are
        // counted as unread.
        QTest::newRow("entries without their call")
            << QJsonArray { transferred, entry(none, "interested"), entry("", "callback") }
            << QJsonArray { ptp } << false << 2 << QStringList { "transferred" } << QStringList { "PTP_CB" };
        // These entries name their call, so they are not unread; the null value just does not
        // replace the value before it.
        QTest::newRow("a null value after a real one")
            << QJsonArray { transferred, entry(kCall0603, QJsonValue()) }
            << QJsonArray { ptp, entry(kCall0529, QJsonValue()) } << false << 0
            << QStringList { "transferred" } << QStringList { "PTP_CB" };
        QTest::newRow("an entry without a value after a real one")
            << QJsonArray { transferred, entry(kCall0603, none) } << QJsonArray { ptp } << false << 0
            << QStringList { "transferred" } << QStringList { "PTP_CB" };
        // A failed read leaves the unread count at 0, as outcomesFailed() already reports it. The
        // empty assist list is not what fails here.
        QTest::newRow("only null entries") << QJsonArray { QJsonValue(), QJsonValue() } << QJsonArray()
                                           << true << 0 << QStringList() << QStringList();
        // One unusable list fails the read for both: the good transfer in the agent list is not
        // shown either, and with no earlier read there is nothing to fall back on.
        QTest::newRow("assist's only entry without its call")
            << QJsonArray { transferred } << QJsonArray { entry(none, "PTP_CB") } << true << 0
            << QStringList() << QStringList();
    }

    void outcomesThatCannotBeRead()
    {
        QFETCH(QJsonArray, agent);
        QFETCH(QJsonArray, assist);
        QFETCH(bool, failed);
        QFETCH(int, unread);
        QFETCH(QStringList, dispositions);
        QFETCH(QStringList, outcomes);
        analytics().setClock([] { return kJun4; });
        script("GetDispositions",
            QJsonObject { { "data", QJsonObject { { "agent", agent }, { "assist", assist } } } });
        if (failed)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^\\[Analytics\\] disposition fetch failed"));
        // True even where the outcomes fail, since the calls were read and error() stays empty.
        QVERIFY(refreshed());
        QCOMPARE(analytics().totalCalls(), 4);
        QCOMPARE(analytics().outcomesFailed(), failed);
        QCOMPARE(analytics().outcomesUnread(), unread);
        QCOMPARE(keysOf(analytics().dispositions()), dispositions);
        QCOMPARE(keysOf(analytics().outcomes()), outcomes);
        // The cast turns the yes or no into the expected count of 1 or 0.
        QCOMPARE(analytics().transferredCalls(), int(dispositions.contains("transferred")));
    }

    // Calls that could not be read are no window without calls: with nothing held for the same
    // range and account the empty figures say so, through the retry's load, until a read lands.
    void callsThatFailToLoad_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("own");
        // The calls counted once a read succeeds: the four of the week, or the two named as the
        // agent's own.
        QTest::addColumn<int>("total");
        QTest::newRow("GraphQL error")
            << QJsonObject { { "error", "database query failed" } } << "GetAnalyticsCalls" << false << 4;
        QTest::newRow("server error")
            << QJsonObject { { "status", 503 } } << "GetAnalyticsCalls" << false << 4;
        QTest::newRow("reply without the calls")
            << QJsonObject { { "body", QJsonObject { { "data", QJsonObject() } } } } << "GetAnalyticsCalls"
            << false << 4;
        QTest::newRow("own call ids") << QJsonObject { { "status", 503 } } << "DialerMyCallIds" << true << 2;
        QTest::newRow("own calls") << QJsonObject { { "error", "database query failed" } }
                                   << "GetAnalyticsCallsByIds" << true << 2;
    }

    void callsThatFailToLoad()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, failing);
        QFETCH(bool, own);
        QFETCH(int, total);
        std::unique_ptr<DialerPermissions> permissions;
        // A failed permissions read settles as own calls only, which sends the service through the
        // two requests that the last two rows break.
        if (own) {
            fail("DialerMyPermissions", "permissions service unavailable");
            permissions = std::make_unique<DialerPermissions>(m_session->gql(), m_session->store());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[DialerPerms\\] fetch failed"));
            permissions->fetch();
            QVERIFY(QTest::qWaitFor([&] { return permissions->settled(); }, TestWaits::kCeilingMs));
            QVERIFY(permissions->ownCallsOnly());
            analytics().setPermissions(permissions.get());
        }
        analytics().setClock([] { return kJun4; });
        // One failing load. A scripted reply answers one request, so the own ids are scripted anew
        // for each load, except where the request for the ids is itself the one to fail. The
        // checks inside return from the lambda alone.
        const auto failOnce = [&] {
            SandboxHelpers::fault(fault, failing);
            if (failing != "DialerMyCallIds")
                script("DialerMyCallIds", myCallIds({ kCall0603, kCall0529 }));
            analytics().refresh();
            QVERIFY(QTest::qWaitFor([&] { return !analytics().loading(); }, TestWaits::kCeilingMs));
            QVERIFY(!analytics().error().isEmpty());
        };

        // The first load fails: nothing to show.
        failOnce();
        QVERIFY(analytics().callsFailed());
        QCOMPARE(analytics().totalCalls(), 0);
        // The series is empty here, not seven buckets of zero as for a week without calls.
        QVERIFY(analytics().series().isEmpty());

        // Trying again: still missing while the load runs, read once it lands.
        if (own)
            script("DialerMyCallIds", myCallIds({ kCall0603, kCall0529 }));
        analytics().refresh();
        QVERIFY(analytics().loading());
        // The mark must survive the start of a new load; clearing it there would show the empty
        // figures as a real zero until the reply came.
        QVERIFY(analytics().callsFailed());
        QVERIFY(QTest::qWaitFor([&] { return !analytics().loading(); }, TestWaits::kCeilingMs));
        QVERIFY(analytics().error().isEmpty());
        QVERIFY(!analytics().callsFailed());
        QCOMPARE(analytics().totalCalls(), total);
        QCOMPARE(analytics().series().size(), 7);

        // A failed load of the same question keeps the figures read: they are no missing ones.
        failOnce();
        // The load did fail, and failOnce() checked error(); callsFailed() is about having no
        // figures to show, and these still answer the same range and account.
        QVERIFY(!analytics().callsFailed());
        QCOMPARE(analytics().totalCalls(), total);

        // Another account's window: what is held answers another question.
        analytics().scopeUserId = QStringLiteral("7d3f52b6-0c1e-4b9a-9a57-2f0c1c6a0e11");
        // The range is unchanged, so the different account alone must be enough to discard the
        // held figures.
        failOnce();
        QVERIFY(analytics().callsFailed());
        QCOMPARE(analytics().totalCalls(), 0);

        analytics().reset();
        QVERIFY(!analytics().callsFailed());
    }

    void resetDropsRepliesInFlight()
    {
        analytics().setClock([] { return kJun4; });
        QVERIFY(refreshed());
        QCOMPARE(analytics().totalCalls(), 4);

        // Must be listening before the late reply arrives, as its log line is the one sign that it
        // was dropped.
        LogCapture log(LogCapture::Output::PassedOn);
        // Holds the reply back long enough for reset() to run while the request is under way.
        delay("GetAnalyticsCalls", 300);
        analytics().refresh();
        analytics().reset();
        // Made after reset(), so a change signalled by reset() itself is not counted and a signal
        // seen here would come from the late reply.
        QSignalSpy changed(&analytics(), &AnalyticsService::changed);
        // The reply did arrive, and was dropped.
        QVERIFY(
            QTest::qWaitFor([&] { return log.contains("[Analytics] dropped a reply of an older refresh"); },
                TestWaits::kCeilingMs));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(analytics().totalCalls(), 0);
        QVERIFY(analytics().series().isEmpty());
        QVERIFY(!analytics().loading());
        QCOMPARE(count("GetDispositions"), 1); // only the first refresh's
    }

    void ownCallsScope()
    {
        // No answer on the role: the calls are limited to the agent's own.
        fail("DialerMyPermissions", "permissions service unavailable");
        DialerPermissions permissions(m_session->gql(), m_session->store());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[DialerPerms\\] fetch failed"));
        permissions.fetch();
        QVERIFY(QTest::qWaitFor([&] { return permissions.settled(); }, TestWaits::kCeilingMs));
        QVERIFY(permissions.ownCallsOnly());
        analytics().setPermissions(&permissions);
        analytics().setClock([] { return kJun4; });
        script("DialerMyCallIds", myCallIds({ kCall0603, kCall0529 }));

        QVERIFY(refreshed());
        // The request for the whole window must not go out at all; the calls are asked for by id
        // instead.
        QCOMPARE(count("GetAnalyticsCalls"), 0);
        QCOMPARE(sent("GetAnalyticsCallsByIds").first().variables().value("ids").toArray(),
            QJsonArray({ kCall0603, kCall0529 }));
        QCOMPARE(analytics().totalCalls(), 2);
        // The two calls are of 29 May and 3 June, buckets 0 and 5.
        QCOMPARE(totals(analytics().series()), QList<int>({ 1, 0, 0, 0, 0, 1, 0 }));
        QStringList keys;
        for (const QVariant& t : analytics().dispositions())
            keys.append(t.toMap().value("key").toString());
        // The sandbox's own dispositions of these two calls, one of each, so the equal counts fall
        // back to key order.
        QCOMPARE(keys, QStringList({ "callback", "interested" }));

        // No own calls: zeros, and nothing more is asked.
        script("DialerMyCallIds", myCallIds({}));
        // An empty list of own calls is a good answer, not a failure: the refresh succeeds with
        // seven buckets of zero.
        QVERIFY(refreshed());
        QCOMPARE(analytics().totalCalls(), 0);
        QCOMPARE(totals(analytics().series()), QList<int>(7, 0));
        // Both counts are still those of the first refresh, so the second stopped after the ids.
        QCOMPARE(count("GetAnalyticsCallsByIds"), 1);
        QCOMPARE(count("GetDispositions"), 1);
    }

    void waitsForThePermissions()
    {
        DialerPermissions permissions(m_session->gql(), m_session->store());
        analytics().setPermissions(&permissions);
        // With the permissions still open the service does not know whose calls to ask for, so it
        // sends nothing and shows no load; the refresh is kept and runs once they settle.
        analytics().refresh();
        QVERIFY(!analytics().loading());
        QVERIFY(!permissions.settled());

        permissions.fetch();
        // Waits for the request itself first: loading() is false until the kept refresh starts, so
        // waiting on that alone could end too early.
        QVERIFY(QTest::qWaitFor(
            [&] { return permissions.settled() && count("GetAnalyticsCalls") == 1; }, TestWaits::kCeilingMs));
        QVERIFY(QTest::qWaitFor([&] { return !analytics().loading(); }, TestWaits::kCeilingMs));
        // A later change of the permissions fetches nothing.
        QSignalSpy permissionsChanged(&permissions, &DialerPermissions::changed);
        // A second round of permissions, to show that the kept refresh was used up by the first.
        permissions.reset();
        permissions.fetch();
        QVERIFY(QTest::qWaitFor([&] { return permissions.settled(); }, TestWaits::kCeilingMs));
        // Proves that the permissions did signal a change, so the unchanged request count below
        // means something.
        QVERIFY(!permissionsChanged.isEmpty());
        QCOMPARE(count("GetAnalyticsCalls"), 1);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAnalyticsFetch)
#include "tst_AnalyticsFetch.moc"

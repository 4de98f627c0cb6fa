// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The history list against the sandbox's generated calls: pages that overlap or arrive after a
// reset, the own-calls scope, the order by instant across offsets, the contact-name lookups and
// the list model's row-by-row signals.
#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AgentSession.h"
#include "AppIdentity.h"
#include "CallTime.h"
#include "CountingNam.h"
#include "DialerPermissions.h"
#include "GraphQLClient.h"
#include "HistoryCallsModel.h"
#include "HistoryRows.h"
#include "HistoryService.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

namespace {
// A row without an id still adds an empty string, so the list keeps the length and order of the
// rows.
QStringList ids(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& r : rows)
        out << r.toMap().value("id").toString();
    return out;
}

// The offsets of the requests for one operation, in the order they were sent, which shows where
// each page started.
QList<int> offsets(const QString& op)
{
    QList<int> out;
    for (const Sent& s : sent(op))
        out << s.variables().value("offset").toInt();
    return out;
}
} // namespace

// Each test starts from a restarted session and an empty local call log, generates its own calls
// in the sandbox and then drives a HistoryService of its own through m_gql. What the service shows
// is compared with what the sandbox recorded as sent.
class TestHistoryList : public QObject
{
    Q_OBJECT
    std::unique_ptr<AgentSession> m_session;
    // The service's own client, so the test sees every reply arrive (also those it drops).
    CountingNam* m_nam = nullptr;
    GraphQLClient* m_gql = nullptr;

    Store* store() const { return m_session->store(); }

    // True only when the sandbox reports exactly the number of calls asked for, so a test never
    // goes on with a short list. The seed is fixed; without an account the request names none.
    static bool generate(int calls, int contacts, int ties, const QString& account = {}, int days = 30)
    {
        QJsonObject body { { "calls", calls }, { "days", days }, { "contacts", contacts }, { "seed", 14 },
            { "ties", ties } };
        if (!account.isEmpty())
            body.insert("account", account);
        return sandbox().admin("POST", "records/generate", body).value("calls").toInt() == calls;
    }
    // Waits for the list alone: neither a first nor a further page is loading. Name lookups and
    // overtaken replies may still be under way; allAnswered waits for those.
    static bool settle(HistoryService& h)
    {
        return QTest::qWaitFor([&] { return !h.loadingCalls() && !h.loadingMore(); }, TestWaits::kCeilingMs);
    }
    // Pages until the service says there is no more. A wait that times out also ends the loop, and
    // the closing settle then decides the result.
    static bool loadAll(HistoryService& h)
    {
        h.refresh();
        while (settle(h) && h.hasMore())
            h.loadMore();
        return settle(h);
    }
    bool allAnswered()
    {
        return QTest::qWaitFor([&] { return m_nam->idle(); }, TestWaits::kCeilingMs);
    }
    // Makes the asynchronous request blocking by running the event loop until the reply is in. The
    // error text is ignored: a timeout gives an empty object, from which callers read empty
    // strings, empty arrays or 0.
    QJsonObject ask(const QString& query, const QJsonObject& variables, const QString& token)
    {
        QJsonObject reply;
        bool done = false;
        m_gql->request(sandbox().url("gql"), query, variables, token, [&](const QJsonObject& data, const QString&) {
            reply = data;
            done = true;
        });
        return QTest::qWaitFor([&] { return done; }, TestWaits::kCeilingMs) ? reply : QJsonObject();
    }
    /// Works under Northwind, where the agent's role sees only their own calls, with `calls`
    /// generated calls there, all recorded as the agent's.
    bool ownScope(int calls, DialerPermissions& perms)
    {
        if (!generate(calls, 5, 0, kNorthwind))
            return false;
        // The tenant is set before its token is asked for. The switch is made with the agent's own
        // token; the look-up and the recordings below use the tenant token it returns.
        store()->tenantId = kNorthwind;
        store()->tenantToken = ask("mutation RbacSwitchToAdmin($target_admin_id: uuid!) { rbac_switch_to_admin("
                                   "request: { target_admin_id: $target_admin_id }) { auth_token id } }",
            { { "target_admin_id", kNorthwind } }, store()->authToken())
                                   .value("rbac_switch_to_admin")
                                   .toObject()
                                   .value("auth_token")
                                   .toString();
        // This look-up is itself sent as GetCalls, so tests that count that operation after
        // ownScope must allow for one request.
        const QJsonArray rows = ask("query GetCalls($client_id: uuid!, $limit: Int!, $offset: Int!) { orvix_calls("
                                    "where: { client_id: { _eq: $client_id } }, order_by: [{ created_at: desc }, "
                                    "{ id: desc }], limit: $limit, offset: $offset) { id } }",
            { { "client_id", kNorthwind }, { "limit", calls }, { "offset", 0 } }, store()->tenantToken)
                                    .value("orvix_calls")
                                    .toArray();
        for (const QJsonValue& r : rows)
            ask("mutation DialerRecordCall($call_id: uuid!) { dialer_record_call(call_id: $call_id) { "
                "recorded } }",
                { { "call_id", r.toObject().value("id") } }, store()->tenantToken);
        // The spy has to exist before the fetch, or a change signalled early would be missed and
        // the wait below would run out.
        QSignalSpy changed(&perms, &DialerPermissions::changed);
        perms.fetch();
        // The order matters: ownCallsOnly is read only after the permissions have changed, since
        // before that it would still give the old answer.
        return rows.size() == calls && changed.wait(TestWaits::kCeilingMs) && perms.ownCallsOnly();
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
        m_nam = new CountingNam(this);
        m_gql = new GraphQLClient(m_nam, this);
        // The client waits as long for a transfer as the tests wait for a result, so a reply the
        // sandbox delays on purpose is not cut off first.
        m_gql->setTransferTimeout(TestWaits::kCeilingMs);
    }

    void init()
    {
        QVERIFY(m_session->restart());
        // Local records are kept in the settings, where a restart of the session alone is not
        // relied on to remove them. One left by an earlier test would be listed among the
        // backend's calls and upset the sizes checked.
        QSettings(AppIdentity::organizationName, AppIdentity::settingsApplicationName).remove(store()->callLogKey());
    }

    void overlappingLoadsLeaveNoGapAndNoDuplicate_data()
    {
        QTest::addColumn<bool>("pageFirst"); // a further page is overtaken, else a first page
        QTest::newRow("refresh overtakes refresh") << false;
        QTest::newRow("refresh overtakes loadMore") << true;
    }
    void overlappingLoadsLeaveNoGapAndNoDuplicate()
    {
        QFETCH(bool, pageFirst);
        QVERIFY(generate(40, 10, 3));
        HistoryService h(m_gql, store());
        if (pageFirst) {
            h.refresh();
            QVERIFY(settle(h));
            delay("GetCalls", 700);
            h.loadMore();
        } else {
            delay("GetCalls", 700);
            h.refresh();
        }
        // The slow request must have reached the sandbox before the next refresh, else nothing
        // would be overtaken. With pageFirst it is the second GetCalls, after the first page's.
        QVERIFY(
            QTest::qWaitFor([&] { return count("GetCalls") == (pageFirst ? 2 : 1); }, TestWaits::kCeilingMs));
        h.refresh();
        QVERIFY(settle(h));
        QCOMPARE(h.calls().size(), 15);
        QVERIFY(allAnswered()); // the overtaken page came back after the newer first page
        QCOMPARE(h.calls().size(), 15);
        while (h.hasMore()) {
            h.loadMore();
            QVERIFY(settle(h));
        }
        const QStringList listed = ids(h.calls());
        // 40 calls come as pages of 15, 15 and 10. The size shows that none is missing, the set
        // below that none is listed twice.
        QCOMPARE(listed.size(), 40);
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), 40);
        // The requests made before the last refresh are skipped. With pageFirst all offsets are 0,
        // 15, 0, 15, 30, and the last three count; had the overtaken page moved the position, the
        // list would have gone on from 30 and left a gap.
        QCOMPARE(offsets("GetCalls").mid(pageFirst ? 2 : 1), (QList<int> { 0, 15, 30 }));
    }

    void repliesAfterResetAreDropped_data()
    {
        QTest::addColumn<bool>("ownCalls");
        QTest::addColumn<QString>("slowOp");
        QTest::newRow("all calls") << false << "GetCalls";
        // In the own-calls scope a page takes two requests, first the ids and then their calls.
        // Delaying the second puts the reset between the two replies.
        QTest::newRow("own calls") << true << "GetCallsByIds";
    }
    void repliesAfterResetAreDropped()
    {
        QFETCH(bool, ownCalls);
        QFETCH(QString, slowOp);
        QVERIFY(generate(20, 5, 0));
        DialerPermissions perms(m_gql, store());
        if (ownCalls)
            QVERIFY(ownScope(20, perms));
        HistoryService h(m_gql, store());
        if (ownCalls)
            h.setPermissions(&perms);
        delay(slowOp, 600);
        h.refresh();
        // The reset has to come while the request is open, so the test waits until the sandbox has
        // seen it.
        QVERIFY(QTest::qWaitFor([&] { return count(slowOp) == 1; }, TestWaits::kCeilingMs));
        // Created after the refresh, so signals from starting the load are not counted.
        QSignalSpy changed(&h, &HistoryService::callsChanged);
        h.reset();
        QVERIFY(allAnswered());
        QCOMPARE(changed.size(), 1); // reset's own
        QVERIFY(h.calls().isEmpty());
        QVERIFY(!h.loadingCalls());
        // A list that was reset has not been read to its end, so it must offer more again.
        QVERIFY(h.hasMore());
    }

    // In this scope the pages follow the agent's list of call ids, not the rows shown. 22 ids make
    // one page of 15 and one of 7, and the 7 end the paging, although only 20 calls can be listed.
    void ownCallsScopePagesByTheAgentsCallIds()
    {
        DialerPermissions perms(m_gql, store());
        QVERIFY(ownScope(20, perms));
        HistoryService h(m_gql, store());
        h.setPermissions(&perms);
        QVERIFY(loadAll(h));
        // The fixture's own ids of Northwind add two that name no readable call of the account.
        QCOMPARE(offsets("DialerMyCallIds"), (QList<int> { 0, 15 }));
        QCOMPARE(count("GetCalls"), 1); // only ownScope's own look-up
        QCOMPARE(h.calls().size(), 20);
        QVERIFY(!h.hasMore());
        QVERIFY(h.callsError().isEmpty());
    }

    // A page the backend fails (HTTP 500) leaves the list short: the error says so, whichever page
    // it was, the rows read so far and the local calls stay, and a refresh brings the rest back.
    void aFailedPageIsReportedNotShownAsTheWholeList_data()
    {
        QTest::addColumn<bool>("ownCalls");
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("further");
        QTest::newRow("GetCalls, first page") << false << "GetCalls" << false;
        QTest::newRow("DialerMyCallIds, first page") << true << "DialerMyCallIds" << false;
        QTest::newRow("GetCallsByIds, first page") << true << "GetCallsByIds" << false;
        QTest::newRow("GetCalls, further page") << false << "GetCalls" << true;
        QTest::newRow("DialerMyCallIds, further page") << true << "DialerMyCallIds" << true;
        QTest::newRow("GetCallsByIds, further page") << true << "GetCallsByIds" << true;
    }
    void aFailedPageIsReportedNotShownAsTheWholeList()
    {
        QFETCH(bool, ownCalls);
        QFETCH(QString, op);
        QFETCH(bool, further);
        DialerPermissions perms(m_gql, store());
        if (ownCalls)
            QVERIFY(ownScope(20, perms));
        else
            QVERIFY(generate(20, 5, 0));
        // Dated 2099, the two local calls sort above the generated ones, the 2nd of January before
        // the 1st.
        for (const QString& day : { QStringLiteral("01"), QStringLiteral("02") })
            store()->appendCallLog({ { "id", "local-" + day }, { "number", "+919811111111" }, { "type", "outbound" },
                { "status", "completed" }, { "duration", 5 }, { "createdAt", "2099-01-" + day + "T00:00:00.000Z" } });
        HistoryService h(m_gql, store());
        if (ownCalls)
            h.setPermissions(&perms);
        h.refresh();
        QVERIFY(settle(h));
        const QStringList firstPage = ids(h.calls());
        // Local calls come on top of the backend's page and do not use up its places.
        QCOMPARE(firstPage.size(), 2 + HistoryService::kPageSize);
        QVERIFY(h.hasMore());

        // Set only now, so the first page has been read without trouble and the fault meets the
        // next request of this operation.
        fault({ { "status", 500 } }, op);
        if (further)
            h.loadMore();
        else
            h.refresh();
        QVERIFY(settle(h));
        QVERIFY(!h.callsError().isEmpty());
        // After a failure the list offers no further page, so a loop such as loadAll stops instead
        // of asking again and again.
        QVERIFY(!h.hasMore());
        // A failed further page leaves the list as it was. A failed refresh takes the backend's
        // rows away, and only the local calls remain.
        QCOMPARE(ids(h.calls()), further ? firstPage : (QStringList { "local-02", "local-01" }));

        h.refresh(); // the page's retry
        QVERIFY(settle(h));
        QVERIFY(h.callsError().isEmpty());
        // The retry starts again from the first page, also when a further page had failed.
        QCOMPARE(ids(h.calls()), firstPage);
        QVERIFY(h.hasMore());
    }

    // A call row that is no object or has no id is never drawn: it is left out and counted for
    // the page to say so, the next page still starts where the backend's list stopped, and a page
    // of only such rows is a failed read, never "No calls yet".
    void callsThatCannotBeDrawn_data()
    {
        QTest::addColumn<QJsonObject>("edit");
        // The number of rows left out, or -1 where the whole page counts as a failed read.
        QTest::addColumn<int>("unread");
        QTest::newRow("a null row") << QJsonObject { { "path", "orvix_calls" }, { "op", "first" },
            { "value", QJsonValue() } }
                                    << 1;
        QTest::newRow("a row without its id")
            << QJsonObject { { "path", "orvix_calls" }, { "op", "first_without" }, { "member", "id" } } << 1;
        QTest::newRow("a row with an empty id") << QJsonObject { { "path", "orvix_calls" }, { "op", "first" },
            { "value", QJsonObject { { "id", "" } } } }
                                                << 1;
        QTest::newRow("only a null row")
            << QJsonObject { { "path", "orvix_calls" }, { "op", "only" }, { "value", QJsonValue() } } << -1;
    }
    void callsThatCannotBeDrawn()
    {
        QFETCH(QJsonObject, edit);
        QFETCH(int, unread);
        QVERIFY(generate(HistoryService::kPageSize + 5, 5, 0));
        // A listing read before the fault is set gives the ids in their true order, to compare the
        // damaged listing with.
        HistoryService all(m_gql, store());
        QVERIFY(loadAll(all));
        const QStringList served = ids(all.calls());
        QCOMPARE(served.size(), HistoryService::kPageSize + 5);

        sandbox().fault({ { "match", "GetCalls" }, { "edit", edit }, { "times", 1 } });
        HistoryService h(m_gql, store());
        h.refresh();
        QVERIFY(settle(h));
        // Makes sure the sandbox really changed a reply; without that the checks below would say
        // nothing about damaged rows.
        QVERIFY(lastSent("GetCalls").edited || firstSent("GetCalls").edited);
        if (unread < 0) {
            QVERIFY(!h.callsError().isEmpty());
            QVERIFY(h.calls().isEmpty());
            QCOMPARE(h.callsUnread(), 0);
            return;
        }
        QVERIFY(h.callsError().isEmpty());
        QCOMPARE(h.callsUnread(), unread);
        // The damaged row is the first of the page, so 14 of its 15 rows are left: served rows 1
        // to 14.
        QCOMPARE(ids(h.calls()), served.mid(1, HistoryService::kPageSize - 1));
        // The next page starts past the row left out: no call is skipped, none comes twice.
        QVERIFY(h.hasMore());
        h.loadMore();
        QVERIFY(settle(h));
        // The second page starts at offset 15 and adds 5 rows to the 14, which makes 19. Counting
        // only the rows shown would start it at 14 and list that call twice.
        QCOMPARE(ids(h.calls()), served.mid(1));
        QCOMPARE(h.callsUnread(), unread);
    }

    // A further page whose every row lacks its id belongs to a list already read: its rows are
    // counted and left out, the calls read stay, and no failure is said.
    void aFurtherPageOfRowsThatCannotBeDrawn()
    {
        // The further page would hold three calls; the fault below puts three rows that cannot be
        // drawn in their place.
        QVERIFY(generate(HistoryService::kPageSize + 3, 3, 0));
        HistoryService h(m_gql, store());
        h.refresh();
        QVERIFY(settle(h));
        const QStringList first = ids(h.calls());
        QCOMPARE(first.size(), HistoryService::kPageSize);
        QVERIFY(h.hasMore());
        sandbox().fault({ { "match", "GetCalls" },
            { "edit",
                QJsonObject { { "path", "orvix_calls" },
                    { "value", QJsonArray { QJsonValue(), QJsonObject { { "id", "" } }, QJsonValue() } } } },
            { "times", 1 } });
        h.loadMore();
        QVERIFY(settle(h));
        QVERIFY(lastSent("GetCalls").edited);
        QVERIFY2(h.callsError().isEmpty(), qPrintable(h.callsError()));
        QCOMPARE(h.callsUnread(), 3);
        QCOMPARE(ids(h.calls()), first);
        // Three rows are fewer than a full page, so the list ends here even though none of them
        // could be shown.
        QVERIFY(!h.hasMore());
    }

    void ordersByInstantAcrossOffsets()
    {
        QVERIFY(generate(60, 10, 2, {}, 2)); // calls hours apart: "Z" and "+05:30" texts interleave
        // Local records in UTC: one repeats a server call's id (the local row wins).
        HistoryService probe(m_gql, store());
        QVERIFY(loadAll(probe));
        const QVariantMap server = probe.calls().at(7).toMap();
        // Same id and same instant as a call of the backend, but another number, by which the
        // surviving row is recognised below.
        store()->appendCallLog({ { "id", server.value("id").toString() }, { "number", "+919811111111" },
            { "type", "outbound" }, { "status", "completed" }, { "duration", 5 },
            { "createdAt", server.value("createdAt").toString() } });
        store()->appendCallLog({ { "id", "local-2" }, { "number", "+919822222222" }, { "type", "inbound" },
            { "status", "missed" }, { "duration", 0 }, { "createdAt", "2099-01-01T00:00:00.000Z" } });

        HistoryService h(m_gql, store());
        QVERIFY(loadAll(h));
        const QVariantList calls = h.calls();
        // 60 generated calls and two local records make 61 rows, because one local record takes
        // the place of the backend's call with its id.
        QCOMPARE(calls.size(), 61);
        QCOMPARE(calls.first().toMap().value("id").toString(), QStringLiteral("local-2"));
        int textWouldDisagree = 0, ties = 0;
        for (int i = 1; i < calls.size(); ++i) {
            const QVariantMap a = calls.at(i - 1).toMap(), b = calls.at(i).toMap();
            const qint64 ma = CallTime::msSinceEpoch(a.value("createdAt").toString());
            const qint64 mb = CallTime::msSinceEpoch(b.value("createdAt").toString());
            // Newest first, and within one instant the greater id first. The comparison is strict,
            // so a call listed twice in a row fails too.
            QVERIFY2(ma > mb || (ma == mb && a.value("id").toString() > b.value("id").toString()),
                qPrintable(a.value("createdAt").toString() + " / " + b.value("createdAt").toString()));
            // Counts neighbours whose texts sort the other way round than their instants. For
            // example, 10:00Z is later than 14:00+05:30, which is 08:30Z, yet its text is the
            // smaller one.
            textWouldDisagree += a.value("createdAt").toString() < b.value("createdAt").toString();
            ties += ma == mb;
        }
        QVERIFY(textWouldDisagree > 0); // the offsets do mix the text order up
        QVERIFY(ties > 0);
        const QVariantList same = h.callsForNumber("+919811111111");
        // Only the local record has this number, so a single hit shows that it replaced the
        // backend's row of the same id.
        QCOMPARE(same.size(), 1);
        QVERIFY(same.first().toMap().value("local").toBool());
        QVERIFY(!same.first().toMap().contains("displayLabel"));
    }

    void namesAreLookedUpInChunksOnceEach()
    {
        QVERIFY(generate(150, 60, 0));
        // The first lookups fail, so a later pass asks for their keys and its own: more than one lookup.
        const int failing = 8;
        fail("GetProspectNames", "prospects unavailable", failing);
        HistoryService h(m_gql, store());
        QVERIFY(loadAll(h));
        QVERIFY(allAnswered());
        QSet<QString> failedKeys, answeredKeys;
        // run adds up the phones asked for since the last GetCalls; largestRun keeps the highest
        // sum. A sum above kMaxPhones cannot come from one lookup, so it proves that a pass was
        // split into several.
        int failures = 0, run = 0, largestRun = 0;
        for (const Sent& s : sent()) {
            if (s.op == "GetCalls")
                run = 0;
            if (s.op != "GetProspectNames")
                continue;
            const QJsonArray phones = s.variables().value("phones").toArray();
            QVERIFY(phones.size() <= HistoryNameCache::kMaxPhones);
            run += int(phones.size());
            largestRun = qMax(largestRun, run);
            QSet<QString> keys;
            // Different spellings of one number share a key, so repeats are judged by key and not
            // by the text sent.
            for (const QJsonValue& p : phones)
                keys.insert(HistoryNameCache::keyOf(p.toString()));
            // The counter goes up for every lookup, not only the failed ones: the first eight are
            // those the sandbox refused, and at the end it holds the total.
            if (failures++ < failing) {
                failedKeys.unite(keys);
                continue;
            }
            // Keys of a refused lookup may be asked for again, but a key that has been answered
            // must not be.
            for (const QString& k : keys)
                QVERIFY2(!answeredKeys.contains(k), qPrintable("asked twice: " + k));
            answeredKeys.unite(keys);
        }
        // At least ten lookups in all, so two or more were answered and the check for repeats had
        // something to compare.
        QVERIFY(failures > failing + 1);
        // Each key that was refused at first was asked for again and answered in the end.
        QVERIFY(answeredKeys.contains(failedKeys));
        QVERIFY2(largestRun > HistoryNameCache::kMaxPhones, qPrintable(QString::number(largestRun)));
        int named = 0;
        for (const QVariant& v : h.calls()) {
            const QVariantMap row = v.toMap();
            // A call the backend already linked to a named contact says nothing about the lookup,
            // so it is passed over.
            if (!row.value("prospect").toMap().value("name").toString().isEmpty())
                continue;
            if (!row.value("prospectName").toString().isEmpty()) {
                ++named;
                // The name found goes into prospectName alone; displayLabel still shows the
                // number.
                QCOMPARE(row.value("displayLabel").toString(), row.value("number").toString());
            }
        }
        QVERIFY(named > 0);
        // A new listing of the same calls asks for nothing: hits and misses are remembered.
        const int before = count("GetProspectNames");
        // The refresh reads every page again, yet the names come from what the service kept from
        // the first listing.
        QVERIFY(loadAll(h));
        QCOMPARE(count("GetProspectNames"), before);
    }

    // Calls whose number the backend linked to no contact, named by the lookup: a contact answers
    // a number only when all its digits agree, not the last ten with India assumed.
    void namesMatchEveryDigit_data()
    {
        QTest::addColumn<QStringList>("callers");
        QTest::addColumn<QStringList>("contacts"); // "phone=name"
        QTest::addColumn<QStringList>("names"); // the name each caller's row shows
        // Both numbers end in 5551234567 and differ only in the country code, so comparing the
        // last ten digits would give the wrong name.
        QTest::newRow("+1 is not an Indian contact")
            << QStringList { "+15551234567" } << QStringList { "+915551234567=Priya Nair" }
            << QStringList { "" };
        QTest::newRow("+44 is not an Indian contact")
            << QStringList { "+447911123456" } << QStringList { "+917911123456=Priya Nair" }
            << QStringList { "" };
        QTest::newRow("+1 dialled without the plus")
            << QStringList { "15551234567" } << QStringList { "+15551234567=Ann Lee" }
            << QStringList { "Ann Lee" };
        QTest::newRow("+44 written with spaces")
            << QStringList { "+44 7911 123456" } << QStringList { "447911123456=Tom Hale" }
            << QStringList { "Tom Hale" };
        // Both callers end in the same ten digits. The one with a leading zero is read as an
        // Indian number and gets the name, while the +1 caller must stay unnamed even though both
        // are looked up together.
        QTest::newRow("one lookup, an Indian and a +1 caller")
            << QStringList { "+15551234567", "05551234567" } << QStringList { "+915551234567=Priya Nair" }
            << QStringList { "", "Priya Nair" };
    }
    void namesMatchEveryDigit()
    {
        QFETCH(QStringList, callers);
        QFETCH(QStringList, contacts);
        QFETCH(QStringList, names);
        QVERIFY(generate(0, 0, 0)); // an account with only these calls and contacts
        QJsonArray objects;
        for (const QString& c : contacts)
            objects.append(QJsonObject { { "client_id", kAgentId }, { "phone", c.section('=', 0, 0) },
                { "name", c.section('=', 1) } });
        // The contacts have to be stored before the calls are listed. Comparing the affected rows
        // with the list stops the test if one was not taken.
        QCOMPARE(ask("mutation ImportProspects($objects: [orvix_prospects_insert_input!]!) { "
                     "insert_orvix_prospects(objects: $objects) { affected_rows } }",
                     { { "objects", objects } }, m_session->ownToken())
                     .value("insert_orvix_prospects")
                     .toObject()
                     .value("affected_rows")
                     .toInt(),
            contacts.size());
        for (const QString& caller : callers)
            QVERIFY(!sandbox()
                         .admin("POST", "calls/inbound", { { "owner", kAgentId }, { "caller", caller } })
                         .value("call_id")
                         .toString()
                         .isEmpty());

        HistoryService h(m_gql, store());
        QVERIFY(loadAll(h));
        QVERIFY(allAnswered());
        QCOMPARE(h.calls().size(), callers.size());
        for (int i = 0; i < callers.size(); ++i) {
            const QVariantList rows = h.callsForNumber(callers.at(i));
            QVariantMap row;
            for (const QVariant& r : rows) {
                // The row is picked by the exact text of its number, in case callsForNumber also
                // returns calls under another spelling.
                if (r.toMap().value("number").toString() == callers.at(i))
                    row = r.toMap();
            }
            QVERIFY2(!row.isEmpty(), qPrintable(callers.at(i)));
            QVERIFY(row.value("prospect").toMap().value("name").toString().isEmpty()); // linked to no contact
            // An empty expected name means that no contact may answer for this caller.
            QCOMPARE(row.value("prospectName").toString(), names.at(i));
        }
    }

    void theModelInsertsPagesWithoutAReset()
    {
        QVERIFY(generate(40, 10, 0));
        HistoryService h(m_gql, store());
        h.refresh();
        QVERIFY(settle(h));
        HistoryCallsModel* model = h.callsModel();
        QCOMPARE(model->rowCount(), 15);
        // The spies start once the first page is in, so they see only what the further page does
        // to the model.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        h.loadMore();
        QVERIFY(settle(h));
        // The name lookups must be finished too, so that a reset or removal caused by their
        // replies would also be caught.
        QVERIFY(allAnswered());
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 0);
        QVERIFY(!inserted.isEmpty());
        int rows = 0;
        // The signal carries the parent, the first and the last row, both included: rows 15 to 29
        // count as 29 - 15 + 1 = 15. Adding up allows the page to arrive in several pieces.
        for (const QList<QVariant>& args : inserted)
            rows += args.at(2).toInt() - args.at(1).toInt() + 1;
        QCOMPARE(rows, 15);
        QCOMPARE(model->rowCount(), 30);
        // The model and the service's own list must agree row for row, not only in their size.
        QCOMPARE(model->rows(), h.calls());
        QCOMPARE(model->data(model->index(0), HistoryCallsModel::IdRole), h.calls().first().toMap().value("id"));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestHistoryList)
#include "tst_HistoryList.moc"

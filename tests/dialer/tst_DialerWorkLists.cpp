// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The dialer service's lists around the agent's work, against the sandbox: the pre-call brief,
// follow-ups (with the due count around local midnight; run under more than one TZ), contact
// search, and inbound routing of the account's numbers.
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "DialerService.h"
#include "DialerTestSupport.h"
#include "FollowUp.h"
#include "TestWaits.h"

using namespace DialerTest;

namespace {
// Written with a country code and spaces on purpose. The brief is keyed by the last ten digits,
// 9876543210, so "0 98765-43210" in a later test names the same number.
const QString kRahul = QStringLiteral("+91 98765 43210");
// The digit at the end of these names follows age: rk-5 is the newest call with kRahul's number
// and rk-2 the oldest used here. Expected lists run from newest to oldest.
const QString kCallRk5 = QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432");
const QString kCallRk4 = QStringLiteral("9970609e-9ca7-579e-af22-aea88b55eae3");
const QString kCallRk3 = QStringLiteral("2c92140a-5d40-54a6-b554-b3be324de7fd");
const QString kCallRk2 = QStringLiteral("afc54406-2f05-56d5-8390-fdc57a4fc594");
// The order matters, not just the set: tests compare whole lists against it and pick rows by
// index. The last entry is the one without a due date.
const QStringList kOpenFollowUps { "8d1b8ed1-4856-5f93-b1ec-f80df82ddaf3",
    "4394a259-84d1-5727-8b05-e2660303b2d6", "86e876f0-4fc3-5da8-a0a5-b273e0751565",
    "9cc9215f-cf5f-590b-bca9-c2ac1e42a699", "76c6273b-bdb4-586c-83f8-fc5e178e0420",
    "211e538b-1c77-57fa-9f76-621a0993721e" };
// Starts switched off and without an agent, so switching it on is visible in the list.
const QString kNumberMumbai1 = QStringLiteral("d3824824-6549-5a36-9f7e-ebec8283e182");
// The last of the seven rows listed for the account and the one that starts with an AI agent.
// Several tests reach it through last().
const QString kNumberMobile = QStringLiteral("9b81d639-97e0-59b6-8ce7-3425110df9ea");
const QString kNumberDubai = QStringLiteral("5723bcf2-1ead-5849-b1d9-86d44f91ba9f"); // assigned to Northwind

// Wraps rows in the shape of a GraphQL answer, so that a scripted reply takes the same parsing
// path as one from the sandbox.
QJsonObject followUpsReply(const QJsonArray& rows)
{
    return QJsonObject { { "data", QJsonObject { { "orvix_call_commitment", rows } } } };
}

// Builds one row as the backend would send it. dueAt has two distinct empty forms:
// QJsonValue::Null writes "due_at": null, while QJsonValue::Undefined leaves the member out, and
// the due count has to cope with both.
QJsonObject followUp(const QString& id, const QJsonValue& dueAt)
{
    QJsonObject row { { "id", id }, { "text", "Call back" }, { "phone", "+919876543210" },
        { "call_id", QJsonValue::Null }, { "created_at", "2025-06-01T10:00:00+00:00" } };
    if (!dueAt.isUndefined())
        row.insert("due_at", dueAt);
    return row;
}
} // namespace

// Request counts in these tests are absolute, such as exactly one "PreCallBrief", so each test and
// each data row relies on starting with an empty request log and a service that holds nothing yet.
class TestDialerWorkLists : public DialerCase
{
    Q_OBJECT

    bool briefSettled()
    {
        // An emptied brief has no "loading" member, which reads as false and so counts as settled.
        // A retry after a failure also keeps "loading" false, so this returns at once there; wait
        // on briefRetrying() in that case.
        return QTest::qWaitFor(
            [&] { return !dialer().brief().value("loading").toBool(); }, TestWaits::kCeilingMs);
    }
    // Ids in the order shown, so one comparison checks both which calls are listed and how they
    // are sorted.
    QStringList briefCalls() { return keys(dialer().brief().value("calls").toList()); }
    // Inbound tests call this first, because loadInboundNumbers() asks by the ids of the calling
    // numbers and sends nothing without them. A load that ends with an empty list counts as a
    // failure here, so a test stops early instead of passing on nothing.
    bool loadTokens()
    {
        dialer().load(false);
        return QTest::qWaitFor([&] { return !dialer().loadingTokens(); }, TestWaits::kCeilingMs)
            && !dialer().tokens().isEmpty();
    }

private slots:
    // -- pre-call brief -------------------------------------------------------------------------

    void briefOfANumber_data()
    {
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<QStringList>("calls");
        // The backend returns the four newest calls with the number: rk-5, rk-4, rk-3, rk-2.
        QTest::newRow("the three newest") << "" << QStringList { kCallRk5, kCallRk4, kCallRk3 };
        // Getting four calls for a brief of three leaves a spare for this case: rk-5, rk-4, rk-3,
        // rk-2 without rk-4 still fills three places, with rk-2 moving up.
        QTest::newRow("the call in progress left out")
            << kCallRk4 << QStringList { kCallRk5, kCallRk3, kCallRk2 };
    }

    void briefOfANumber()
    {
        QFETCH(QString, exclude);
        QFETCH(QStringList, calls);
        QSignalSpy changed(&dialer(), &DialerService::briefChanged);
        dialer().requestBrief(kRahul, exclude);
        // The signal comes from within requestBrief(), before any reply, so a view can show the
        // loading state straight away.
        QCOMPARE(changed.count(), 1);
        // The whole map is compared, so a member added to the loading state has to be added here
        // too. "+91 98765 43210" has the digits 919876543210, of which the last ten become the
        // phone.
        QCOMPARE(dialer().brief(),
            (QVariantMap { { "phone", "9876543210" }, { "exclude", exclude }, { "loading", true },
                { "calls", QVariantList() }, { "unread", 0 } }));
        QVERIFY(briefSettled());
        // One change for the start and one for the reply; a third would mean the brief was
        // published in pieces.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(briefCalls(), calls);
        QCOMPARE(dialer().brief().value("phone").toString(), "9876543210");
        QCOMPARE(dialer().brief().value("exclude").toString(), exclude);
        QVERIFY(!dialer().briefFailed());

        const Sent s = sent("PreCallBrief").first();
        QCOMPARE(s.variables().value("client").toString(), kAgentId);
        // The variants of the number as given, not of its key.
        QCOMPARE(s.variables().value("phones").toArray(),
            QJsonArray({ "919876543210", "+919876543210", "9876543210" }));

        const QVariantMap newest = dialer().brief().value("calls").toList().first().toMap();
        // Compared as a whole map to pin the renamed members as well as the values. The time stays
        // the backend's text, microsecond offset form included, and is not converted to local
        // time.
        QCOMPARE(newest,
            (QVariantMap { { "id", kCallRk5 }, { "at", "2025-06-03T10:14:05.412+00:00" },
                { "status", "completed" },
                { "summary", "Customer agreed to renew for 24 months; wants the sanction letter on email." },
                { "disposition", "interested" }, { "dispositionSub", "demo_booked" },
                { "note", "Visit Koramangala branch Saturday 11am" } }));
        // rk-4 is listed in the first data row only; in the second, where it is excluded, the loop
        // finds nothing to compare.
        for (const QVariant& v : dialer().brief().value("calls").toList()) {
            const QVariantMap call = v.toMap();
            if (call.value("id") == kCallRk4) // no disposition: no keys for it at all
                QCOMPARE(call.keys(), (QStringList { "at", "id", "status", "summary" }));
        }
    }

    // An earlier call without its id is left out of the brief and counted, for the brief to say
    // so; a brief of only such calls is a failed read, never "never called".
    void briefCallsThatCannotBeRead_data()
    {
        QTest::addColumn<QJsonObject>("edit");
        QTest::addColumn<QStringList>("calls");
        // -1 is no count but marks a row where the whole read must fail; the test then expects
        // briefFailed() and an "unread" of 0.
        QTest::addColumn<int>("unread");
        // The edit spoils rk-5, the newest of the four calls returned. The three left all show, so
        // unreadable calls are dropped before the list is cut to three: cutting first would leave
        // just rk-4 and rk-3.
        QTest::newRow("a null call") << QJsonObject { { "path", "orvix_calls" }, { "op", "first" },
            { "value", QJsonValue() } }
                                     << QStringList { kCallRk4, kCallRk3, kCallRk2 } << 1;
        QTest::newRow("a call without its id")
            << QJsonObject { { "path", "orvix_calls" }, { "op", "first_without" }, { "member", "id" } }
            << QStringList { kCallRk4, kCallRk3, kCallRk2 } << 1;
        QTest::newRow("only a null call")
            << QJsonObject { { "path", "orvix_calls" }, { "op", "only" }, { "value", QJsonValue() } }
            << QStringList() << -1;
    }
    void briefCallsThatCannotBeRead()
    {
        QFETCH(QJsonObject, edit);
        QFETCH(QStringList, calls);
        QFETCH(int, unread);
        // The sandbox still answers from its own data and the edit is applied to that one reply,
        // so the calls around the spoiled one stay real.
        sandbox().fault({ { "match", "PreCallBrief" }, { "edit", edit }, { "times", 1 } });
        dialer().requestBrief(kRahul);
        QVERIFY(briefSettled());
        // Proves that the edit reached the reply, so the results below do come from a spoiled
        // answer.
        QVERIFY(sent("PreCallBrief").first().edited);
        QCOMPARE(briefCalls(), calls);
        // Both expectations come from one column: 1 means not failed with one unread call, -1
        // means failed with the count held at 0.
        QCOMPARE(dialer().briefFailed(), unread < 0);
        QCOMPARE(dialer().brief().value("unread").toInt(), std::max(unread, 0));
    }

    void briefRequestsThatChangeNothing()
    {
        QSignalSpy changed(&dialer(), &DialerService::briefChanged);
        // A number needs ten digits to be looked up. With no brief to clear there is nothing to
        // announce either, hence no signal.
        dialer().requestBrief("98765 4321"); // 9 digits, nothing held
        QCOMPARE(changed.count(), 0);
        dialer().requestBrief(kRahul);
        QVERIFY(briefSettled());
        QCOMPARE(changed.count(), 2);
        // The same number again, written differently: the brief is current.
        dialer().requestBrief("0 98765-43210");
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
        // unwanted request time to show up in the count.
        QTest::qWait(100);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(count("PreCallBrief"), 1);
        // Another exclusion is another brief.
        dialer().requestBrief(kRahul, kCallRk5);
        // The running total so far: two for the first brief and one for the start of this one. Its
        // reply makes four, and emptying the brief below makes five.
        QCOMPARE(changed.count(), 3);
        QVERIFY(briefSettled());
        QCOMPARE(count("PreCallBrief"), 2);
        // Too few digits empty it.
        dialer().requestBrief("98765 4321");
        QCOMPARE(changed.count(), 5);
        QVERIFY(dialer().brief().isEmpty());
    }

    void lateBriefRepliesAreDropped()
    {
        // Another number typed before the first reply.
        delay("PreCallBrief", 400);
        // The delay holds back this first reply for 400 ms, so the answer to the second request
        // overtakes it.
        dialer().requestBrief(kRahul);
        dialer().requestBrief("+1 415 555 0199");
        // Settles on the second number's reply, while the first may still be on its way. The
        // checks have to come after waitForReplies(), or they would run before the stale reply had
        // its chance to overwrite the brief.
        QVERIFY(briefSettled());
        QVERIFY(m_session->waitForReplies()); // the late one too
        QCOMPARE(dialer().brief().value("phone").toString(), "4155550199");
        QCOMPARE(briefCalls(), QStringList { "78262578-e750-5926-b2fd-4815c04e7f09" });

        // The same number asked again with an exclusion while the first request is out: only the
        // newest request decides, so the excluded call never shows.
        delay("PreCallBrief", 400);
        dialer().requestBrief(kRahul);
        // The phone is the same in both requests, so matching a reply by number alone could not
        // tell them apart; the late one would bring rk-5 back.
        dialer().requestBrief(kRahul, kCallRk5);
        QVERIFY(briefSettled());
        QVERIFY(m_session->waitForReplies()); // the late one too
        QCOMPARE(briefCalls(), (QStringList { kCallRk4, kCallRk3, kCallRk2 }));
        QCOMPARE(dialer().brief().value("exclude").toString(), kCallRk5);

        // An emptied brief stays empty.
        delay("PreCallBrief", 300);
        dialer().requestBrief("+91 98123 45670");
        // An empty number clears the brief while a request is out. The late reply then has nothing
        // to belong to and must not fill it again.
        dialer().requestBrief("");
        QVERIFY(m_session->waitForReplies());
        QVERIFY(dialer().brief().isEmpty());
    }

    void failedBriefIsToldApartAndRetried()
    {
        fail("PreCallBrief", "canceling statement due to statement timeout");
        dialer().requestBrief(kRahul);
        QVERIFY(briefSettled());
        // The failure is told by its own flag; the brief's call list is just empty, which looks
        // the same as for a number never called.
        QVERIFY(dialer().briefFailed());
        QCOMPARE(dialer().brief().value("calls").toList(), QVariantList());
        // Asking again retries, the failure standing until the answer (asked once more meanwhile,
        // nothing more goes); a number never called is not a failure.
        QSignalSpy changed(&dialer(), &DialerService::briefChanged);
        dialer().requestBrief(kRahul);
        // The one change announces the retry. "loading" stays false, so the view keeps the failure
        // on show instead of going back to a blank loading state.
        QCOMPARE(changed.count(), 1);
        QVERIFY(dialer().briefFailed());
        QVERIFY(dialer().briefRetrying());
        QVERIFY(!dialer().brief().value("loading").toBool());
        // The same request while the retry is out is swallowed: no signal here, and the count of
        // two further down covers the first try and one retry.
        dialer().requestBrief(kRahul);
        QCOMPARE(changed.count(), 1);
        // briefSettled() would return at once here, as "loading" is false throughout the retry.
        QVERIFY(QTest::qWaitFor([&] { return !dialer().briefRetrying(); }, TestWaits::kCeilingMs));
        QVERIFY(!dialer().briefFailed());
        QCOMPARE(count("PreCallBrief"), 2);
        QCOMPARE(briefCalls().size(), 3);
        // The contrast to the failure above: an answer with no calls gives the same empty list but
        // leaves briefFailed() false.
        dialer().requestBrief("+91 90000 00000");
        QVERIFY(briefSettled());
        QCOMPARE(briefCalls(), QStringList());
        QVERIFY(!dialer().briefFailed());
    }

    // -- follow-ups ------------------------------------------------------------------------------

    void refreshNeedsASignedInAgent()
    {
        // Signing out comes before the first refresh, so neither a request nor the periodic timer
        // may ever start.
        store()->clearAuth();
        dialer().refreshFollowUps();
        QTest::qWait(100);
        QCOMPARE(dialer().findChild<QTimer*>(), nullptr);
        // An empty state means never asked, which is distinct from "loading", "ok" and "error".
        QCOMPARE(dialer().followUpsState(), QString());
        QCOMPARE(count("FollowUps"), 0);
    }

    void refreshLoadsTheOpenFollowUps()
    {
        QSignalSpy changed(&dialer(), &DialerService::followUpsChanged);
        dialer().refreshFollowUps();
        QCOMPARE(dialer().followUpsState(), "loading");
        QCOMPARE(changed.count(), 1);
        auto* timer = dialer().findChild<QTimer*>();
        // The timer must be running as soon as the first refresh is asked for, not after its
        // reply, and must repeat. Its interval of 300000 ms is five minutes.
        QVERIFY(timer && timer->isActive() && !timer->isSingleShot());
        QCOMPARE(timer->interval(), 300000);
        QTRY_COMPARE(dialer().followUpsState(), QString("ok"));
        // One change for "loading" and one for the loaded rows.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(keys(dialer().followUps()), kOpenFollowUps);
        // Overdue, this morning and 23:59 today; not tomorrow 00:00, next week or undated.
        QCOMPARE(dialer().followUpsDue(), 3);
        const QVariantMap undated = dialer().followUps().last().toMap();
        // QVariantMap sorts its keys, so this list is alphabetical. A null due_at keeps its key,
        // which lets a view read the member without first testing for it.
        QCOMPARE(undated.keys(), (QStringList { "call_id", "created_at", "due_at", "id", "phone", "text" }));
        QVERIFY(undated.value("due_at").isNull());
        QVERIFY(undated.value("call_id").isNull());
        QVERIFY(sent("FollowUps").first().variables().isEmpty());

        // A failing refresh keeps the rows and says so; the state never returns to "loading".
        fail("FollowUps", "JWT expired");
        dialer().refreshFollowUps();
        // Still "ok" right after the call: a refresh over rows already loaded runs quietly, so the
        // list does not flicker. That is also why the count below rises by one, for the error
        // alone.
        QCOMPARE(dialer().followUpsState(), "ok");
        QTRY_COMPARE(dialer().followUpsState(), QString("error"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(keys(dialer().followUps()), kOpenFollowUps);
        // The second refresh has to reuse the periodic timer; a new one per refresh would multiply
        // the requests over time.
        QCOMPARE(dialer().findChildren<QTimer*>().size(), 1);
    }

    // Checks that due dates are compared as instants, with the next local midnight as an exclusive
    // limit. The rows write their times in several offsets, so a comparison of texts or of UTC
    // dates would sort some of them wrongly, depending on the TZ of the run.
    void followUpsDueAroundMidnight()
    {
        const QDate today = QDate::currentDate();
        // startOfDay() rather than a time of 00:00, because in some zones a clock change skips
        // midnight and the day begins later.
        const QDateTime limit = today.addDays(1).startOfDay(); // tomorrow 00:00 here
        const QDateTime before = limit.addSecs(-60);
        // Writes the same instant in another offset: 19800 seconds is +05:30 and -12600 is -03:30.
        const auto in = [](const QDateTime& t, int offsetSecs) {
            return t.toOffsetFromUtc(offsetSecs).toString(Qt::ISODate);
        };
        // An example with the local zone at UTC: the row a minute after midnight is 00:01 tomorrow
        // but reads 20:31 today at -03:30, so its text carries today's date and yet it must not
        // count. The last four rows have no usable time and must not count either, nor break the
        // list.
        const QJsonArray rows {
            followUp("utc, a minute before", before.toUTC().toString(Qt::ISODate)),
            followUp("+05:30, a minute before", in(before, 19800)),
            followUp("last millisecond of today", limit.addMSecs(-1).toUTC().toString(Qt::ISODateWithMs)),
            followUp(
                "yesterday noon", QDateTime(today.addDays(-1), QTime(12, 0)).toUTC().toString(Qt::ISODate)),
            followUp("microseconds, two hours before",
                limit.addSecs(-7200).toUTC().toString("yyyy-MM-ddTHH:mm:ss") + ".123456+00:00"),
            followUp("utc, at midnight", limit.toUTC().toString(Qt::ISODate)),
            followUp("+05:30, at midnight", in(limit, 19800)),
            followUp("-03:30, a minute after", in(limit.addSecs(60), -12600)),
            followUp("null", QJsonValue::Null),
            followUp("missing", QJsonValue::Undefined),
            followUp("empty", ""),
            followUp("unreadable", "tomorrow-ish"),
        };
        script("FollowUps", followUpsReply(rows));
        dialer().refreshFollowUps();
        QTRY_COMPARE(dialer().followUpsState(), QString("ok"));
        // The service works out its own midnight. If the date rolled over since the limit was
        // taken, the two would differ by a day and the counts below would mean nothing.
        if (QDate::currentDate() != today)
            QSKIP("the local date changed during the test");
        // All twelve rows stay listed; an absent or unreadable due date affects the count, not
        // whether the row is shown.
        QCOMPARE(dialer().followUps().size(), rows.size());
        QStringList counted;
        // Runs countDue() on one row at a time, so a failure names the row that was judged wrongly
        // instead of giving a wrong total.
        for (const QVariant& v : dialer().followUps()) {
            if (FollowUp::countDue({ v }, limit) == 1)
                counted.append(v.toMap().value("id").toString());
        }
        QCOMPARE(counted,
            (QStringList { "utc, a minute before", "+05:30, a minute before", "last millisecond of today",
                "yesterday noon", "microseconds, two hours before" }));
        // The service's own total, from its own limit: the five rows named above, out of twelve.
        QCOMPARE(dialer().followUpsDue(), 5);
    }

    // A row that is no object or has no id can be neither drawn nor marked done: it is left out
    // of the list and its counts, and counted as unread; a list of only such rows is no answer.
    void followUpsThatCannotBeDrawn_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("state");
        // A minute ago lies before the coming midnight whatever the time zone, so each readable
        // row is due and the due count must equal the number of rows listed.
        const QString due = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate);
        // Two ways to lack an id: here the member is gone, below it is there but empty. Both must
        // be treated alike.
        QJsonObject withoutId = followUp("x", due);
        withoutId.remove("id");
        QJsonObject emptyId = followUp("", due);
        QTest::newRow("a null row") << QJsonArray { followUp("a", due), QJsonValue() } << QStringList { "a" }
                                    << 1 << "ok";
        QTest::newRow("a row without its id")
            << QJsonArray { withoutId, followUp("a", due) } << QStringList { "a" } << 1 << "ok";
        QTest::newRow("a row with an empty id, a text")
            << QJsonArray { emptyId, "a", followUp("a", due) } << QStringList { "a" } << 2 << "ok";
        // When nothing can be read, the state says so and the unread count stays 0, so a view does
        // not report the same trouble twice.
        QTest::newRow("only a null row") << QJsonArray { QJsonValue() } << QStringList() << 0 << "error";
        QTest::newRow("only rows without their id")
            << QJsonArray { withoutId, emptyId } << QStringList() << 0 << "error";
    }
    void followUpsThatCannotBeDrawn()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(QStringList, listed);
        QFETCH(int, unread);
        QFETCH(QString, state);
        script("FollowUps", followUpsReply(rows));
        dialer().refreshFollowUps();
        QTRY_COMPARE(dialer().followUpsState(), state);
        QCOMPARE(keys(dialer().followUps()), listed);
        // Example: of an empty id, a bare text and "a", one row is listed and two are unread.
        QCOMPARE(dialer().followUpsUnread(), unread);
        // What is due counts only rows drawn.
        QCOMPARE(dialer().followUpsDue(), int(listed.size()));
    }

    void markFollowUpDone()
    {
        dialer().refreshFollowUps();
        QTRY_COMPARE(dialer().followUpsState(), QString("ok"));
        QSignalSpy changed(&dialer(), &DialerService::followUpsChanged);
        // An id not in the list is ignored. The count of exactly one "FollowUpDone" after the next
        // call shows that nothing was sent for it either.
        dialer().markFollowUpDone("no-such-id");
        QCOMPARE(changed.count(), 0);

        // Succeeds: gone at once, and the list is not reloaded.
        QTest::ignoreMessage(QtInfoMsg, "[followups] marked done");
        dialer().markFollowUpDone(kOpenFollowUps.at(0));
        // The row goes before the backend has answered, so the change is seen synchronously.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(keys(dialer().followUps()), kOpenFollowUps.mid(1));
        QTRY_COMPARE(count("FollowUpDone"), 1);
        QVERIFY(m_session->waitForReplies());
        const Sent s = sent("FollowUpDone").first();
        QCOMPARE(s.variables().value("id").toString(), kOpenFollowUps.at(0));
        // The time of completion is sent in UTC with whole seconds and a trailing Z.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(s.variables().value("at").toString())
                    .hasMatch());
        // Still the one read from the start of the test, and no second change: the reply to a
        // successful mark leaves the list as it is.
        QCOMPARE(count("FollowUps"), 1);
        QCOMPARE(changed.count(), 1);

        // Fails: the row comes back at the top.
        fail("FollowUpDone", "permission denied");
        // The log gives the length of the backend's text instead of the text: "permission denied"
        // has 17 characters. A message announced to ignoreMessage() must also appear, or the test
        // fails.
        QTest::ignoreMessage(QtWarningMsg, "[followups] mark done failed: \"<17 chars>\"");
        dialer().markFollowUpDone(kOpenFollowUps.at(3));
        // Five rows were left after the first mark; this one is taken out at once as well, before
        // the refusal arrives.
        QCOMPARE(keys(dialer().followUps()).size(), 4);
        // The running total: one for the first mark, two for taking this row out, three for
        // putting it back.
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(keys(dialer().followUps()),
            (QStringList { kOpenFollowUps.at(3), kOpenFollowUps.at(1), kOpenFollowUps.at(2),
                kOpenFollowUps.at(4), kOpenFollowUps.at(5) }));

        // No such row on the backend: a null result is a failure too, said on the row.
        script("FollowUpDone", json(R"({"data":{"update_orvix_call_commitment_by_pk":null}})"));
        // The log names what the answer lacked; the row says it plainly.
        QTest::ignoreMessage(QtWarningMsg,
            "[followups] mark done failed: \"The server's reply does not show "
            "\"update_orvix_call_commitment_by_pk\" done.\"");
        dialer().markFollowUpDone(kOpenFollowUps.at(5));
        // Four for the removal and five for the return, as with the refusal above.
        QTRY_COMPARE(changed.count(), 5);
        QCOMPARE(keys(dialer().followUps()).first(), kOpenFollowUps.at(5));
        // The reason travels on the row itself as "error", so a view can show it beside the
        // follow-up it belongs to.
        QCOMPARE(dialer().followUps().first().toMap().value("error").toString(),
            QString::fromUtf8("Couldn't mark this done — the server did not accept it."));

        // The backend recorded the first one.
        dialer().refreshFollowUps();
        // The request being counted does not mean that its answer is in the list yet, so the rows
        // are polled separately below. They return in the backend's order, and the two refused
        // rows are still open there.
        QTRY_COMPARE(count("FollowUps"), 2);
        QTRY_COMPARE(keys(dialer().followUps()), kOpenFollowUps.mid(1));
    }

    // -- contacts ------------------------------------------------------------------------------

    void searchContacts_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("phones");
        // The spaces around the term must be gone from the request, which the test checks against
        // term.trimmed(). Two entries for the same person stay apart, each with its phone as
        // stored.
        QTest::newRow("by name") << "  rahul " << QStringList { "Rahul Khanna", "Rahul K (old import)" }
                                 << QStringList { "+919876543210", "9876543210" };
        QTest::newRow("contacts of another source")
            << "Meghna" << QStringList { "Meghna Das" } << QStringList { "9830011223" };
        QTest::newRow("no name") << "80412" << QStringList { "Unknown" } << QStringList { "+918041234567" };
        // Finding nothing still has to raise contactsChanged, because the test waits for that
        // signal in this row too.
        QTest::newRow("other accounts' contacts stay out") << "Northwind" << QStringList() << QStringList();
    }

    void searchContacts()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, names);
        QFETCH(QStringList, phones);
        QSignalSpy changed(&dialer(), &DialerService::contactsChanged);
        dialer().searchContacts(term);
        QVERIFY(changed.wait(TestWaits::kCeilingMs));
        QCOMPARE(keys(dialer().contacts(), "name"), names);
        QCOMPARE(keys(dialer().contacts(), "phone"), phones);
        const Sent s = sent("SearchContacts").first();
        QCOMPARE(
            s.variables(), (QJsonObject { { "client_id", kAgentId }, { "search_term", term.trimmed() } }));
        // Each result is reduced to these two members; anything else the backend sends stays out
        // of the list.
        for (const QVariant& v : dialer().contacts())
            QCOMPARE(v.toMap().keys(), (QStringList { "name", "phone" }));
    }

    void searchResultShapes()
    {
        // Each entry tries one rule. The first has empty texts, so full_name and then mobile are
        // used. The second has numbers where texts belong, 42 and 91, which are passed over for
        // "Unknown" and "pn". The third shows that phone wins over mobile. The last is no object
        // and still makes a row, unlike in the follow-ups and inbound lists.
        script("SearchContacts", json(R"({"data":{"SearchContact":{"results":[
            {"name":"","full_name":"Full","phone":"","phone_number":"","mobile":"m1"},
            {"name":42,"full_name":null,"phone":91,"phone_number":"pn"},
            {"name":"Named","phone":"p","mobile":"m"},
            "not an object"]}}})"));
        dialer().searchContacts("ab");
        QTRY_COMPARE(dialer().contacts().size(), 4);
        QCOMPARE(keys(dialer().contacts(), "name"), (QStringList { "Full", "Unknown", "Named", "Unknown" }));
        QCOMPARE(keys(dialer().contacts(), "phone"), (QStringList { "m1", "pn", "p", "" }));

        // A short term clears at once and sends nothing; a failed search clears silently.
        QSignalSpy changed(&dialer(), &DialerService::contactsChanged);
        // Three characters, but one after trimming, which is too short to search; "ab" above was
        // long enough.
        dialer().searchContacts(" a ");
        QCOMPARE(changed.count(), 1);
        QVERIFY(dialer().contacts().isEmpty());
        QCOMPARE(count("SearchContacts"), 1);
        dialer().searchContacts("Rahul");
        // The list has to be filled first, or the clearing by the failed search below could not be
        // seen.
        QTRY_VERIFY(!dialer().contacts().isEmpty());
        fail("SearchContacts", "action failed");
        dialer().searchContacts("Sunita");
        QTRY_VERIFY(dialer().contacts().isEmpty());
    }

    void lateSearchRepliesAreDropped()
    {
        delay("SearchContacts", 400);
        dialer().searchContacts("Rahul");
        dialer().searchContacts("Sunita");
        // The second search answers first and fills the list; the same check is repeated once the
        // delayed answer for "Rahul" has come in as well.
        QTRY_COMPARE(keys(dialer().contacts(), "name"), QStringList { "Sunita Iyer" });
        QVERIFY(m_session->waitForReplies()); // the late one too
        QCOMPARE(keys(dialer().contacts(), "name"), QStringList { "Sunita Iyer" });
        // Clearing the field drops a search still out.
        delay("SearchContacts", 300);
        dialer().searchContacts("Rahul");
        dialer().searchContacts("");
        QVERIFY(m_session->waitForReplies());
        QVERIFY(dialer().contacts().isEmpty());
    }

    // -- inbound routing ---------------------------------------------------------------------------

    void inboundNeedsCallingNumbers()
    {
        // No loadTokens() here on purpose: without calling numbers there are no ids to ask by. The
        // service still signals once, so that a view waiting for a result gets its empty list.
        QSignalSpy changed(&dialer(), &DialerService::inboundNumbersChanged);
        dialer().loadInboundNumbers();
        QCOMPARE(changed.count(), 1);
        QVERIFY(dialer().inboundNumbers().isEmpty() && !dialer().loadingInbound());
        QCOMPARE(count("InboundNumbers"), 0);
    }

    void inboundNumbersOfTheAccount()
    {
        QVERIFY(loadTokens());
        QSignalSpy changed(&dialer(), &DialerService::inboundNumbersChanged);
        dialer().loadInboundNumbers();
        QVERIFY(dialer().loadingInbound());
        QTRY_VERIFY(!dialer().loadingInbound());
        QCOMPARE(changed.count(), 2);
        // One id is sent for each calling number loaded before.
        QCOMPARE(sent("InboundNumbers").first().variables().value("ids").toArray().size(),
            dialer().tokens().size());
        // In the backend's order; the row assigned to another account is left out.
        QCOMPARE(keys(dialer().inboundNumbers(), "number"),
            (QStringList { "+44 20 7946 0321", "+1 415 555 0142", "+6568084410", "+91 22 6120 4455",
                "+91 22 6120 4455", "+91 80 4718 2290", "+91 98450 11872" }));
        // This list and the next line up by position with the numbers above: the second and sixth
        // rows are switched on, and the last alone has an agent. "+91 22 6120 4455" appears twice
        // because rows are told apart by id, not by number.
        QCOMPARE(keys(dialer().inboundNumbers(), "enabled"),
            (QStringList { "false", "true", "false", "false", "false", "true", "false" }));
        QCOMPARE(keys(dialer().inboundNumbers(), "hasAgent"),
            (QStringList { "false", "false", "false", "false", "false", "false", "true" }));
        QVERIFY(!keys(dialer().inboundNumbers()).contains(kNumberDubai));
        QCOMPARE(dialer().inboundNumbers().first().toMap().keys(),
            (QStringList { "enabled", "hasAgent", "id", "mine", "number" }));
    }

    void inboundRowShapes()
    {
        QVERIFY(loadTokens());
        // The %1 puts the signed-in agent in assigned_to, so "a", "b" and "c" belong to the
        // account and "d", assigned to nobody, must drop out.
        const QJsonObject rows =
            json(QStringLiteral(R"({"data":{"orvix_phone_numbers":[
            {"id":"a","did":"+15550100","client_token_id":"unknown","assigned_to":"%1","need_incoming":"yes"},
            {"id":"b","did":"","client_token_id":null,"assigned_to":"%1","incoming_agent_id":null},
            {"id":"c","did":"9100","client_token_id":"0fdda5ba-5320-5e1e-ac1e-84b03ee53a5f","assigned_to":"%1",
             "need_incoming":true,"incoming_agent_id":"x"},
            {"id":"d","did":"9200","assigned_to":null}]}})")
                     .arg(kAgentId)
                     .toUtf8());
        script("InboundNumbers", rows);
        dialer().loadInboundNumbers();
        QTRY_VERIFY(!dialer().loadingInbound());
        // A number without a plus sign gets one, "9100" becoming "+9100", and one that has it is
        // left alone. An empty number leaves a bare "+", as the row has an id and can still be
        // switched.
        QCOMPARE(keys(dialer().inboundNumbers(), "number"), (QStringList { "+15550100", "+", "+9100" }));
        // "yes" for need_incoming is a text, not the JSON value true, so "a" counts as off; "b"
        // has no such member and is off as well.
        QCOMPARE(keys(dialer().inboundNumbers(), "enabled"), (QStringList { "false", "false", "true" }));
        QCOMPARE(keys(dialer().inboundNumbers(), "hasAgent"), (QStringList { "false", "false", "true" }));
        QVERIFY(dialer().inboundError().isEmpty());
        // A failed load says so instead of passing for an account without numbers.
        fail("InboundNumbers", "timeout");
        dialer().loadInboundNumbers();
        QVERIFY(dialer().inboundError().isEmpty());
        QTRY_VERIFY(!dialer().loadingInbound());
        // A plain load that fails empties the list, so the error text is what sets it apart from
        // an account without numbers.
        QVERIFY(dialer().inboundNumbers().isEmpty());
        QVERIFY(!dialer().inboundError().isEmpty());
        // The retry that works clears it.
        script("InboundNumbers", rows);
        dialer().loadInboundNumbers();
        // The old error goes as soon as the retry starts, not when it succeeds.
        QVERIFY(dialer().inboundError().isEmpty());
        QTRY_VERIFY(!dialer().loadingInbound());
        QCOMPARE(dialer().inboundNumbers().size(), 3);
        QVERIFY(dialer().inboundError().isEmpty());
    }

    // A number without its id can be neither switched nor told apart: it is left out and counted,
    // for the list to say so; a list of only such numbers is a failed read, never "no numbers".
    void inboundNumbersThatCannotBeRead()
    {
        QVERIFY(loadTokens());
        const QJsonObject rows = json(QStringLiteral(R"({"data":{"orvix_phone_numbers":[
            null, {"did":"+15550100","assigned_to":"%1"}, {"id":"c","did":"9100","assigned_to":"%1"}]}})")
                                          .arg(kAgentId)
                                          .toUtf8());
        script("InboundNumbers", rows);
        dialer().loadInboundNumbers();
        QTRY_VERIFY(!dialer().loadingInbound());
        QVERIFY(dialer().inboundError().isEmpty());
        QCOMPARE(keys(dialer().inboundNumbers(), "number"), QStringList { "+9100" });
        // The null and the row without an id make two; "c" is the one that can be listed.
        QCOMPARE(dialer().inboundUnread(), 2);
        script("InboundNumbers", json(R"({"data":{"orvix_phone_numbers":[null]}})"));
        dialer().loadInboundNumbers();
        QTRY_VERIFY(!dialer().loadingInbound());
        QVERIFY(!dialer().inboundError().isEmpty());
        QVERIFY(dialer().inboundNumbers().isEmpty());
        // As with follow-ups, a read that fails as a whole reports the error and no count.
        QCOMPARE(dialer().inboundUnread(), 0);
    }

    void inboundSwitch_data()
    {
        QTest::addColumn<QString>("numberId");
        QTest::addColumn<QString>("fault");
        // "reloads" tells whether the list is read again after the switch: success trusts the
        // change already shown, a failure goes back to the backend for the truth.
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<bool>("enabledAfter");
        QTest::newRow("switched on") << kNumberMumbai1 << "" << false << true;
        QTest::newRow("backend error: rolled back")
            << kNumberMumbai1 << "could not obtain lock" << true << false;
        // Switching on also takes the AI agent off the number.
        QTest::newRow("number with an agent") << kNumberMobile << "" << false << true;
        // Another account's number: no row changes, which counts as a failure.
        QTest::newRow("no row changed") << kNumberDubai << "" << true << false;
    }

    void inboundSwitch()
    {
        QFETCH(QString, numberId);
        QFETCH(QString, fault);
        QFETCH(bool, reloads);
        QFETCH(bool, enabledAfter);
        QVERIFY(loadTokens());
        dialer().loadInboundNumbers();
        QTRY_COMPARE(dialer().inboundNumbers().size(), 7);
        if (!fault.isEmpty())
            fail("EnableInbound", fault);
        // An id not in the list reads as off, which is what the row with another account's number
        // relies on.
        const auto enabled = [&] {
            for (const QVariant& v : dialer().inboundNumbers()) {
                if (v.toMap().value("id") == numberId)
                    return v.toMap().value("enabled").toBool();
            }
            return false;
        };

        QSignalSpy changed(&dialer(), &DialerService::inboundNumbersChanged);
        dialer().setInbound(numberId, true);
        QCOMPARE(changed.count(), 1); // at once, also for a number not in the list
        // Checked before the reply: a listed number already shows as on. In the failing row this
        // early change is what has to be rolled back.
        QCOMPARE(enabled(), numberId != kNumberDubai);
        QTRY_COMPARE(count("EnableInbound"), 1);
        // Without a reload this passes at once, since the count is already 1. The pause and the
        // exact comparison below are what catch a reload that should not have come.
        QTRY_COMPARE(count("InboundNumbers"), reloads ? 2 : 1);
        QTRY_VERIFY(!dialer().loadingInbound());
        QTest::qWait(200);
        QCOMPARE(count("InboundNumbers"), reloads ? 2 : 1);
        QCOMPARE(enabled(), enabledAfter);

        // What the backend holds now.
        dialer().loadInboundNumbers();
        // One more than before, for the explicit load just made. It proves that the state shown
        // matches the one stored and was not merely kept locally.
        QTRY_COMPARE(count("InboundNumbers"), reloads ? 3 : 2);
        QTRY_VERIFY(!dialer().loadingInbound());
        QCOMPARE(enabled(), enabledAfter);
        // The request to switch on carries the removal of the agent with it, so the fresh read
        // must show the number without one.
        if (numberId == kNumberMobile)
            QCOMPARE(dialer().inboundNumbers().last().toMap().value("hasAgent"), QVariant(false));
    }

    void inboundSwitchOff()
    {
        QVERIFY(loadTokens());
        dialer().loadInboundNumbers();
        QTRY_COMPARE(dialer().inboundNumbers().size(), 7);
        // The sixth row is one of the two that start switched on, so switching it off is a real
        // change.
        const QString blr = keys(dialer().inboundNumbers()).at(5);
        QCOMPARE(dialer().inboundNumbers().at(5).toMap().value("enabled"), QVariant(true));
        // The log must report one changed row; the spaces after the equals signs are part of the
        // text to match.
        QTest::ignoreMessage(QtInfoMsg, "[Dialer] setInbound OK enabled= false rows= 1");
        dialer().setInbound(blr, false);
        QCOMPARE(dialer().inboundNumbers().at(5).toMap().value("enabled"), QVariant(false));
        QTRY_COMPARE(count("DisableInbound"), 1);
        QVERIFY(m_session->waitForReplies());
        QTest::qWait(200); // and no reload follows
        QCOMPARE(count("InboundNumbers"), 1);
        // An empty id is ignored without a request, whichever way the switch is meant to go.
        dialer().setInbound(QString(), true);
        QTest::qWait(100);
        QCOMPARE(count("EnableInbound"), 0);
    }

    // A refused switch or unassign says so on its row, which keeps saying it when the list read
    // after it fails as well.
    void aRefusedRowKeepsItsWordWhenTheListCannotBeRead_data()
    {
        // Holds the name of the request, which serves twice: as the request to fail and to choose
        // which of the two calls to make.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("said");
        QTest::newRow("switch on")
            << "EnableInbound"
            << QString::fromUtf8("Couldn't switch incoming calls on — the server did not accept it.");
        QTest::newRow("unassign")
            << "UnassignInbound"
            << QString::fromUtf8(
                   "Couldn't take the AI agent off this number — the server did not accept it.");
    }

    void aRefusedRowKeepsItsWordWhenTheListCannotBeRead()
    {
        QFETCH(QString, write);
        QFETCH(QString, said);
        QVERIFY(loadTokens());
        dialer().loadInboundNumbers();
        QTRY_COMPARE(dialer().inboundNumbers().size(), 7);
        fail(write, "permission denied");
        // Set after the first load has finished, so it hits the read that follows the refused
        // write and not the one that fills the list.
        fail("InboundNumbers", "timeout");
        if (write == QLatin1String("EnableInbound"))
            dialer().setInbound(kNumberMobile, true);
        else
            dialer().unassignInbound(kNumberMobile);
        QTRY_COMPARE(count("InboundNumbers"), 2);
        QTRY_VERIFY(!dialer().loadingInbound());
        // Unlike a plain load that fails, a failed read after a refused write keeps the rows;
        // emptying them would take away the row that has to show the message.
        QCOMPARE(dialer().inboundNumbers().size(), 7);
        const QVariantMap mobile = dialer().inboundNumbers().last().toMap();
        QCOMPARE(mobile.value("id").toString(), kNumberMobile);
        QCOMPARE(mobile.value("error").toString(), said);
        // For the switch this means the early change was undone without help from a fresh list.
        QCOMPARE(mobile.value("enabled").toBool(), false); // as the backend still holds it
    }

    void unassignAlwaysReloads_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("hasAgentAfter");
        // Both rows expect the list to be read a second time, so the agent's state afterwards
        // always comes from the backend: gone on success, still there on failure.
        QTest::newRow("unassigned") << "" << false;
        QTest::newRow("failed") << "permission denied" << true;
    }

    void unassignAlwaysReloads()
    {
        QFETCH(QString, fault);
        QFETCH(bool, hasAgentAfter);
        QVERIFY(loadTokens());
        dialer().loadInboundNumbers();
        QTRY_COMPARE(dialer().inboundNumbers().size(), 7);
        if (!fault.isEmpty())
            fail("UnassignInbound", fault);
        QSignalSpy changed(&dialer(), &DialerService::inboundNumbersChanged);
        dialer().unassignInbound(kNumberMobile);
        // Unlike setInbound(), which shows its change before the backend agrees.
        QCOMPARE(changed.count(), 0); // nothing changes before the reply
        QTRY_COMPARE(count("InboundNumbers"), 2);
        // Both conditions are polled together, so the checks below run on a finished load with the
        // full list.
        QTRY_VERIFY(!dialer().loadingInbound() && dialer().inboundNumbers().size() == 7);
        const QVariantMap mobile = dialer().inboundNumbers().last().toMap();
        QCOMPARE(mobile.value("id").toString(), kNumberMobile);
        QCOMPARE(mobile.value("hasAgent").toBool(), hasAgentAfter);
        QCOMPARE(mobile.value("enabled").toBool(), false); // unassigning leaves the switch alone
        // An empty id is dropped here too, leaving the count at the one request made above.
        dialer().unassignInbound(QString());
        QTest::qWait(100);
        QCOMPARE(count("UnassignInbound"), 1);
    }
};

// The test class is declared in this source file with Q_OBJECT, so the moc output has to be
// included here, after the class, for its signals and slots to be found.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestDialerWorkLists)
#include "tst_DialerWorkLists.moc"

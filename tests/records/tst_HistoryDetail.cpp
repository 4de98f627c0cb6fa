// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Opening one call of the history against the sandbox: a server call with its transcript, data
// and summary, the contact looked up by phone when the row has none, a call of the local log, a
// reply for a call no longer open; and the number lookup in the loaded rows.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

#include "AgentSession.h"
#include "AppIdentity.h"
#include "CountingNam.h"
#include "GraphQLClient.h"
#include "HistoryRows.h"
#include "HistoryService.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

// Drives a HistoryService against the sandbox through a GraphQLClient on a counting network
// manager, so a test can tell which queries went out and wait until none is pending. Before each
// test init() rebuilds the same list: one entry in the local call log plus 60 generated server
// calls, paged in to the end. A test then picks a row by a property, opens it, and waits with
// loaded() for the detail and with allAnswered() for requests that may end later, such as the
// contact lookup. The session, network manager and client are shared by all tests; the service is
// new for each.
class TestHistoryDetail : public QObject
{
    Q_OBJECT
    std::unique_ptr<AgentSession> m_session;
    // Replaced by init(), with no cleanup() in between, so the previous test's service still
    // exists while the session restarts.
    std::unique_ptr<HistoryService> m_history;
    // Both are children of this test object, which deletes them; the raw pointers own nothing.
    CountingNam* m_nam = nullptr;
    GraphQLClient* m_gql = nullptr;

    Store* store() const { return m_session->store(); }
    HistoryService& history() { return *m_history; }

    /// The first listed server row that satisfies `pick`.
    template <typename Pick> QVariantMap row(Pick pick)
    {
        // Local rows are skipped because opening one sends no GetCallDetail, which the callers are
        // after.
        for (const QVariant& v : history().calls()) {
            if (!v.toMap().value("local").toBool() && pick(v.toMap()))
                return v.toMap();
        }
        // No match gives an empty map, so a caller should check isEmpty() before it opens the
        // row's id.
        return {};
    }
    // Missing keys convert to an empty map and list, so a row without a contact counts 0. A bare
    // contact has to be wrapped under "prospect" first.
    static int pairs(const QVariantMap& row) { return int(row.value("prospect").toMap().value("data").toList().size()); }
    bool allAnswered()
    {
        // True at once when nothing is pending, so call it only after the action that sends the
        // requests.
        return QTest::qWaitFor([&] { return m_nam->finishedCount == m_nam->started; }, TestWaits::kCeilingMs);
    }
    bool loaded()
    {
        // Tells that the detail fetch has ended, not that it succeeded: a failed read also passes
        // here and shows in detailError().
        return QTest::qWaitFor([&] { return !history().loadingDetail(); }, TestWaits::kCeilingMs);
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
        m_nam = new CountingNam(this);
        m_gql = new GraphQLClient(m_nam, this);
    }

    void init()
    {
        // The call log is kept in QSettings and outlasts a test, so its key is removed before the
        // entry is added; otherwise entries would pile up and the count of 61 below would fail.
        QVERIFY(m_session->restart());
        QSettings(AppIdentity::organizationName, AppIdentity::settingsApplicationName).remove(store()->callLogKey());
        store()->appendCallLog({ { "id", "local-1" }, { "number", "+91 98765 43210" }, { "type", "outbound" },
            { "status", "completed" }, { "duration", 42 }, { "createdAt", "2099-01-01T00:00:00.000Z" },
            { "transcript", QJsonArray { QJsonObject { { "agent", true }, { "content", "Namaste" } } } },
            { "data", QJsonArray { QJsonObject { { "key", "tenure" }, { "value", "24" } } } } });
        // The fixed seed keeps the generated rows alike for each test, which pick them by number
        // prefix and contact data.
        QCOMPARE(sandbox().admin("POST", "records/generate", { { "calls", 60 }, { "contacts", 6 }, { "seed", 3 } })
                     .value("calls")
                     .toInt(),
            60);
        m_history = std::make_unique<HistoryService>(m_gql, store());
        m_history->refresh();
        // hasMore() is read only once neither the first page nor a further one is loading, so it
        // speaks for the page that came last. A timeout ends the loop as well, and the row count
        // below then fails.
        while (QTest::qWaitFor([&] { return !history().loadingCalls() && !history().loadingMore(); },
                   TestWaits::kCeilingMs)
            && history().hasMore())
            history().loadMore();
        // A lookup still running here could end inside the test body and disturb its signal
        // counts.
        QVERIFY(allAnswered()); // the name lookups too
        QCOMPARE(history().calls().size(), 61);
    }

    void opensAServerCall_data()
    {
        // Either "pairs", for a row whose contact already carries data, or the prefix the row's
        // number must start with. "9198" cannot match "+9198...", so it selects the spelling
        // without plus.
        QTest::addColumn<QString>("kind");
        QTest::newRow("row carries the contact's data") << "pairs";
        QTest::newRow("number no contact has") << "+9170";
        QTest::newRow("contact's number spelt without plus") << "9198";
    }
    void opensAServerCall()
    {
        QFETCH(QString, kind);
        const bool withPairs = kind == "pairs";
        // Restricted to completed calls, since the checks below expect a transcript and a summary.
        const QVariantMap call = row([&](const QVariantMap& r) {
            return r.value("status") == "completed"
                && (withPairs ? pairs(r) > 0 : r.value("number").toString().startsWith(kind));
        });
        QVERIFY(!call.isEmpty());
        // Attached before openCall(), because the first signal is counted too.
        QSignalSpy changed(&history(), &HistoryService::detailChanged);
        history().openCall(call.value("id").toString());
        // The flag is already set when openCall() returns; otherwise loaded() could pass before
        // the fetch began.
        QVERIFY(history().loadingDetail());
        QVERIFY(loaded());
        QVERIFY(allAnswered());
        // A row that brings its contact's data needs no lookup; the other two kinds ask once by
        // number.
        QCOMPARE(count("GetProspect"), withPairs ? 0 : 1);
        QCOMPARE(count("GetCallDetail"), 1);
        QCOMPARE(history().currentCall(), call);
        // The "agent" flag is derived from the role: "assistant" gives true, "user" gives false.
        QCOMPARE(history().messages(),
            (QVariantList { QVariantMap { { "content", "Hello, this is Orvix." }, { "role", "assistant" }, { "agent", true } },
                QVariantMap { { "content", "Hi." }, { "role", "user" }, { "agent", false } } }));
        QCOMPARE(history().collectedData().size(), 1);
        QCOMPARE(history().collectedData().first().toMap().value("key").toString(), QStringLiteral("disposition"));
        QVERIFY(history().callSummary().startsWith("Generated call"));
        // The lookup for "+9170" finds nobody, so it adds no signal and the contact stays as the
        // row had it. For "9198" the contact found adds a third signal. The "pairs" kind has no
        // signal count to check.
        if (kind == "+9170") {
            QCOMPARE(changed.size(), 2); // opened, detail
            QCOMPARE(history().prospect(), call.value("prospect").toMap());
        } else if (kind == "9198") {
            QCOMPARE(changed.size(), 3); // opened, detail, contact (either order)
            QVERIFY(!history().prospect().value("name").toString().isEmpty());
            QCOMPARE(pairs({ { "prospect", history().prospect() } }), 2);
        }
    }

    void opensALocalCallWithoutRequests()
    {
        // A single signal suffices because the log entry holds everything, and the detail is
        // complete when openCall() returns. The turn keeps the fields it was logged with, hence no
        // "role" here.
        QSignalSpy changed(&history(), &HistoryService::detailChanged);
        history().openCall("local-1");
        QCOMPARE(changed.size(), 1);
        QVERIFY(!history().loadingDetail());
        QCOMPARE(history().messages(), (QVariantList { QVariantMap { { "content", "Namaste" }, { "agent", true } } }));
        QCOMPARE(history().collectedData(), (QVariantList { QVariantMap { { "key", "tenure" }, { "value", "24" } } }));
        QVERIFY(history().callSummary().isEmpty());
        QTRY_COMPARE(count("GetProspect"), 1); // the record has no contact: looked up by number
        QCOMPARE(count("GetCallDetail"), 0);
    }

    void aReplyForAnotherCallIsDropped()
    {
        // Both rows carry contact data, so neither sends a contact lookup whose reply could add a
        // signal to the count of 0 below.
        const QVariantMap a = row([](const QVariantMap& r) { return pairs(r) > 0; });
        const QVariantMap b = row([&](const QVariantMap& r) { return pairs(r) > 0 && r.value("id") != a.value("id"); });
        delay("GetCallDetail", 500);
        history().openCall(a.value("id").toString());
        history().openCall(b.value("id").toString());
        QVERIFY(loaded());
        const QVariantList bMessages = history().messages();
        const QString bSummary = history().callSummary();
        // Attached only after b has loaded, so any signal it catches would come from a's late
        // reply.
        QSignalSpy changed(&history(), &HistoryService::detailChanged);
        QVERIFY(allAnswered()); // a's delayed reply came back after b's
        QCOMPARE(changed.size(), 0);
        QCOMPARE(history().openCallId(), b.value("id").toString());
        QCOMPARE(history().callSummary(), bSummary);
        QCOMPARE(history().messages(), bMessages);
    }

    void itemsThatCannotBeDrawnAreLeftOutAndCounted_data()
    {
        // Turns and values are the raw lists of the reply; drawn counts are what the service
        // should expose, and unread is how many items it dropped.
        QTest::addColumn<QJsonArray>("turns");
        QTest::addColumn<QJsonArray>("values");
        QTest::addColumn<int>("drawnTurns");
        QTest::addColumn<int>("drawnValues");
        QTest::addColumn<int>("unread"); // -1: the detail is a failed read
        const QJsonObject turn { { "content", "Hi." }, { "role", "user" } };
        const QJsonObject value { { "key", "disposition" }, { "value", "interested" } };
        // A default-constructed QJsonValue is JSON null.
        const QJsonValue null;
        QTest::newRow("all drawn") << QJsonArray { turn } << QJsonArray { value } << 1 << 1 << 0;
        QTest::newRow("a null turn") << QJsonArray { null, turn } << QJsonArray { value } << 1 << 1 << 1;
        QTest::newRow("a turn without its words")
            << QJsonArray { QJsonObject { { "role", "assistant" }, { "content", " " } }, turn }
            << QJsonArray { value } << 1 << 1 << 1;
        // Three values come in, the null and the nameless one are dropped: 1 drawn, 2 unread.
        QTest::newRow("a null value and one without its name")
            << QJsonArray { turn } << QJsonArray { null, QJsonObject { { "value", "x" } }, value } << 1 << 1
            << 2;
        // Empty lists are a valid detail. The read fails only when a list had items and none could
        // be drawn, as in the next two rows; then the good items of the other list are withheld
        // too, so both drawn counts are 0.
        QTest::newRow("no turns, no values") << QJsonArray {} << QJsonArray {} << 0 << 0 << 0;
        QTest::newRow("only a null turn") << QJsonArray { null } << QJsonArray { value } << 0 << 0 << -1;
        QTest::newRow("only values without their name")
            << QJsonArray { turn } << QJsonArray { QJsonObject { { "value", "x" } } } << 0 << 0 << -1;
    }
    void itemsThatCannotBeDrawnAreLeftOutAndCounted()
    {
        QFETCH(QJsonArray, turns);
        QFETCH(QJsonArray, values);
        QFETCH(int, drawnTurns);
        QFETCH(int, drawnValues);
        QFETCH(int, unread);
        script("GetCallDetail",
            { { "data",
                QJsonObject { { "orvix_call_message", turns }, { "orvix_call_data", values },
                    { "orvix_calls", QJsonArray { QJsonObject { { "summary", "Short." } } } } } } });
        const QVariantMap call = row([](const QVariantMap& r) { return pairs(r) > 0; });
        QVERIFY(!call.isEmpty());
        history().openCall(call.value("id").toString());
        QVERIFY(loaded());
        // An error text must be present exactly when unread is -1; in that case the unread count
        // itself stays 0.
        QCOMPARE(history().detailError().isEmpty(), unread >= 0);
        QCOMPARE(history().messages().size(), drawnTurns);
        QCOMPARE(history().collectedData().size(), drawnValues);
        QCOMPARE(history().detailUnread(), std::max(unread, 0));
        for (const QVariant& m : history().messages())
            QVERIFY(!m.toMap().value("content").toString().trimmed().isEmpty());
        for (const QVariant& d : history().collectedData())
            QVERIFY(!d.toMap().value("key").toString().isEmpty());
    }

    void callsForNumberMatchesTheLastTenDigits_data()
    {
        // "098765-43210" has the digits 09876543210, whose last ten are 9876543210, the same as in
        // the local entry. "43210" is too short to match, although that number ends in it.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("found");
        QTest::newRow("with prefix and spaces") << "+91 98765 43210" << 1;
        QTest::newRow("leading zero") << "098765-43210" << 1;
        QTest::newRow("fewer than ten digits") << "43210" << 0;
    }
    void callsForNumberMatchesTheLastTenDigits()
    {
        QFETCH(QString, phone);
        QFETCH(int, found);
        QCOMPARE(history().callsForNumber(phone).size(), found);
        const QVariantMap server = row([](const QVariantMap&) { return true; });
        // For a number such as +919812345678 this asks for 09812345678, so a server row must be
        // found through a spelling it does not have.
        const QVariantList same = history().callsForNumber("0" + lastTen(server.value("number").toString()));
        QVERIFY(!same.isEmpty());
        QCOMPARE(same.first().toMap().value("number"), server.value("number"));
    }

    void contactDataPairs_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QVariantList>("pairs");
        // Of the object's seven members four become pairs: an array is joined to "12, 24", and
        // booleans and numbers turn into text. The blank text, the nested object and the null are
        // left out.
        const QVariantList expected { QVariantMap { { "key", "loan" }, { "value", "PL-1" } },
            QVariantMap { { "key", "tenures" }, { "value", "12, 24" } }, QVariantMap { { "key", "consent" }, { "value", "true" } },
            QVariantMap { { "key", "amount" }, { "value", "182500.5" } } };
        const QJsonObject object { { "loan", "PL-1" }, { "tenures", QJsonArray { 12, 24 } }, { "consent", true },
            { "amount", 182500.5 }, { "blank", "   " }, { "address", QJsonObject { { "city", "Pune" } } },
            { "alt", QJsonValue::Null } };
        QVariantList sorted = expected; // a JSON object's members come in key order
        std::sort(sorted.begin(), sorted.end(),
            [](const QVariant& a, const QVariant& b) { return a.toMap()["key"].toString() < b.toMap()["key"].toString(); });
        QTest::newRow("object") << QJsonValue(object) << sorted;
        // Data may also arrive as text holding a JSON object and is then parsed to the same pairs;
        // an array in text or a plain number gives none.
        QTest::newRow("JSON text") << QJsonValue(QString::fromUtf8(QJsonDocument(object).toJson())) << sorted;
        QTest::newRow("text that is no object") << QJsonValue("[1,2]") << QVariantList {};
        QTest::newRow("number") << QJsonValue(5) << QVariantList {};
    }
    void contactDataPairs()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QVariantList, pairs);
        // The input has no phone, yet the result must still contain the key. The group's name is
        // lifted out of its nested object.
        const QVariantMap p = prospectFromJson({ { "name", "Asha" }, { "data", data },
            { "prospect_group", QJsonObject { { "name", "June" } } } });
        QCOMPARE(p.value("data").toList(), pairs);
        QCOMPARE(p.value("group").toString(), QStringLiteral("June"));
        QVERIFY(p.contains("phone"));
    }

private:
    static QString lastTen(const QString& n)
    {
        // Drops everything but digits; a number with fewer than ten is returned whole.
        QString d;
        for (QChar c : n)
            if (c.isDigit())
                d += c;
        return d.right(10);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestHistoryDetail)
#include "tst_HistoryDetail.moc"

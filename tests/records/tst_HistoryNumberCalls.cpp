// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The calls of one number against the sandbox: the backend's calls of every spelling of the
// number beyond the pages loaded, the held rows at once, a reply for a number no longer asked
// for, a failed ask, and the own-calls scope, where the backend is not asked.
#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AgentSession.h"
#include "AppIdentity.h"
#include "CountingNam.h"
#include "DialerPermissions.h"
#include "GraphQLClient.h"
#include "HistoryNameCache.h"
#include "HistoryService.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

namespace {
QStringList rowIds(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& r : rows)
        out << r.toMap().value("id").toString();
    return out;
}

/// The rows of `rows` whose number is `key`'s, in their order.
QVariantList ofKey(const QVariantList& rows, const QString& key)
{
    QVariantList out;
    for (const QVariant& r : rows) {
        if (HistoryNameCache::keyOf(r.toMap().value("number").toString()) == key)
            out << r;
    }
    return out;
}
} // namespace

class TestHistoryNumberCalls : public QObject
{
    Q_OBJECT
    std::unique_ptr<AgentSession> m_session;
    CountingNam* m_nam = nullptr;
    GraphQLClient* m_gql = nullptr;
    QVariantList m_all; // every call of the account, as a fully paged history lists them

    Store* store() const { return m_session->store(); }

    static bool settle(HistoryService& h)
    {
        return QTest::qWaitFor([&] { return !h.loadingCalls() && !h.loadingMore(); }, 30000);
    }
    static bool loadAll(HistoryService& h)
    {
        h.refresh();
        while (settle(h) && h.hasMore())
            h.loadMore();
        return settle(h);
    }
    static bool answered(HistoryService& h)
    {
        return QTest::qWaitFor([&] { return !h.loadingNumberCalls(); }, 30000);
    }
    bool allAnswered()
    {
        return QTest::qWaitFor([&] { return m_nam->finishedCount == m_nam->started; }, 30000);
    }
    QJsonObject ask(const QString& query, const QJsonObject& variables, const QString& token)
    {
        QJsonObject reply;
        bool done = false;
        m_gql->request(
            sandbox().url("gql"), query, variables, token, [&](const QJsonObject& data, const QString&) {
                reply = data;
                done = true;
            });
        return QTest::qWaitFor([&] { return done; }, TestWaits::kCeilingMs) ? reply : QJsonObject();
    }
    /// The key of the number with the most calls of which at least two lie beyond the first page.
    QString busiestKey() const
    {
        QHash<QString, int> total, later;
        for (int i = 0; i < m_all.size(); ++i) {
            const QString key = HistoryNameCache::keyOf(m_all.at(i).toMap().value("number").toString());
            if (key.isEmpty())
                continue;
            ++total[key];
            later[key] += i >= HistoryService::kPageSize;
        }
        QString best;
        for (auto it = total.constBegin(); it != total.constEnd(); ++it) {
            if (later.value(it.key()) >= 2 && (best.isEmpty() || it.value() > total.value(best)))
                best = it.key();
        }
        return best;
    }
    /// Works under Northwind, where the agent's role sees only their own calls, half of the 20
    /// generated calls there recorded as the agent's.
    bool ownScope(DialerPermissions& perms)
    {
        if (sandbox()
                .admin("POST", "records/generate",
                    { { "calls", 20 }, { "contacts", 5 }, { "seed", 3 }, { "account", kNorthwind } })
                .value("calls")
                .toInt()
            != 20)
            return false;
        store()->tenantId = kNorthwind;
        store()->tenantToken
            = ask("mutation RbacSwitchToAdmin($target_admin_id: uuid!) { rbac_switch_to_admin("
                  "request: { target_admin_id: $target_admin_id }) { auth_token id } }",
                { { "target_admin_id", kNorthwind } }, store()->authToken())
                  .value("rbac_switch_to_admin")
                  .toObject()
                  .value("auth_token")
                  .toString();
        const QJsonArray rows
            = ask("query GetCalls($client_id: uuid!, $limit: Int!, $offset: Int!) { orvix_calls("
                  "where: { client_id: { _eq: $client_id } }, order_by: [{ created_at: desc }, "
                  "{ id: desc }], limit: $limit, offset: $offset) { id } }",
                { { "client_id", kNorthwind }, { "limit", 10 }, { "offset", 0 } }, store()->tenantToken)
                  .value("orvix_calls")
                  .toArray();
        for (const QJsonValue& r : rows)
            ask("mutation DialerRecordCall($call_id: uuid!) { dialer_record_call(call_id: $call_id) { "
                "recorded } }",
                { { "call_id", r.toObject().value("id") } }, store()->tenantToken);
        QSignalSpy changed(&perms, &DialerPermissions::changed);
        perms.fetch();
        return changed.wait(TestWaits::kCeilingMs) && perms.ownCallsOnly();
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
        QVERIFY(m_session->restart());
        QSettings(AppIdentity::organizationName, AppIdentity::settingsApplicationName)
            .remove(store()->callLogKey());
        QCOMPARE(sandbox()
                     .admin("POST", "records/generate", { { "calls", 60 }, { "contacts", 4 }, { "seed", 5 } })
                     .value("calls")
                     .toInt(),
            60);
        HistoryService full(m_gql, store());
        QVERIFY(loadAll(full));
        m_all = full.calls();
        QCOMPARE(m_all.size(), 60);
        QVERIFY(allAnswered());
    }

    // With only the first page held, every spelling of the number finds all its calls: the held
    // ones at once, the rest when the backend answers.
    void listsTheNumbersCallsBeyondTheLoadedPages_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("with plus and country code") << "+K";
        QTest::newRow("country code without plus") << "K";
        QTest::newRow("ten digits") << "ten";
        QTest::newRow("leading zero and a space") << "0five five";
        QTest::newRow("fewer than ten digits") << "five";
    }
    void listsTheNumbersCallsBeyondTheLoadedPages()
    {
        QFETCH(QString, spelling);
        const QString key = busiestKey();
        QVERIFY(!key.isEmpty());
        const QString ten = key.right(10);
        const QString phone = spelling == "+K" ? "+" + key
            : spelling == "K"                  ? key
            : spelling == "ten"                ? ten
            : spelling == "five"               ? ten.right(5)
                                               : "0" + ten.left(5) + " " + ten.right(5);
        const bool found = spelling != "five";

        HistoryService h(m_gql, store());
        h.refresh();
        QVERIFY(settle(h));
        QCOMPARE(h.calls().size(), HistoryService::kPageSize);
        const QVariantList held = ofKey(h.calls(), key);
        const QVariantList all = ofKey(m_all, key);
        QVERIFY(all.size() >= held.size() + 2);

        hold("GetCallsByPhone", "number");
        QSignalSpy changed(&h, &HistoryService::numberCallsChanged);
        h.loadCallsForNumber(phone);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(h.numberCallsPhone(), phone);
        QCOMPARE(h.loadingNumberCalls(), found);
        QCOMPARE(rowIds(h.numberCalls()), found ? rowIds(held) : QStringList());
        // Released only once the sandbox holds it: a release that comes first frees nothing.
        if (found)
            QTRY_COMPARE_WITH_TIMEOUT(count("GetCallsByPhone"), 1, 30000);
        release("number");
        QVERIFY(answered(h));
        QVERIFY(allAnswered());
        QCOMPARE(count("GetCallsByPhone"), found ? 1 : 0);
        QCOMPARE(rowIds(h.numberCalls()), found ? rowIds(all) : QStringList());
        QVERIFY(h.numberCallsError().isEmpty());
        QVERIFY(!h.numberCallsMore());
    }

    // Asking for another number, or a reset, makes the slower reply for the first one stale.
    void aReplyNoLongerAskedForIsDropped_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("another number asked") << false;
        QTest::newRow("reset") << true;
    }
    void aReplyNoLongerAskedForIsDropped()
    {
        QFETCH(bool, reset);
        const QString first = "+" + busiestKey();
        QString second;
        for (const QVariant& r : m_all) {
            const QString key = HistoryNameCache::keyOf(r.toMap().value("number").toString());
            if (!key.isEmpty() && "+" + key != first)
                second = "+" + key;
        }
        QVERIFY(!second.isEmpty());
        HistoryService h(m_gql, store());
        delay("GetCallsByPhone", 600);
        h.loadCallsForNumber(first);
        QVERIFY(QTest::qWaitFor([&] { return count("GetCallsByPhone") == 1; }, 30000));
        if (reset)
            h.reset();
        else
            h.loadCallsForNumber(second);
        QVERIFY(answered(h));
        const QVariantList shown = h.numberCalls();
        QSignalSpy changed(&h, &HistoryService::numberCallsChanged);
        QVERIFY(allAnswered()); // the first number's delayed reply came back last
        QCOMPARE(changed.size(), 0);
        QCOMPARE(h.numberCallsPhone(), reset ? QString() : second);
        QCOMPARE(rowIds(h.numberCalls()), rowIds(shown));
        QCOMPARE(rowIds(shown), reset ? QStringList() : rowIds(ofKey(m_all, HistoryNameCache::keyOf(second))));
    }

    // A failed ask says why and still lists the held rows; the next ask clears the error.
    void aFailedAskKeepsTheHeldRows()
    {
        const QString key = busiestKey();
        HistoryService h(m_gql, store());
        QVERIFY(loadAll(h));
        fail("GetCallsByPhone", "statement timeout");
        h.loadCallsForNumber("+" + key);
        QVERIFY(answered(h));
        QCOMPARE(h.numberCallsError(), QStringLiteral("statement timeout"));
        QCOMPARE(rowIds(h.numberCalls()), rowIds(ofKey(m_all, key)));
        h.loadCallsForNumber("+" + key);
        QVERIFY(h.numberCallsError().isEmpty());
        QVERIFY(answered(h));
        QVERIFY(h.numberCallsError().isEmpty());
    }

    // A call of the number the backend gives without its id is left out and counted, for the
    // contact's page to say so; the next number asked counts afresh.
    void callsWithoutTheirIdAreCounted()
    {
        const QString key = busiestKey();
        HistoryService h(m_gql, store());
        sandbox().fault({ { "match", "GetCallsByPhone" },
            { "edit",
                QJsonObject { { "path", "orvix_calls" }, { "op", "append" }, { "value", QJsonValue() } } },
            { "times", 1 } });
        h.loadCallsForNumber("+" + key);
        QVERIFY(answered(h));
        QVERIFY(sent("GetCallsByPhone").first().edited);
        QVERIFY(h.numberCallsError().isEmpty());
        QCOMPARE(rowIds(h.numberCalls()), rowIds(ofKey(m_all, key)));
        QCOMPARE(h.numberCallsUnread(), 1);
        h.loadCallsForNumber("+" + key);
        QCOMPARE(h.numberCallsUnread(), 0);
        QVERIFY(answered(h));
        QCOMPARE(h.numberCallsUnread(), 0);
    }

    // Where the agent sees only their own calls the backend would list other agents' calls of
    // the number: only the held rows are listed, without asking.
    void ownCallsScopeListsTheHeldRowsOnly_data()
    {
        QTest::addColumn<bool>("ownCalls");
        QTest::newRow("all calls: asked") << false;
        QTest::newRow("own calls: not asked") << true;
    }
    void ownCallsScopeListsTheHeldRowsOnly()
    {
        QFETCH(bool, ownCalls);
        DialerPermissions perms(m_gql, store());
        if (ownCalls)
            QVERIFY(ownScope(perms));
        HistoryService h(m_gql, store());
        if (ownCalls)
            h.setPermissions(&perms);
        QVERIFY(loadAll(h));
        const QString number = h.calls().first().toMap().value("number").toString();
        const QString key = HistoryNameCache::keyOf(number);
        QVERIFY(!key.isEmpty());
        h.loadCallsForNumber(number);
        QCOMPARE(h.loadingNumberCalls(), !ownCalls);
        QVERIFY(answered(h));
        QVERIFY(allAnswered());
        QCOMPARE(count("GetCallsByPhone"), ownCalls ? 0 : 1);
        QCOMPARE(rowIds(h.numberCalls()), rowIds(ofKey(h.calls(), key)));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestHistoryNumberCalls)
#include "tst_HistoryNumberCalls.moc"

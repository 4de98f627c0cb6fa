// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Every read of the history, the contacts and the statistics, answered by the sandbox without what
// the read asked for: the answer is a failed read, said the way the read says any failure (its
// error, or asked again later), never an empty list.
#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "AgentSession.h"
#include "AnalyticsService.h"
#include "ContactsModel.h"
#include "DialerPermissions.h"
#include "HistoryService.h"
#include "MyCallIds.h"
#include "ReplyShapes.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

class TestRecordReadsWithoutData : public QObject
{
    Q_OBJECT
    std::unique_ptr<AgentSession> m_session;

    GraphQLClient* gql() const { return m_session->gql(); }
    Store* store() const { return m_session->store(); }

    static bool waitFor(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(done, TestWaits::kCeilingMs);
    }
    static bool settled(HistoryService& h)
    {
        return waitFor([&] { return !h.loadingCalls() && !h.loadingMore(); });
    }
    /// The permissions service has no answer on the role, so the calls listed are the agent's own:
    /// those the scripted id page names.
    void ownScope(DialerPermissions& perms)
    {
        fail("DialerMyPermissions", "permissions service unavailable");
        perms.fetch();
        QVERIFY(waitFor([&] { return perms.settled(); }));
        QVERIFY(perms.ownCallsOnly());
        script("DialerMyCallIds", myCallIds({ QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432") }));
    }
    /// A server row of the history listed (a call not placed on this desktop).
    static QVariantMap serverCall(HistoryService& h)
    {
        for (const QVariant& v : h.calls()) {
            const QVariantMap row = v.toMap();
            if (!row.value("local").toBool() && !row.value("number").toString().isEmpty())
                return row;
        }
        return {};
    }

    /// Runs `read` with its answer replaced by `shape`; `failure` is how the read took it: its
    /// error text, for the contact names "asked again", or empty when it took the answer as data.
    void readWith(const QString& read, const QJsonObject& shape, QString& failure)
    {
        if (read.startsWith("history") || read == "call detail" || read == "calls of a number"
            || read == "contact names") {
            DialerPermissions perms(gql(), store());
            HistoryService h(gql(), store());
            if (read == "history") {
                fault(shape, "GetCalls");
            } else if (read == "history, own calls") {
                ownScope(perms);
                h.setPermissions(&perms);
                fault(shape, "GetCallsByIds");
            } else if (read == "contact names") {
                fault(shape, "GetProspectNames");
            }
            h.refresh();
            QVERIFY(settled(h));
            if (read == "history" || read == "history, own calls") {
                failure = h.callsError();
            } else if (read == "history, further page") {
                QVERIFY(h.hasMore());
                fault(shape, "GetCalls");
                h.loadMore();
                QVERIFY(settled(h));
                failure = h.callsError();
            } else if (read == "contact names") {
                // A failed lookup leaves its numbers unasked: the next listing asks for them again.
                QVERIFY(m_session->waitForReplies());
                QCOMPARE(count("GetProspectNames"), 1);
                h.refresh();
                QVERIFY(settled(h));
                QVERIFY(m_session->waitForReplies());
                failure = count("GetProspectNames") > 1 ? "asked again" : "";
            } else {
                const QVariantMap call = serverCall(h);
                QVERIFY(!call.isEmpty());
                if (read == "call detail") {
                    fault(shape, "GetCallDetail");
                    h.openCall(call.value("id").toString());
                    QVERIFY(waitFor([&] { return !h.loadingDetail(); }));
                    failure = h.detailError();
                } else {
                    fault(shape, "GetCallsByPhone");
                    h.loadCallsForNumber(call.value("number").toString());
                    QVERIFY(waitFor([&] { return !h.loadingNumberCalls(); }));
                    failure = h.numberCallsError();
                }
            }
            return;
        }
        if (read.startsWith("contact")) {
            ContactsModel m(gql(), store());
            if (read == "contacts") {
                // The page is tried again twice by itself before its failure stands.
                fault(shape, "RecentContacts", 1 + ContactsModel::kMaxRetries);
                m.loadRecent();
            } else {
                fault(shape, "SearchContacts");
                m.search(QStringLiteral("Ra"));
            }
            QVERIFY(waitFor([&] { return !m.loading() && !m.loadingMore(); }));
            failure = m.error();
            return;
        }
        DialerPermissions perms(gql(), store());
        AnalyticsService a(gql(), store());
        if (read == "statistics, own calls") {
            ownScope(perms);
            a.setPermissions(&perms);
        }
        fault(shape,
            read == "statistics"                  ? "GetAnalyticsCalls"
                : read == "statistics, own calls" ? "GetAnalyticsCallsByIds"
                                                  : "GetDispositions");
        a.refresh();
        QVERIFY(waitFor([&] { return !a.loading(); }));
        if (read == "outcomes and transfers")
            failure = a.outcomesFailed() ? "outcomes not loaded" : "";
        else
            failure = a.error();
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }

    void init()
    {
        QVERIFY(m_session->restart());
        const QJsonObject body { { "calls", 20 }, { "days", 5 }, { "contacts", 5 }, { "seed", 11 } };
        QCOMPARE(sandbox().admin("POST", "records/generate", body).value("calls").toInt(), 20);
    }

    void aReplyWithoutItsDataIsAFailedRead_data()
    {
        ReplyShapes::addRows({ "history", "history, further page", "history, own calls", "call detail",
            "calls of a number", "contact names", "contacts", "contact search", "statistics",
            "statistics, own calls", "outcomes and transfers" });
    }

    void aReplyWithoutItsDataIsAFailedRead()
    {
        ReplyShapes::expectFailedRead([this](const QString& read, const QJsonObject& shape,
                                          QString& failure) { readWith(read, shape, failure); });
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestRecordReadsWithoutData)
#include "tst_RecordReadsWithoutData.moc"

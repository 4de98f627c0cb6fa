// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A call whose detail cannot be fetched from the sandbox: the failure is reported with its text,
// the transcript stays empty, and opening the call again (or another one, or a reset) clears it.
#include <QCoreApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AgentSession.h"
#include "HistoryService.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

// Makes the sandbox fail one GetCallDetail, checks what HistoryService then exposes, and checks
// that the next action clears it. init() generates 20 calls and loads the first listing, from
// which serverCallIds() takes two completed calls: one to fail on and one to switch to. The data
// rows combine the kind of failure with the step that follows it.
class TestHistoryDetailError : public QObject
{
    Q_OBJECT
    std::unique_ptr<AgentSession> m_session;
    // New for each test, so no error or open call carries over.
    std::unique_ptr<HistoryService> m_history;

    HistoryService& history() { return *m_history; }
    bool loaded()
    {
        // Ends on failure as well as on success; detailError() tells the two apart.
        return QTest::qWaitFor([&] { return !history().loadingDetail(); }, TestWaits::kCeilingMs);
    }
    /// Two server calls with a transcript.
    QStringList serverCallIds()
    {
        // Local rows are left out because they open without a fetch that could fail. The result
        // may hold fewer than two ids, so init() checks the size before a test indexes it.
        QStringList ids;
        for (const QVariant& v : history().calls()) {
            const QVariantMap row = v.toMap();
            if (!row.value("local").toBool() && row.value("status") == "completed")
                ids.append(row.value("id").toString());
        }
        return ids.mid(0, 2);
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
        QCOMPARE(sandbox().admin("POST", "records/generate", { { "calls", 20 }, { "contacts", 4 }, { "seed", 5 } })
                     .value("calls")
                     .toInt(),
            20);
        m_history = std::make_unique<HistoryService>(m_session->gql(), m_session->store());
        m_history->refresh();
        // One page is enough here, as only two completed calls are needed.
        QVERIFY(QTest::qWaitFor([&] { return !history().loadingCalls(); }, TestWaits::kCeilingMs));
        QCOMPARE(serverCallIds().size(), 2);
    }

    void aFailedFetchIsReportedUntilTheCallIsOpenedAgain_data()
    {
        // A refusal brings its own text, which must be passed on unchanged; for the 503 only some
        // text is required.
        QTest::addColumn<QJsonObject>("faultSpec");
        QTest::addColumn<QString>("error"); // empty: any text
        QTest::addColumn<QString>("then");
        const QJsonObject refused { { "error", "Call store unavailable" } };
        QTest::newRow("refused, retried") << refused << "Call store unavailable" << "retry";
        QTest::newRow("server error, retried") << QJsonObject { { "status", 503 } } << QString() << "retry";
        QTest::newRow("refused, another call opened") << refused << "Call store unavailable" << "other";
        QTest::newRow("refused, signed out") << refused << "Call store unavailable" << "reset";
    }
    void aFailedFetchIsReportedUntilTheCallIsOpenedAgain()
    {
        QFETCH(QJsonObject, faultSpec);
        QFETCH(QString, error);
        QFETCH(QString, then);
        const QStringList ids = serverCallIds();
        // Set before the call is opened, so that its first fetch meets the fault. It spends itself
        // on that fetch: the second one below succeeds.
        fault(faultSpec, "GetCallDetail");
        QSignalSpy changed(&history(), &HistoryService::detailChanged);
        history().openCall(ids[0]);
        QVERIFY(history().detailError().isEmpty());
        QVERIFY(loaded());
        QVERIFY(!history().detailError().isEmpty());
        if (!error.isEmpty())
            QCOMPARE(history().detailError(), error);
        QVERIFY(history().messages().isEmpty());
        QVERIFY(history().callSummary().isEmpty());
        // A lower bound, since a contact lookup may add a signal of its own.
        QVERIFY(changed.size() >= 2); // opened, failed

        // The reset alone must clear the error, so this case ends without a second fetch.
        if (then == "reset") {
            history().reset();
            QVERIFY(history().detailError().isEmpty());
            return;
        }
        // Retrying reopens the same id, which must fetch again although that call is already the
        // open one.
        const QString next = then == "retry" ? ids[0] : ids[1];
        history().openCall(next);
        QVERIFY(history().detailError().isEmpty()); // at once, while the fetch runs
        QVERIFY(history().loadingDetail());
        QVERIFY(loaded());
        QVERIFY(history().detailError().isEmpty());
        QCOMPARE(history().openCallId(), next);
        QVERIFY(!history().messages().isEmpty());
        // The failed fetch and the successful one, with no automatic retry in between.
        QCOMPARE(count("GetCallDetail"), 2);
    }
};

// As the class with Q_OBJECT sits in a .cpp, its moc output has to be included here.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestHistoryDetailError)
#include "tst_HistoryDetailError.moc"

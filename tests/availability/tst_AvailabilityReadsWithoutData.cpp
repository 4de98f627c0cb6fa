// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The account's features, the member's overrides, the permissions and the agent's own call ids,
// answered by the sandbox without what the read asked for: the answer is a failed read, said the
// way the read says any failure, and what was read before stands.
#include <QCoreApplication>

#include "AccountServiceFixture.h"
#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"
#include "DialerPermissions.h"
#include "ReplyShapes.h"

using namespace AvailabilityTest;

class TestAvailabilityReadsWithoutData : public AccountServiceFixture
{
    Q_OBJECT

    /// Runs `read` with its answer replaced by `shape`; `failure` is how the read took it, empty
    /// when it took the answer as data.
    void readWith(const QString& read, const QJsonObject& shape, QString& failure)
    {
        LogCapture log(LogCapture::Output::PassedOn);
        if (read == "features" || read == "member overrides") {
            auto a = makeService();
            a->setFeaturesRetryDelays(100000, 400000); // no retry of its own meanwhile
            QVERIFY(settle(*a, kNorthwind));
            const QList<bool> before = switches(*a);
            const bool features = read == "features";
            fault(shape, features ? "ClientFeatures" : "MemberOverride");
            QVERIFY(readFeaturesAgain(*a));
            QCOMPARE(switches(*a), before);
            if (features)
                failure = a->featuresFailed() ? "failed" : "";
            else if (log.contains("[Availability] member overrides unavailable (account settings stand):"))
                failure = "unavailable";
            return;
        }
        DialerPermissions p(m_session->gql(), store());
        if (read == "permissions") {
            p.fetch();
            QVERIFY(QTest::qWaitFor([&] { return p.settled(); }, TestWaits::kCeilingMs));
            const QString role = p.roleLabel();
            QVERIFY(!role.isEmpty());
            fault(shape, "DialerMyPermissions");
            QSignalSpy changed(&p, &DialerPermissions::changed);
            p.fetch();
            QVERIFY(changed.wait(TestWaits::kCeilingMs));
            QCOMPARE(p.roleLabel(), role);
            if (log.contains("[DialerPerms] fetch failed, keeping the last known permissions:"))
                failure = "kept";
            return;
        }
        fault(shape, "DialerMyCallIds");
        bool done = false;
        p.fetchMyCallIds(15, 0, QString(), [&](const QStringList&, int, const QString& error) {
            failure = error;
            done = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return done; }, TestWaits::kCeilingMs));
    }

private slots:
    void initTestCase() { startSession(); }

    void init() { QVERIFY(m_session->restart()); }

    void aReplyWithoutItsDataIsAFailedRead_data()
    {
        ReplyShapes::addRows({ "features", "member overrides", "permissions", "own call ids" });
    }

    void aReplyWithoutItsDataIsAFailedRead()
    {
        ReplyShapes::expectFailedRead([this](const QString& read, const QJsonObject& shape,
                                          QString& failure) { readWith(read, shape, failure); });
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilityReadsWithoutData)
#include "tst_AvailabilityReadsWithoutData.moc"

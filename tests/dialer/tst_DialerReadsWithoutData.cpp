// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Every read of the dialer's data, answered by the sandbox without what the read asked for: the
// answer is a failed read, said the way the read says any failure (its error, its failed state,
// the fallback it takes, or its warning where a failure only falls back to "none"), never an
// empty list or "none found".
#include <QCoreApplication>
#include <QHash>
#include <QTest>

#include "DialerService.h"
#include "DialerTestSupport.h"
#include "LogCapture.h"
#include "ReplyShapes.h"
#include "TestWaits.h"

using namespace DialerTest;

class TestDialerReadsWithoutData : public DialerCase
{
    Q_OBJECT

    static bool waitFor(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(done, TestWaits::kCeilingMs);
    }
    bool loaded()
    {
        return waitFor([&] { return !dialer().loadingTokens() && !dialer().loadingAgents(); });
    }
    /// The first warning logged that begins with `prefix`, or empty.
    static QString warning(const LogCapture& log, const QString& prefix)
    {
        for (const QString& line : log.lines()) {
            if (line.startsWith(prefix))
                return line;
        }
        return QString();
    }

    /// The operation (or REST path) each read asks.
    static QString opOf(const QString& read)
    {
        static const QHash<QString, QString> ops { { "calling numbers", "GetTokens" },
            { "calling numbers, role-based", "RbacClientTokens" },
            { "calling numbers, REST", "/campaign/rbac_client_tokens" }, { "AI agents", "GetAgents" },
            { "AI agents' coaching", "AgentCoaching" },
            { "dispositions", "GetDispositions" }, { "follow-ups", "FollowUps" },
            { "inbound numbers", "InboundNumbers" }, { "pre-call brief", "PreCallBrief" },
            { "data schema", "AgentSchema" }, { "call status", "CallStatus" },
            { "call summary", "CallSummary" }, { "customer record", "GetProspect" },
            { "customer's number", "CallCustomer" } };
        return ops.value(read);
    }

    /// Runs `read` with its answer replaced by `shape`; `failure` is how the read took it, empty
    /// when it took the answer as data.
    void readWith(const QString& read, const QJsonObject& shape, QString& failure)
    {
        LogCapture log;
        if (read == "calling numbers, REST") // after the role-based read fails
            fail("RbacClientTokens", "field 'rbac_client_tokens' not found in type: 'query_root'");
        if (read == "inbound numbers") {
            dialer().load(false);
            QVERIFY(loaded());
            QVERIFY(!dialer().tokens().isEmpty());
        }
        fault(shape, opOf(read));
        if (read.startsWith("calling numbers") || read.startsWith("AI agents") || read == "dispositions") {
            dialer().load(read == "calling numbers, role-based" || read == "calling numbers, REST");
            QVERIFY(loaded());
            if (read == "calling numbers" || read == "calling numbers, REST") {
                failure = dialer().tokensError();
            } else if (read == "calling numbers, role-based") {
                // The role-based read's failure turns to the REST endpoint, which answers.
                QCOMPARE(dialer().tokensError(), QString());
                failure = count("/campaign/rbac_client_tokens") == 1 ? "fell back" : "";
            } else if (read == "AI agents") {
                failure = dialer().agentsError();
            } else if (read == "AI agents' coaching") {
                // The agents stay listed without their grades; only the warning says so.
                QVERIFY(m_session->waitForReplies());
                QVERIFY(!dialer().agents().isEmpty());
                failure = warning(log, "[Dialer] agent coaching fields unavailable");
            } else {
                QVERIFY(m_session->waitForReplies());
                QVERIFY(!dialer().dispositions().isEmpty());
                failure = warning(log, "[Dialer] disposition catalog fetch failed");
            }
        } else if (read == "follow-ups") {
            dialer().refreshFollowUps();
            QVERIFY(waitFor([&] { return dialer().followUpsState() != "loading"; }));
            failure = dialer().followUpsState() == "error" ? "error" : "";
        } else if (read == "inbound numbers") {
            dialer().loadInboundNumbers();
            QVERIFY(waitFor([&] { return !dialer().loadingInbound(); }));
            failure = dialer().inboundError();
        } else if (read == "pre-call brief") {
            dialer().requestBrief(QStringLiteral("+919812345671"));
            QVERIFY(waitFor([&] { return !dialer().brief().value("loading").toBool(); }));
            failure = dialer().briefFailed() ? "failed" : "";
        } else if (read == "data schema") {
            bool done = false;
            dialer().fetchAgentSchema(kAgentPriya, [&](const QVariantList&, const QString& error) {
                failure = error;
                done = true;
            });
            QVERIFY(waitFor([&] { return done; }));
        } else if (read == "call status" || read == "call summary") {
            bool done = false;
            const auto answered = [&](const QString&, const QString& error) {
                failure = error;
                done = true;
            };
            const QString callId = QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432");
            if (read == "call status")
                dialer().fetchCallStatus(callId, answered);
            else
                dialer().fetchCallSummary(callId, answered);
            QVERIFY(waitFor([&] { return done; }));
        } else if (read == "customer record") {
            // A failed lookup finds nothing, like one without a match: only its warning tells them apart.
            QVariantMap prospect;
            dialer().fetchProspect(
                QString(), QStringLiteral("+919812345671"), [&](const QVariantMap& p) { prospect = p; });
            QVERIFY(waitFor([&] { return !prospect.isEmpty(); }));
            QVERIFY(!prospect.value("found").toBool());
            failure = warning(log, "[Dialer] fetchProspect FAILED");
        } else {
            bool done = false;
            dialer().resolveCustomerNumber(QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432"), QString(),
                [&](const QString& number) {
                    QCOMPARE(number, QString());
                    done = true;
                });
            QVERIFY(waitFor([&] { return done; }));
            failure = warning(log, "[Dialer] resolveCustomerNumber FAILED");
        }
    }

private slots:
    void aReplyWithoutItsDataIsAFailedRead_data()
    {
        ReplyShapes::addRows({ "calling numbers", "calling numbers, role-based", "calling numbers, REST",
            "AI agents", "AI agents' coaching", "dispositions", "follow-ups", "inbound numbers", "pre-call brief", "data schema",
            "call status", "call summary", "customer record", "customer's number" });
    }

    void aReplyWithoutItsDataIsAFailedRead()
    {
        ReplyShapes::expectFailedRead([this](const QString& read, const QJsonObject& shape,
                                          QString& failure) { readWith(read, shape, failure); });
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestDialerReadsWithoutData)
#include "tst_DialerReadsWithoutData.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The dialer's data: calling numbers, AI agents, dispositions, the brief, follow-ups, contacts
// and their import, inbound routing.
#pragma once

#include <QSignalSpy>

#include "DialerService.h"
#include "ReplyProbe.h"
#include "Store.h"

namespace EveryReply {

// The AI agent used by the row that places a call with an agent and by the one that reads an
// agent's schema.
inline const QString kAgentPriya = QStringLiteral("602cb6bf-4222-53e3-905d-1f7650a42de7");
/// A calling number of the agent's own account.
inline const QString kOwnToken = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
/// A completed call of the fixtures.
inline const QString kCompletedCall = QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432");
/// A customer with a record in the agent's own account, and one without.
inline const QString kKnownCustomer = QStringLiteral("+919876543210");
// The id of a customer's record, which the prospect update takes in place of a phone number.
inline const QString kCustomerRecord = QStringLiteral("2b67b594-6c0e-5717-8408-7f9cbef757a8");
/// Inbound numbers of the agent's own account: one that rings, one that does not and has an AI agent.
inline const QString kRingingNumber = QStringLiteral("c0e4dc82-0893-5470-87b0-8e34c161cbc4");
// Serves two writes: switching it on is a real change because it does not ring, and unassigning it
// has an agent to remove.
inline const QString kAgentNumber = QStringLiteral("9b81d639-97e0-59b6-8ce7-3425110df9ea");

/// The calling numbers and agents of the own account, loaded.
inline bool loaded(Probe& p, DialerService& d, bool mapped = false)
{
    // With mapped the numbers are asked for through RbacClientTokens, without it through
    // GetTokens.
    d.load(mapped);
    // True means only that both loads have ended, not that they succeeded. Callers read
    // tokensError(), agentsError() or the log for that.
    return p.wait([&] { return !d.loadingTokens() && !d.loadingAgents(); });
}

// An id that is not in the list gives an empty map, whose "error" reads as an empty string.
// Callers that must tell a missing row from one without an error check isEmpty().
inline QVariantMap rowOf(const QVariantList& rows, const QString& id)
{
    for (const QVariant& v : rows) {
        if (v.toMap().value("id").toString() == id)
            return v.toMap();
    }
    return {};
}

/// A switch or an unassign of an inbound number: the list shows the refusal on the number's row.
inline Drive inboundWrite(const QString& number, const std::function<void(DialerService&)>& act)
{
    // The number and the action are copied into the drive, which runs after the arguments of this
    // call are gone.
    return [number, act](Probe& p) {
        DialerService d(p.gql(), p.store());
        QVERIFY(loaded(p, d));
        d.loadInboundNumbers();
        // The list must hold rows before the write, since a refusal is shown on the number's row.
        // All of this loading comes before arming, which leaves the armed answer to the write.
        QVERIFY(p.wait([&] { return !d.loadingInbound() && !d.inboundNumbers().isEmpty(); }));
        p.arm();
        act(d);
        QVERIFY(p.session().waitForReplies());
        // The list may be loading again after the write; the row is read only once it has settled.
        // A number no longer listed has no error and counts as done.
        QVERIFY(p.wait([&] { return !d.loadingInbound(); }));
        p.failed(!rowOf(d.inboundNumbers(), number).value("error").toString().isEmpty());
    };
}

/// Two contacts imported: their rows keyed by their ids, or as plain inserts once the backend has
/// refused the keyed form.
inline Drive importContacts(bool plain)
{
    return [plain](Probe& p) {
        DialerService d(p.gql(), p.store());
        // Created before the import starts, so that it sees the signal whenever it comes.
        QSignalSpy finished(&d, &DialerService::importFinished);
        if (plain) {
            // Makes the sandbox refuse the keyed form, which sends the service on to plain
            // inserts.
            sandbox().admin("POST", "contacts/upsert",
                { { "refuse", "'insert_orvix_prospects' has no argument named 'on_conflict'" } });
        }
        // In the plain case the armed answer is meant for a query without "on_conflict": the
        // first, keyed try passes it by and gets the refusal, and the second, plain one receives
        // it.
        p.arm(1, plain ? QJsonObject { { "query_lacks", "on_conflict" } } : QJsonObject());
        d.importProspects({ QVariantMap { { "name", "Meera Iyer" }, { "phone", "+919811122233" } },
            QVariantMap { { "name", "Vikram Rao" }, { "phone", "+919811122244" } } });
        QVERIFY(finished.wait(TestWaits::kCeilingMs));
        // Plain takes two requests, the refused keyed one and the insert that follows; keyed takes
        // one. Any other count means the fallback did not run, or ran when it should not have.
        QCOMPARE(count("ImportProspects"), plain ? 2 : 1);
        // The signal's second argument is the error text, empty when the import went through.
        p.failed(!finished.first().at(1).toString().isEmpty());
    };
}

// Rows differ in where a failure shows: in an error the service exposes, in a log line where the
// read fails quietly, or in the request made in its place.
inline QList<Operation> dialerOperations()
{
    return {
        { "GetTokens", "GetTokens", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                QVERIFY(loaded(p, d));
                p.failed(!d.tokensError().isEmpty());
            } },
        // Its failure turns to the REST endpoint.
        { "RbacClientTokens", "RbacClientTokens", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                QVERIFY(loaded(p, d, true));
                // The fallback may succeed and leave no error behind, so the REST request itself
                // is the sign that the GraphQL read failed.
                p.failed(count("/campaign/rbac_client_tokens") > 0);
            } },
        { "calling numbers, REST", "/campaign/rbac_client_tokens", "DialerService.cpp",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                // The GraphQL way is refused first, or the REST endpoint would not be asked at
                // all.
                fail("RbacClientTokens", "field 'rbac_client_tokens' not found in type: 'query_root'");
                p.arm();
                QVERIFY(loaded(p, d, true));
                p.failed(!d.tokensError().isEmpty());
            } },
        { "GetAgents", "GetAgents", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                QVERIFY(loaded(p, d));
                p.failed(!d.agentsError().isEmpty());
            } },
        { "AgentCoaching", "AgentCoaching", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                QVERIFY(loaded(p, d));
                // loaded() waits for the numbers and agents only; the coaching fields may still be
                // on their way, and the log would be searched too soon.
                QVERIFY(p.session().waitForReplies());
                p.failed(p.logged("[Dialer] agent coaching fields unavailable"));
            } },
        { "GetDispositions", "GetDispositions", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                QVERIFY(loaded(p, d));
                QVERIFY(p.session().waitForReplies());
                // Checked whether or not the read failed: the agent must have dispositions to
                // choose from in both cases.
                QVERIFY(!d.dispositions().isEmpty());
                p.failed(p.logged("[Dialer] disposition catalog fetch failed"));
            } },
        { "PreCallBrief", "PreCallBrief", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                d.requestBrief(kKnownCustomer);
                QVERIFY(p.wait([&] { return !d.brief().value("loading").toBool(); }));
                p.failed(d.briefFailed());
            } },
        { "FollowUps", "FollowUps", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                d.refreshFollowUps();
                // Only "ok" and "error" are final; any other state keeps the drive waiting.
                QVERIFY(p.wait([&] { return d.followUpsState() == "ok" || d.followUpsState() == "error"; }));
                p.failed(d.followUpsState() == "error");
            } },
        { "FollowUpDone", "FollowUpDone", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                d.refreshFollowUps();
                QVERIFY(p.wait([&] { return d.followUpsState() == "ok" && !d.followUps().isEmpty(); }));
                // The id is copied out now, because the row is expected to leave the list once it
                // is marked done.
                const QString id = d.followUps().first().toMap().value("id").toString();
                p.arm();
                d.markFollowUpDone(id);
                QVERIFY(p.session().waitForReplies());
                // A refusal brings the row back and says why on it.
                const QVariantMap row = rowOf(d.followUps(), id);
                // Two outcomes pass: no row and so no error, or a row with an error. A row still
                // listed without a reason fails the comparison.
                QCOMPARE(row.isEmpty(), row.value("error").toString().isEmpty());
                p.failed(!row.isEmpty());
            } },
        { "SearchContacts", "SearchContacts", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                QSignalSpy changed(&d, &DialerService::contactsChanged);
                p.arm();
                d.searchContacts("Ra");
                // The wait needs a signal emitted after it begins. The signal alone does not tell
                // success from failure, so the log decides.
                QVERIFY(changed.wait(TestWaits::kCeilingMs));
                p.failed(p.logged("[Dialer] contact search failed"));
            } },
        { "ImportProspects", "ImportProspects", "DialerDocuments.h", importContacts(false) },
        // A backend that refuses the keyed rows takes them as plain inserts.
        { "ImportProspects (plain)", "ImportProspects", "DialerDocuments.h", importContacts(true), {}, false,
            {}, {}, "ImportProspects", 1 },
        { "InboundNumbers", "InboundNumbers", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                QVERIFY(loaded(p, d));
                p.arm();
                d.loadInboundNumbers();
                QVERIFY(p.wait([&] { return !d.loadingInbound(); }));
                p.failed(!d.inboundError().isEmpty());
            } },
        { "EnableInbound", "EnableInbound", "DialerDocuments.h",
            inboundWrite(kAgentNumber, [](DialerService& d) { d.setInbound(kAgentNumber, true); }) },
        { "DisableInbound", "DisableInbound", "DialerDocuments.h",
            inboundWrite(kRingingNumber, [](DialerService& d) { d.setInbound(kRingingNumber, false); }) },
        { "UnassignInbound", "UnassignInbound", "DialerDocuments.h",
            inboundWrite(kAgentNumber, [](DialerService& d) { d.unassignInbound(kAgentNumber); }) },
        { "GetSignedAuth", "GetSignedAuth", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<WriteResult> result;
                p.arm();
                // The token is ignored; the verdict rests on the WriteResult alone, as for the
                // writes of the call table.
                d.mintAccountToken(kNorthwind, [&](const QString&, const WriteResult& r) { result = r; });
                QVERIFY(p.wait([&] { return result.has_value(); }));
                p.failed(!result->stored());
            } },
    };
}

} // namespace EveryReply

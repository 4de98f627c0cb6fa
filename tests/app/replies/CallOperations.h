// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Around one call: its creation, status, summary, hang-up, merge and status report, the AI
// agent's schema, the customer's record and the collected data.
#pragma once

#include "DialerOperations.h"

namespace EveryReply {

/// A call placed through the backend; its id, or empty.
inline QString placedCall(Probe& p, DialerService& d)
{
    // The optional tells a reply with an empty id from no reply yet. Both come back as an empty
    // string, so callers must check the id before they use it.
    std::optional<QString> id;
    d.createDirectCall(kKnownCustomer, kOwnToken, QString(),
        [&](const QString& callId, const QString&, const QString&) { id = callId; });
    return p.wait([&] { return id.has_value(); }) ? *id : QString();
}

// One drive for three rows of the table: the GraphQL document, the same document with an AI
// agent's id, and the REST path. An empty agentId means a call without an agent.
inline Drive createCall(bool rest, const QString& agentId)
{
    // Both values are captured by copy, since the drive runs long after this function has
    // returned.
    return [rest, agentId](Probe& p) {
        DialerService d(p.gql(), p.store());
        // Set before the service is asked for the call. The variable belongs to the whole process,
        // so it must be gone again before another drive runs.
        if (rest)
            qputenv("ORVIX_CREATE_CALL_URL",
                (sandbox().url("callControl") + "/orvix/create-direct-call").toUtf8());
        std::optional<QString> error;
        p.arm();
        d.createDirectCall(kKnownCustomer, kOwnToken, agentId,
            [&](const QString& callId, const QString& url, const QString& e) {
                // Set ahead of the comparisons: a QCOMPARE that fails returns from this lambda
                // only, and with error still unset the wait below would run to its limit.
                error = e;
                // Said done, it hands over what the call goes on with: its media address, and its
                // id from the answer or the address.
                QCOMPARE(e.isEmpty(), !url.isEmpty());
                QCOMPARE(e.isEmpty(), !callId.isEmpty());
            });
        // The outcome is kept and verified only after the variable is unset. A QVERIFY around the
        // wait would leave the drive at once on failure, and later rows would then place their
        // calls over REST.
        const bool answered = p.wait([&] { return error.has_value(); });
        qunsetenv("ORVIX_CREATE_CALL_URL");
        QVERIFY(answered);
        p.failed(!error->isEmpty());
    };
}

// The second value of a row is its match, the operation name or path that askedWithoutRows looks
// for among the recorded requests. Two rows may share one match, as both MakeDirectCall rows do.
inline QList<Operation> callOperations()
{
    return {
        { "MakeDirectCall", "MakeDirectCall", "DialerDocuments.h", createCall(false, QString()) },
        { "MakeDirectCall (with an AI agent)", "MakeDirectCall", "DialerDocuments.h",
            createCall(false, kAgentPriya), {}, false, {}, {}, "MakeDirectCall", 1 },
        { "create call, REST", "/callctl/orvix/create-direct-call", "DialerServiceCalls.cpp",
            createCall(true, QString()) },
        { "CallStatus", "CallStatus", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                // Unset means no callback yet, an empty string means success. The status text
                // itself is ignored; only the error decides.
                std::optional<QString> error;
                p.arm();
                d.fetchCallStatus(kCompletedCall, [&](const QString&, const QString& e) { error = e; });
                QVERIFY(p.wait([&] { return error.has_value(); }));
                p.failed(!error->isEmpty());
            } },
        { "CallSummary", "CallSummary", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<QString> error;
                p.arm();
                d.fetchCallSummary(kCompletedCall, [&](const QString&, const QString& e) { error = e; });
                QVERIFY(p.wait([&] { return error.has_value(); }));
                p.failed(!error->isEmpty());
            } },
        { "HangUpCall", "HangUpCall", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                // A call is placed before arming, so the hang-up has a real call to end and the
                // armed answer is kept for the hang-up, not for the call's creation.
                const QString callId = placedCall(p, d);
                QVERIFY(!callId.isEmpty());
                // Done only by its own answer: the status read after one that shows nothing says
                // the call is still on (a shape edited from the service's answer did end it).
                script("CallStatus",
                    { { "data",
                        QJsonObject { { "orvix_calls",
                            QJsonArray { QJsonObject { { "call_status", "in-progress" } } } } } } });
                // Three states: unset while nothing was reported, false when the call was not
                // ended, true when it was. Waiting on a plain bool could not tell the first two
                // apart.
                std::optional<bool> ended;
                p.arm();
                d.hangUpCall(callId, QString(), QString(), [&](bool e) { ended = e; });
                QVERIFY(p.wait([&] { return ended.has_value(); }));
                p.failed(!*ended);
            } },
        { "merge-into-call", "/callctl/orvix/merge-into-call", "DialerServiceCalls.cpp",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                // Scripted before the call exists, when its id is not known yet, hence "*" in
                // place of an id. The status is in-progress from 0 ms on, so the merge meets a
                // call that is already running.
                sandbox().admin("POST", "calls/script",
                    { { "call_id", "*" },
                        { "statuses",
                            QJsonArray {
                                QJsonObject { { "status", "in-progress" }, { "after_ms", 0 } } } } });
                const QString callId = placedCall(p, d);
                QVERIFY(!callId.isEmpty());
                std::optional<bool> ok;
                p.arm();
                d.mergeIntoCall(
                    callId, "+919811100022", kOwnToken, [&](bool merged, const QString&) { ok = merged; });
                QVERIFY(p.wait([&] { return ok.has_value(); }));
                // The callback's second argument is ignored: a merge counts as failed whenever the
                // flag is false, whatever the text says.
                p.failed(!*ok);
            } },
        { "status webhook", "/callctl/orvix/sip-direct-webhook", "StatusWebhook.cpp",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                // No callback is handed in here, so the drive follows the report by its request
                // and by the log.
                d.reportCallUpdate({ { "call_id", kCompletedCall }, { "CallStatus", "completed" },
                    { "Direction", "outbound" }, { "Duration", 42 } });
                // The request must be seen first: waiting for replies before it went out could
                // return with nothing outstanding, and the log would be read too early.
                QVERIFY(p.wait([&] { return count("/callctl/orvix/sip-direct-webhook") == 1; }));
                QVERIFY(p.session().waitForReplies());
                p.failed(p.logged("[Dialer] status report"));
            } },
        { "AgentSchema", "AgentSchema", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<QString> error;
                p.arm();
                d.fetchAgentSchema(kAgentPriya, [&](const QVariantList&, const QString& e) { error = e; });
                QVERIFY(p.wait([&] { return error.has_value(); }));
                p.failed(!error->isEmpty());
            } },
        { "SaveCallData", "SaveCallData", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<WriteResult> result;
                p.arm();
                // A false return ends the drive here instead of waiting for a callback; the
                // outcome of the save comes with the callback.
                QVERIFY(d.saveCollectedData(kCompletedCall,
                    { QVariantMap { { "key", "employer" }, { "value", "Infosys" } },
                        QVariantMap { { "key", "city" }, { "value", "Pune" } } },
                    [&](const WriteResult& r) { result = r; }));
                QVERIFY(p.wait([&] { return result.has_value(); }));
                // The two shape names below are this row's own rule: shapesOf flips the verdict it
                // worked out for each. They are compared as whole strings, so they must keep the
                // form "every row of <list> without <member>" built there.
                p.failed(!result->stored());
            },
            {}, false,
            { "every row of orvix_save_call_data without id",
                "every row of orvix_save_call_data without key" },
            "stored only when its rows, each with its id, hold every key sent" },
        { "GetProspect", "GetProspect", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                // A plain map is enough as the wait's condition because a reply is expected to
                // hold something, "error" or "found", even when the lookup fails. An empty map
                // counts as no reply.
                QVariantMap prospect;
                p.arm();
                d.fetchProspect(
                    QString(), kKnownCustomer, [&](const QVariantMap& found) { prospect = found; });
                QVERIFY(p.wait([&] { return !prospect.isEmpty(); }));
                // A failed lookup is not a customer without a record.
                p.failed(!prospect.value("error").toString().isEmpty());
                if (*p.failed())
                    QVERIFY(!prospect.value("found").toBool());
            } },
        { "CallCustomer", "CallCustomer", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                // An empty number is a valid reply here, so only the optional shows that the
                // callback ran.
                std::optional<QString> number;
                p.arm();
                d.resolveCustomerNumber(kCompletedCall, QString(), [&](const QString& n) { number = n; });
                QVERIFY(p.wait([&] { return number.has_value(); }));
                // The callback carries no error, so the failure is taken from the log; the number
                // must then be empty.
                p.failed(p.logged("[Dialer] resolveCustomerNumber FAILED"));
                if (*p.failed())
                    QVERIFY(number->isEmpty());
            } },
        { "UpdateProspectData", "UpdateProspectData", "DialerDocuments.h",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<WriteResult> result;
                p.arm();
                // The record is addressed by its own id, not by the customer's phone number as in
                // the lookup above.
                d.updateProspectData(kCustomerRecord,
                    { QVariantMap { { "key", "city" }, { "value", "Pune" } } },
                    [&](const WriteResult& r) { result = r; });
                QVERIFY(p.wait([&] { return result.has_value(); }));
                // Anything but stored() is a failure, so an answer that carries no error but does
                // not show the write counts as failed too.
                p.failed(!result->stored());
            } },
    };
}

} // namespace EveryReply

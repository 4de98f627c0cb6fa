// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Around one call: its creation, status, summary, hang-up, merge and status report, the AI
// agent's schema, the customer's record and the collected data.
#pragma once

#include "DialerOperations.h"

namespace EveryReply {

/// A call placed through the backend; its id, or empty.
inline QString placedCall(Probe& p, DialerService& d)
{
    std::optional<QString> id;
    d.createDirectCall(kKnownCustomer, kOwnToken, QString(),
        [&](const QString& callId, const QString&, const QString&) { id = callId; });
    return p.wait([&] { return id.has_value(); }) ? *id : QString();
}

inline Drive createCall(bool rest)
{
    return [rest](Probe& p) {
        DialerService d(p.gql(), p.store());
        if (rest)
            qputenv("ORVIX_CREATE_CALL_URL",
                (sandbox().url("callControl") + "/orvix/create-direct-call").toUtf8());
        std::optional<QString> error;
        p.arm();
        d.createDirectCall(kKnownCustomer, kOwnToken, QString(),
            [&](const QString& callId, const QString& url, const QString& e) {
                error = e;
                // Said done, it hands over what the call goes on with.
                QCOMPARE(e.isEmpty(), !callId.isEmpty() && !url.isEmpty());
            });
        const bool answered = p.wait([&] { return error.has_value(); });
        qunsetenv("ORVIX_CREATE_CALL_URL");
        QVERIFY(answered);
        p.failed(!error->isEmpty());
    };
}

inline QList<Operation> callOperations()
{
    return {
        { "MakeDirectCall", "MakeDirectCall", {},
            { "OrvixCreateDirectCall", "OrvixCreateDirectCall.call_id", "OrvixCreateDirectCall.websocket" },
            {}, {}, createCall(false) },
        { "create call, REST", "/callctl/orvix/create-direct-call", "DialerServiceCalls.cpp",
            { "call_id", "websocket" }, {}, {}, createCall(true) },
        { "CallStatus", "CallStatus", {}, { "orvix_calls" }, {}, {},
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<QString> error;
                p.arm();
                d.fetchCallStatus(kCompletedCall, [&](const QString&, const QString& e) { error = e; });
                QVERIFY(p.wait([&] { return error.has_value(); }));
                p.failed(!error->isEmpty());
            } },
        { "CallSummary", "CallSummary", {}, { "orvix_calls_by_pk" }, {}, {},
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<QString> error;
                p.arm();
                d.fetchCallSummary(kCompletedCall, [&](const QString&, const QString& e) { error = e; });
                QVERIFY(p.wait([&] { return error.has_value(); }));
                p.failed(!error->isEmpty());
            } },
        { "HangUpCall", "HangUpCall", {}, { "orvixCallHangUp", "orvixCallHangUp.affected_rows" }, {}, {},
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                const QString callId = placedCall(p, d);
                QVERIFY(!callId.isEmpty());
                p.arm();
                d.hangUpCall(callId, QString(), QString());
                QVERIFY(p.session().waitForReplies());
                QVERIFY(p.logged("[Dialer] hangUpCall"));
                // Done only by its answer; the call's status read after one that shows nothing is
                // another read.
                p.failed(!p.logged("[Dialer] hangUpCall OK"));
            },
            {}, false, { "without orvixCallHangUp.affected_rows", "orvixCallHangUp.affected_rows null" },
            "an answer without the count of rows is logged as the carrier leg ended; the hang-up that "
            "reads its answer and is tried again until the call is over is another change" },
        { "merge-into-call", "/callctl/orvix/merge-into-call", "DialerServiceCalls.cpp", { "success" }, {},
            "success",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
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
                p.failed(!*ok);
            } },
        { "status webhook", "/callctl/orvix/sip-direct-webhook", "StatusWebhook.cpp", { "ok" }, {}, "ok",
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                p.arm();
                d.reportCallUpdate({ { "call_id", kCompletedCall }, { "CallStatus", "completed" },
                    { "Direction", "outbound" }, { "Duration", 42 } });
                QVERIFY(p.wait([&] { return count("/callctl/orvix/sip-direct-webhook") == 1; }));
                QVERIFY(p.session().waitForReplies());
                p.failed(p.logged("[Dialer] status report"));
            } },
        { "AgentSchema", "AgentSchema", {}, { "orvix_agent_by_pk" }, {}, {},
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<QString> error;
                p.arm();
                d.fetchAgentSchema(kAgentPriya, [&](const QVariantList&, const QString& e) { error = e; });
                QVERIFY(p.wait([&] { return error.has_value(); }));
                p.failed(!error->isEmpty());
            } },
        { "SaveCallData", "SaveCallData", {}, { "orvix_save_call_data" }, { "orvix_save_call_data" }, {},
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<WriteResult> result;
                p.arm();
                QVERIFY(d.saveCollectedData(kCompletedCall,
                    { QVariantMap { { "key", "employer" }, { "value", "Infosys" } },
                        QVariantMap { { "key", "city" }, { "value", "Pune" } } },
                    [&](const WriteResult& r) { result = r; }));
                QVERIFY(p.wait([&] { return result.has_value(); }));
                p.failed(!result->stored());
            } },
        { "GetProspect", "GetProspect", {}, { "orvix_prospects" }, {}, {},
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                QVariantMap prospect;
                p.arm();
                d.fetchProspect(
                    QString(), kKnownCustomer, [&](const QVariantMap& found) { prospect = found; });
                QVERIFY(p.wait([&] { return !prospect.isEmpty(); }));
                // A failed lookup is not a customer without a record.
                p.failed(!prospect.value("error").toString().isEmpty());
                QCOMPARE(prospect.value("found").toBool(), !*p.failed());
            } },
        { "CallCustomer", "CallCustomer", {}, { "orvix_calls_by_pk" }, {}, {},
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<QString> number;
                p.arm();
                d.resolveCustomerNumber(kCompletedCall, QString(), [&](const QString& n) { number = n; });
                QVERIFY(p.wait([&] { return number.has_value(); }));
                p.failed(p.logged("[Dialer] resolveCustomerNumber FAILED"));
                QCOMPARE(number->isEmpty(), *p.failed());
            } },
        { "UpdateProspectData", "UpdateProspectData", {},
            { "update_orvix_prospects_by_pk", "update_orvix_prospects_by_pk.id" }, {}, {},
            [](Probe& p) {
                DialerService d(p.gql(), p.store());
                std::optional<WriteResult> result;
                p.arm();
                d.updateProspectData(kCustomerRecord,
                    { QVariantMap { { "key", "city" }, { "value", "Pune" } } },
                    [&](const WriteResult& r) { result = r; });
                QVERIFY(p.wait([&] { return result.has_value(); }));
                p.failed(!result->stored());
            } },
    };
}

} // namespace EveryReply

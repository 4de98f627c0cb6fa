// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// History, contacts and statistics.
#pragma once

#include "AnalyticsService.h"
#include "ContactsModel.h"
#include "DialerPermissions.h"
#include "HistoryService.h"
#include "ReplyProbe.h"
#include "Store.h"

namespace EveryReply {

/// Calls and contacts on the backend for the agent's own account, the calls within the week, the
/// answered ones with Call Assist's outcome too when `outcomes`; the id of one of them.
inline QString generateRecords(bool outcomes = false)
{
    const QJsonObject body { { "calls", 12 }, { "days", 5 }, { "contacts", 5 }, { "seed", 11 },
        { "outcomes", outcomes } };
    const QJsonObject made = sandbox().admin("POST", "records/generate", body);
    if (made.value("calls").toInt() != 12)
        qWarning("the sandbox did not make the calls asked for");
    return made.value("one_call").toString();
}

/// Permissions without an answer on the role: the calls listed are the agent's own, those
/// the scripted id page names.
inline void ownCallsOnly(Probe& p, DialerPermissions& perms, const QString& callId = kCompletedCall)
{
    fail("DialerMyPermissions", "permissions service unavailable");
    perms.fetch();
    QVERIFY(p.wait([&] { return perms.settled(); }));
    QVERIFY(perms.ownCallsOnly());
    const QJsonObject page { { "total", 1 },
        { "calls", QJsonArray { QJsonObject { { "call_id", callId } } } } };
    script("DialerMyCallIds", QJsonObject { { "data", QJsonObject { { "dialer_my_calls", page } } } });
}

inline bool listed(Probe& p, HistoryService& h)
{
    h.refresh();
    return p.wait([&] { return !h.loadingCalls() && !h.loadingMore(); });
}

/// A server row of the history listed (a call not placed on this desktop).
inline QVariantMap serverCall(HistoryService& h)
{
    for (const QVariant& v : h.calls()) {
        const QVariantMap row = v.toMap();
        if (!row.value("local").toBool() && !row.value("number").toString().isEmpty())
            return row;
    }
    return {};
}

inline Drive history(bool own)
{
    return [own](Probe& p) {
        DialerPermissions perms(p.gql(), p.store());
        HistoryService h(p.gql(), p.store());
        if (own) {
            ownCallsOnly(p, perms);
            h.setPermissions(&perms);
        }
        p.arm();
        QVERIFY(listed(p, h));
        p.failed(!h.callsError().isEmpty());
    };
}

inline Drive contacts(bool search)
{
    return [search](Probe& p) {
        ContactsModel m(p.gql(), p.store());
        p.arm();
        if (search)
            m.search("Ra");
        else
            m.loadRecent();
        // The first page is tried again by itself before its failure stands.
        const QString retried = QStringLiteral("[Contacts] recent page at offset 0 failed");
        QVERIFY(p.wait([&] { return (!m.loading() && !m.loadingMore()) || p.logged(retried); }));
        p.failed(!m.error().isEmpty() || p.logged(retried));
    };
}

inline Drive statistics(bool own, bool outcomes)
{
    return [own, outcomes](Probe& p) {
        // Calls within the window, so that each of their rows can be answered otherwise; both
        // outcome lists hold rows, so a row that cannot be read has readable ones beside it.
        const QString call = generateRecords(outcomes);
        QVERIFY(!call.isEmpty());
        DialerPermissions perms(p.gql(), p.store());
        AnalyticsService a(p.gql(), p.store());
        if (own) {
            ownCallsOnly(p, perms, call);
            a.setPermissions(&perms);
        }
        p.arm();
        a.refresh();
        QVERIFY(p.wait([&] { return !a.loading(); }));
        p.failed(outcomes ? a.outcomesFailed() : !a.error().isEmpty());
    };
}

inline QList<Operation> recordOperations()
{
    return {
        { "GetCalls", "GetCalls", "HistoryService.cpp", history(false) },
        { "GetCallsByIds", "GetCallsByIds", "HistoryService.cpp", history(true) },
        { "GetCallDetail", "GetCallDetail", "HistoryDetail.cpp",
            [](Probe& p) {
                generateRecords();
                HistoryService h(p.gql(), p.store());
                QVERIFY(listed(p, h));
                const QVariantMap call = serverCall(h);
                QVERIFY(!call.isEmpty());
                p.arm();
                h.openCall(call.value("id").toString());
                QVERIFY(p.wait([&] { return !h.loadingDetail(); }));
                p.failed(!h.detailError().isEmpty());
            } },
        // The call's contact looked up by the number when the listing brought none.
        { "GetProspect (history)", "GetProspect", "HistoryDetail.cpp",
            [](Probe& p) {
                const QJsonObject call { { "id", kCompletedCall }, { "phone_from", "+918047182290" },
                    { "phone_to", kKnownCustomer }, { "type", "outbound" }, { "call_status", "completed" },
                    { "duration", 60 }, { "created_at", "2025-03-03T10:15:00+05:30" },
                    { "prospect", QJsonValue() } };
                script("GetCalls", { { "data", QJsonObject { { "orvix_calls", QJsonArray { call } } } } });
                HistoryService h(p.gql(), p.store());
                QVERIFY(listed(p, h));
                p.arm();
                h.openCall(kCompletedCall);
                QVERIFY(p.wait([&] { return count("GetProspect") == 1; }));
                QVERIFY(p.session().waitForReplies());
                p.failed(p.logged("[History] contact lookup failed"));
            } },
        { "GetCallsByPhone", "GetCallsByPhone", "HistoryNumberCalls.cpp",
            [](Probe& p) {
                generateRecords();
                HistoryService h(p.gql(), p.store());
                QVERIFY(listed(p, h));
                const QVariantMap call = serverCall(h);
                QVERIFY(!call.isEmpty());
                p.arm();
                h.loadCallsForNumber(call.value("number").toString());
                QVERIFY(p.wait([&] { return !h.loadingNumberCalls(); }));
                p.failed(!h.numberCallsError().isEmpty());
            } },
        // A failed lookup leaves its numbers unasked: the next listing asks for them again.
        { "GetProspectNames", "GetProspectNames", "HistoryNameCache.cpp",
            [](Probe& p) {
                generateRecords();
                HistoryService h(p.gql(), p.store());
                p.arm();
                QVERIFY(listed(p, h));
                QVERIFY(p.session().waitForReplies());
                QCOMPARE(count("GetProspectNames"), 1);
                QVERIFY(listed(p, h));
                QVERIFY(p.session().waitForReplies());
                p.failed(count("GetProspectNames") > 1);
            } },
        { "RecentContacts", "RecentContacts", "ContactsModel.cpp", contacts(false) },
        { "SearchContacts (contacts)", "SearchContacts", "ContactsModel.cpp", contacts(true) },
        { "GetAnalyticsCalls", "GetAnalyticsCalls", "AnalyticsFetch.cpp", statistics(false, false) },
        { "GetAnalyticsCallsByIds", "GetAnalyticsCallsByIds", "AnalyticsFetch.cpp", statistics(true, false) },
        { "GetDispositions (statistics)", "GetDispositions", "AnalyticsFetch.cpp", statistics(false, true) },
    };
}

} // namespace EveryReply

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Inbound calls: the caller's identification, the ring-status poll, the notified-calls records
// and the device's registration for inbound calls.
#pragma once

#include <QJsonDocument>

#include "CallController.h"
#include "DialerOperations.h"
#include "GrpcWebNotificationClient.h"
#include "IncomingCallService.h"
#include "MeteredNetworkAccessManager.h"

namespace EveryReply {

/// The queue of inbound calls, the agent away (calls wait and ring).
struct Queue
{
    // Members are built in declaration order, so nam, dialer and call exist before service
    // receives pointers to them, and service is destroyed first.
    explicit Queue(Probe& p)
        : dialer(p.gql(), p.store())
        , call(&dialer, p.store())
        , service(&nam, p.gql(), p.store(), &call)
    {
        p.store()->setPresenceMode("away");
    }

    /// A call to the agent's own account from `caller`, rung and announced by the stream.
    QString ring(const QString& caller)
    {
        // The sandbox makes the call with notify off, so the announcement comes from the emit
        // below. A reply without a call_id yields an empty string, which the drives check for.
        const QJsonObject row = sandbox().admin(
            "POST", "incoming/ring", { { "owner", kAgentId }, { "caller", caller }, { "notify", false } });
        const QString callId = row.value("call_id").toString();
        const QJsonObject details { { "caller_number", caller } };
        emit service.notifier()->notificationReceived(callId, kAgentId, "inbound",
            QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact)));
        return callId;
    }

    MeteredNetworkAccessManager nam;
    DialerService dialer;
    CallController call;
    IncomingCallService service;
};

// Captures both texts by value, since the drive runs after this function has returned. A QVERIFY
// that fails inside returns from the drive alone and leaves the probe's outcome unset.
inline Drive identified(const QString& op, const QString& failure)
{
    return [op, failure](Probe& p) {
        Queue q(p);
        // Armed before the ring, because the announcement is what sets off the lookup.
        p.arm();
        QVERIFY(!q.ring(kKnownCustomer).isEmpty());
        QVERIFY(p.wait([&] { return count(op) == 1; }));
        // The count only shows that the request went out; the log is read once the replies are in.
        QVERIFY(p.session().waitForReplies());
        // A caller who could not be identified still has to be listed as waiting.
        QCOMPARE(q.service.count(), 1);
        p.failed(p.logged(failure));
    };
}

inline QList<Operation> incomingOperations()
{
    return {
        { "GetCallMetadata", "GetCallMetadata", "DialerDocuments.h",
            identified("GetCallMetadata", "[Incoming] metadata fetch failed") },
        { "GetProspectName", "GetProspectName", "DialerDocuments.h",
            identified("GetProspectName", "[Incoming] caller name lookup failed") },
        { "RingStatus", "RingStatus", "DialerDocuments.h",
            [](Probe& p) {
                Queue q(p);
                q.service.setRingPoll(100, 1000);
                p.arm();
                QVERIFY(!q.ring(kKnownCustomer).isEmpty());
                // Polls may repeat, so this looks at the first one instead of an exact count:
                // arm() covers one request by default, and that poll gets the row's answer.
                QVERIFY(p.wait([&] {
                    const QList<Sent> polls = sent("RingStatus");
                    return !polls.isEmpty() && polls.first().answered;
                }));
                QVERIFY(p.session().waitForReplies());
                // An unread status leaves the call waiting.
                QCOMPARE(q.service.count(), 1);
                p.failed(p.logged("[Incoming] ring status unreadable"));
            } },
        // A call given up as missed records so.
        { "UpsertNotifiedCallStatus", "UpsertNotifiedCallStatus", "DialerDocuments.h",
            [](Probe& p) {
                Queue q(p);
                // Zero here, against 1000 in the RingStatus row: the drive does nothing more after
                // the ring, and the record of the missed call has to follow by itself.
                q.service.setRingPoll(50, 0);
                p.arm();
                QVERIFY(!q.ring(kKnownCustomer).isEmpty());
                QVERIFY(p.wait([&] { return count("UpsertNotifiedCallStatus") == 1; }));
                QVERIFY(p.session().waitForReplies());
                p.failed(p.logged("[Incoming] markNotified missed failed"));
            } },
        { "InsertCallFcmToken", "InsertCallFcmToken", "IncomingCallServiceRegistration.cpp",
            [](Probe& p) {
                Queue q(p);
                p.arm();
                q.service.registerForClient(kAgentId);
                QVERIFY(p.wait([&] { return count("InsertCallFcmToken") == 1; }));
                QVERIFY(p.session().waitForReplies());
                // Shows that the registration was logged at all, so that the missing success line
                // below means a failed answer.
                QVERIFY(p.logged("[Incoming] registerForClient"));
                // Failure is read from the absence of the success line. The text stops at the
                // equals sign, so any row count passes as success.
                p.failed(!p.logged("OK — affected_rows="));
            } },
    };
}

} // namespace EveryReply

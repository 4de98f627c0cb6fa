// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Availability and permissions: the account the agent works under, its token, its features and
// the member's overrides, the presence record, the device's registration and readiness, the
// agent's permissions and own calls.
#pragma once

#include <QSignalSpy>
#include <QTimer>

#include "AvailabilityService.h"
#include "DialerOperations.h"
#include "DialerPermissions.h"
#include "KestrinClient.h"
#include "Store.h"

namespace EveryReply {

inline QString schemaError(const QString& field)
{
    return QStringLiteral("field '%1' not found in type: 'query_root'").arg(field);
}

/// The account settled (the remembered administrator's, or the own one) with what it allows read.
inline bool settled(Probe& p, AvailabilityService& a, const QString& remembered = QString())
{
    p.store()->setPreferredAdminId(remembered);
    a.setSwitchRetryDelays(600000, 600000);
    a.setFeaturesRetryDelays(600000, 600000);
    a.fetch();
    return p.wait([&] { return !a.loading(); }) && p.session().waitForReplies();
}

/// Dialer access, whether it was checked, noise cancellation, live transcript, AI suggestions.
inline QList<bool> switches(const AvailabilityService& a)
{
    return { a.dialerAccess(), a.dialerAccessChecked(), a.noiseCancellationEnabled(),
        a.liveTranscriptEnabled(), a.copilotEnabled() };
}

/// Discovery, its earlier ways refused as unknown to the backend: it fails as the account
/// unknown, never settles on "no administrator".
inline Drive discovery(const QStringList& refused)
{
    return [refused](Probe& p) {
        AvailabilityService a(p.gql(), p.store());
        for (const QString& op : refused) {
            fail(op,
                schemaError(op == "RbacMappedAccounts" ? "rbac_mapped_accounts" : "orvix_rbac_user_mapping"));
        }
        QSignalSpy failed(&a, &AvailabilityService::error);
        p.arm();
        QVERIFY(settled(p, a));
        p.failed(!failed.isEmpty());
    };
}

/// The presence flipped through the account's mapping row, found in `refused`'s place.
inline Drive toggle(const QStringList& refused)
{
    return [refused](Probe& p) {
        AvailabilityService a(p.gql(), p.store());
        for (const QString& op : refused)
            fail(op,
                schemaError(op == "RbacMappedAccounts" ? "rbac_mapped_accounts" : "orvix_rbac_user_mapping"));
        QVERIFY(settled(p, a));
        QVERIFY(!a.isAdmin());
        QSignalSpy failed(&a, &AvailabilityService::error);
        p.arm();
        a.toggle();
        QVERIFY(p.wait([&] { return !a.updating(); }));
        p.failed(!failed.isEmpty());
    };
}

inline QList<Operation> availabilityOperations()
{
    return {
        { "RbacMappedAccounts", "RbacMappedAccounts", "AvailabilityServiceDiscovery.cpp", discovery({}) },
        { "GetMyMapping", "GetMyMapping", "AvailabilityServiceDiscovery.cpp",
            discovery({ "RbacMappedAccounts" }) },
        { "GetMyMappingLegacy", "GetMyMappingLegacy", "AvailabilityServiceDiscovery.cpp",
            discovery({ "RbacMappedAccounts", "GetMyMapping" }) },
        // Its failure assumes the agent available under the account chosen.
        { "RbacMyAvailability", "RbacMyAvailability", "AvailabilityServiceDiscovery.cpp",
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                p.arm();
                QVERIFY(settled(p, a, kNorthwind));
                p.failed(p.logged("[Availability] rbac_my_availability failed"));
                // Only a failed read assumes the agent available; an answer without a yes is a no.
                if (*p.failed())
                    QCOMPARE(a.isAvailable(), true);
            } },
        { "RbacSwitchToAdmin", "RbacSwitchToAdmin", "AvailabilityServiceDiscovery.cpp",
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                QVERIFY(settled(p, a));
                p.arm();
                a.switchToAccount(kNorthwind);
                QVERIFY(p.wait(
                    [&] { return a.switchFailedId() == kNorthwind || a.accountAdminId() == kNorthwind; }));
                QVERIFY(p.session().waitForReplies());
                p.failed(a.switchFailedId() == kNorthwind);
            } },
        { "RbacSetMyAvailability", "RbacSetMyAvailability", "AvailabilityService.cpp",
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                QVERIFY(settled(p, a));
                p.arm();
                a.setMode(a.mode() == "dnd" ? "away" : "dnd");
                QVERIFY(p.wait([&] { return count("RbacSetMyAvailability") > 0; }));
                QVERIFY(p.session().waitForReplies());
                p.failed(p.logged("[Availability] writeDbAvailability FAILED"));
            } },
        { "UpdateMyAvailability", "UpdateMyAvailability", "AvailabilityService.cpp",
            toggle({ "RbacMappedAccounts" }) },
        { "UpdateMyAvailabilityLegacy", "UpdateMyAvailabilityLegacy", "AvailabilityService.cpp",
            toggle({ "RbacMappedAccounts", "GetMyMapping" }) },
        // A failed read keeps what was read last for the account.
        { "ClientFeatures", "ClientFeatures", "AvailabilityServiceFeatures.cpp",
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                QVERIFY(settled(p, a));
                const QList<bool> before = switches(a);
                p.arm();
                QVERIFY(settled(p, a));
                p.failed(a.featuresFailed());
                // Features not read leave the switches as they were.
                if (*p.failed())
                    QCOMPARE(switches(a), before);
            } },
        { "MemberOverride", "MemberOverride", "AvailabilityServiceFeatures.cpp",
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                QVERIFY(settled(p, a, kNorthwind));
                QCOMPARE(a.accountAdminId(), kNorthwind);
                const QList<bool> before = switches(a);
                // The renewal of the account's token reads them again.
                QTimer* renewal = a.findChild<QTimer*>("tenantRenewal");
                QVERIFY(renewal);
                p.arm();
                QVERIFY(QMetaObject::invokeMethod(renewal, "timeout"));
                QVERIFY(p.wait([&] { return count("MemberOverride") == 2; }));
                QVERIFY(p.session().waitForReplies());
                p.failed(p.logged("[Availability] member overrides unavailable"));
                // Overrides not read leave the switches as they were.
                if (*p.failed())
                    QCOMPARE(switches(a), before);
            } },
        { "RegisterDesktopDevice", "RegisterDesktopDevice", "AvailabilityServiceFeatures.cpp",
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                p.arm();
                QVERIFY(settled(p, a));
                p.failed(p.logged("[Availability] desktop device registration failed"));
            } },
        // A failed read keeps the permissions last read.
        { "DialerMyPermissions", "DialerMyPermissions", "DialerPermissions.cpp",
            [](Probe& p) {
                DialerPermissions perms(p.gql(), p.store());
                perms.fetch();
                QVERIFY(p.wait([&] { return perms.settled(); }));
                const QString role = perms.roleLabel();
                const QVariantMap roles = perms.accountRoles();
                QVERIFY(!role.isEmpty());
                QSignalSpy changed(&perms, &DialerPermissions::changed);
                p.arm();
                perms.fetch();
                QVERIFY(changed.wait(TestWaits::kCeilingMs));
                p.failed(p.logged("[DialerPerms] fetch failed, keeping the last known permissions"));
                if (*p.failed()) {
                    QCOMPARE(perms.roleLabel(), role);
                    QCOMPARE(perms.accountRoles(), roles);
                }
            } },
        { "DialerMyCallIds", "DialerMyCallIds", "DialerPermissions.cpp",
            [](Probe& p) {
                DialerPermissions perms(p.gql(), p.store());
                std::optional<QString> error;
                p.arm();
                perms.fetchMyCallIds(
                    15, 0, QString(), [&](const QStringList&, int, const QString& e) { error = e; });
                QVERIFY(p.wait([&] { return error.has_value(); }));
                p.failed(!error->isEmpty());
            } },
        { "DialerRecordCall", "DialerRecordCall", "DialerPermissions.cpp",
            [](Probe& p) {
                DialerPermissions perms(p.gql(), p.store());
                QSignalSpy recorded(&perms, &DialerPermissions::callRecorded);
                p.arm();
                perms.recordCall(kCompletedCall);
                QVERIFY(p.wait([&] { return count("DialerRecordCall") == 1; }));
                QVERIFY(p.session().waitForReplies());
                // A try not recorded goes again later; it says so at once.
                p.failed(p.logged("[DialerPerms] call not recorded yet"));
                QCOMPARE(recorded.isEmpty(), *p.failed());
            } },
        { "readiness push", "/kestrin/set_availability", "KestrinClient.cpp",
            [](Probe& p) {
                KestrinClient k(p.gql(), p.store());
                p.arm();
                k.pushReadiness(true, "available");
                QVERIFY(p.wait([&] { return !k.pending(); }));
                QVERIFY(p.logged("[Availability] Kestrin set_availability"));
                p.failed(p.logged("[Availability] Kestrin set_availability(ready="));
            } },
    };
}

} // namespace EveryReply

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
        { "RbacMappedAccounts", "RbacMappedAccounts", "AvailabilityServiceDiscovery.cpp",
            { "rbac_mapped_accounts", "rbac_mapped_accounts.mapped_accounts" }, {}, {}, discovery({}), {},
            false, { "rbac_mapped_accounts.mapped_accounts null" }, "a null list is a standalone agent's" },
        { "GetMyMapping", "GetMyMapping", "AvailabilityServiceDiscovery.cpp", { "orvix_rbac_user_mapping" },
            {}, {}, discovery({ "RbacMappedAccounts" }) },
        { "GetMyMappingLegacy", "GetMyMappingLegacy", "AvailabilityServiceDiscovery.cpp",
            { "rbac_user_mapping" }, {}, {}, discovery({ "RbacMappedAccounts", "GetMyMapping" }) },
        // Its failure assumes the agent available under the account chosen.
        { "RbacMyAvailability", "RbacMyAvailability", "AvailabilityServiceDiscovery.cpp",
            { "rbac_my_availability", "rbac_my_availability.is_available" }, {}, {},
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                p.arm();
                QVERIFY(settled(p, a, kNorthwind));
                p.failed(p.logged("[Availability] rbac_my_availability failed"));
                QCOMPARE(a.isAvailable(), true);
            } },
        { "RbacSwitchToAdmin", "RbacSwitchToAdmin", "AvailabilityServiceDiscovery.cpp",
            { "rbac_switch_to_admin", "rbac_switch_to_admin.auth_token" }, {}, {},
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
            { "rbac_set_my_availability", "rbac_set_my_availability.is_available" }, {}, {},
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
            { "update_orvix_rbac_user_mapping", "update_orvix_rbac_user_mapping.returning" },
            { "update_orvix_rbac_user_mapping.returning" }, {}, toggle({ "RbacMappedAccounts" }) },
        { "UpdateMyAvailabilityLegacy", "UpdateMyAvailabilityLegacy", "AvailabilityService.cpp",
            { "update_rbac_user_mapping", "update_rbac_user_mapping.returning" },
            { "update_rbac_user_mapping.returning" }, {}, toggle({ "RbacMappedAccounts", "GetMyMapping" }) },
        // A failed read keeps what was read last for the account.
        { "ClientFeatures", "ClientFeatures", "AvailabilityServiceFeatures.cpp", { "orvix_client" },
            { "orvix_client" }, {},
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                QVERIFY(settled(p, a));
                const QList<bool> before = switches(a);
                p.arm();
                QVERIFY(settled(p, a));
                QCOMPARE(switches(a), before);
                p.failed(a.featuresFailed());
            } },
        { "MemberOverride", "MemberOverride", "AvailabilityServiceFeatures.cpp",
            { "orvix_rbac_member_feature_override" }, {}, {},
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
                QCOMPARE(switches(a), before);
                p.failed(p.logged("[Availability] member overrides unavailable"));
            } },
        { "RegisterDesktopDevice", "RegisterDesktopDevice", "AvailabilityServiceFeatures.cpp",
            { "insert_orvix_call_fcm_token_one", "insert_orvix_call_fcm_token_one.id" }, {}, {},
            [](Probe& p) {
                AvailabilityService a(p.gql(), p.store());
                p.arm();
                QVERIFY(settled(p, a));
                p.failed(p.logged("[Availability] desktop device registration failed"));
            } },
        // A failed read keeps the permissions last read.
        { "DialerMyPermissions", "DialerMyPermissions", "DialerPermissions.cpp",
            { "dialer_me_permissions", "dialer_me_permissions.role_codes", "dialer_me_permissions.grants",
                "dialer_my_accounts", "dialer_my_accounts.accounts" },
            {}, {},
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
                QCOMPARE(perms.roleLabel(), role);
                QCOMPARE(perms.accountRoles(), roles);
                p.failed(p.logged("[DialerPerms] fetch failed, keeping the last known permissions"));
            } },
        { "DialerMyCallIds", "DialerMyCallIds", "DialerPermissions.cpp",
            { "dialer_my_calls", "dialer_my_calls.calls" }, {}, {},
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
            { "dialer_record_call", "dialer_record_call.recorded" }, {}, "dialer_record_call.recorded",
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
            },
            {}, false, { "without dialer_record_call.recorded", "dialer_record_call.recorded null" },
            "of its result only a \"recorded\" that says no sends it again" },
        { "readiness push", "/kestrin/set_availability", "KestrinClient.cpp", { "ok" }, {}, "ok",
            [](Probe& p) {
                KestrinClient k(p.gql(), p.store());
                p.arm();
                k.pushReadiness(true, "available");
                QVERIFY(p.wait([&] { return !k.pending(); }));
                QVERIFY(p.logged("[Availability] Kestrin set_availability"));
                p.failed(p.logged("[Availability] Kestrin set_availability(ready="));
            },
            {}, false, kSaysNothing, kNothingToRead },
    };
}

} // namespace EveryReply

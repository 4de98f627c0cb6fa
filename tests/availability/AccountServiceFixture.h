// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QTest>
#include <QTimer>
#include <memory>

#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"

namespace AvailabilityTest {

/// The backend out of reach, as a fault.
inline const QJsonObject kUnreachable { { "error", "could not connect to server" } };

/// What the account tests hold between cases: the agent's session, and services made on it that
/// settle once the sandbox has gone quiet.
class AccountServiceFixture : public QObject
{
protected:
    std::unique_ptr<Session> m_session;

    void startSession()
    {
        TestEnv::isolate();
        m_session = std::make_unique<Session>(this);
    }
    Store* store() const { return m_session->store(); }
    std::unique_ptr<AvailabilityService> makeService()
    {
        return std::make_unique<AvailabilityService>(m_session->gql(), store());
    }
    bool settle(AvailabilityService& a, const QString& remembered = QString())
    {
        store()->setPreferredAdminId(remembered);
        a.fetch();
        return QTest::qWaitFor([&] { return !a.loading(); }, TestWaits::kCeilingMs) && quiet();
    }
    // Settles in the row's starting account ("own", "Northwind", or "failed": a switch to
    // Northwind that got no token); only what the row does next brings a switch about.
    bool startFrom(AvailabilityService& a, const QString& from)
    {
        a.setSwitchRetryDelays(600000, 600000);
        if (!settle(a, from == "Northwind" ? kNorthwind : QString()))
            return false;
        if (from == "failed") {
            AvailabilityTest::fault(kUnreachable, "RbacSwitchToAdmin");
            a.switchToAccount(kNorthwind);
            if (!QTest::qWaitFor([&] { return a.switchFailedId() == kNorthwind; }, TestWaits::kCeilingMs))
                return false;
            return quiet();
        }
        return true;
    }
    static QTimer* renewal(AvailabilityService& a) { return a.findChild<QTimer*>("tenantRenewal"); }
    /// Dialer access, whether it was checked, noise cancellation, live transcript, AI suggestions.
    static QList<bool> switches(const AvailabilityService& a)
    {
        return { a.dialerAccess(), a.dialerAccessChecked(), a.noiseCancellationEnabled(),
            a.liveTranscriptEnabled(), a.copilotEnabled() };
    }
    /// Reads the account's features again as the session does: the renewal of the account's
    /// token under an administrator's account, a discovery in the agent's own.
    bool readFeaturesAgain(AvailabilityService& a)
    {
        if (a.accountAdminId().isEmpty()) {
            a.fetch();
            return QTest::qWaitFor([&] { return !a.loading(); }, TestWaits::kCeilingMs) && quiet();
        }
        QTimer* t = renewal(a);
        return t && QMetaObject::invokeMethod(t, "timeout") && quiet();
    }
};

} // namespace AvailabilityTest

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <functional>

#include "AppController.h"
#include "AppIdentity.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "CallController.h"
#include "SandboxHelpers.h"
#include "Services.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

namespace ServicesTest {
using namespace SandboxHelpers;

inline const QString kToken = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
inline const QString kCustomer = QStringLiteral("+919812345678");

/// The call data writes the sandbox received for one call's id.
inline QList<Sent> savesOf(const QString& callId)
{
    QList<Sent> out;
    for (const Sent& s : sent(QStringLiteral("SaveCallData"))) {
        if (s.variables().value("call_id").toString() == callId)
            out << s;
    }
    return out;
}

/// The whole object graph, built once, and calls placed through it against the sandbox.
class ServicesCallFixture : public QObject
{
protected:
    QObject m_owner;
    Services m_s;

    void buildServices()
    {
        TestEnv::isolate();
        m_s = Services::build(&m_owner);
    }

    bool waitForState(const QString& state, int ms = TestWaits::kCeilingMs)
    {
        return QTest::qWaitFor([&] { return m_s.call->state() == state; }, ms);
    }

    /// No readiness report waits to go, and the sandbox has answered every request it received
    /// (the notification stream and the media socket stay open) and seen no new one for a while.
    bool settled()
    {
        QElapsedTimer still;
        still.start();
        qsizetype last = -1;
        return QTest::qWaitFor(
            [&] {
                const QList<Sent> all = sent();
                const bool open = std::any_of(all.cbegin(), all.cend(), [](const Sent& s) {
                    return !s.answered && !s.path.endsWith(QLatin1String("/StreamNotifications"))
                        && s.path != QLatin1String("/ws");
                });
                if (open || all.size() != last || m_s.availability->readinessPushPending()) {
                    last = all.size();
                    still.restart();
                }
                return still.elapsed() >= 300;
            },
            TestWaits::kCeilingMs);
    }

    /// Signs in afresh with nothing recorded yet (`beforeSignIn` scripts the sandbox first);
    /// unless told otherwise, waits for the availability to settle.
    bool freshSession(bool waitForAccount = true, const std::function<void()>& beforeSignIn = {})
    {
        if (m_s.app->loggedIn())
            m_s.app->signOut();
        sandbox().reset();
        if (beforeSignIn)
            beforeSignIn();
        if (!signIn(*m_s.auth))
            return false;
        if (waitForAccount
            && !(QTest::qWaitFor([&] { return !m_s.availability->loading(); }, TestWaits::kCeilingMs)
                && settled()))
            return false;
        m_s.store->setWrapupSeconds(30);
        sandbox().admin("POST", QStringLiteral("calls/script"),
            { { "call_id", "*" },
                { "statuses", QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } } } } });
        sandbox().admin("POST", QStringLiteral("bridge/ws/script"),
            { { "call_id", "*" }, { "opening", QJsonArray() }, { "audio", "none" } });
        return true;
    }

    bool answeredCall()
    {
        m_s.call->dial(kCustomer, kToken, QString(), QString());
        if (!waitForState(QStringLiteral("ringing")))
            return false;
        sandbox().admin("POST", QStringLiteral("bridge/ws/send"),
            { { "call_id", m_s.call->callId() }, { "event", QJsonObject { { "event", "peerJoined" } } } });
        return waitForState(QStringLiteral("in-progress"));
    }

    int recordsOf(const QString& userId)
    {
        QSettings settings(AppIdentity::organizationName, AppIdentity::settingsApplicationName);
        const QByteArray json = settings.value(QStringLiteral("call_log/") + userId).toByteArray();
        return QJsonDocument::fromJson(json).array().size();
    }
};

} // namespace ServicesTest

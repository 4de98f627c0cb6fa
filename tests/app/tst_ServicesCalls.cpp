// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call controller inside the whole object graph: the busy flag sent to routing, sign-out
// during a call and during its wrap-up, quitting during a wrap-up, an update held while an
// inbound call waits for the wrap-up to end, an account switch held until the call is filed, and
// the account's token kept over a reload whose new token fails.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>

#include "AppController.h"
#include "AppIdentity.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "CallController.h"
#include "DialerPermissions.h"
#include "GrpcWebNotificationClient.h"
#include "IncomingCallService.h"
#include "LinuxUpdater.h"
#include "MeteredNetworkAccessManager.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Services.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using namespace SandboxHelpers;

namespace {
const QString kToken = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
const QString kCustomer = QStringLiteral("+919812345678");

/// The call data writes the sandbox received for one call's id.
QList<Sent> savesOf(const QString& callId)
{
    QList<Sent> out;
    for (const Sent& s : sent(QStringLiteral("SaveCallData"))) {
        if (s.variables().value("call_id").toString() == callId)
            out << s;
    }
    return out;
}
} // namespace

class TestServicesCalls : public QObject
{
    Q_OBJECT
    QObject m_owner;
    Services m_s;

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

    /// Signs in afresh, with a settled availability and nothing recorded yet.
    void freshSession()
    {
        if (m_s.app->loggedIn())
            m_s.app->signOut();
        sandbox().reset();
        QVERIFY(signIn(*m_s.auth));
        QTRY_VERIFY(!m_s.availability->loading());
        QVERIFY(settled());
        m_s.store->setWrapupSeconds(30);
        sandbox().admin("POST", QStringLiteral("calls/script"),
            { { "call_id", "*" },
                { "statuses", QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } } } } });
        sandbox().admin("POST", QStringLiteral("bridge/ws/script"),
            { { "call_id", "*" }, { "opening", QJsonArray() }, { "audio", "none" } });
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

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_s = Services::build(&m_owner);
    }

    // The device is busy for routing from dialling to the end of the wrap-up: two reports.
    void busyFromDialToIdle()
    {
        freshSession();
        const int before = readiness().size();
        QVERIFY(answeredCall());
        m_s.call->hangup();
        QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        m_s.call->finishWrapup();
        QTRY_COMPARE(readiness().mid(before), (QStringList { "false", "true" }));
        QTest::qWait(300);
        QCOMPARE(readiness().mid(before), (QStringList { "false", "true" }));
    }

    void signOutSettlesTheCall_data()
    {
        QTest::addColumn<bool>("inWrapup");
        QTest::newRow("during the call") << false;
        QTest::newRow("during the wrap-up") << true;
    }
    void signOutSettlesTheCall()
    {
        QFETCH(bool, inWrapup);
        freshSession();
        const QString userId = m_s.store->userId();
        const QString ownToken = m_s.store->authToken();
        QVERIFY(answeredCall());
        const QString callId = m_s.call->callId();
        if (inWrapup) {
            m_s.call->hangup();
            QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        }
        const int records = recordsOf(userId);
        QSignalSpy out(m_s.app, &AppController::signedOut);
        m_s.app->signOut();
        // Local state goes at once; the logout request is not waited on.
        QCOMPARE(out.size(), 1);
        QVERIFY(!m_s.store->hasAuth());
        QCOMPARE(m_s.call->state(), QStringLiteral("idle"));
        QCOMPARE(recordsOf(userId), records + 1);
        // The hang-up and the default disposition went out with the agent's own token.
        QTRY_VERIFY(count(QStringLiteral("HangUpCall")) >= 1);
        // (An earlier case's call may have writes of its own still kept for this agent.)
        const auto savesOfTheCall = [&] { return savesOf(callId); };
        QTRY_VERIFY(!savesOfTheCall().isEmpty());
        for (const Sent& s : sent(QStringLiteral("HangUpCall")))
            QCOMPARE(s.bearer(), ownToken);
        const Sent save = savesOfTheCall().last();
        QCOMPARE(save.variables().value("data").toArray().first().toObject().value("key").toString(),
            QStringLiteral("disposition"));
        QVERIFY(!save.bearer().isEmpty());
    }

    // A sign-out that the backend answers late cannot end the session signed in after it.
    void lateLogoutReplyKeepsTheNewSession()
    {
        freshSession();
        delay(QStringLiteral("Logout"), 1500);
        m_s.app->signOut();
        QVERIFY(signIn(*m_s.auth));
        QTRY_VERIFY(count(QStringLiteral("Logout")) >= 1);
        QVERIFY(settled()); // the late answer to the logout too
        QVERIFY(m_s.app->loggedIn());
        QVERIFY(m_s.store->hasAuth());
    }

    void aSwitchLandsOnlyOnceTheCallIsFiled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a retry of a failed switch gets its token mid-call") << "retry";
        QTest::newRow("another account picked mid-call") << "pick";
    }

    // The agent dials in their own account; the switch that comes about during the call waits
    // until it is filed, so the call's outcome goes to the account the call was placed under
    // (another account's token would be refused: "call not found"). Then the switch lands.
    void aSwitchLandsOnlyOnceTheCallIsFiled()
    {
        QFETCH(QString, how);
        // The next sign-in starts in the own account again.
        m_s.store->setPreferredAdminId(QString());
        const auto own = qScopeGuard([this] { m_s.store->setPreferredAdminId(QString()); });
        freshSession();
        AvailabilityService& availability = *m_s.availability;
        availability.setSwitchRetryDelays(600000, 600000);
        const QString userId = m_s.store->userId();
        if (how == "retry") {
            fault({ { "error", "could not connect to server" } }, QStringLiteral("RbacSwitchToAdmin"));
            availability.switchToAccount(kNorthwind);
            QTRY_COMPARE(availability.switchFailedId(), kNorthwind);
            QVERIFY(settled());
        }
        QCOMPARE(availability.accountAdminId(), QString());
        QVERIFY(answeredCall());
        const QString callId = m_s.call->callId();

        if (how == "retry")
            availability.retrySwitch();
        else
            availability.switchToAccount(kNorthwind);
        QVERIFY(settled());
        QCOMPARE(availability.accountAdminId(), QString());
        QCOMPARE(m_s.store->tenantId, userId);
        QVERIFY(m_s.store->tenantToken.isEmpty());
        QVERIFY(availability.switchAfterCall());
        QCOMPARE(availability.switchAfterCallName(), QStringLiteral("Northwind Collections"));

        m_s.call->hangup();
        QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        QVERIFY(settled());
        QCOMPARE(availability.accountAdminId(), QString()); // the wrap-up is part of the call
        m_s.call->finishWrapup();
        QTRY_COMPARE(availability.accountAdminId(), kNorthwind);
        QVERIFY(!availability.switchAfterCall());
        QTRY_VERIFY(!m_s.store->tenantToken.isEmpty());

        // The outcome went with the agent's own token and is stored with the call.
        const auto stored = [&] {
            const QJsonArray rows = sandbox()
                                        .admin("GET", QStringLiteral("calls/data?call_id=") + callId)
                                        .value("data")
                                        .toArray();
            return std::any_of(rows.cbegin(), rows.cend(), [](const QJsonValue& row) {
                return row.toObject().value("key").toString() == "disposition";
            });
        };
        QTRY_VERIFY(stored());
        for (const Sent& save : sent(QStringLiteral("SaveCallData"))) {
            if (save.variables().value("call_id").toString() == callId)
                QCOMPARE(save.bearer(), m_s.store->authToken());
        }
    }

    void aReloadKeepsTheHeldAccountToken_data()
    {
        QTest::addColumn<bool>("inCall");
        QTest::newRow("between calls") << false;
        QTest::newRow("during a call placed under the account") << true;
    }

    // The header's Reload asks for the account's token again. When that fails, the token held
    // (still valid) serves on and the agent stays in the account, a call under it keeps its token,
    // and the call's outcome goes with it.
    void aReloadKeepsTheHeldAccountToken()
    {
        QFETCH(bool, inCall);
        m_s.store->setPreferredAdminId(kNorthwind);
        const auto own = qScopeGuard([this] { m_s.store->setPreferredAdminId(QString()); });
        freshSession();
        AvailabilityService& availability = *m_s.availability;
        // Only the reload asks for a token while the case runs.
        availability.setSwitchRetryDelays(600000, 600000);
        QCOMPARE(availability.accountAdminId(), kNorthwind);
        const QString held = m_s.store->tenantToken;
        QVERIFY(!held.isEmpty());
        QString callId;
        if (inCall) {
            QVERIFY(answeredCall());
            callId = m_s.call->callId();
        }

        const int mints = count(QStringLiteral("RbacSwitchToAdmin"));
        fault({ { "error", "could not connect to server" } }, QStringLiteral("RbacSwitchToAdmin"));
        QSignalSpy reloaded(m_s.app, &AppController::reloaded);
        m_s.app->hardReload();
        QVERIFY(reloaded.wait(TestWaits::kCeilingMs));
        QTRY_COMPARE(count(QStringLiteral("RbacSwitchToAdmin")), mints + 1);
        QVERIFY(settled());
        QCOMPARE(availability.accountAdminId(), kNorthwind);
        QCOMPARE(availability.switchFailedId(), QString());
        QCOMPARE(m_s.store->tenantId, kNorthwind);
        QCOMPARE(m_s.store->tenantToken, held);
        if (!inCall)
            return;

        // The agent tags the outcome (this account's catalogue names no default).
        m_s.call->setDisposition(QStringLiteral("interested"));
        m_s.call->hangup();
        QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        m_s.call->finishWrapup();
        const auto savesOfTheCall = [&] { return savesOf(callId); };
        QTRY_VERIFY(!savesOfTheCall().isEmpty());
        QVERIFY(settled());
        for (const Sent& save : savesOfTheCall())
            QCOMPARE(save.bearer(), held);
    }

    // Quitting during a wrap-up files the call, and the busy report leaves before the process
    // ends: aboutToQuit comes after the main loop has stopped.
    void quitDuringWrapupFilesAndReports()
    {
        freshSession();
        const QString userId = m_s.store->userId();
        QVERIFY(answeredCall());
        m_s.call->hangup();
        QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        const int records = recordsOf(userId);
        // The readiness report is slow: the shutdown must wait for it, within its limit.
        QVERIFY(settled());
        const int before = readiness().size();
        delay(kReadiness, 600);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QCOMPARE(recordsOf(userId), records + 1);
        QCOMPARE(m_s.call->state(), QStringLiteral("idle"));
        // The busy report goes alone: the call turning idle reports nothing after it.
        QCOMPARE(readiness().mid(before), QStringList { "false" });
        QVERIFY(!m_s.availability->readinessPushPending());
    }

    // The wrap-up ends with an inbound call waiting, which is answered a moment later: a verified
    // update installs and restarts neither then nor in between, only once the agent is free.
    void updateWaitsForTheInboundCallQueuedInTheWrapup()
    {
        freshSession();
        QTemporaryDir home;
        QVERIFY(home.isValid());
        sandbox().admin(
            "POST", QStringLiteral("update/publish"), { { "size", 4096 }, { "version", "1.5.7" } });
        qputenv("ORVIX_LINUX_FEED_URL",
            (sandbox().url(QStringLiteral("base")) + QStringLiteral("/update/linux/newer.json")).toUtf8());
        LinuxUpdater::Options o;
        o.currentVersion = QStringLiteral("1.5.6");
        o.installRoot = home.filePath(QStringLiteral("orvix-dialer"));
        o.downloadParent = home.filePath(QStringLiteral("cache"));
        o.timers = false;
        o.quit = [] { QFAIL("no restart expected"); };
        LinuxUpdater updater(m_s.nam, o);
        m_s.holdUpdatesWhileBusy(&updater);
        QStringList states;
        connect(&updater, &LinuxUpdater::changed, this, [&] {
            if (states.isEmpty() || states.last() != updater.state())
                states << updater.state();
        });

        m_s.store->setPresenceMode(QStringLiteral("available"));
        QVERIFY(answeredCall());
        m_s.call->hangup();
        QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        updater.checkForUpdates();
        QTRY_COMPARE(updater.state(), QStringLiteral("available"));
        updater.downloadAndInstall();
        QTRY_COMPARE_WITH_TIMEOUT(updater.state(), QStringLiteral("ready"), 30000);

        const QJsonObject ring = sandbox().admin("POST", QStringLiteral("incoming/ring"),
            { { "owner", kNorthwind }, { "caller", kCustomer }, { "notify", false },
                { "details", QJsonObject() } });
        const QString inbound = ring.value("call_id").toString();
        emit m_s.incoming->notifier()->notificationReceived(inbound, ring.value("owner_client_id").toString(),
            QStringLiteral("inbound"), QStringLiteral("{\"caller_number\":\"%1\"}").arg(kCustomer));
        QCOMPARE(m_s.incoming->count(), 1);
        m_s.call->finishWrapup();
        QTRY_COMPARE(m_s.call->callId(), inbound);
        QCOMPARE(m_s.incoming->count(), 0);
        QCOMPARE(updater.state(), QStringLiteral("ready"));
        QVERIFY(!states.contains(QStringLiteral("installing")));

        // Free again: the held update goes ahead (and fails here, as it is no package).
        m_s.call->hangup();
        QTRY_VERIFY(
            m_s.call->state() == QLatin1String("completed") || m_s.call->state() == QLatin1String("idle"));
        if (m_s.call->state() == QLatin1String("completed"))
            m_s.call->finishWrapup();
        QTRY_VERIFY(states.contains(QStringLiteral("installing")));
    }

    void cleanupTestCase()
    {
        m_s.destroy(); // reverse order; a destructor touching a freed service shows under ASan
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QGuiApplication, TestServicesCalls)
#include "tst_ServicesCalls.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call controller inside the whole object graph: the busy flag sent to routing, sign-out
// during a call and during its wrap-up, quitting during a wrap-up, and an update held while an
// inbound call waits for the wrap-up to end.
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "GrpcWebNotificationClient.h"
#include "IncomingCallService.h"
#include "LinuxUpdater.h"
#include "MeteredNetworkAccessManager.h"
#include "SandboxTestMain.h"
#include "ServicesCallFixture.h"

using namespace ServicesTest;

class TestServicesCalls : public ServicesCallFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { buildServices(); }

    // The device is busy for routing from dialling to the end of the wrap-up: two reports.
    void busyFromDialToIdle()
    {
        QVERIFY(freshSession());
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
        QVERIFY(freshSession());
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
        QVERIFY(freshSession());
        delay(QStringLiteral("Logout"), 1500);
        m_s.app->signOut();
        QVERIFY(signIn(*m_s.auth));
        QTRY_VERIFY(count(QStringLiteral("Logout")) >= 1);
        QVERIFY(settled()); // the late answer to the logout too
        QVERIFY(m_s.app->loggedIn());
        QVERIFY(m_s.store->hasAuth());
    }

    // Quitting during a wrap-up files the call, and the busy report leaves before the process
    // ends: aboutToQuit comes after the main loop has stopped.
    void quitDuringWrapupFilesAndReports()
    {
        QVERIFY(freshSession());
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
        QVERIFY(freshSession());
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

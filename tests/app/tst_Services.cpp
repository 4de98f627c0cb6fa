// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include "AnalyticsService.h"
#include "AppController.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "ContactsModel.h"
#include "HistoryService.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "Services.h"
#include "TestEnv.h"

using SandboxHelpers::count;

// The whole object graph against the sandbox: what is published, and the connections between
// services that main makes.
class TestServices : public QObject
{
    Q_OBJECT
    QObject m_owner;
    Services m_services;

    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_services.availability->loading(), 15000);
        QTest::qWait(300);
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_services = Services::build(&m_owner);
    }

    void publishesTheServices()
    {
        QQmlEngine engine;
        m_services.publish(engine.rootContext(), &m_owner);
        for (const char* name : { "app", "auth", "availability", "dialerPerms", "dialer", "call", "micCheck", "store",
                 "netMeter", "audioDevices", "dtmf", "systemInfo", "fileIo", "network", "history", "contactsModel", "analytics", "incoming",
                 "updater" }) {
            QVERIFY2(engine.rootContext()->contextProperty(QLatin1String(name)).value<QObject*>(), name);
        }
    }

    // Permissions follow the (user, administrator) pair: a second settled availability with the
    // same pair loads nothing; after an application reload it loads once more.
    void permissionsReloadOnlyWhenNeeded()
    {
        QVERIFY(SandboxHelpers::signIn(*m_services.auth));
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("DialerMyPermissions")), 1, 10000);

        m_services.availability->fetch();
        settle();
        QCOMPARE(count(QStringLiteral("DialerMyPermissions")), 1);

        QSignalSpy reloaded(m_services.app, &AppController::reloaded);
        m_services.app->hardReload();
        QVERIFY(reloaded.wait(10000));
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("DialerMyPermissions")), 2, 10000);
    }

    // Statistics report on the account the agent works under; the record of work is emptied
    // when the agent signs out.
    void recordsFollowTheSession()
    {
        QVERIFY(SandboxHelpers::signIn(*m_services.auth));
        settle();
        const QString admin = m_services.availability->accountAdminId();
        QCOMPARE(m_services.analytics->scopeUserId, admin.isEmpty() ? m_services.store->userId() : admin);
        QVERIFY(!m_services.analytics->scopeUserId.isEmpty());

        m_services.history->refresh();
        m_services.contacts->loadRecent();
        QTRY_VERIFY_WITH_TIMEOUT(!m_services.history->calls().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_services.contacts->count() > 0, 10000);
        m_services.app->signOut();
        QTRY_VERIFY(m_services.history->calls().isEmpty());
        QCOMPARE(m_services.contacts->count(), 0);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QGuiApplication, TestServices)
#include "tst_Services.moc"

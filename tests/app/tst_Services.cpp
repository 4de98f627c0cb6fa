// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QGuiApplication>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "AnalyticsService.h"
#include "AppController.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "ContactsModel.h"
#include "DialerPermissions.h"
#include "HistoryService.h"
#include "MeteredNetworkAccessManager.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Services.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

using SandboxHelpers::count;

namespace {
// An administrator's account the test agent is mapped into, where numbers are masked.
const QString kAcme = QStringLiteral("c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57");

QSet<QString> callIds(const HistoryService& history)
{
    QSet<QString> ids;
    for (const QVariant& row : history.calls())
        ids.insert(row.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

QSet<QString> contactIds(const ContactsModel& contacts)
{
    QSet<QString> ids;
    for (int i = 0; i < contacts.count(); ++i)
        ids.insert(contacts.data(contacts.index(i), ContactsModel::ContactIdRole).toString());
    return ids;
}
} // namespace

// The whole object graph against the sandbox: what is published, and the connections between
// services that main makes.
class TestServices : public QObject
{
    Q_OBJECT
    QObject m_owner;
    Services m_services;

    void settle()
    {
        QTRY_VERIFY(!m_services.availability->loading());
        QTest::qWait(300);
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_services = Services::build(&m_owner);
    }

    // In reverse order of creation, as main does: a stream still open must not outlive its
    // access manager.
    void cleanupTestCase() { m_services.destroy(); }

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
        QTRY_COMPARE(count(QStringLiteral("DialerMyPermissions")), 1);

        m_services.availability->fetch();
        settle();
        QCOMPARE(count(QStringLiteral("DialerMyPermissions")), 1);

        QSignalSpy reloaded(m_services.app, &AppController::reloaded);
        m_services.app->hardReload();
        QVERIFY(reloaded.wait(TestWaits::kCeilingMs));
        settle();
        QTRY_COMPARE(count(QStringLiteral("DialerMyPermissions")), 2);
    }

    // Statistics report on the account the agent works under; the record of work is emptied
    // when the agent signs out.
    void recordsFollowTheSession()
    {
        QVERIFY(SandboxHelpers::signIn(*m_services.auth));
        settle();
        // The scope follows the account's admin, read with the account: a busy machine may hand it
        // to the statistics a moment later.
        const QString admin = m_services.availability->accountAdminId();
        QTRY_COMPARE(m_services.analytics->scopeUserId, admin.isEmpty() ? m_services.store->userId() : admin);
        QVERIFY(!m_services.analytics->scopeUserId.isEmpty());

        m_services.history->refresh();
        m_services.contacts->loadRecent();
        QTRY_VERIFY(!m_services.history->calls().isEmpty());
        QTRY_VERIFY(m_services.contacts->count() > 0);
        m_services.app->signOut();
        QTRY_VERIFY(m_services.history->calls().isEmpty());
        QCOMPARE(m_services.contacts->count(), 0);
    }

    // Into another account and back: history, contacts and statistics then hold only the new
    // account's rows, masked by its permissions, the old account's replies still on their way
    // when the agent switches are dropped, and the number last dialled there is not offered.
    void recordsFollowTheAccount()
    {
        using SandboxHelpers::sandbox;
        sandbox().reset();
        const auto generate = [](const QString& account, int calls, int contacts) {
            const QJsonObject body { { "calls", calls }, { "days", 5 }, { "contacts", contacts },
                { "seed", calls }, { "account", account } }; // its own seed: ids of its own
            return sandbox().admin("POST", "records/generate", body).value("calls").toInt() == calls;
        };
        QVERIFY(generate(SandboxHelpers::kAgentId, 12, 7));
        QVERIFY(generate(kAcme, 9, 4));
        QVERIFY(SandboxHelpers::signIn(*m_services.auth));
        settle();
        QCOMPARE(m_services.availability->accountAdminId(), QString());
        HistoryService& history = *m_services.history;
        ContactsModel& contacts = *m_services.contacts;
        AnalyticsService& analytics = *m_services.analytics;
        const auto holds = [&](int calls, int people) {
            return history.calls().size() == calls && !history.loadingCalls() && contacts.count() == people
                && !contacts.loading() && analytics.totalCalls() == calls && !analytics.loading();
        };
        history.refresh();
        contacts.loadRecent();
        analytics.refresh();
        QTRY_VERIFY(holds(12, 7));

        struct Leg
        {
            QString account;
            int calls, people;
            bool masked;
        };
        for (const Leg& leg : { Leg { kAcme, 9, 4, true }, Leg { QString(), 12, 7, false } }) {
            const QSet<QString> oldCalls = callIds(history), oldPeople = contactIds(contacts);
            // The old account's reloads stay unanswered until the agent works under the new one.
            const QStringList held { "GetCalls", "RecentContacts", "GetAnalyticsCalls" };
            QList<int> asked;
            for (const QString& op : held) {
                asked << count(op);
                SandboxHelpers::hold(op, QStringLiteral("old account"));
            }
            m_services.store->setLastCalledNumber(QStringLiteral("+15550009999"));
            history.refresh();
            contacts.refresh();
            analytics.refresh();
            for (int i = 0; i < held.size(); ++i)
                QTRY_COMPARE(count(held.at(i)), asked.at(i) + 1);
            QList<QPointer<QNetworkReply>> late;
            for (QNetworkReply* reply : m_services.nam->findChildren<QNetworkReply*>()) {
                if (reply->url() == QUrl(sandbox().url("gql")) && !reply->isFinished())
                    late << reply;
            }
            QVERIFY(late.size() >= held.size());

            m_services.availability->switchToAccount(leg.account);
            QTRY_VERIFY(m_services.availability->accountAdminId() == leg.account
                && !m_services.availability->loading());
            QTRY_VERIFY(holds(leg.calls, leg.people));
            QCOMPARE(m_services.store->lastCalledNumber(), QString()); // not offered under this account
            SandboxHelpers::release(QStringLiteral("old account"));
            QTRY_VERIFY(std::all_of(late.cbegin(), late.cend(),
                [](const auto& r) { return r.isNull(); })); // answered and handled
            QVERIFY2(holds(leg.calls, leg.people), qPrintable(leg.account));
            QVERIFY(!callIds(history).intersects(oldCalls));
            QVERIFY(!contactIds(contacts).intersects(oldPeople));
            QVERIFY(m_services.permissions->settled());
            QCOMPARE(m_services.permissions->masked(), leg.masked);
        }
    }

    // A switch that gets no token leaves the whole session in the own account (the records, the
    // permissions, the calling numbers) while it is tried again; once it goes through, all of it
    // follows the account picked.
    void aFailedSwitchKeepsTheSessionInTheOwnAccountUntilItGoesThrough()
    {
        using SandboxHelpers::sandbox;
        using SandboxHelpers::sent;
        AvailabilityService& availability = *m_services.availability;
        HistoryService& history = *m_services.history;
        QVERIFY(SandboxHelpers::signIn(*m_services.auth));
        settle();
        QCOMPARE(availability.accountAdminId(), QString());
        const auto own = [&] { return history.calls().size() == 12 && !history.loadingCalls(); };
        history.refresh();
        QTRY_VERIFY(own());

        // Only the Retry below brings the switch about, once the own account is checked.
        availability.setSwitchRetryDelays(600000, 600000);
        SandboxHelpers::fault(
            { { "error", "could not connect to server" } }, QStringLiteral("RbacSwitchToAdmin"));
        const qsizetype tokensAsked = sent(QStringLiteral("GetTokens")).size();
        availability.switchToAccount(kAcme);
        QTRY_COMPARE(availability.switchFailedId(), kAcme);
        QCOMPARE(availability.accountAdminId(), QString());
        QVERIFY(availability.isAdmin());
        QTRY_VERIFY(m_services.permissions->settled());
        QVERIFY(!m_services.permissions->masked());
        QVERIFY(own());
        QCOMPARE(m_services.analytics->scopeUserId, m_services.store->userId());

        availability.retrySwitch();
        QTRY_COMPARE(availability.accountAdminId(), kAcme);
        QCOMPARE(availability.switchFailedId(), QString());
        QTRY_VERIFY(history.calls().size() == 9 && !history.loadingCalls());
        QTRY_VERIFY(
            m_services.permissions->settled() && m_services.permissions->masked());
        QCOMPARE(m_services.analytics->scopeUserId, kAcme);
        // The calling numbers: the own account's while the switch failed, then the account's.
        QTRY_VERIFY(sent(QStringLiteral("GetTokens")).size() > tokensAsked);
        const QList<SandboxHelpers::Sent> tokens = sent(QStringLiteral("GetTokens"));
        for (qsizetype i = tokensAsked; i + 1 < tokens.size(); ++i)
            QCOMPARE(tokens.at(i).variables()["client_id"].toString(), m_services.store->userId());
        const SandboxHelpers::Sent last = tokens.last();
        QCOMPARE(last.variables()["client_id"].toString(), kAcme);
        QCOMPARE(last.bearer(), m_services.store->tenantToken);

        availability.switchToAccount(QString());
        QTRY_VERIFY(availability.accountAdminId().isEmpty() && !availability.loading());
        QTRY_VERIFY(own());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QGuiApplication, TestServices)
#include "tst_Services.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The account the agent works under, around a call inside the whole object graph: a switch to
// another account lands only once the call is filed, whatever brought it about and whenever its
// token comes, while a new token for the account in effect serves at once; and the account's
// token is kept over a reload whose new token fails, and a refused one is replaced at once.
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "CallTokens.h"
#include "DialerPermissions.h"
#include "HangUpRetry.h"
#include "SandboxTestMain.h"
#include "ServicesCallFixture.h"

using namespace ServicesTest;

namespace {
const QString kMint = QStringLiteral("RbacSwitchToAdmin");

/// The backend holds an outcome for the call.
bool outcomeStored(const QString& callId)
{
    const QJsonArray rows
        = sandbox().admin("GET", QStringLiteral("calls/data?call_id=") + callId).value("data").toArray();
    return std::any_of(rows.cbegin(), rows.cend(),
        [](const QJsonValue& row) { return row.toObject().value("key").toString() == "disposition"; });
}

/// Makes a timer of the service run out now, as its time would come; false when there is none.
bool runOut(QObject& service, const char* timer)
{
    auto* t = service.findChild<QTimer*>(timer);
    return t && QMetaObject::invokeMethod(t, "timeout");
}
} // namespace

class TestServicesAccount : public ServicesCallFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { buildServices(); }

    void aSwitchLandsOnlyOnceTheCallIsFiled_data()
    {
        QTest::addColumn<QString>("start"); // what brings the switch about
        QTest::addColumn<bool>("inWrapup"); // its token is answered in the wrap-up, else in the call
        for (const bool wrapup : { false, true }) {
            const char* when = wrapup ? "in the wrap-up" : "in the call";
            QTest::addRow("picked before the call, the token comes %s", when) << "picked" << wrapup;
            QTest::addRow("a failed switch's retry before the call, the token comes %s", when)
                << "retried" << wrapup;
            QTest::addRow("picked before the call, refused %s, then its renewal's time", when)
                << "re-minted" << wrapup;
            QTest::addRow("the account stored for the sign-in, the token comes %s", when)
                << "stored" << wrapup;
            QTest::addRow("picked %s", when) << "picked inside" << wrapup;
            QTest::addRow("a failed switch retried %s", when) << "retried inside" << wrapup;
            QTest::addRow("the account in effect renews its token %s: at once", when) << "renewed" << wrapup;
        }
    }

    // The agent calls from their own account while a switch to Northwind is on its way; its token
    // comes only once the call is open. The call, its status polls and its outcome stay in the own
    // account (the header too, with numbers shown as there, and the notice says the switch comes
    // after the call), and the switch lands with the token held once the call is filed. A new
    // token for the account in effect is no switch: it serves at once.
    void aSwitchLandsOnlyOnceTheCallIsFiled()
    {
        QFETCH(QString, start);
        QFETCH(bool, inWrapup);
        const bool renewal = start == "renewed";
        m_s.store->setPreferredAdminId(start == "stored" || renewal ? kNorthwind : QString());
        const auto own = qScopeGuard([this] { m_s.store->setPreferredAdminId(QString()); });
        AvailabilityService& availability = *m_s.availability;
        // Only what the row does asks for a token.
        availability.setSwitchRetryDelays(600000, 600000);
        const auto holdToken = [] { hold(kMint, QStringLiteral("token")); };
        if (start == "stored") {
            QVERIFY(freshSession(false, holdToken));
            QTRY_COMPARE(count(kMint), 1);
        } else {
            QVERIFY(freshSession());
        }
        const QString userId = m_s.store->userId();
        const QString ownToken = m_s.store->authToken();
        const QString tokenBefore = m_s.store->tenantToken;
        QCOMPARE(availability.accountAdminId(), renewal ? kNorthwind : QString());
        if (start.startsWith("retried")) {
            fault({ { "error", "could not connect to server" } }, kMint);
            availability.switchToAccount(kNorthwind);
            QTRY_COMPARE(availability.switchFailedId(), kNorthwind);
            QVERIFY(settled());
        }
        if (start == "re-minted")
            fault({ { "hold", "token" }, { "error", "could not connect to server" } }, kMint);
        else if (start != "stored" && start != "picked inside")
            holdToken();
        const int asked = count(kMint);
        if (start == "picked" || start == "re-minted")
            availability.switchToAccount(kNorthwind);
        else if (start == "retried")
            QVERIFY(runOut(availability, "switchRetry"));
        if (start == "picked" || start == "re-minted" || start == "retried")
            QTRY_COMPARE(count(kMint), asked + 1);

        QVERIFY(answeredCall());
        const QString callId = m_s.call->callId();
        if (start == "picked inside")
            availability.switchToAccount(kNorthwind);
        else if (start == "retried inside")
            availability.retrySwitch();
        else if (renewal)
            QVERIFY(runOut(availability, "tenantRenewal"));
        if (start == "retried inside" || renewal)
            QTRY_COMPARE(count(kMint), asked + 1);
        if (inWrapup) {
            m_s.call->hangup();
            QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        }
        release(QStringLiteral("token"));
        QVERIFY(settled());
        // A refused token is asked for again when the renewal's time comes.
        if (start == "re-minted" && runOut(availability, "tenantRenewal"))
            QVERIFY(settled());

        QCOMPARE(m_s.call->state(), inWrapup ? QStringLiteral("completed") : QStringLiteral("in-progress"));
        QVERIFY(!availability.loading());
        if (renewal) {
            QCOMPARE(availability.accountAdminId(), kNorthwind);
            QVERIFY(!m_s.store->tenantToken.isEmpty());
            QVERIFY(m_s.store->tenantToken != tokenBefore);
            QVERIFY(!availability.switchAfterCall());
        } else {
            QVERIFY(availability.isAdmin());
            QCOMPARE(availability.accountAdminId(), QString());
            QCOMPARE(m_s.store->tenantId, userId);
            QVERIFY(m_s.store->tenantToken.isEmpty());
            QVERIFY(!m_s.permissions->masked());
            QCOMPARE(availability.switchFailedId(), QString());
            QVERIFY(availability.switchAfterCall());
            QCOMPARE(availability.switchAfterCallName(), QStringLiteral("Northwind Collections"));
        }
        // The call's token: the own one, or the account's newest.
        const QString callToken = renewal ? m_s.store->tenantToken : ownToken;
        if (!inWrapup) {
            const int polls = count(QStringLiteral("CallStatus"));
            QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= polls + 2);
            for (const Sent& poll : sent(QStringLiteral("CallStatus")).mid(polls))
                QCOMPARE(poll.bearer(), callToken);
        }

        const int mints = count(kMint);
        m_s.call->setDisposition(QStringLiteral("interested"));
        if (!inWrapup)
            m_s.call->hangup();
        QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        QVERIFY(settled());
        QCOMPARE(availability.accountAdminId(), renewal ? kNorthwind : QString());
        m_s.call->finishWrapup();
        QTRY_COMPARE(availability.accountAdminId(), kNorthwind);
        QVERIFY(settled());
        QVERIFY(!availability.switchAfterCall());
        QCOMPARE(availability.switchFailedId(), QString());
        QCOMPARE(m_s.store->tenantId, kNorthwind);
        QVERIFY(!m_s.store->tenantToken.isEmpty());
        // A token that came during the call is the one that serves; one refused or never asked
        // for is asked for now.
        QCOMPARE(count(kMint), mints + (start == "re-minted" || start == "picked inside" ? 1 : 0));
        // The outcome is stored with the call, sent with the call's token; the call is logged in
        // the account it was placed under.
        QTRY_VERIFY(outcomeStored(callId));
        for (const Sent& save : savesOf(callId))
            QCOMPARE(save.bearer(), callToken);
        QCOMPARE(
            m_s.store->callLog().first().toMap().value("account").toString(), renewal ? kNorthwind : userId);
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
        QVERIFY(freshSession());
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

    // Working in Northwind, the backend stops taking the session's token before its expiry while
    // a call placed there is up: a new one is asked for at once, as the session asks, and is the
    // session's from then on, in the same account; the call's polls, its outcome and the check
    // of its hang-up go with it, and its line is not said to be open. The new one refused soon
    // after is asked for again only after the back-off.
    void aRefusedSessionTokenIsReplacedAtOnce()
    {
        m_s.store->setPreferredAdminId(kNorthwind);
        const auto own = qScopeGuard([this] { m_s.store->setPreferredAdminId(QString()); });
        QVERIFY(freshSession());
        AvailabilityService& availability = *m_s.availability;
        availability.setSwitchRetryDelays(600000, 600000);
        // Long enough that the second refusal comes within it, however busy the machine.
        constexpr int kBackOffMs = 5000;
        m_s.call->tokens()->setRetryDelays(kBackOffMs, kBackOffMs * 2);
        QCOMPARE(availability.accountAdminId(), kNorthwind);
        const QString refused = m_s.store->tenantToken;
        QVERIFY(!refused.isEmpty());
        QVERIFY(answeredCall());
        const QString callId = m_s.call->callId();
        QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= 1);
        QCOMPARE(lastSent(QStringLiteral("CallStatus")).bearer(), refused);
        const int mints = count(kMint);

        sandbox().admin("POST", QStringLiteral("availability/revoke"), { { "token", refused } });
        QTRY_VERIFY(m_s.store->tenantToken != refused);
        const QString renewed = m_s.store->tenantToken;
        QVERIFY(!renewed.isEmpty());
        QCOMPARE(count(kMint), mints + 1);
        QCOMPARE(availability.accountAdminId(), kNorthwind);
        QCOMPARE(m_s.store->tenantId, kNorthwind);
        QVERIFY(!availability.switchAfterCall());
        QTRY_COMPARE(lastSent(QStringLiteral("CallStatus")).bearer(), renewed);

        // Refused again at once: the next ask waits the back-off.
        const int beforeRevoke = sent().size();
        sandbox().admin("POST", QStringLiteral("availability/revoke"), { { "token", renewed } });
        QTRY_VERIFY(m_s.store->tenantToken != renewed && !m_s.store->tenantToken.isEmpty());
        const QString third = m_s.store->tenantToken;
        QCOMPARE(count(kMint), mints + 2);
        const QList<Sent> since = sent().mid(beforeRevoke);
        const auto first = [&](const std::function<bool(const Sent&)>& is) {
            const auto it = std::find_if(since.cbegin(), since.cend(), is);
            return it == since.cend() ? Sent() : *it;
        };
        const Sent refusal = first([&](const Sent& s) { return s.bearer() == renewed; });
        const Sent asked = first([](const Sent& s) { return s.op == kMint; });
        QVERIFY(refusal.atMs > 0 && asked.atMs > 0);
        // A timer this long may fire up to 5% early.
        QVERIFY2(asked.atMs - refusal.atMs >= kBackOffMs * 94 / 100,
            qPrintable(QStringLiteral("asked again %1 ms after the refusal").arg(asked.atMs - refusal.atMs)));
        const int from = sent().size();

        m_s.call->setDisposition(QStringLiteral("interested"));
        m_s.call->hangup();
        QCOMPARE(m_s.call->state(), QStringLiteral("completed"));
        m_s.call->finishWrapup();
        QTRY_VERIFY(outcomeStored(callId));
        QTRY_VERIFY(!m_s.call->hangUps()->pending(callId));
        QVERIFY(!m_s.call->hangUpUnconfirmed());
        for (const Sent& s : sent().mid(from))
            QVERIFY2(s.bearer() != refused && s.bearer() != renewed,
                qPrintable((s.op.isEmpty() ? s.path : s.op) + " went with a refused token"));
        for (const Sent& save : savesOf(callId))
            QCOMPARE(save.bearer(), third);
    }

    void cleanupTestCase()
    {
        m_s.destroy(); // reverse order; a destructor touching a freed service shows under ASan
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QGuiApplication, TestServicesAccount)
#include "tst_ServicesAccount.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The account discovery against the sandbox: the three sources and their fallbacks, the
// authentication failures, the retry schedule, the mapped-account list, switching accounts, and
// the late replies that must not cross accounts or sessions.
#include <QChildEvent>
#include <QCoreApplication>
#include <QProperty>
#include <QTimer>
#include <functional>
#include <memory>

#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"

using namespace AvailabilityTest;

namespace {
// Drives AvailabilityService through its account discovery against a sandbox told to fail, delay
// or rewrite answers, and checks the requests sent, the signals and the state left in the service
// and the Store. The session and its Store are shared by the cases and restarted before each one,
// while each case makes its own service. The order matters: faults and the remembered account are
// set first, then fetch() runs, and results are read once settle() finds loading over and the
// sandbox quiet. These operation names pick the discovery's own requests out of everything the
// sandbox received.
const QStringList kDiscoveryOps { "RbacMappedAccounts", "GetMyMapping", "GetMyMappingLegacy",
    "RbacMyAvailability" };

// Names no operation yet: in the tables f() binds it to one, and withStatus() can add an HTTP
// status beside the message.
QJsonObject errorFault(const QString& message)
{
    return { { "error", message } };
}

// Takes any JSON value, not just an array, so that a row can put text, an object or null where the
// list belongs.
QJsonObject mappedAccounts(const QJsonValue& list)
{
    return reply("rbac_mapped_accounts", QJsonObject { { "mapped_accounts", list } });
}

// The relation is fixed to "parent" in lower case; rows that need another relation spell their
// object out.
QJsonObject parentRow(const QString& id, const QString& name)
{
    return { { "relation", "parent" }, { "client_id", id }, { "company_name", name } };
}

// Flattens the list to "id=name" in the service's own order, so that one comparison covers order,
// ids and names: id a1 named First becomes "a1=First".
QStringList entries(const AvailabilityService& a)
{
    QStringList out;
    for (const QVariant& v : a.mappedAccounts())
        out << v.toMap().value("id").toString() + "=" + v.toMap().value("name").toString();
    return out;
}
} // namespace

using Step = std::function<void(AvailabilityService&, Store&)>;
// QVariant can hold a Step only once it is a known metatype, and the act and check columns need
// that. The macro specialises a Qt template, so it must stand at global scope, which is why the
// unnamed namespace is closed around it.
Q_DECLARE_METATYPE(Step)

namespace {
// The intervals the service's discovery retry is armed with, each read as it is armed, not after
// the service settles: on a starved machine the retry may have run by then. The retry armed is
// kept from running, so that what a row reads is the one discovery it started.
class RetryArming : public QObject
{
public:
    // Must be built before the service makes its retry timer, so before the first fetch(): the
    // filter sees only children added from here on.
    explicit RetryArming(AvailabilityService* service) { service->installEventFilter(this); }

    // Intervals in milliseconds, in the order they were armed; empty when no retry was set.
    QList<int> armed;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter only watches: it returns false on both paths, so the service still gets its
        // events.
        if (event->type() != QEvent::ChildAdded)
            return false;
        // Made with its parent, the child is no QTimer yet: it is one by the time it is named.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // A child with another name, or one that is no QTimer, is passed over. With this object as
        // the context, the connection ends when it is destroyed.
        connect(child, &QObject::objectNameChanged, this, [this, child](const QString& name) {
            auto* timer = qobject_cast<QTimer*>(child);
            if (!timer || name != QLatin1String("discoveryRetry"))
                return;
            // The notifier reports later changes only, so the timer has to be named before it is
            // started. It fires on stopping as well as on starting, hence the isActive() check
            // inside.
            m_active = timer->bindableActive().addNotifier([this, timer] {
                if (!timer->isActive())
                    return;
                armed << timer->interval();
                // Cuts what is connected to the timeout by now. The timer goes on counting and
                // still looks active, but its expiry no longer starts a second discovery that
                // would add to the row's requests and errors.
                disconnect(timer, &QTimer::timeout, nullptr, nullptr);
            });
        });
        return false;
    }

private:
    // Owns the registration: a QPropertyNotifier unregisters its callback when destroyed, so a
    // local one would be gone before the timer started. There is room for one watched timer; a
    // second would replace the first.
    QPropertyNotifier m_active;
};
} // namespace

// Holds the one session the cases share, and makes a service for each case on top of it.
class TestAvailabilityDiscovery : public QObject
{
    Q_OBJECT
    std::unique_ptr<Session> m_session;

    Store* store() const { return m_session->store(); }
    std::unique_ptr<AvailabilityService> makeService()
    {
        // Service state cannot leak from one case to the next, but the Store behind it is the
        // session's, so whatever a service writes there stays until init() runs again.
        return std::make_unique<AvailabilityService>(m_session->gql(), store());
    }
    // Finds the timer by its object name, so the name must match the one the service gives it. The
    // result is null if there is no such timer.
    static QTimer* retryTimer(AvailabilityService& a) { return a.findChild<QTimer*>("discoveryRetry"); }
    // Checks the pending interval without waiting for it to run out; a missing or stopped timer
    // counts as not armed.
    static bool retryArmed(AvailabilityService& a, int ms)
    {
        QTimer* t = retryTimer(a);
        return t && t->isActive() && t->interval() == ms;
    }
    // Idle covers both a timer never made and one that has stopped. It is not the opposite of
    // retryArmed(): a timer running with another interval fails both.
    static bool retryIdle(AvailabilityService& a) { return !retryTimer(a) || !retryTimer(a)->isActive(); }
    // The end of loading alone is not enough, since other requests may still be open, so quiet()
    // then waits for 300 ms without a new or unanswered one. That is well below the shortest retry
    // of 2000 ms, so a pending retry does not hold it up. False means that a wait ran into its
    // ceiling.
    bool settle(AvailabilityService& a)
    {
        return QTest::qWaitFor([&] { return !a.loading(); }, TestWaits::kCeilingMs) && quiet();
    }

private slots:
    // The environment is isolated before the session is made, so that nothing the session does
    // comes ahead of it.
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<Session>(this);
    }

    // Qt Test calls this before every test function and every data row, so each row starts away,
    // with no account remembered, no cached dialer access and an empty request record. If it
    // fails, the row is not run.
    void init() { QVERIFY(m_session->restart()); }

    // -- sources and fallbacks ------------------------------------------------------------------

    void sourcesAndFallbacks_data()
    {
        // The first two columns are the input and the others what is expected. "asked" lists the
        // discovery requests in order, and retryMs 0 stands for no retry. In rows with an error,
        // the columns from isAdmin to legacy are fillers: the test returns before comparing them.
        QTest::addColumn<QJsonArray>("faults");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QString>("adminId");
        QTest::addColumn<QString>("mappingId");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<int>("errors");
        QTest::addColumn<bool>("authExpired");
        QTest::addColumn<int>("retryMs");

        // Ties a fault to one operation and to a single use, working on a copy so that a shared
        // spec such as noField can serve several rows.
        const auto f = [](const QString& match, const QJsonObject& spec) {
            QJsonObject s = spec;
            s.insert("match", match);
            s.insert("times", 1);
            return s;
        };
        // The sources are asked in this order, each only when the one before it is unknown to the
        // backend or, for the mapping table, has no row. The expected requests are therefore the
        // first one, two or three of them, with RbacMyAvailability added for a remembered account.
        const QString roles = "RbacMappedAccounts", table = "GetMyMapping", legacy = "GetMyMappingLegacy";
        const QStringList r { roles }, rt { roles, table }, rtl { roles, table, legacy };

        // The sandbox lists two parent accounts here, yet the agent stays in the own account: a
        // listing offers accounts and does not choose one.
        QTest::newRow("role service lists accounts, none remembered: own account")
            << QJsonArray() << "" << r << true << ""
            << "" << true << false << 0 << false << 0;
        // Only a remembered account that is still listed leads to the availability request, and
        // the mapping id comes from that answer.
        QTest::newRow("role service, remembered account listed: under it")
            << QJsonArray() << kNorthwind << QStringList { roles, "RbacMyAvailability" } << false
            << kNorthwind << kRbacMappingId << true << false << 0 << false << 0;
        // An id missing from the list is never asked about. The test also expects the remembered
        // id to be cleared in the Store.
        QTest::newRow("remembered account gone: own account, forgotten")
            << QJsonArray() << "5c0ffee0-0000-4000-8000-00000000beef" << r << true << ""
            << "" << true << false << 0 << false << 0;
        // An unknown field means that the backend lacks the role service, so the next source is
        // asked and no error is reported. The account then comes from the table's row, although
        // none was remembered.
        QTest::newRow("role service 'not found in type': mapping table")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))) } << "" << rt << false
            << kNorthwind << kTableMappingId << true << false << 0 << false << 0;
        // The same fallback under another wording and with a capital letter, so it must not hang
        // on one exact message.
        QTest::newRow("role service 'unknown field': mapping table")
            << QJsonArray { f(roles, errorFault("Unknown field rbac_mapped_accounts")) } << "" << rt << false
            << kNorthwind << kTableMappingId << true << false << 0 << false << 0;
        // Both newer sources are missing here. The legacy row brings another account, Acme, which
        // is marked unavailable, and that sets the result apart from the mapping table's.
        QTest::newRow("mapping table 'no such table': legacy table")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))),
                   f(table, errorFault("no such table: orvix_rbac_user_mapping")) }
            << "" << rtl << false << kAcme << kLegacyMappingId << false << true << 0 << false << 0;
        // An empty row list is a proper answer meaning that the agent has no mapping there, so the
        // search goes on. Compare the row below whose reply lacks the list altogether: that one is
        // a failure.
        QTest::newRow("mapping table without a row: legacy table")
            << QJsonArray { f(roles, errorFault("validation-failed: no mutation rbac_mapped_accounts")),
                   f(table, QJsonObject { { "body", reply("orvix_rbac_user_mapping", QJsonArray()) } }) }
            << "" << rtl << false << kAcme << kLegacyMappingId << false << true << 0 << false << 0;
        // When no source exists, the agent works in the own account and counts as available. This
        // is a normal result, without error or retry.
        QTest::newRow("legacy table gone too: own account")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))),
                   f(table, errorFault(schemaError("orvix_rbac_user_mapping"))),
                   f(legacy, errorFault(schemaError("rbac_user_mapping"))) }
            << "" << rtl << true << ""
            << "" << true << false << 0 << false << 0;
        // An empty legacy table ends the search in the same way as a missing one.
        QTest::newRow("legacy table without a row: own account")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))),
                   f(table, errorFault(schemaError("orvix_rbac_user_mapping"))),
                   f(legacy, QJsonObject { { "body", reply("rbac_user_mapping", QJsonArray()) } }) }
            << "" << rtl << true << ""
            << "" << true << false << 0 << false << 0;
        // A rejected token is told twice, through error and authExpired, and no retry is armed
        // because asking again with the same token cannot help.
        QTest::newRow("role service rejects the JWT: signed out, no retry")
            << QJsonArray { f(roles, errorFault("Could not verify JWT: JWTExpired")) } << "" << r << false
            << ""
            << "" << false << false << 1 << true << 0;
        QTest::newRow("mapping table says 'jwt' in lower case: signed out")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))),
                   f(table, errorFault("invalid jwt claims")) }
            << "" << rt << false << ""
            << "" << false << false << 1 << true << 0;
        // The last source is held to the same rule: a refusal there must not pass for a missing
        // table, which would put the agent in the own account.
        QTest::newRow("legacy table 'Unauthorized': signed out")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))),
                   f(table, errorFault(schemaError("orvix_rbac_user_mapping"))),
                   f(legacy, errorFault("Unauthorized")) }
            << "" << rtl << false << ""
            << "" << false << false << 1 << true << 0;
        // No error text is scripted here, so the status alone has to be enough to sign the agent
        // out.
        QTest::newRow("HTTP 401 from the backend: signed out")
            << QJsonArray { f(roles, QJsonObject { { "status", 401 } }) } << "" << r << false << ""
            << "" << false << false << 1 << true << 0;
        // The backend's own trouble, a wait of its own, too many requests or a server failure say
        // nothing of the session, whatever words they quote.
        const auto withStatus = [](QJsonObject fault, int status) {
            // Keeps the misleading words and adds a status that contradicts them, so a row shows
            // that the status outweighs the text.
            fault.insert("status", status);
            return fault;
        };
        // The message holds both "authentication" and "not found", so a loose word match could
        // take it for a sign-out or for a missing source. It is neither: the discovery fails and
        // tries again after 2000 ms.
        QTest::newRow("authentication service not found: retried, not signed out")
            << QJsonArray { f(roles, errorFault("authentication service not found")) } << "" << r << false
            << ""
            << "" << false << false << 1 << false << 2000;
        QTest::newRow("token check out of reach: retried, not signed out")
            << QJsonArray { f(roles, errorFault("could not verify JWT: host auth-keys not found")) } << ""
            << r << false << ""
            << "" << false << false << 1 << false << 2000;
        // "expired" speaks of the request's deadline here, not of a token. The failure comes from
        // the second source, and the legacy table must not be asked after it.
        QTest::newRow("a wait of its own expired: retried, not signed out")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))),
                   f(table, errorFault("request deadline expired before the database answered")) }
            << "" << rt << false << ""
            << "" << false << false << 1 << false << 2000;
        QTest::newRow("HTTP 429 naming authorization: retried, not signed out")
            << QJsonArray { f(roles, withStatus(errorFault("Too many authorization checks"), 429)) } << ""
            << r << false << ""
            << "" << false << false << 1 << false << 2000;
        QTest::newRow("HTTP 503 naming the JWT: retried, not signed out")
            << QJsonArray { f(roles, withStatus(errorFault("JWT signing keys could not be loaded"), 503)) }
            << "" << r << false << ""
            << "" << false << false << 1 << false << 2000;
        // Nor is a server in trouble taken for one that does not know the query.
        QTest::newRow("role service 'not found in type' with an HTTP 429: retried, no fallback")
            << QJsonArray { f(roles, withStatus(errorFault(schemaError("rbac_mapped_accounts")), 429)) } << ""
            << r << false << ""
            << "" << false << false << 1 << false << 2000;
        // Without the status these words would mean a missing table and end in the own account, as
        // above. With a 503 nothing is known, so no account is set.
        QTest::newRow("legacy table 'no such table' with an HTTP 503: retried, no account")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))),
                   f(table, errorFault(schemaError("orvix_rbac_user_mapping"))),
                   f(legacy, withStatus(errorFault("no such table: rbac_user_mapping"), 503)) }
            << "" << rtl << false << ""
            << "" << false << false << 1 << false << 2000;
        // The counterpart of the deadline row: here it is the token that expired, so the agent is
        // signed out.
        QTest::newRow("token expired: signed out")
            << QJsonArray { f(roles, errorFault("token has expired")) } << "" << r << false << ""
            << "" << false << false << 1 << true << 0;
        QTest::newRow("other backend error: retried after 2 s")
            << QJsonArray { f(roles, errorFault("database is restarting")) } << "" << r << false << ""
            << "" << false << false << 1 << false << 2000;
        // A 407 comes from a proxy on the way and says nothing of the agent's token, unlike a 401.
        QTest::newRow("a proxy asking for credentials: retried, not signed out")
            << QJsonArray { f(roles, QJsonObject { { "status", 407 } }) } << "" << r << false << ""
            << "" << false << false << 1 << false << 2000;
        // A reply without the list read says nothing: a member is not taken for an administrator.
        const QJsonObject noField { { "body", QJsonObject { { "data", QJsonObject() } } } };
        QTest::newRow("role service reply without the list: retried, no account")
            << QJsonArray { f(roles, noField) } << "" << r << false << ""
            << "" << false << false << 1 << false << 2000;
        // A page that is not JSON is treated like a reply without data, so a network's sign-in
        // page cannot put the agent in the own account.
        QTest::newRow("role service answered by a portal's page: retried, no account")
            << QJsonArray { f(roles,
                   QJsonObject { { "body", "<html>Sign in</html>" }, { "content_type", "text/html" } }) }
            << "" << r << false << ""
            << "" << false << false << 1 << false << 2000;
        // The field is absent here, not empty, so the reply gives no ground for going on to the
        // legacy table.
        QTest::newRow("mapping table reply without its rows: retried, not the legacy table")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))), f(table, noField) }
            << "" << rt << false << ""
            << "" << false << false << 1 << false << 2000;
        QTest::newRow("legacy table reply without its rows: retried, no account")
            << QJsonArray { f(roles, errorFault(schemaError("rbac_mapped_accounts"))),
                   f(table, errorFault(schemaError("orvix_rbac_user_mapping"))), f(legacy, noField) }
            << "" << rtl << false << ""
            << "" << false << false << 1 << false << 2000;
        // Only a failed read is taken as available: an answer that gives no yes is a no.
        QTest::newRow("remembered account's availability without its row: unavailable")
            << QJsonArray { f("RbacMyAvailability", noField) } << kNorthwind
            << QStringList { roles, "RbacMyAvailability" } << false << kNorthwind << "rbac" << false << false
            << 0 << false << 0;
        // The account is kept although its availability could not be read. No error is reported,
        // and the mapping id falls back to "rbac" because no row supplied one.
        QTest::newRow("availability of the remembered account fails: assumed available")
            << QJsonArray { f("RbacMyAvailability", errorFault("timeout")) } << kNorthwind
            << QStringList { roles, "RbacMyAvailability" } << false << kNorthwind << "rbac" << true << false
            << 0 << false << 0;
        // A null mapping id is replaced by "rbac", while the row's own "no" on availability is
        // kept.
        QTest::newRow("remembered account's row without an id: 'rbac'")
            << QJsonArray { f("RbacMyAvailability",
                   QJsonObject { { "body",
                       reply("rbac_my_availability",
                           QJsonObject { { "mapping_id", QJsonValue() }, { "is_available", false } }) } }) }
            << kNorthwind << QStringList { roles, "RbacMyAvailability" } << false << kNorthwind << "rbac"
            << false << false << 0 << false << 0;
    }

    void sourcesAndFallbacks()
    {
        QFETCH(QJsonArray, faults);
        QFETCH(QString, remembered);
        QFETCH(QStringList, asked);
        QFETCH(bool, isAdmin);
        QFETCH(QString, adminId);
        QFETCH(QString, mappingId);
        QFETCH(bool, available);
        QFETCH(bool, legacy);
        QFETCH(int, errors);
        QFETCH(bool, authExpired);
        QFETCH(int, retryMs);

        // Faults and the remembered account have to be in place before fetch(), because the first
        // request goes out from there.
        for (const QJsonValue& spec : faults)
            sandbox().fault(spec.toObject());
        store()->setPreferredAdminId(remembered);
        auto a = makeService();
        // Declared after the service and so destroyed before it, and built ahead of fetch() so
        // that the timer's creation is seen.
        RetryArming retries(a.get());
        QSignalSpy errorSpy(a.get(), &AvailabilityService::error);
        QSignalSpy expiredSpy(a.get(), &AvailabilityService::authExpired);
        a->fetch();
        // Loading has to be on as soon as fetch() returns; otherwise the wait in settle() would be
        // over before the discovery had begun.
        QVERIFY(a->loading());
        QVERIFY(settle(*a));

        QCOMPARE(ops(kDiscoveryOps), asked);
        QCOMPARE(errorSpy.count(), errors);
        QCOMPARE(expiredSpy.count(), authExpired ? 1 : 0);
        // Compares the whole list, so a second arming fails the row as surely as a wrong interval.
        QCOMPARE(retries.armed, retryMs ? QList<int> { retryMs } : QList<int>());
        // Discovery asks with the agent's own token even when it ends under an administrator's
        // account, whose minted token must not be used for it.
        for (const Sent& s : sent()) {
            if (kDiscoveryOps.contains(s.op))
                QCOMPARE(s.bearer(), m_session->ownToken());
        }
        // Nothing further is compared for a failed discovery, since no account was decided.
        if (errors) {
            // A failed discovery keeps the account as it was (none yet).
            QVERIFY(store()->tenantId.isEmpty());
            return;
        }
        QCOMPARE(a->isAdmin(), isAdmin);
        QCOMPARE(a->accountAdminId(), adminId);
        QCOMPARE(a->mappingId(), mappingId);
        QCOMPARE(a->isAvailable(), available);
        QCOMPARE(a->legacy(), legacy);
        // In the own account the tenant is the agent's own id, not an empty one.
        QCOMPARE(store()->tenantId, isAdmin ? kAgentId : adminId);
        // An account found through a fallback table is not written down as the agent's choice:
        // what was remembered, here nothing, stays as it was.
        QCOMPARE(store()->preferredAdminId(), isAdmin ? QString() : remembered);
        // One token is requested under an administrator's account and none in the own account.
        QCOMPARE(ops({ "RbacSwitchToAdmin" }).size(), isAdmin ? 0 : 1);
    }

    // Failing the first two sources makes a single discovery ask all three. The agent's id travels
    // as account_admin_id to the role service and as member_user_id to both tables, and the legacy
    // query goes to a path of its own.
    void theRequestsCarryTheAgent()
    {
        auto a = makeService();
        fail("RbacMappedAccounts", schemaError("rbac_mapped_accounts"));
        fail("GetMyMapping", schemaError("orvix_rbac_user_mapping"));
        a->fetch();
        QVERIFY(settle(*a));
        QCOMPARE(sent("RbacMappedAccounts").first().variables(),
            (QJsonObject { { "account_admin_id", kAgentId } }));
        QCOMPARE(sent("GetMyMapping").first().variables(), (QJsonObject { { "member_user_id", kAgentId } }));
        const Sent legacy = sent("GetMyMappingLegacy").first();
        QCOMPARE(legacy.path, QStringLiteral("/zephel/v1/graphql"));
        QCOMPARE(legacy.variables(), (QJsonObject { { "member_user_id", kAgentId } }));
    }

    // -- retries --------------------------------------------------------------------------------

    void networkFailuresAreRetriedAfter2468Seconds()
    {
        // A gateway's error page: the backend itself never answered.
        auto a = makeService();
        QElapsedTimer clock;
        QList<qint64> failedAt;
        QList<int> scheduled;
        // Notes the time of each failure at once, but reads the timer from a queued call that runs
        // after the service has finished handling the failure.
        connect(a.get(), &AvailabilityService::error, this, [&] {
            failedAt << clock.elapsed();
            // The retry is set once the failure has been told: read what was set after that.
            QMetaObject::invokeMethod(
                this,
                [&] {
                    const auto* retry = a->findChild<QTimer*>(QStringLiteral("discoveryRetry"));
                    // The last failure arms nothing, so five failures leave four entries.
                    if (retry && retry->isActive())
                        scheduled << retry->interval();
                },
                Qt::QueuedConnection);
        });
        // Five faults cover the first attempt and the four retries, so no attempt succeeds and
        // resets the count.
        fault({ { "status", 502 } }, "RbacMappedAccounts", 5);
        clock.start();
        a->fetch();
        // Four waits of 2 to 8 s, each within the suite's ceiling.
        QVERIFY(QTest::qWaitFor([&] { return failedAt.size() == 5; }, 20000 + 4 * TestWaits::kCeilingMs));
        QVERIFY(retryIdle(*a));
        QCOMPARE(count("RbacMappedAccounts"), 5);
        const QList<int> expected { 2000, 4000, 6000, 8000 };
        QCOMPARE(scheduled, expected);
        // None came early (Qt's coarse timers may fire up to 5 % early); a late one is the machine's.
        QStringList gaps;
        for (int i = 0; i < expected.size(); ++i) {
            // Measured from failure to failure, so the answer time is included and can only
            // lengthen the gap. The lower bound for the first wait is 2000 * 95 / 100 = 1900 ms.
            const qint64 gap = failedAt.at(i + 1) - failedAt.at(i);
            gaps << QString::number(gap);
            QVERIFY2(gap >= expected.at(i) * 95 / 100,
                qPrintable(QStringLiteral("retry %1 after %2 ms").arg(i + 1).arg(gap)));
        }
        qInfo("discovery retried after %s ms", qPrintable(gaps.join(", ")));

        // Spent: another failure is not retried...
        fault({ { "status", 502 } }, "RbacMappedAccounts");
        // Spent retries do not block a fetch() asked for by hand: the request goes out and its
        // failure is reported, but no timer follows.
        a->fetch();
        QVERIFY(QTest::qWaitFor([&] { return failedAt.size() == 6; }, TestWaits::kCeilingMs));
        QVERIFY(retryIdle(*a));
        // ...until the agent signs in afresh: a sign-out ends a pending retry and the count.
        a->reset();
        // The restart also empties the request record, so the count at the end covers only what
        // comes after it.
        QVERIFY(m_session->restart());
        fault({ { "status", 502 } }, "RbacMappedAccounts");
        a->fetch();
        QVERIFY(QTest::qWaitFor([&] { return failedAt.size() == 7; }, TestWaits::kCeilingMs));
        // Back to the first interval, which shows that reset() cleared the spent count.
        QVERIFY(retryArmed(*a, 2000));
        a->reset();
        QVERIFY(retryIdle(*a));
        // Longer than the 2000 ms that were pending, so a retry that survived reset() would show
        // up as a second request.
        QTest::qWait(2300);
        QCOMPARE(count("RbacMappedAccounts"), 1);
    }

    void aGoodAnswerRestartsTheRetryCount()
    {
        auto a = makeService();
        // Two faults let the third attempt through, after waits of 2000 and 4000 ms. The wait
        // below needs the request count as well as loading(), so that it cannot end between
        // attempts.
        fault({ { "status", 502 } }, "RbacMappedAccounts", 2);
        a->fetch();
        // Fails at once and after 2 s, succeeds after 4 more.
        QVERIFY(QTest::qWaitFor(
            [&] { return count("RbacMappedAccounts") == 3 && !a->loading(); }, TestWaits::kCeilingMs));
        QVERIFY(a->isAdmin());
        fault({ { "status", 502 } }, "RbacMappedAccounts");
        a->fetch();
        QVERIFY(QTest::qWaitFor([&] { return !a->loading(); }, TestWaits::kCeilingMs));
        // Had the count gone on from the two earlier failures, this would be the third and wait
        // 6000 ms.
        QVERIFY(retryArmed(*a, 2000));
        a->reset();
    }

    // -- mapped accounts ------------------------------------------------------------------------

    void mappedAccountList_data()
    {
        // An undefined value scripts nothing and leaves the sandbox's own list in place. Null is
        // different: it is sent as the list.
        QTest::addColumn<QJsonValue>("listed");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("fixture: parents only, names trimmed, by name")
            << QJsonValue(QJsonValue::Undefined)
            << QStringList { kAcme + "=Acme Support", kNorthwind + "=Northwind Collections" };
        QTest::newRow("same account twice: the first row's name")
            << QJsonValue(QJsonArray { parentRow("a1", "First"), parentRow("a1", "Second") })
            << QStringList { "a1=First" };
        // Four of the five rows are dropped, each for another reason, and the relation is compared
        // with its case: "Parent" is not "parent".
        QTest::newRow("own id, empty id, child and 'Parent' skipped") << QJsonValue(
            QJsonArray { parentRow(kAgentId, "Me"), parentRow("", "Nobody"),
                QJsonObject { { "relation", "child" }, { "client_id", "c1" }, { "company_name", "Child" } },
                QJsonObject { { "relation", "Parent" }, { "client_id", "p1" }, { "company_name", "Case" } },
                parentRow("ok", "Kept") }) << QStringList { "ok=Kept" };
        // "alpha" and "Alpha" tie when case is ignored, so ids 1 and 3 decide between them; "beta"
        // comes last although its id is 2.
        QTest::newRow("by name ignoring case, then by id") << QJsonValue(
            QJsonArray { parentRow("2", "beta"), parentRow("3", "Alpha"), parentRow("1", "alpha") })
                                                           << QStringList { "1=alpha", "3=Alpha", "2=beta" };
        // The name is blank once trimmed, so 9f8e7d6c, the first 8 of the id's 16 characters,
        // stands in for it.
        QTest::newRow("blank name: the id's first 8 characters")
            << QJsonValue(QJsonArray { parentRow("9f8e7d6c5b4a3f2e", "   ") })
            << QStringList { "9f8e7d6c5b4a3f2e=9f8e7d6c" };
        // The list may arrive as JSON text and is parsed then. With no name given the id is used,
        // and one shorter than 8 characters is shown whole.
        QTest::newRow("list given as text, no name")
            << QJsonValue(QStringLiteral(R"([{"relation":"parent","client_id":"a1"}])"))
            << QStringList { "a1=a1" };
        // An answer whose list has the wrong shape counts as empty and leaves the agent in the own
        // account, whereas a reply without the whole field is a failure.
        QTest::newRow("not a list: none")
            << QJsonValue(QJsonObject { { "client_id", "a1" } }) << QStringList();
        QTest::newRow("text that is no list: none") << QJsonValue(QStringLiteral("{oops")) << QStringList();
        QTest::newRow("missing: none") << QJsonValue(QJsonValue::Null) << QStringList();
    }

    void mappedAccountList()
    {
        QFETCH(QJsonValue, listed);
        QFETCH(QStringList, expected);

        if (!listed.isUndefined())
            script("RbacMappedAccounts", mappedAccounts(listed));
        auto a = makeService();
        // Qt Test fails the case if an expected message never comes, so these lines check the log
        // as well. They must stand before fetch(), which leads to the message.
        if (expected.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, "[Availability] mapped accounts: no parent — admin/standalone");
        else
            QTest::ignoreMessage(QtInfoMsg,
                qPrintable(QStringLiteral("[Availability] own account (%1 other account(s) available)")
                               .arg(expected.size())));
        a->fetch();
        QVERIFY(settle(*a));
        QCOMPARE(entries(*a), expected);
        // The list alone never moves the agent under an administrator.
        QVERIFY(a->isAdmin());
        QCOMPARE(a->accountAdminId(), QString());
    }

    // The second answer has to replace the list and not add to it, or the agent would still be
    // offered accounts that are gone.
    void noParentLeftEmptiesAnEarlierList()
    {
        auto a = makeService();
        a->fetch();
        QVERIFY(settle(*a));
        QCOMPARE(a->mappedAccounts().size(), 2);
        script("RbacMappedAccounts", mappedAccounts(QJsonArray()));
        a->fetch();
        QVERIFY(settle(*a));
        QVERIFY(a->mappedAccounts().isEmpty());
    }

    // -- change announcements -------------------------------------------------------------------

    // A discovery announces once, with everything settled: account, features and overrides.
    // A second fetch also announces its start (loading again), and nothing else in between.
    void oneAnnouncementPerDiscovery_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("adminId");
        QTest::newRow("own account") << ""
                                     << "";
        QTest::newRow("under an administrator (token, features, overrides)") << kNorthwind << kNorthwind;
    }

    void oneAnnouncementPerDiscovery()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, adminId);
        store()->setPreferredAdminId(remembered);
        auto a = makeService();
        // One entry for each signal, true if everything was in place at that moment. The list thus
        // checks both how many announcements came and whether one came too early.
        QList<bool> settledAtSignal;
        connect(a.get(), &AvailabilityService::changed, this, [&] {
            settledAtSignal << (!a->loading() && a->copilotChecked() && a->accountAdminId() == adminId);
        });

        a->fetch();
        QVERIFY(settle(*a));
        QCOMPARE(settledAtSignal, (QList<bool> { true }));

        settledAtSignal.clear();
        a->fetch();
        QVERIFY(settle(*a));
        // The first entry is false because the signal was sent while loading was on again; the
        // second marks the finished discovery.
        QCOMPARE(settledAtSignal, (QList<bool> { false, true }));
    }

    // -- switching ------------------------------------------------------------------------------

    void switchingAccounts()
    {
        auto a = makeService();
        a->fetch();
        QVERIFY(settle(*a));
        // Forgets the discovery's requests, so that the counts below belong to the switches alone.
        sandbox().reset();
        QSignalSpy changed(a.get(), &AvailabilityService::changed);
        bool loadingSeen = false;
        // Samples loading() at each signal, since a short spell of loading during a switch would
        // be over before the checks at the end.
        connect(a.get(), &AvailabilityService::changed, this, [&] { loadingSeen |= a->loading(); });

        // Not listed, or the account already in use: nothing at all.
        a->switchToAccount(QStringLiteral("5c0ffee0-0000-4000-8000-00000000beef"));
        // The empty id stands for the own account, which is already in use here.
        a->switchToAccount(QString());
        QVERIFY(quiet());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(sent().size(), 0);

        a->switchToAccount(kAcme);
        QVERIFY(QTest::qWaitFor([&] { return a->accountAdminId() == kAcme; }, TestWaits::kCeilingMs));
        QVERIFY(quiet());
        QCOMPARE(store()->preferredAdminId(), kAcme);
        // Each is asked exactly once: the availability in the account and a token for it.
        QCOMPARE(ops({ "RbacMyAvailability", "RbacSwitchToAdmin" }),
            (QStringList { "RbacMyAvailability", "RbacSwitchToAdmin" }));
        QCOMPARE(
            sent("RbacSwitchToAdmin").first().variables(), (QJsonObject { { "target_admin_id", kAcme } }));
        QVERIFY(!a->isAdmin());
        QCOMPARE(store()->tenantId, kAcme);
        QVERIFY(!store()->tenantToken.isEmpty());

        // Going back drops the minted token and the remembered choice, and the tenant is the
        // agent's own id again.
        a->switchToAccount(QString());
        QVERIFY(quiet());
        QVERIFY(a->isAdmin());
        QCOMPARE(store()->preferredAdminId(), QString());
        QCOMPARE(store()->tenantId, kAgentId);
        QVERIFY(store()->tenantToken.isEmpty());
        QVERIFY(!loadingSeen);
    }

    // -- late replies ---------------------------------------------------------------------------

    void lateRepliesDoNotCrossAccountsOrSessions_data()
    {
        // In each row "act" leaves a reply under way, held back for 700 ms, and changes the
        // account or the session meanwhile. "check" runs after that reply has come and looks for
        // traces of it.
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<Step>("act");
        QTest::addColumn<Step>("check");

        QTest::newRow("discovery answered after sign-out")
            << QString() << Step([](AvailabilityService& a, Store&) {
                   delay("RbacMappedAccounts", 700);
                   a.fetch();
                   // Gives the request time to reach the sandbox, so that reset() comes between it
                   // and its answer.
                   QTest::qWait(200);
                   a.reset();
               })
            << Step([](AvailabilityService& a, Store& s) {
                   QVERIFY(a.loading());
                   QVERIFY(s.tenantId.isEmpty());
                   // Features are read once an account is known, so a request for them would show
                   // that the late answer was taken up.
                   QCOMPARE(count("ClientFeatures"), 0);
                   QVERIFY(a.mappedAccounts().isEmpty());
               });
        QTest::newRow("discovery answered after the agent chose an account")
            << QString() << Step([](AvailabilityService& a, Store&) {
                   // A complete discovery comes first because switchToAccount() ignores an account
                   // that has not been listed.
                   a.fetch();
                   QVERIFY(QTest::qWaitFor([&] { return !a.loading(); }, TestWaits::kCeilingMs));
                   QVERIFY(quiet());
                   // The late answer lists no account any more: applied, it would undo the choice.
                   fault({ { "delay_ms", 700 }, { "body", mappedAccounts(QJsonArray()) } },
                       "RbacMappedAccounts");
                   a.fetch();
                   QTest::qWait(200);
                   a.switchToAccount(kNorthwind);
               })
            << Step([](AvailabilityService& a, Store& s) {
                   QCOMPARE(a.accountAdminId(), kNorthwind);
                   QCOMPARE(s.tenantId, kNorthwind);
                   QVERIFY(!a.loading());
               });
        QTest::newRow("token minted for the account just left")
            << kNorthwind << Step([](AvailabilityService& a, Store&) {
                   delay("RbacSwitchToAdmin", 700);
                   a.fetch();
                   // Leaves the account only once the token request has arrived; otherwise no
                   // token might be on its way.
                   QVERIFY(QTest::qWaitFor(
                       [&] { return count("RbacSwitchToAdmin") == 1; }, TestWaits::kCeilingMs));
                   a.switchToAccount(QString());
               })
            << Step([](AvailabilityService& a, Store& s) {
                   QVERIFY(a.isAdmin());
                   QCOMPARE(s.tenantId, kAgentId);
                   QVERIFY(s.tenantToken.isEmpty());
                   // A token taken up late would need renewing, so a renewal timer would also give
                   // it away.
                   QVERIFY(!a.findChild<QTimer*>("tenantRenewal"));
               });
        QTest::newRow("features of the account just left")
            << QString() << Step([](AvailabilityService& a, Store&) {
                   a.fetch();
                   QVERIFY(QTest::qWaitFor([&] { return !a.loading(); }, TestWaits::kCeilingMs));
                   QVERIFY(quiet());
                   // The first discovery has read features already, so the record is emptied for
                   // the count below to mean the delayed request.
                   sandbox().reset();
                   delay("ClientFeatures", 700);
                   a.fetch();
                   QVERIFY(
                       QTest::qWaitFor([&] { return count("ClientFeatures") == 1; }, TestWaits::kCeilingMs));
                   a.switchToAccount(kNorthwind);
               })
            << Step([](AvailabilityService& a, Store&) {
                   // Northwind holds AI suggestions; the own account's late answer would drop them.
                   QVERIFY(a.copilotEnabled());
                   QCOMPARE(a.accountAdminId(), kNorthwind);
               });
        QTest::newRow("member overrides of the account just left")
            << kNorthwind << Step([](AvailabilityService& a, Store&) {
                   // Applied to the own account, these overrides would turn AI suggestions on and
                   // dialer access off, and the check looks at both.
                   fault({ { "delay_ms", 700 },
                             { "body",
                                 reply("orvix_rbac_member_feature_override",
                                     QJsonArray { QJsonObject { { "feature_keys",
                                         QJsonArray { "ai-recommendation", "!orvix-dialer" } } } }) } },
                       "MemberOverride");
                   a.fetch();
                   QVERIFY(
                       QTest::qWaitFor([&] { return count("MemberOverride") == 1; }, TestWaits::kCeilingMs));
                   a.switchToAccount(QString());
               })
            << Step([](AvailabilityService& a, Store& s) {
                   QVERIFY(a.isAdmin());
                   QVERIFY(a.dialerAccess());
                   QVERIFY(!a.copilotEnabled());
                   // The cached dialer access must also stay untouched, since it is kept in the
                   // Store outside the service.
                   QVERIFY(s.dialerAccessCached());
               });
    }

    void lateRepliesDoNotCrossAccountsOrSessions()
    {
        QFETCH(QString, remembered);
        QFETCH(Step, act);
        QFETCH(Step, check);

        store()->setPreferredAdminId(remembered);
        auto a = makeService();
        act(*a, *store());
        // Counted from the end of "act", 800 ms outlast the 700 ms delay, so the late reply is in
        // before the check. quiet() then waits for whatever that reply may have set off.
        QTest::qWait(800);
        QVERIFY(quiet());
        check(*a, *store());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilityDiscovery)
#include "tst_AvailabilityDiscovery.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Presence against the sandbox: the modes, the busy flag, the availability writes and their
// fallbacks, the toggle, and the readiness pushes to the routing service with their key.
#include <QCoreApplication>
#include <memory>

#include "AvailabilityService.h"
#include "AvailabilityTestSupport.h"
#include "DebugMode.h"

using namespace AvailabilityTest;

// Drives an AvailabilityService against the sandbox backend and checks two sides of each action:
// what the service says of itself, and which requests the sandbox recorded. A test puts its
// starting state in the session's store, builds the service, acts, waits on quiet() for the
// traffic to stop, then reads sent(), count() or kestrinState(). Two values must be kept apart
// here: the mode (available, away, dnd) that the agent picks, and the availability held in the
// account's record, which can differ while the mode stays the same.
class TestAvailabilityPresence : public QObject
{
    Q_OBJECT
    std::unique_ptr<Session> m_session;

    Store* store() const { return m_session->store(); }
    // Builds the service on the session's shared store, so a mode a test wants to start from has
    // to be stored before this call; tests that change the store afterwards do so to see the
    // running service follow.
    std::unique_ptr<AvailabilityService> makeService()
    {
        return std::make_unique<AvailabilityService>(m_session->gql(), store());
    }
    // The exact query string of a readiness push, so the order of the parameters counts too. For
    // readiness(false, "dnd") it ends in "ready=false&mode=dnd". The client is the agent's own id
    // in every case, which makes any comparison fail if an administrator's id were sent instead.
    QString readiness(bool ready, const QString& mode) const
    {
        return QStringLiteral("client_id=%1&device_id=%2&ready=%3&mode=%4")
            .arg(kAgentId, store()->deviceId(), ready ? QStringLiteral("true") : QStringLiteral("false"),
                mode);
    }
    // Settles the account; `remembered` puts the agent under that administrator.
    void settle(AvailabilityService& a, const QString& remembered = QString())
    {
        // The preference must be in the store before fetch(), which settles the account by it. The
        // default empty value also clears a preference left from before.
        store()->setPreferredAdminId(remembered);
        a.fetch();
        QVERIFY(QTest::qWaitFor([&] { return !a.loading(); }, TestWaits::kCeilingMs));
        QVERIFY(quiet());
        // Drops the requests the discovery made, so that a test's counts start from zero with its
        // own actions.
        sandbox().reset();
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<Session>(this);
    }

    // Qt Test runs this before each data row as well as before each plain test, so no row builds
    // on the requests or the service of the row before it.
    void init() { QVERIFY(m_session->restart()); }

    // -- modes ----------------------------------------------------------------------------------

    void setModeNormalisesAndReports_data()
    {
        // Each row starts from a mode other than the one it should end in, since setting the
        // current mode does nothing. The unknown words start from "dnd" for that reason: "busy"
        // becomes "away", and from "away" there would be no change to observe. Both "available"
        // and "away" count as available; "dnd" alone does not.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("available");

        QTest::newRow("away to available") << "away"
                                           << "available"
                                           << "available" << true;
        QTest::newRow("away to dnd") << "away"
                                     << "dnd"
                                     << "dnd" << false;
        QTest::newRow("dnd to away") << "dnd"
                                     << "away"
                                     << "away" << true;
        QTest::newRow("unknown word is away") << "dnd"
                                              << "busy"
                                              << "away" << true;
        QTest::newRow("empty is away") << "dnd"
                                       << ""
                                       << "away" << true;
        QTest::newRow("other letter case is away") << "dnd"
                                                   << "Available"
                                                   << "away" << true;
    }

    // One setMode() has four effects: the mode is stored, the change announced, the availability
    // written with the agent's own token, and the readiness pushed. No fetch() comes first, so
    // none of them may depend on a settled account.
    void setModeNormalisesAndReports()
    {
        QFETCH(QString, from);
        QFETCH(QString, requested);
        QFETCH(QString, mode);
        QFETCH(bool, available);

        store()->setPresenceMode(from);
        auto a = makeService();
        QCOMPARE(a->mode(), from);
        QSignalSpy changed(a.get(), &AvailabilityService::changed);
        a->setMode(requested);

        QCOMPARE(a->mode(), mode);
        QCOMPARE(store()->presenceMode(), mode);
        QCOMPARE(a->isAvailable(), available);
        // Checked before quiet() lets the event loop run, so the signal has to come from setMode()
        // itself and not from a reply. A second signal at this point would fail as well.
        QCOMPARE(changed.count(), 1);
        QVERIFY(quiet());
        const QList<Sent> writes = sent(QStringLiteral("RbacSetMyAvailability"));
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().variables(), (QJsonObject { { "is_available", available } }));
        QCOMPARE(writes.first().bearer(), m_session->ownToken());
        const QList<Sent> pushes = sent(kSetAvailability);
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.first().query, readiness(mode != "dnd", mode));
    }

    // The other half of the rule above: without a change there is no signal, no log line and no
    // request of any kind, as sent() without a name lists them all.
    void setModeToTheCurrentModeDoesNothing()
    {
        store()->setPresenceMode(QStringLiteral("dnd"));
        auto a = makeService();
        QSignalSpy changed(a.get(), &AvailabilityService::changed);
        LogCapture log(LogCapture::Output::PassedOn);
        a->setMode(QStringLiteral("dnd"));
        QVERIFY(quiet());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(sent().size(), 0);
        QVERIFY(!log.contains("presence status"));
    }

    // -- readiness push -------------------------------------------------------------------------

    void readinessQueryForEveryModeAndBusyState_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("busy");
        // Three modes by two busy states give six rows. The device is ready in two of them,
        // "available" and "away" while idle; "dnd" or a call is enough to make it not ready.
        for (const char* mode : { "available", "away", "dnd" }) {
            QTest::addRow("%s, idle", mode) << mode << false;
            QTest::addRow("%s, busy", mode) << mode << true;
        }
    }

    void readinessQueryForEveryModeAndBusyState()
    {
        QFETCH(QString, mode);
        QFETCH(bool, busy);

        store()->setPresenceMode(mode);
        auto a = makeService();
        a->setBusy(busy);
        QVERIFY(quiet());
        // Outside "dnd" setBusy() pushes by itself. Its push has to be finished and forgotten
        // here, or the single push expected of resyncKestrin() would be counted as two.
        sandbox().reset();
        a->resyncKestrin();
        QVERIFY(quiet());

        const QList<Sent> pushes = sent(kSetAvailability);
        QCOMPARE(pushes.size(), 1);
        const Sent& push = pushes.first();
        QCOMPARE(push.query, readiness(mode != "dnd" && !busy, mode));
        QCOMPARE(push.header("X-API-KEY"), AvailabilityService::kestrinApiKey(store()));
        // The routing service knows the client by its API key; the account's bearer token must not
        // travel with it. An absent header reads as an empty string.
        QCOMPARE(push.header("Authorization"), QString());
        QCOMPARE(push.header("Content-Type"), QStringLiteral("application/json"));
        QCOMPARE(push.rawBody, QByteArray("{}"));
        // The request alone does not show that the service took it in, so the device's entry, kept
        // under "agent/device", is read back as well.
        const QJsonObject device
            = kestrinState()["devices"].toObject()[kAgentId + "/" + store()->deviceId()].toObject();
        QCOMPARE(device["ready"].toBool(), mode != "dnd" && !busy);
    }

    // In "dnd" the device is not ready whether busy or not, so a busy change has nothing to tell
    // the routing service. The flag is kept all the same. The three calls end on busy, and the
    // first push after leaving "dnd" therefore says ready=false; had the flag been lost, it would
    // say true.
    void busyInDndPushesNothingUntilTheModeChanges()
    {
        store()->setPresenceMode(QStringLiteral("dnd"));
        auto a = makeService();
        {
            // The capture ends with this block because the lines it must not find are expected
            // further down, once the mode has changed.
            LogCapture log(LogCapture::Output::PassedOn);
            a->setBusy(true);
            a->setBusy(false);
            a->setBusy(true);
            QVERIFY(quiet());
            QCOMPARE(count(kSetAvailability), 0);
            QVERIFY(!log.contains("device busy="));
        }
        // The stored flag counts once the mode allows readiness again.
        a->setMode(QStringLiteral("available"));
        // A starved client may send the push after the sandbox has been still for a while.
        QTRY_COMPARE_WITH_TIMEOUT(count(kSetAvailability), 1, TestWaits::kCeilingMs);
        QVERIFY(quiet());
        QCOMPARE(sent(kSetAvailability).last().query, readiness(false, "available"));

        // Outside "dnd" every call pushes, changed or not.
        QTest::ignoreMessage(QtInfoMsg, "[Availability] device busy= true (kestrin ready= false )");
        // Expected once for each of the two calls, as an expected message that does not come fails
        // the test. With the push from setMode() that makes 1 + 2 = 3. A third call in a row could
        // break the count, since a newer push replaces one still waiting.
        QTest::ignoreMessage(QtInfoMsg, "[Availability] device busy= true (kestrin ready= false )");
        a->setBusy(true);
        a->setBusy(true);
        QTRY_COMPARE_WITH_TIMEOUT(count(kSetAvailability), 3, TestWaits::kCeilingMs);
        QVERIFY(quiet());
        QCOMPARE(count(kSetAvailability), 3);
    }

    // The first call shows the line is absent outside debug mode. In debug mode the pair of calls
    // must log it once, for the busy one; a line for the idle one would make the count 2.
    void busyLogsItsDebugLineOnlyInDebugMode()
    {
        auto a = makeService();
        const QString line = QStringLiteral("[DEBUG] set ready=false while busy");
        {
            LogCapture log(LogCapture::Output::PassedOn);
            a->setBusy(true);
            QVERIFY(!log.contains(line));
        }
        gDebugMode = true;
        LogCapture log(LogCapture::Output::PassedOn);
        a->setBusy(true);
        a->setBusy(false);
        // Set back before the comparison, because a failing QCOMPARE leaves the function at once
        // and this global would stay on for the tests that follow.
        gDebugMode = false;
        QCOMPARE(log.lines().filter(line).size(), 1);
        QVERIFY(quiet());
    }

    // Three changes, two pushes. "Busy, away" goes out at once and is held by the delay; "idle,
    // away" waits behind it and is replaced by "idle, available" before it can leave. Sending all
    // three side by side could let the slow first one arrive last and leave an idle agent marked
    // not ready.
    void pushesReachTheServiceInOrderWithOnlyTheLatestWaiting()
    {
        auto a = makeService();
        // The first push is slow; the changes after it must neither overtake it nor all be sent.
        delay(kSetAvailability, 800);
        a->setBusy(true);
        a->setBusy(false);
        a->setMode(QStringLiteral("available"));
        // Outlasts the 800 ms delay by 100 ms, so the first push has its answer and the waiting
        // one can go before the sandbox is asked whether it is still.
        QTest::qWait(900);
        QVERIFY(quiet());

        const QList<Sent> pushes = sent(kSetAvailability);
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(pushes.at(0).query, readiness(false, "away"));
        QCOMPARE(pushes.at(1).query, readiness(true, "available"));
        const QJsonObject k = kestrinState();
        // The order in which the service applied the pushes, which matters more than the order in
        // which they were sent: the last one applied decides the state the device is left in.
        const QJsonArray applied = k["applied"].toArray();
        QCOMPARE(applied.size(), 2);
        QCOMPARE(applied.at(0).toObject()["ready"].toBool(), false);
        QCOMPARE(applied.at(1).toObject()["ready"].toBool(), true);
        QCOMPARE(k["devices"].toObject()[kAgentId + "/" + store()->deviceId()].toObject()["mode"].toString(),
            "available");
    }

    // The first push (busy, ready=false) gets the 503 while the second (idle, ready=true) waits
    // its turn. A failure must free the queue as a success does, or the second would never be sent
    // and its OK line would be missing.
    void aFailedPushIsLoggedAndTheNextOneStillGoesOut()
    {
        auto a = makeService();
        fault({ { "status", 503 } }, kSetAvailability);
        // A pattern, as the text of the error after the ids is not fixed here, only that there is
        // some. The ids themselves must be in the line.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^\\[Availability\\] Kestrin set_availability\\(ready= false \\) FAILED for "
                               "clientId= %1 deviceId= %2 : .+")
                    .arg(kAgentId, store()->deviceId())));
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(
                QStringLiteral("[Availability] Kestrin set_availability ready= true OK for clientId= %1 "
                               "deviceId= %2")
                    .arg(kAgentId, store()->deviceId())));
        a->setBusy(true);
        a->setBusy(false);
        QVERIFY(quiet());
        QCOMPARE(count(kSetAvailability), 2);
    }

    // Covers the order in which a key is chosen: the environment, then the saved setting, then the
    // built-in one. The expectations are worked out from the variable, so the test holds on
    // machines with and without it. Debug mode is on during the pushes so that the extra lines are
    // searched for keys too.
    void theApiKeyIsASettingAndNeverLogged()
    {
        const QString fromEnvironment = qEnvironmentVariable("ORVIX_KESTRIN_API_KEY");
        QCOMPARE(store()->kestrinApiKey(), kBuiltInApiKey);
        QCOMPARE(AvailabilityService::kestrinApiKey(store()),
            fromEnvironment.isEmpty() ? kBuiltInApiKey : fromEnvironment);

        auto a = makeService();
        gDebugMode = true;
        LogCapture log(LogCapture::Output::PassedOn);
        a->setBusy(true); // accepted
        QVERIFY(quiet());
        // A key saved in the settings replaces the built-in one (the environment wins over both);
        // the sandbox then refuses it and the failure is logged.
        store()->setKestrinApiKey(QStringLiteral("zx81saved0key"));
        // Goes through the same service object as the push before it, so the key has to be looked
        // up for each push and not kept from construction.
        a->setBusy(false);
        QVERIFY(quiet());
        gDebugMode = false;
        const QList<Sent> pushes = sent(kSetAvailability);
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(
            pushes.at(0).header("X-API-KEY"), fromEnvironment.isEmpty() ? kBuiltInApiKey : fromEnvironment);
        QCOMPARE(pushes.at(1).header("X-API-KEY"),
            fromEnvironment.isEmpty() ? QStringLiteral("zx81saved0key") : fromEnvironment);
        // Without the variable the second push carries the saved key and is refused. With it both
        // pushes carry the environment's key, and no failure may be logged.
        QCOMPARE(log.contains("FAILED for clientId="), fromEnvironment.isEmpty());
        QVERIFY(log.contains("OK for clientId="));
        for (const QString& key : { kBuiltInApiKey, QStringLiteral("zx81saved0key"), fromEnvironment }) {
            // An unset variable gives an empty string, which every log line contains; searching
            // for it would fail the test for nothing.
            if (!key.isEmpty())
                QVERIFY2(!log.contains(key), qPrintable(log.lines().filter(key).join('\n')));
        }
        // The key is a stored setting, and this test itself begins by expecting the built-in one
        // there, so it is put back.
        store()->setKestrinApiKey(kBuiltInApiKey);
    }

    void theHeartbeatAcknowledgementUrlAndKey()
    {
        QCOMPARE(AvailabilityService::heartbeatAckUrl(), sandbox().url("kestrin") + "/heartbeat_ack");
        const QString connection
            = sandbox().admin("POST", "grpc/connect", { { "client_id", kAgentId } }).value("connection_id").toString();
        QVERIFY(!connection.isEmpty());
        // Returns the error of the request, so an empty string means accepted. The starting
        // "pending" tells a callback that has not run from one that ran without an error.
        const auto ack = [&](const QString& key, const QString& device) {
            QString result = "pending";
            m_session->gql()->postWithApiKey(AvailabilityService::heartbeatAckUrl() + "?client_device=" + device,
                key, [&](const QJsonObject&, const QString& error) { result = error; });
            return QTest::qWaitFor([&] { return result != "pending"; }, TestWaits::kCeilingMs)
                ? result
                : QStringLiteral("no answer");
        };
        const QString key = AvailabilityService::kestrinApiKey(store());
        QCOMPARE(ack(key, connection), QString());
        // Uses the connection that was accepted a moment ago, so the key is the one thing wrong
        // with the request. The next check turns it round: a good key with an unknown connection.
        QVERIFY(!ack(QStringLiteral("wrong-key"), connection).isEmpty());
        // A connection the gateway does not know is refused.
        QVERIFY(!ack(key, QStringLiteral("conn-7")).isEmpty());
        // One entry after three requests: the refused ones have left nothing behind.
        QCOMPARE(kestrinState()["acks"].toArray(), QJsonArray { connection });
    }

    // Working under an administrator changes the account the service reads, not the identity of
    // the device: the account is Northwind while the push still names the agent.
    void underAnAdministratorTheDeviceStillReportsTheAgent()
    {
        auto a = makeService();
        settle(*a, kNorthwind);
        QCOMPARE(a->accountAdminId(), kNorthwind);
        a->resyncKestrin();
        QVERIFY(quiet());
        QCOMPARE(sent(kSetAvailability).last().query, readiness(true, "away"));
    }

    // The service is built while signed in and then loses its credentials. The mode is still
    // stored, being the agent's choice and not the account's, but none of the three calls that
    // push otherwise may reach the routing service.
    void signedOutNothingIsPushed()
    {
        auto a = makeService();
        store()->clearAuth();
        a->setMode(QStringLiteral("available"));
        a->setBusy(true);
        a->resyncKestrin();
        QVERIFY(quiet());
        QCOMPARE(store()->presenceMode(), QStringLiteral("available"));
        QCOMPARE(count(kSetAvailability), 0);
    }

    // -- availability writes --------------------------------------------------------------------

    void availabilityWritesAndTheirFallbacks_data()
    {
        // "rbacWrite" is how the role service answers: empty for its normal answer, "schema" when
        // it does not know the mutation, "other" for any other error. Only "schema" leads on to a
        // write of the mapping row, and only if the account has one. "expectedOps" lists the
        // writes in the order sent, separated by blanks; empty means none.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("rbacWrite");
        QTest::addColumn<QString>("expectedOps");
        QTest::addColumn<QString>("expectedPath");

        QTest::newRow("own account: the role service") << "own"
                                                       << ""
                                                       << "RbacSetMyAvailability"
                                                       << "/orvix/v1/graphql";
        QTest::newRow("mapped, role service unknown: the mapping row")
            << "mapped"
            << "schema"
            << "RbacSetMyAvailability UpdateMyAvailability"
            << "/orvix/v1/graphql";
        QTest::newRow("own account, role service unknown: no row to write") << "own"
                                                                            << "schema"
                                                                            << "RbacSetMyAvailability"
                                                                            << "/orvix/v1/graphql";
        QTest::newRow("mapped, other failure: logged only") << "mapped"
                                                            << "other"
                                                            << "RbacSetMyAvailability"
                                                            << "/orvix/v1/graphql";
        QTest::newRow("legacy mapping: the legacy table") << "legacy"
                                                          << ""
                                                          << "UpdateMyAvailabilityLegacy"
                                                          << "/zephel/v1/graphql";
        QTest::newRow("legacy mapping without a row id: nothing") << "legacy without id"
                                                                  << ""
                                                                  << ""
                                                                  << "";
    }

    void availabilityWritesAndTheirFallbacks()
    {
        QFETCH(QString, setup);
        QFETCH(QString, rbacWrite);
        QFETCH(QString, expectedOps);
        QFETCH(QString, expectedPath);

        auto a = makeService();
        if (setup == "own") {
            settle(*a);
        } else if (setup == "mapped") {
            settle(*a, kNorthwind);
        } else {
            // Discovery tries the role service, then the mapping table, then the legacy table.
            // Both of the first two have to report an unknown schema before it gets to the legacy
            // one; with the first alone refused it stops at the mapping table.
            fail("RbacMappedAccounts", schemaError("rbac_mapped_accounts"));
            fail("GetMyMapping", schemaError("orvix_rbac_user_mapping"));
            // A row that names the account but has no id of its own: discovery still ends up on
            // the legacy table, yet there is no row the write could address.
            if (setup == "legacy without id")
                script("GetMyMappingLegacy",
                    reply("rbac_user_mapping",
                        QJsonArray {
                            QJsonObject { { "is_available", true }, { "account_admin_id", kAcme } } }));
            settle(*a);
            QVERIFY(a->legacy());
        }
        if (rbacWrite == "schema")
            fail("RbacSetMyAvailability", schemaError("rbac_set_my_availability"));
        else if (rbacWrite == "other")
            fail("RbacSetMyAvailability", QStringLiteral("database is restarting"));
        // An own account has no mapping row to fall back to, so an unknown mutation ends in the
        // same warning as any other failure. A mapped account gets the warning about the direct
        // mutation instead.
        if (rbacWrite == "other" || (rbacWrite == "schema" && setup == "own"))
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^\\[Availability\\] writeDbAvailability FAILED: "));
        if (rbacWrite == "schema" && setup == "mapped")
            QTest::ignoreMessage(
                QtWarningMsg, "[Availability] rbac_set_my_availability unavailable — using direct mutation");

        a->setMode(QStringLiteral("dnd"));
        QVERIFY(quiet());
        const QStringList writes
            = ops({ "RbacSetMyAvailability", "UpdateMyAvailability", "UpdateMyAvailabilityLegacy" });
        QCOMPARE(writes.join(' '), expectedOps);
        // The mode is stored and pushed whatever the write does.
        QCOMPARE(store()->presenceMode(), QStringLiteral("dnd"));
        QCOMPARE(sent(kSetAvailability).last().query, readiness(false, "dnd"));
        // The row without an id ends here, as there is no last write to look at.
        if (writes.isEmpty())
            return;
        const Sent last = sent(writes.last()).last();
        QCOMPARE(last.path, expectedPath);
        QCOMPARE(last.bearer(), m_session->ownToken());
        QCOMPARE(last.variables()["is_available"], QJsonValue(false));
        // The role service's mutation carries the availability alone and goes by the token. The
        // two table mutations have to name the member whose row they change.
        if (last.op != "RbacSetMyAvailability")
            QCOMPARE(last.variables()["member_user_id"].toString(), kAgentId);
    }

    // -- back to work from the offline card -----------------------------------------------------

    void goAvailableSendsTheAvailabilityAgain_data()
    {
        QTest::addColumn<QString>("setup"); // "rbac" or "legacy"
        QTest::addColumn<QJsonObject>("writeFault"); // empty: the backend's own answer
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("available"); // after the press
        QTest::addColumn<bool>("stillUnavailable");
        QTest::addColumn<bool>("notSent");

        // The two flags at the end exclude each other: "stillUnavailable" needs an answer from the
        // record that says no, "notSent" stands for a write that brought no answer back. Neither
        // is set when the record follows.
        QTest::newRow("away, record unavailable: sent again, the record follows")
            << "rbac" << QJsonObject() << "RbacSetMyAvailability" << true << false << false;
        QTest::newRow("away, legacy row unavailable: sent again to the legacy table")
            << "legacy" << QJsonObject() << "UpdateMyAvailabilityLegacy" << true << false << false;
        QTest::newRow("away, the record stays unavailable: said so")
            << "rbac"
            << QJsonObject { { "body",
                   reply("rbac_set_my_availability", QJsonObject { { "is_available", false } }) } }
            << "RbacSetMyAvailability" << false << true << false;
        // Nothing was read back: not said to be the record's answer.
        QTest::newRow("away, the write fails: not sent")
            << "rbac" << QJsonObject { { "error", "database is restarting" } } << "RbacSetMyAvailability"
            << false << false << true;
        QTest::newRow("away, service unavailable: not sent")
            << "rbac" << QJsonObject { { "status", 503 } } << "RbacSetMyAvailability" << false << false
            << true;
        QTest::newRow("away, the legacy write fails: not sent")
            << "legacy" << QJsonObject { { "error", "database is restarting" } }
            << "UpdateMyAvailabilityLegacy" << false << false << true;
    }

    // The agent's mode is "away", which counts as available, but the account's record says
    // unavailable and dialling is blocked. setMode() could not mend that, as the mode is already
    // right; goAvailable() writes the availability again and takes over what the record answers.
    void goAvailableSendsTheAvailabilityAgain()
    {
        QFETCH(QString, setup);
        QFETCH(QJsonObject, writeFault);
        QFETCH(QString, write);
        QFETCH(bool, available);
        QFETCH(bool, stillUnavailable);
        QFETCH(bool, notSent);

        auto a = makeService();
        // Run before the press and again after it. Unlike settle() it keeps the remembered
        // administrator and does not reset the sandbox, so the record and the counts carry over.
        // The legacy refusals are set up on each run so that both discoveries end on the legacy
        // table.
        const auto discover = [&] {
            if (setup == "legacy") {
                fail("RbacMappedAccounts", schemaError("rbac_mapped_accounts"));
                fail("GetMyMapping", schemaError("orvix_rbac_user_mapping"));
                // The legacy row's account, with the dialer.
                script("ClientFeatures",
                    reply("orvix_client",
                        QJsonArray { QJsonObject { { "features_enabled",
                            QJsonObject { { "features", QJsonArray { "orvix-dialer" } } } } } }));
            }
            a->fetch();
            QVERIFY(QTest::qWaitFor([&] { return !a->loading(); }, TestWaits::kCeilingMs));
            QVERIFY(quiet());
        };
        if (setup == "legacy") {
            discover(); // the legacy row says unavailable
        } else {
            settle(*a, kNorthwind);
            // The administrator's side marks the agent unavailable; presence stays "away".
            bool done = false;
            // Sent straight through the client and past the service, so the record changes without
            // the service's mode or availability knowing of it until the next discovery.
            m_session->gql()->request(sandbox().url(QStringLiteral("gql")),
                QStringLiteral("mutation RbacSetMyAvailability($is_available: Boolean!) { "
                               "rbac_set_my_availability(is_available: $is_available) { is_available } }"),
                { { QStringLiteral("is_available"), false } }, m_session->ownToken(),
                [&](const QJsonObject&, const QString&) { done = true; });
            QVERIFY(QTest::qWaitFor([&] { return done; }, TestWaits::kCeilingMs));
            discover();
        }
        QCOMPARE(a->mode(), QStringLiteral("away"));
        // The state the offline card is for: the account has the dialer, and the record alone
        // stands in the way of dialling.
        QVERIFY(!a->isAvailable() && !a->canDial() && a->dialerAccess());
        QVERIFY(quiet());
        // Counted as a difference, since the set-up's own mutation is already on record in the
        // "rbac" rows.
        const int writesBefore = count(write);
        const int pushesBefore = count(kSetAvailability);

        if (!writeFault.isEmpty())
            AvailabilityTest::fault(writeFault, write);
        if (stillUnavailable)
            QTest::ignoreMessage(
                QtWarningMsg, "[Availability] the account's availability record still says unavailable");
        if (notSent)
            QTest::ignoreMessage(QtWarningMsg, "[Availability] the availability could not be sent again");
        QSignalSpy changed(a.get(), &AvailabilityService::changed);
        a->goAvailable();
        QVERIFY(quiet());

        QCOMPARE(a->mode(), QStringLiteral("away"));
        QCOMPARE(count(write), writesBefore + 1);
        const Sent sentAgain = sent(write).last();
        QCOMPARE(sentAgain.variables()["is_available"], QJsonValue(true));
        QCOMPARE(sentAgain.bearer(), m_session->ownToken());
        QCOMPARE(a->isAvailable(), available);
        QCOMPARE(a->canDial(), available);
        QCOMPARE(a->stillUnavailable(), stillUnavailable);
        QCOMPARE(a->availabilityNotSent(), notSent);
        QVERIFY(!changed.isEmpty());
        // Readiness changes only with the mode.
        QCOMPARE(count(kSetAvailability), pushesBefore);
        if (!available)
            return;
        // The record followed: a fresh discovery reads it available.
        discover();
        // Read back by a new discovery, which shows that the record itself changed and not just
        // the service's copy of it.
        QVERIFY(a->isAvailable());
        QVERIFY(!a->stillUnavailable());
    }

    // -- toggle ---------------------------------------------------------------------------------

    void toggleNeedsAMappingRow()
    {
        auto a = makeService();
        settle(*a);
        QVERIFY(a->mappingId().isEmpty());
        QSignalSpy changed(a.get(), &AvailabilityService::changed);
        a->toggle();
        QVERIFY(quiet());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(sent().size(), 0);
    }

    void toggleFlipsTheRowAndIgnoresASecondCallInFlight_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::newRow("mapping table") << false << "UpdateMyAvailability"
                                       << "/orvix/v1/graphql";
        QTest::newRow("legacy table") << true << "UpdateMyAvailabilityLegacy"
                                      << "/zephel/v1/graphql";
    }

    // toggle() marks itself as updating before it returns, and a call made meanwhile is dropped.
    // Starting from true, the one write asks for false and the value ends false; a second write
    // would show in the count, and could turn the value back.
    void toggleFlipsTheRowAndIgnoresASecondCallInFlight()
    {
        QFETCH(bool, legacy);
        QFETCH(QString, op);
        QFETCH(QString, path);

        auto a = makeService();
        if (legacy) {
            fail("RbacMappedAccounts", schemaError("rbac_mapped_accounts"));
            fail("GetMyMapping", schemaError("orvix_rbac_user_mapping"));
            settle(*a);
        } else {
            // Through the mapping table, which holds a row the toggle can flip.
            fail("RbacMappedAccounts", schemaError("rbac_mapped_accounts"));
            settle(*a);
        }
        QCOMPARE(a->legacy(), legacy);
        const bool before = a->isAvailable();
        const QString mode = a->mode();

        a->toggle();
        QVERIFY(a->updating());
        a->toggle();
        QVERIFY(QTest::qWaitFor([&] { return !a->updating(); }, TestWaits::kCeilingMs));
        QCOMPARE(a->isAvailable(), !before);
        QCOMPARE(a->mode(), mode);
        QVERIFY(quiet());
        const QList<Sent> writes = sent(op);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().path, path);
        QCOMPARE(writes.first().variables(),
            (QJsonObject { { "member_user_id", kAgentId }, { "is_available", !before } }));
        // toggle() changes the record and leaves the mode alone, and readiness follows the mode
        // and the busy flag, so there is nothing to push.
        QCOMPARE(count(kSetAvailability), 0);
    }

    void aFailedToggleReportsAndKeepsTheValue()
    {
        auto a = makeService();
        settle(*a, kNorthwind);
        const bool before = a->isAvailable();
        QSignalSpy errors(a.get(), &AvailabilityService::error);
        fail("UpdateMyAvailability", QStringLiteral("row is locked"));
        // The log gives the length of the backend's text, 13 characters for "row is locked", and
        // not the text itself; the error signal carries it whole.
        QTest::ignoreMessage(QtWarningMsg, "[Availability] toggle FAILED: <13 chars>");
        a->toggle();
        QVERIFY(errors.wait(TestWaits::kCeilingMs));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("row is locked"));
        QCOMPARE(a->isAvailable(), before);
        QVERIFY(!a->updating());
    }

    // An update that returned no row wrote nothing: the availability stands as it was, and that
    // is no failure; a row returned without its availability is one that says no.
    void aToggleReadsTheRowItReturned_data()
    {
        // "edit" changes the sandbox's reply on its way back: "empty" leaves the list of returned
        // rows without any, "drop" takes the one field out of the row. The first keeps the old
        // value, the second reads as false.
        QTest::addColumn<QJsonObject>("edit");
        QTest::addColumn<int>("available"); // -1: as it was
        QTest::newRow("no row returned")
            << QJsonObject { { "path", "update_orvix_rbac_user_mapping.returning" }, { "op", "empty" } }
            << -1;
        QTest::newRow("the row without its availability") << QJsonObject {
            { "path", "update_orvix_rbac_user_mapping.returning.is_available" }, { "op", "drop" }
        } << 0;
    }
    void aToggleReadsTheRowItReturned()
    {
        QFETCH(QJsonObject, edit);
        QFETCH(int, available);
        auto a = makeService();
        fail("RbacMappedAccounts", schemaError("rbac_mapped_accounts"));
        settle(*a);
        QVERIFY(!a->legacy());
        const bool before = a->isAvailable();
        QSignalSpy errors(a.get(), &AvailabilityService::error);
        sandbox().fault({ { "match", "UpdateMyAvailability" }, { "edit", edit } });
        a->toggle();
        QVERIFY(QTest::qWaitFor([&] { return !a->updating(); }, TestWaits::kCeilingMs));
        // Makes sure the edit took hold; otherwise an ordinary reply might pass for the edited
        // one.
        QVERIFY(lastSent("UpdateMyAvailability").edited);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(a->isAvailable(), available < 0 ? before : available == 1);
    }

    void aToggleAnsweredAfterSignOutIsDropped()
    {
        auto a = makeService();
        // The legacy row is unavailable, so the late answer would make the agent available.
        fail("RbacMappedAccounts", schemaError("rbac_mapped_accounts"));
        fail("GetMyMapping", schemaError("orvix_rbac_user_mapping"));
        settle(*a);
        QVERIFY(a->legacy() && !a->isAvailable());
        delay("UpdateMyAvailabilityLegacy", 600);
        a->toggle();
        a->reset();
        // Made after reset(), which announces a change of its own, so that any signal counted here
        // comes from the late answer.
        QSignalSpy changed(a.get(), &AvailabilityService::changed);
        QVERIFY(m_session->waitForReplies()); // the late answer too
        QCOMPARE(changed.count(), 0);
        QVERIFY(!a->isAvailable());
        // The dropped answer cannot end the update any more, so reset() has to have cleared the
        // flag, or later toggles would be ignored.
        QVERIFY(!a->updating());
    }

    // -- reset ----------------------------------------------------------------------------------

    void resetForgetsTheAccountButKeepsTheMode()
    {
        auto a = makeService();
        settle(*a);
        a->setMode(QStringLiteral("dnd"));
        QVERIFY(a->dialerAccess());
        QSignalSpy changed(a.get(), &AvailabilityService::changed);
        a->reset();
        QCOMPARE(changed.count(), 1);
        QVERIFY(a->loading());
        QVERIFY(!a->canDial());
        QVERIFY(!a->dialerAccess() && !a->dialerAccessChecked() && !a->copilotChecked());
        QVERIFY(!a->isAdmin() && !a->isAvailable());
        QCOMPARE(a->mode(), QStringLiteral("dnd"));
        QVERIFY(quiet());
    }
};

// A core application is enough, as nothing here needs a window. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestAvailabilityPresence)
#include "tst_AvailabilityPresence.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Dialer permissions against the sandbox: phone masking, role labels, what each answer settles
// to (failing closed when there is none), overtaken answers, the 30 s settle, the registration
// of placed calls and the pages of the agent's own call ids.
#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "AvailabilityTestSupport.h"
#include "DialerPermissions.h"

using namespace AvailabilityTest;

namespace {
// The sandbox must not list this id before it is recorded: callIdsReadBack expects it as a new
// first entry ahead of two earlier ones.
const QString kCallId = QStringLiteral("6f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");

// A whole reply body for DialerMyPermissions. One query answers both fields, the role with its
// grants and the roles per account. `grants` maps a permission code to an object as scope() makes
// it, for example "calls.view" to {"scope": "own"}.
QJsonObject permissions(const QJsonArray& roles, const QJsonObject& grants, const QJsonArray& accounts = {})
{
    return QJsonObject { { "data",
        QJsonObject {
            { "dialer_me_permissions", QJsonObject { { "role_codes", roles }, { "grants", grants } } },
            { "dialer_my_accounts", QJsonObject { { "accounts", accounts } } } } } };
}

QJsonObject scope(const char* s)
{
    return { { "scope", s } };
}
} // namespace

// One Session serves the whole class, while each test makes its own DialerPermissions, which
// therefore starts with no role known. A test prepares the sandbox's next answers with script(),
// fail(), fault() or delay() before the call that uses them; a prepared answer is used up, and
// later requests get the backend's own. Then it checks the state, the signals and the requests
// that arrived.
class TestDialerPermissions : public QObject
{
    Q_OBJECT
    std::unique_ptr<Session> m_session;

    Store* store() const { return m_session->store(); }
    std::unique_ptr<DialerPermissions> makePermissions()
    {
        // It reads the token from the session's store, so a test that works under an account fills
        // in the store before it loads.
        return std::make_unique<DialerPermissions>(m_session->gql(), store());
    }
    // True once `changed` has come and the state is settled. A failed answer passes as well, since
    // it also settles, so callers have to check the role or the masking themselves. The wait sees
    // only signals sent after fetch() has returned.
    static bool load(DialerPermissions& p)
    {
        QSignalSpy changed(&p, &DialerPermissions::changed);
        p.fetch();
        return changed.wait(TestWaits::kCeilingMs) && p.settled();
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<Session>(this);
    }

    // Runs before each data row too, so prepared faults and the session of one row don't reach the
    // next.
    void init() { QVERIFY(m_session->restart()); }

    // -- masking and labels -----------------------------------------------------------------------

    void maskPhoneNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");

        // The last ten digits are hidden and what stands before them is the country code: 44
        // 2079460958 leaves "+44". The blanks of the input don't survive.
        QTest::newRow("12 digits with blanks") << "+44 20 7946 0958"
                                               << "+44 XXX-XXX-XXXX";
        QTest::newRow("12 digits with signs") << "+91-98765-43210"
                                              << "+91 XXX-XXX-XXXX";
        // 13 digits less the last ten leave 001, and a '+' is put in front though the input had
        // none.
        QTest::newRow("13 digits") << "001 415 555 0142"
                                   << "+001 XXX-XXX-XXXX";
        // 1 + 10 digits: the bracketed area code belongs to the last ten, so it is hidden as well.
        QTest::newRow("11 digits") << "1 (415) 555-0142"
                                   << "+1 XXX-XXX-XXXX";
        // With ten digits or fewer there is no country code, so the first three stay, in brackets.
        QTest::newRow("10 digits") << "(415) 555-0142"
                                   << "(415) XXX-XXXX";
        // Seven is the fewest that are masked. Four digits are hidden behind seven X, so the
        // result looks the same as for ten digits.
        QTest::newRow("7 digits") << "555-0142"
                                  << "(555) XXX-XXXX";
        // One digit short of the limit, so the text comes back unchanged, blanks included.
        QTest::newRow("6 digits stay") << "55 01 42"
                                       << "55 01 42";
        QTest::newRow("5 digits stay") << "55014"
                                       << "55014";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("a caller's name") << "Rahul Sharma"
                                         << "Rahul Sharma";
        // Letters end a run of digits: 1-800 is only four, too few to mask.
        QTest::newRow("vanity number with letters") << "1-800-FLOWERS-NOW"
                                                    << "1-800-FLOWERS-NOW";
        // Only the number is replaced; the blank and the letter behind it stay where they were.
        QTest::newRow("digits and a non-ASCII letter") << "98765 43210 Ω"
                                                       << "(987) XXX-XXXX Ω";
        // The 2 is not added to the ten digits before "ext"; eleven would have been masked as a
        // country code and a number.
        QTest::newRow("a number with an extension") << "98765 43210 ext 2"
                                                    << "(987) XXX-XXXX ext 2";
        // Each number is masked by its own length, 10 and 12 digits, and the comma and the full
        // stop around them stay.
        QTest::newRow("a number in a sentence") << "Call (415) 555-0142, then +91 98765 43210."
                                                << "Call (415) XXX-XXXX, then +91 XXX-XXX-XXXX.";
        // The runs have 3, 1 and 5 digits ("4-55-12"); counted together they would reach seven.
        QTest::newRow("short runs in words stay") << "Room 101, floor 3, ref 4-55-12"
                                                  << "Room 101, floor 3, ref 4-55-12";
        // The date has 8 digits, enough to be masked as one number, but '/' does not join runs as
        // '-' does, which leaves 2, 2 and 4.
        QTest::newRow("a name and a date stay") << "Asha Verma 12/05/2026"
                                                << "Asha Verma 12/05/2026";
        // Digits of other scripts count too, and the three that stay keep their script.
        QTest::newRow("Arabic-Indic digits, 10") << "٠١٢٣٤٥٦٧٨٩"
                                                 << "(٠١٢) XXX-XXXX";
        QTest::newRow("Devanagari digits, 12") << "+९१ ९८७६५ ४३२१०"
                                               << "+९१ XXX-XXX-XXXX";
        // Each of these digits takes two UTF-16 units in a QString, so the 7 digits are 14 units.
        // Counting or cutting by QChar would get the length wrong and could split a digit in half.
        QTest::newRow("digits outside the BMP, 7") << "𝟓𝟓𝟓-𝟎𝟏𝟒𝟐"
                                                   << "(𝟓𝟓𝟓) XXX-XXXX";
    }

    // The static function masks whatever it is given; whether a number is masked at all depends on
    // the role and is tested through maskPhone() in settledStates().
    void maskPhoneNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(DialerPermissions::maskPhoneNumber(text), masked);
    }

    void roleLabel_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("label");
        QTest::newRow("agent and manager") << QStringList { "agent", "manager" } << "Manager";
        // The rank decides and not the place in the list: "admin" comes last here.
        QTest::newRow("admin wins over all") << QStringList { "agent", "supervisor", "admin" } << "Admin";
        QTest::newRow("supervisor over agent") << QStringList { "agent", "supervisor" } << "Supervisor";
        // An unranked code is shown with its first letter raised. The list's order is kept:
        // sorted, "auditor" would come first.
        QTest::newRow("outside the list: the first") << QStringList { "qa", "auditor" } << "Qa";
        QTest::newRow("exact case only") << QStringList { "Admin", "qa" } << "Admin";
        QTest::newRow("none") << QStringList() << "";
    }

    void roleLabel()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, label);
        QCOMPARE(DialerPermissions::roleLabelFor(codes), label);
    }

    // -- what an answer settles to ----------------------------------------------------------------

    void settledStates_data()
    {
        QTest::addColumn<QJsonObject>("fault"); // empty: the backend's own answer
        QTest::addColumn<bool>("hasRole");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<bool>("ownCallsOnly");
        QTest::addColumn<bool>("canImport");
        // The answer of can() for a code that no row grants: false as soon as there is a role,
        // true without one.
        QTest::addColumn<bool>("canAnything");

        const auto body = [](const QJsonObject& b) { return QJsonObject { { "body", b } }; };
        QTest::newRow("own account: admin with every grant")
            << QJsonObject() << true << "Admin" << false << false << true << false;
        // A role is masked unless it has the unmask grant; the import grant doesn't help with
        // that.
        QTest::newRow("roles without the unmask grant: masked")
            << body(permissions({ "agent", "manager" }, { { "contacts.import", scope("all") } })) << true
            << "Manager" << true << false << true << false;
        // Any scope will do for the unmask grant, here "team". Import is refused, as this role has
        // a grant but not that one.
        QTest::newRow("with the unmask grant: in clear")
            << body(permissions({ "supervisor" }, { { "calls.pii.unmask", scope("team") } })) << true
            << "Supervisor" << false << false << false << false;
        QTest::newRow("own calls with a role: limited")
            << body(permissions({ "qa" }, { { "calls.view", scope("own") } })) << true << "Qa" << true << true
            << false << false;
        // An answer with no roles differs from no answer: the agent has no role set up, so nothing
        // is masked or limited, even though a grant says "own".
        QTest::newRow("own calls without a role: nothing restricted")
            << body(permissions({}, { { "calls.view", scope("own") } })) << false << "" << false << false
            << true << true;
        // Failing closed covers the numbers and the call lists only; can() and the import stay
        // allowed, as for anyone without a role.
        QTest::newRow("the backend fails before any answer: masked and limited")
            << QJsonObject { { "error", "permissions service unavailable" } } << false << "" << true << true
            << true << true;
        QTest::newRow("unreachable before any answer: masked and limited")
            << QJsonObject { { "status", 502 } } << false << "" << true << true << true << true;
        // Valid JSON without the field asked for counts as a failure and not as "no roles", which
        // would show the numbers in clear.
        QTest::newRow("a reply without the permissions: masked and limited")
            << body(QJsonObject { { "data", QJsonObject() } }) << false << "" << true << true << true << true;
        // An HTML page delivered in place of JSON is handled like a backend error.
        QTest::newRow("a captive portal's page: masked and limited")
            << QJsonObject { { "body", "<html>Sign in</html>" }, { "content_type", "text/html" } } << false
            << "" << true << true << true << true;
    }

    // Checks the state twice, before the first answer and after it, so that each row also proves
    // the strict starting state.
    void settledStates()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, hasRole);
        QFETCH(QString, label);
        QFETCH(bool, masked);
        QFETCH(bool, ownCallsOnly);
        QFETCH(bool, canImport);
        QFETCH(bool, canAnything);

        // The local `fault` hides the helper, hence the qualified call.
        if (!fault.isEmpty())
            AvailabilityTest::fault(fault, "DialerMyPermissions");
        auto p = makePermissions();
        // Nothing is known yet: every number is masked and call lists are limited.
        QVERIFY(!p->settled());
        QVERIFY(p->masked());
        QVERIFY(p->ownCallsOnly());
        QCOMPARE(p->maskPhone("+44 20 7946 0958"), QStringLiteral("+44 XXX-XXX-XXXX"));

        // A pattern, because the text after the colon differs from one kind of failure to the
        // next.
        if (!hasRole && masked) // only a failure leaves no role masked
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression("^\\[DialerPerms\\] fetch failed, keeping the last known permissions: "));
        QVERIFY(load(*p));
        QCOMPARE(sent("DialerMyPermissions").first().bearer(), m_session->ownToken());
        // An answer, good or bad, stops the 30 s timer; left running, it would later report a
        // missing role.
        QVERIFY(!p->findChild<QTimer*>("permissionsSettle")->isActive());
        QCOMPARE(p->hasRole(), hasRole);
        QCOMPARE(p->roleLabel(), label);
        QCOMPARE(p->masked(), masked);
        QCOMPARE(p->ownCallsOnly(), ownCallsOnly);
        QCOMPARE(p->canImportContacts(), canImport);
        QCOMPARE(p->can("anything"), canAnything);
        // The same number as before the load, so the two checks show the effect of the answer
        // alone.
        QCOMPARE(p->maskPhone("+44 20 7946 0958"), masked ? "+44 XXX-XXX-XXXX" : "+44 20 7946 0958");
        QVERIFY(p->dispositionEnabled());
    }

    // The agent's own account is listed under its id and under the empty id, so a lookup with no
    // account chosen finds it too.
    void accountRolesNameEveryAccountAndTheOwnOneTwice()
    {
        auto p = makePermissions();
        QVERIFY(load(*p));
        const QVariantMap roles = p->accountRoles();
        QCOMPARE(roles,
            (QVariantMap {
                { kAgentId, "Admin" }, { "", "Admin" }, { kNorthwind, "Agent" }, { kAcme, "Supervisor" } }));
        QCOMPARE(p->scopeOf("calls.view"), QStringLiteral("all"));
        // A permission that wasn't granted has an empty scope, even for an admin.
        QCOMPARE(p->scopeOf("calls.delete"), QString());
    }

    // The agent is Admin on the own account but Agent at Northwind, so the label shows which token
    // the backend judged by.
    void underAnAdministratorTheAccountTokenDecides()
    {
        // Account and token are set together and before the load, which takes its bearer from the
        // store.
        store()->tenantId = kNorthwind;
        store()->tenantToken = m_session->accountToken(kNorthwind);
        QVERIFY(!store()->tenantToken.isEmpty());
        auto p = makePermissions();
        // Announcing the exact line also checks the number of grants, which no other check here
        // looks at.
        QTest::ignoreMessage(
            QtInfoMsg, "[DialerPerms] role= Agent grants= 1 masked= true ownCallsOnly= true");
        QVERIFY(load(*p));
        QCOMPARE(sent("DialerMyPermissions").first().bearer(), store()->tenantToken);
        QCOMPARE(p->roleLabel(), QStringLiteral("Agent"));
        QVERIFY(p->masked());
        QVERIFY(p->ownCallsOnly());
        QVERIFY(!p->canImportContacts());
    }

    void aFailedRefreshKeepsTheLastKnownRole()
    {
        auto p = makePermissions();
        QVERIFY(load(*p));
        QVERIFY(!p->masked());
        fail("DialerMyPermissions", "permissions service unavailable");
        QTest::ignoreMessage(QtWarningMsg,
            "[DialerPerms] fetch failed, keeping the last known permissions: <31 chars>");
        // load() succeeds although the answer is an error: `changed` is sent and the state is
        // still settled from the first load. Only the content shows that the old role was kept.
        QVERIFY(load(*p));
        QCOMPARE(p->roleLabel(), QStringLiteral("Admin"));
        // The opposite of a first load that fails: with a role already known, an error does not
        // mask the numbers.
        QVERIFY(!p->masked());
        QVERIFY(p->canImportContacts());
        QCOMPARE(p->accountRoles().value(""), QVariant("Admin"));

        // ...and a sign-out forgets it: masked again until the next load.
        QSignalSpy changed(p.get(), &DialerPermissions::changed);
        p->reset();
        // Counted without waiting, so reset() has to send the signal before it returns, and only
        // once.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!p->settled() && !p->hasRole() && p->masked() && p->ownCallsOnly());
        QVERIFY(p->accountRoles().isEmpty());
        // The 30 s start again with the sign-out, so the state can settle even if no load follows.
        QVERIFY(p->findChild<QTimer*>("permissionsSettle")->isActive());
    }

    void overtakenAnswersAreDropped()
    {
        auto p = makePermissions();
        // Overtaken by a sign-out.
        delay("DialerMyPermissions", 500);
        p->fetch();
        p->reset();
        // The late answer has to arrive before the checks; without the wait they would pass merely
        // because nothing had come yet.
        QVERIFY(m_session->waitForReplies()); // the late answer too
        QVERIFY(!p->settled());
        QVERIFY(!p->hasRole());

        // Overtaken by a newer load: the slow first answer arrives last and is dropped.
        fault({ { "delay_ms", 500 }, { "body", permissions({ "agent" }, {}) } }, "DialerMyPermissions");
        p->fetch();
        // One request from the sign-out part and one from here. Waiting for it makes sure that the
        // delayed answer goes to this first load and not to the next.
        QTRY_COMPARE(count("DialerMyPermissions"), 2); // the slow one is the first
        p->fetch();
        QTRY_COMPARE(count("DialerMyPermissions"), 3);
        QVERIFY(m_session->waitForReplies());
        // The slow answer says "agent" and the newer one, from the backend, admin. "Agent" here
        // would mean that the order of arrival won over the order of loading.
        QCOMPARE(p->roleLabel(), QStringLiteral("Admin"));
    }

    // Runs in real time, so this test alone takes about half a minute.
    void withoutAnAnswerItSettlesAfter30SecondsStillMasked()
    {
        auto p = makePermissions();
        QCOMPARE(p->findChild<QTimer*>("permissionsSettle")->interval(), 30000);
        // The request must outlive the 30 s. If the transfer timed out first, that failure would
        // settle the state and the timer would never be tested.
        m_session->gql()->setTransferTimeout(60000);
        fault({ { "stall", true } }, "DialerMyPermissions");
        QElapsedTimer clock;
        clock.start();
        p->fetch();
        // Made after fetch(), so the count below is that of the settling alone.
        QSignalSpy changed(p.get(), &DialerPermissions::changed);
        QTest::ignoreMessage(
            QtWarningMsg, "[DialerPerms] no role after 30s — numbers stay masked until the permissions load");
        QVERIFY(QTest::qWaitFor([&] { return p->settled(); }, 30000 + TestWaits::kCeilingMs));
        // Not before its time (Qt's coarse timers may fire up to 5 % early); a busy machine may
        // fire it late, and the interval above is what it was asked for.
        const qint64 waited = clock.elapsed();
        // 30000 ms less 5 % is 28500 ms.
        QVERIFY2(waited >= 28500, qPrintable(QString::number(waited)));
        qInfo("settled without an answer after %lld ms", waited);
        QCOMPARE(changed.count(), 1);
        QVERIFY(p->masked());
        QVERIFY(p->ownCallsOnly());
        QVERIFY(!p->hasRole());
        // A refresh now leaves the state as it is until its own answer.
        p->fetch();
        // Asking again does not take the state back to unsettled, which is why this holds right
        // after the call.
        QVERIFY(p->settled());
        // The stall was used up by the first request, so this one gets the backend's own answer.
        QVERIFY(QTest::qWaitFor([&] { return p->hasRole(); }, TestWaits::kCeilingMs));
        QVERIFY(!p->masked());
    }

    // -- call registration ------------------------------------------------------------------------

    void recordCallRegistersAndAnEmptyIdSendsNothing()
    {
        auto p = makePermissions();
        QSignalSpy recorded(p.get(), &DialerPermissions::callRecorded);
        p->recordCall(QString());
        // Gives a wrongly sent request the time to arrive, so that the zero below means something.
        QVERIFY(quiet());
        QCOMPARE(count("DialerRecordCall"), 0);

        p->recordCall(kCallId);
        QVERIFY(recorded.wait(TestWaits::kCeilingMs));
        QCOMPARE(recorded.first().first().toString(), kCallId);
        const QList<Sent> calls = sent("DialerRecordCall");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().variables(), (QJsonObject { { "call_id", kCallId } }));
        QCOMPARE(calls.first().bearer(), m_session->ownToken());
    }

    // A reply without the field asked for is no answer: registered again, and the page an error.
    // The registration's answer is not looked into: whatever comes without an error records the
    // call (and History's first page is read again); only a "recorded" that says no goes again.
    void aRegistrationIsRecordedByAnyAnswerButANo_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<int>("tries");
        QTest::newRow("an empty answer") << QJsonObject() << 1;
        QTest::newRow("its result null") << QJsonObject { { "dialer_record_call", QJsonValue() } } << 1;
        // Null is not a no: only an explicit false leads to another try.
        QTest::newRow("recorded null")
            << QJsonObject { { "dialer_record_call", QJsonObject { { "recorded", QJsonValue() } } } } << 1;
        // The scripted no is used up by the first try; the second gets the backend's own answer
        // and is recorded.
        QTest::newRow("recorded false")
            << QJsonObject { { "dialer_record_call", QJsonObject { { "recorded", false } } } } << 2;
    }
    void aRegistrationIsRecordedByAnyAnswerButANo()
    {
        QFETCH(QJsonObject, data);
        QFETCH(int, tries);
        auto p = makePermissions();
        QSignalSpy recorded(p.get(), &DialerPermissions::callRecorded);
        script("DialerRecordCall", QJsonObject { { "data", data } });
        p->recordCall(kCallId);
        // A second try comes 2 s after the first, so those rows get that much longer.
        QVERIFY(recorded.wait(tries > 1 ? 2000 + TestWaits::kCeilingMs : TestWaits::kCeilingMs));
        QCOMPARE(count("DialerRecordCall"), tries);
        // One signal per call, however many tries it took.
        QCOMPARE(recorded.count(), 1);
    }

    void aPageWithoutItsListIsAFailure()
    {
        auto p = makePermissions();
        script("DialerMyCallIds", QJsonObject { { "data", QJsonObject() } });
        // A value that the callback never passes: an empty text would not do, since it means
        // success.
        QString error = "pending";
        p->fetchMyCallIds(15, 0, QString(), [&](const QStringList&, int, const QString& e) { error = e; });
        QVERIFY(QTest::qWaitFor([&] { return error != "pending"; }, TestWaits::kCeilingMs));
        QCOMPARE(error, QStringLiteral("The server's reply has no \"dialer_my_calls.calls\"."));
    }

    // The pauses are 2 s and then 8 s, so the third and last try comes about 10 s after the first.
    // After it the call is given up with one warning and without `callRecorded`.
    void aFailingRegistrationIsTriedAt0And2And8Seconds()
    {
        auto p = makePermissions();
        QSignalSpy recorded(p.get(), &DialerPermissions::callRecorded);
        // All three tries must fail; with only two failures prepared, the last try would record
        // the call.
        fail("DialerRecordCall", "call not found", 3);
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable(
                QStringLiteral("[DialerPerms] could not record call %1 : <14 chars>").arg(kCallId)));
        p->recordCall(kCallId);
        QVERIFY(m_session->pendingRequests() > 0); // the first try goes at once
        QTRY_COMPARE_WITH_TIMEOUT(count("DialerRecordCall"), 3, 10000 + TestWaits::kCeilingMs);
        // Leaves time for a fourth request that would follow the third failure at once.
        QTest::qWait(500);
        QCOMPARE(count("DialerRecordCall"), 3);
        QCOMPARE(recorded.count(), 0);
        // The pauses as the sandbox saw the tries arrive. Qt's coarse timers may fire up to 5 %
        // early; a busy machine fires them late, by far less than the next step of the schedule.
        const QList<Sent> tries = sent("DialerRecordCall");
        // Taken from the arrival times in the sandbox, so the pauses hold for what was really sent
        // and not for when a timer was started.
        const qint64 second = tries.at(1).atMs - tries.at(0).atMs;
        const qint64 third = tries.at(2).atMs - tries.at(1).atMs;
        qInfo("registration tried again after %lld and %lld ms", second, third);
        // 2000 ms less 5 % is 1900, and the bound leaves another 50 ms for differences in
        // delivery.
        QVERIFY2(second >= 1850 && second < 5000, qPrintable(QString::number(second)));
        // Likewise 8000 ms less 5 % is 7600, with 100 ms to spare.
        QVERIFY2(third >= 7500 && third < 14000, qPrintable(QString::number(third)));
    }

    void aRetryAfterSignOutStaysWithTheCallsAgent()
    {
        auto p = makePermissions();
        QSignalSpy recorded(p.get(), &DialerPermissions::callRecorded);
        // Kept from before the sign-out to compare with the retry's bearer.
        const QString token = m_session->ownToken();
        fail("DialerRecordCall", "call not found yet");
        p->recordCall(kCallId);
        // The sign-out must fall between the two tries: the first has to have reached the sandbox
        // before the store is cleared.
        QVERIFY(QTest::qWaitFor([&] { return count("DialerRecordCall") == 1; }, TestWaits::kCeilingMs));
        store()->clearAuth();
        QVERIFY(recorded.wait(TestWaits::kCeilingMs));
        const QList<Sent> calls = sent("DialerRecordCall");
        QCOMPARE(calls.size(), 2);
        // The retry carries the token the call was made under, whatever the store holds by then;
        // otherwise a call could be recorded for nobody or for the next agent.
        QCOMPARE(calls.last().bearer(), token);
    }

    // -- own call ids -----------------------------------------------------------------------------

    void callIdPages_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QJsonObject>("variables");
        // The variables are compared as a whole, so a "since" sent as an empty text would fail the
        // row.
        QTest::newRow("history page: no start date sent")
            << 15 << 30 << "" << QJsonObject { { "limit", 15 }, { "offset", 30 } };
        QTest::newRow("analytics page: from a date")
            << 1000 << 0 << "2025-03-02T00:00:00+05:30"
            << QJsonObject { { "limit", 1000 }, { "offset", 0 }, { "since", "2025-03-02T00:00:00+05:30" } };
    }

    void callIdPages()
    {
        QFETCH(int, limit);
        QFETCH(int, offset);
        QFETCH(QString, since);
        QFETCH(QJsonObject, variables);

        auto p = makePermissions();
        int calls = 0;
        // Counts the calls instead of setting a flag, so that a callback run twice for one page is
        // noticed below.
        p->fetchMyCallIds(limit, offset, since, [&](const QStringList&, int, const QString&) { ++calls; });
        QVERIFY(QTest::qWaitFor([&] { return calls == 1; }, TestWaits::kCeilingMs));
        QCOMPARE(sent("DialerMyCallIds").first().variables(), variables);
        // Time for a second callback, before the count is checked again.
        QVERIFY(quiet());
        QCOMPARE(calls, 1);
    }

    void callIdsReadBack()
    {
        // Under Northwind: the registered call comes first, then the account's earlier ones.
        store()->tenantId = kNorthwind;
        store()->tenantToken = m_session->accountToken(kNorthwind);
        auto p = makePermissions();
        QSignalSpy recorded(p.get(), &DialerPermissions::callRecorded);
        p->recordCall(kCallId);
        // The pages are read only after the registration is confirmed; earlier, the new call might
        // not be listed yet.
        QVERIFY(recorded.wait(TestWaits::kCeilingMs));

        // Turns one asynchronous page into a tuple of ids, total and error. The callback writes to
        // locals by reference, so the lambda waits here until it has run. An empty error means
        // success, and a total still at -1 would mean that no callback came.
        const auto page = [&](int limit, int offset, const QString& since) {
            QStringList ids;
            int total = -1;
            QString error = "pending";
            p->fetchMyCallIds(limit, offset, since, [&](const QStringList& i, int t, const QString& e) {
                ids = i;
                total = t;
                error = e;
            });
            if (!QTest::qWaitFor([&] { return error != "pending"; }, TestWaits::kCeilingMs))
                error = "no answer";
            return std::make_tuple(ids, total, error);
        };
        auto [ids, total, error] = page(15, 0, QString());
        QCOMPARE(error, QString());
        QCOMPARE(total, 3);
        QCOMPARE(ids,
            (QStringList {
                kCallId, "4a5c3f67-9e4e-5934-8f3f-686812946432", "8e1b2d3c-4f5a-4b6c-9d7e-0f1a2b3c4d5e" }));
        // From that date on two of the three calls are left. Offset 1 skips the registered one and
        // limit 1 takes the next, while the total still counts both.
        std::tie(ids, total, error) = page(1, 1, "2025-03-02T00:00:00+05:30");
        QCOMPARE(total, 2);
        QCOMPARE(ids, QStringList { "4a5c3f67-9e4e-5934-8f3f-686812946432" });

        // Entries without an id or with an empty one are dropped, but the total is passed on as
        // the server gave it: 9, not the 2 ids kept.
        script("DialerMyCallIds",
            reply("dialer_my_calls",
                QJsonObject { { "total", 9 },
                    { "calls",
                        QJsonArray { QJsonObject { { "call_id", "a" } }, QJsonObject(),
                            QJsonObject { { "call_id", "" } }, QJsonObject { { "call_id", "b" } } } } }));
        std::tie(ids, total, error) = page(15, 0, QString());
        QCOMPARE(ids, (QStringList { "a", "b" }));
        QCOMPARE(total, 9);

        // A failed page hands over the server's text together with no ids and a total of 0, so a
        // caller sees nothing of an earlier page.
        fail("DialerMyCallIds", "permission denied");
        std::tie(ids, total, error) = page(15, 0, QString());
        QCOMPARE(error, QStringLiteral("permission denied"));
        QVERIFY(ids.isEmpty());
        QCOMPARE(total, 0);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestDialerPermissions)
#include "tst_DialerPermissions.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The dialer service's frame against the sandbox: which token and owner each operation carries,
// loading calling numbers, agents and dispositions, and what sign-out and overlapping loads do.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AgentEntry.h"
#include "DialerService.h"
#include "DialerTestSupport.h"
#include "LogCapture.h"
#include "TestWaits.h"

using namespace DialerTest;

namespace {
// tokenAndOwnerPerOperation() tells its cases apart by comparing bearers literally, so this token,
// kOwnerToken and the session's own token must stay three different strings.
const QString kTenantToken = QStringLiteral("tenant-token-for-northwind");
const QString kOwnerToken = QStringLiteral("owner-token-of-an-inbound-call");
// Must differ from kAgentId and kNorthwind, or a request carrying the wrong account's id would
// still match the expected owner.
const QString kOwnerId = QStringLiteral("5c0ffee0-0000-4000-8000-00000000beef");
const QString kCallId = QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432");
const QString kProspectId = QStringLiteral("2b67b594-6c0e-5717-8408-7f9cbef757a8");

// The values are positions in the bearer list inside tokenAndOwnerPerOperation(): own, tenant,
// passed, empty. Reordering or inserting an enumerator means changing that list as well.
enum Bearer { OwnToken, TenantToken, PassedToken, NoToken };
// Positions in the expected-owner list of tokenAndOwnerPerOperation(). NoOwner is paired with an
// empty variable name, so its slot is never looked up; it only keeps the other three aligned.
enum Owner { NoOwner, OwnId, TenantId, PassedId };
using Start = std::function<void(DialerService&, Store&)>;

// The order counts, since the tests compare whole lists, and callingNumberEntries() relies on the
// Mumbai number being first.
const QStringList kAshaTokens { kTokenMumbai, kTokenBangalore,
    QStringLiteral("b44f70e2-eee7-5caa-8633-42854f1f80bf"),
    QStringLiteral("2106ebf7-4937-592a-afd1-497f90e32ca4"),
    QStringLiteral("ab45a00d-0839-5c87-8890-d81a11d70e3f"),
    QStringLiteral("e98c56c1-d3a8-5426-a2fe-62cceb341f14"),
    QStringLiteral("0fdda5ba-5320-5e1e-ac1e-84b03ee53a5f") };
// Two ids against the seven above, so callingNumbers() can tell from the list alone whether the
// role-based answer replaced the direct one.
const QStringList kRoleTokens { kTokenHyderabad, kTokenKolkata };
// In the order the sandbox's catalogue gives them. Tests index into it: 2 is the outcome with
// sub-outcomes, 4 is one without any.
const QStringList kAshaDispositions { "interested", "callback", "not_interested", "no_answer", "wrong_number",
    "do_not_call" };
// The fallback table when neither server nor cache gives a catalogue. It has eight keys to the
// fixture's six and another order, so the two cannot be confused, and the tests expect no default
// key from it.
const QStringList kBuiltInDispositions { "interested", "not_interested", "callback", "no_answer",
    "wrong_number", "follow_up", "transferred", "do_not_call" };

// Builds a GetAgents reply with one row per id, in the given order. A few rows are also the last
// page: agentsArePagedAndGraded() shows that a page shorter than the limit of 200 ends the paging.
QJsonObject agentsPage(const QStringList& ids)
{
    QJsonArray rows;
    for (const QString& id : ids)
        rows.append(QJsonObject { { "id", id }, { "name", "Agent " + id }, { "purpose", "" } });
    return QJsonObject { { "data", QJsonObject { { "orvix_agent", rows } } } };
}

// The rows go in unchecked, so a test can put nulls and keyless outcomes into an otherwise
// well-formed reply.
QJsonObject dispositionsReply(const QJsonArray& rows)
{
    return QJsonObject { { "data", QJsonObject { { "orvix_dispositions", rows } } } };
}

// n words, separated by single blanks and now and then by runs of blanks and line breaks
QString words(int n)
{
    // Every seventh gap is a run, so a count that merely splits at blanks goes wrong. words(59)
    // has runs before w7, w14 and so on up to w56, eight in all; splitting at each blank would
    // give 67 pieces and lift a 59-word prompt over the limit of 60.
    QString text;
    for (int i = 0; i < n; ++i)
        text += (i == 0         ? QString()
                        : i % 7 ? QStringLiteral(" ")
                                : QStringLiteral(" \n\t "))
            + QStringLiteral("w%1").arg(i);
    return text;
}
} // namespace

// Test data columns hold their values through Qt's meta-type system, which has to know the type
// before addColumn<Start>() and QFETCH can use it. The macro has to stand at global scope, hence
// after the unnamed namespace.
Q_DECLARE_METATYPE(Start)

class TestDialerService : public QObject
{
    Q_OBJECT
    std::unique_ptr<AgentSession> m_session;

    // Asked of the session on each call, so no test holds on to a store pointer across the restart
    // in init().
    Store* store() const { return m_session->store(); }
    // Each test makes its own service and owns it. The service is handed the session's client and
    // store, so it must go before the session does; as a local of the test it does.
    std::unique_ptr<DialerService> makeService()
    {
        return std::make_unique<DialerService>(m_session->gql(), store());
    }
    // Waits for calling numbers and agents only. Dispositions, follow-ups and coaching grades may
    // still be under way afterwards, which is why several tests go on to waitForReplies(). Both
    // flags are also true before the first load and after reset(), so calling this without a load
    // runs into the time limit.
    static bool settle(DialerService& d)
    {
        return QTest::qWaitFor(
            [&] { return !d.loadingTokens() && !d.loadingAgents(); }, TestWaits::kCeilingMs);
    }

private slots:
    // Runs once, and the order matters: the environment is isolated before the session is built in
    // it. All tests then share this session.
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }

    // QtTest calls this before every test function and every data row, so the exact request counts
    // below start afresh. A request sent by the previous case's service can still arrive late,
    // which agentsArePagedAndGraded() allows for.
    void init() { QVERIFY(m_session->restart()); }

    // -- the tenant rule ------------------------------------------------------------------------

    void tokenAndOwnerPerOperation_data()
    {
        // The operation name or REST path to look up among the sent requests. In the columns that
        // follow, an empty ownerVariable means that no owner may be sent, and a dotted one names a
        // field inside the first element of a list variable.
        QTest::addColumn<QString>("match");
        QTest::addColumn<bool>("tenantTokenSet");
        QTest::addColumn<int>("bearer");
        QTest::addColumn<QString>("ownerVariable");
        QTest::addColumn<int>("owner");
        QTest::addColumn<Start>("start");

        // Casts both enums to int so they fit the plain int columns and need no meta-type of their
        // own.
        const auto row = [](const char* name, const QString& match, bool tenantTokenSet, Bearer bearer,
                             const QString& ownerVariable, Owner owner, Start start) {
            QTest::newRow(name) << match << tenantTokenSet << int(bearer) << ownerVariable << int(owner)
                                << start;
        };
        // Account data: the effective token and owner.
        row("calling numbers", "GetTokens", true, TenantToken, "client_id", TenantId,
            [](DialerService& d, Store&) { d.load(false); });
        // A tenant token outweighs the mapped flag: load(true) asks GetTokens here, while the next
        // row, without a tenant token, makes the same call and gets the role-based request.
        row("calling numbers, mapped with a tenant token", "GetTokens", true, TenantToken, "client_id",
            TenantId, [](DialerService& d, Store&) { d.load(true); });
        // The tenant id is set in this row too, yet the request names no owner and carries the
        // agent's own token.
        row("role-based calling numbers", "RbacClientTokens", false, OwnToken, "", NoOwner,
            [](DialerService& d, Store&) { d.load(true); });
        row("role-based REST fallback", "/campaign/rbac_client_tokens", false, OwnToken, "", NoOwner,
            [](DialerService& d, Store&) {
                // The failure has to be in place before load(), since the REST path is only asked
                // after the role-based request has failed. The row then checks that second
                // request.
                fail("RbacClientTokens", "action not deployed");
                d.load(true);
            });
        row("agents page", "GetAgents", true, TenantToken, "client_id", TenantId,
            [](DialerService& d, Store&) { d.load(false); });
        // Coaching is asked for after the last page of agents, so the row needs a finished agent
        // list before the request it looks for can appear.
        row("agent coaching", "AgentCoaching", true, TenantToken, "client_id", TenantId,
            [](DialerService& d, Store&) {
                // One scripted agent ends the paging after a single request.
                script("GetAgents", agentsPage({ "a1" }));
                d.load(false);
            });
        row("dispositions", "GetDispositions", true, TenantToken, "client_id", TenantId,
            [](DialerService& d, Store&) { d.load(false); });
        row("follow-ups", "FollowUps", true, TenantToken, "", NoOwner,
            [](DialerService& d, Store&) { d.refreshFollowUps(); });
        row("follow-up done", "FollowUpDone", true, TenantToken, "", NoOwner, [](DialerService& d, Store&) {
            // The follow-up is loaded and seen in the list before it is marked, so "f1" names an
            // entry the service holds. Its due_at is null, and the entry is listed all the same.
            script("FollowUps",
                json(R"({"data":{"orvix_call_commitment":[{"id":"f1","text":"x","due_at":null}]}})"));
            d.refreshFollowUps();
            QVERIFY(QTest::qWaitFor([&] { return !d.followUps().isEmpty(); }, TestWaits::kCeilingMs));
            d.markFollowUpDone("f1");
        });
        // This operation calls its owner variable "client" where the others say "client_id"; the
        // no-owner check further down therefore looks for both names.
        row("brief", "PreCallBrief", true, TenantToken, "client", TenantId,
            [](DialerService& d, Store&) { d.requestBrief("+91 98765 43210"); });
        row("contact search", "SearchContacts", true, TenantToken, "client_id", TenantId,
            [](DialerService& d, Store&) { d.searchContacts("Rahul"); });
        // The owner travels inside the inserted objects and not as a variable of its own, so the
        // dotted path reads objects[0].client_id.
        row("contact import", "ImportProspects", true, TenantToken, "objects.client_id", TenantId,
            [](DialerService& d, Store&) {
                d.importProspects({ QVariantMap { { "phone", "9876543210" } } });
            });
        row("inbound numbers", "InboundNumbers", true, TenantToken, "", NoOwner,
            [](DialerService& d, Store&) {
                // One calling number is enough. The row waits until it is listed, so the inbound
                // read starts with calling numbers present.
                script("GetTokens", json(R"({"data":{"orvix_client_tokens":[{"id":"t1","name":"+91 1"}],
                    "orvix_phone_numbers":[]}})"));
                d.load(false);
                QVERIFY(QTest::qWaitFor([&] { return !d.tokens().isEmpty(); }, TestWaits::kCeilingMs));
                d.loadInboundNumbers();
            });
        // The flag given to setInbound() picks between two separate operations, so on and off each
        // need a row.
        row("inbound on", "EnableInbound", true, TenantToken, "", NoOwner,
            [](DialerService& d, Store&) { d.setInbound("n1", true); });
        row("inbound off", "DisableInbound", true, TenantToken, "", NoOwner,
            [](DialerService& d, Store&) { d.setInbound("n1", false); });
        row("inbound unassign", "UnassignInbound", true, TenantToken, "", NoOwner,
            [](DialerService& d, Store&) { d.unassignInbound("n1"); });
        row("summary", "CallSummary", true, TenantToken, "", NoOwner, [](DialerService& d, Store&) {
            d.fetchCallSummary(kCallId, [](const QString&, const QString&) {});
        });
        row("collected data", "SaveCallData", true, TenantToken, "", NoOwner, [](DialerService& d, Store&) {
            d.saveCollectedData(kCallId, { QVariantMap { { "key", "k" }, { "value", "v" } } });
        });
        // Operations that take a token (and owner) of the call's account when call control has one.
        row("status, owner token", "CallStatus", true, PassedToken, "", NoOwner,
            [](DialerService& d, Store&) {
                // A token passed with the call outranks the tenant's. Together with the next two
                // rows this walks down the order of choice: passed token, then tenant token, then
                // the agent's own.
                d.fetchCallStatus(
                    kCallId, [](const QString&, const QString&) {}, kOwnerToken);
            });
        row("status", "CallStatus", true, TenantToken, "", NoOwner, [](DialerService& d, Store&) {
            d.fetchCallStatus(kCallId, [](const QString&, const QString&) {});
        });
        // The bottom of that order: the tenant id is still set but its token is empty, so the
        // agent's own token goes out.
        row("status, own account", "CallStatus", false, OwnToken, "", NoOwner, [](DialerService& d, Store&) {
            d.fetchCallStatus(kCallId, [](const QString&, const QString&) {});
        });
        row("schema, owner token", "AgentSchema", true, PassedToken, "", NoOwner,
            [](DialerService& d, Store&) {
                d.fetchAgentSchema(
                    kAgentPriya, [](const QVariantList&, const QString&) {}, kOwnerToken);
            });
        row("schema", "AgentSchema", true, TenantToken, "", NoOwner, [](DialerService& d, Store&) {
            d.fetchAgentSchema(kAgentPriya, [](const QVariantList&, const QString&) {});
        });
        // resolveCustomerNumber() takes the token as a required argument in the middle; the empty
        // string in the next row means "none given" and leads to the tenant token.
        row("customer number, owner token", "CallCustomer", true, PassedToken, "", NoOwner,
            [](DialerService& d, Store&) {
                d.resolveCustomerNumber(kCallId, kOwnerToken, [](const QString&) {});
            });
        row("customer number", "CallCustomer", true, TenantToken, "", NoOwner, [](DialerService& d, Store&) {
            d.resolveCustomerNumber(kCallId, QString(), [](const QString&) {});
        });
        // The last argument may be left out, as the next row does, and the tenant token is used
        // then.
        row("prospect update, owner token", "UpdateProspectData", true, PassedToken, "", NoOwner,
            [](DialerService& d, Store&) { d.updateProspectData(kProspectId, {}, {}, kOwnerToken); });
        row("prospect update", "UpdateProspectData", true, TenantToken, "", NoOwner,
            [](DialerService& d, Store&) { d.updateProspectData(kProspectId, {}); });
        row("prospect, owner id and token", "GetProspect", true, PassedToken, "client_id", PassedId,
            [](DialerService& d, Store&) {
                d.fetchProspect(
                    kCallId, "9876543210", [](const QVariantMap&) {}, kOwnerId, kOwnerToken);
            });
        // Owner id and token are chosen separately: the passed id stays in client_id while the
        // empty token falls back to the tenant's. hangUpCall() treats the same pair differently
        // and sends nothing.
        row("prospect, owner id only", "GetProspect", true, TenantToken, "client_id", PassedId,
            [](DialerService& d, Store&) {
                d.fetchProspect(
                    kCallId, "9876543210", [](const QVariantMap&) {}, kOwnerId, QString());
            });
        row("prospect", "GetProspect", true, TenantToken, "client_id", TenantId,
            [](DialerService& d, Store&) {
                d.fetchProspect(kCallId, "9876543210", [](const QVariantMap&) {});
            });
        // The agent's own token, whatever the tenant.
        row("call creation", "MakeDirectCall", true, OwnToken, "", NoOwner, [](DialerService& d, Store&) {
            // A call is placed as the agent, so the tenant token is passed over even though this
            // row sets one.
            d.createDirectCall("+919876543210", kTokenBangalore, QString(),
                [](const QString&, const QString&, const QString&) {});
        });
        row("merge", "/callctl/orvix/merge-into-call", true, OwnToken, "", NoOwner,
            [](DialerService& d, Store&) { d.mergeIntoCall(kCallId, "+919812345670", kTokenBangalore); });
        // With both the id and a foreign token given, the hang-up carries exactly that pair.
        row("hang-up, owner scoped", "HangUpCall", true, PassedToken, "client_id", PassedId,
            [](DialerService& d, Store&) { d.hangUpCall(kCallId, kOwnerId, kOwnerToken); });
        // When the passed token is the agent's own, the request names the agent's own id and not
        // the kOwnerId given alongside, so token and owner always belong to the same account.
        row("hang-up, owner token is the own token", "HangUpCall", true, OwnToken, "client_id", OwnId,
            [](DialerService& d, Store& s) { d.hangUpCall(kCallId, kOwnerId, s.authToken()); });
        // Without owner details the call counts as the agent's own, and the tenant plays no part.
        row("hang-up, no owner", "HangUpCall", true, OwnToken, "client_id", OwnId,
            [](DialerService& d, Store&) { d.hangUpCall(kCallId, QString(), QString()); });
        // No token at all.
        row("status report", "/callctl/orvix/sip-direct-webhook", true, NoToken, "", NoOwner,
            [](DialerService& d, Store&) {
                // The one request here that must go out without an Authorization header, although
                // both an own and a tenant token are at hand.
                d.reportCallUpdate(QJsonObject { { "call_id", kCallId } });
            });
    }

    // Sets up the tenant, lets the row start its operation on a new service, then checks the first
    // matching request for its bearer and for its owner.
    void tokenAndOwnerPerOperation()
    {
        QFETCH(QString, match);
        QFETCH(bool, tenantTokenSet);
        QFETCH(int, bearer);
        QFETCH(QString, ownerVariable);
        QFETCH(int, owner);
        QFETCH(Start, start);

        // The tenant id is set in every row and only the token varies. The own-token rows thereby
        // prove that a tenant id without its token does not change the bearer.
        store()->tenantId = kNorthwind;
        store()->tenantToken = tenantTokenSet ? kTenantToken : QString();
        auto d = makeService();
        start(*d, *store());
        // At least one, because an operation may be sent more than once; GetAgents, for example,
        // is asked again for each further page.
        QTRY_VERIFY(count(match) >= 1);
        const Sent s = sent(match).first();

        // Indexed by the Bearer value: a row with TenantToken has bearer 1 and so expects
        // kTenantToken.
        const QString expectedBearer
            = QList<QString> { m_session->ownToken(), kTenantToken, kOwnerToken, QString() }.at(bearer);
        QCOMPARE(s.bearer(), expectedBearer);
        // Looks at the header itself as well: it must be absent or empty for NoToken and filled in
        // all other rows.
        QCOMPARE(s.header("Authorization").isEmpty(), bearer == NoToken);

        const QJsonObject vars = s.variables();
        if (ownerVariable.isEmpty()) {
            // REST requests carry their fields in the body and not in GraphQL variables, so the
            // body's top level is searched too. On failure the whole body is printed.
            QVERIFY2(!vars.contains("client_id") && !vars.contains("client") && !s.body.contains("client_id"),
                qPrintable(QJsonDocument(s.body).toJson(QJsonDocument::Compact)));
        } else {
            const QString expectedOwner
                = QList<QString> { QString(), kAgentId, kNorthwind, kOwnerId }.at(owner);
            const QStringList path = ownerVariable.split('.');
            // "client_id" is read straight from the variables. "objects.client_id" splits in two,
            // and the value comes from the first element of the objects list. A missing step along
            // the way yields an empty string, which fails the comparison below.
            const QJsonValue value = path.size() == 1
                ? vars.value(path.first())
                : vars.value(path.first()).toArray().first().toObject().value(path.last());
            QCOMPARE(value.toString(), expectedOwner);
        }
    }

    // A hang-up of another account's call without that account's token is not sent under the
    // agent's own: only the one that carries the owner's token goes.
    void hangUpWithoutTheOwnersTokenIsNotSent()
    {
        store()->tenantId = kNorthwind;
        store()->tenantToken = kTenantToken;
        auto d = makeService();
        // An owner id without a token is the case that must not be sent.
        d->hangUpCall(kCallId, kOwnerId, QString());
        // Sent second on purpose: once this request has arrived, the one before it would have had
        // its chance to arrive as well.
        d->hangUpCall(kCallId, kOwnerId, kOwnerToken);
        QTRY_COMPARE(count(QStringLiteral("HangUpCall")), 1);
        // QTRY_COMPARE passes at the first moment the count is 1. Waiting for the replies and
        // counting again catches a second request that comes later.
        QVERIFY(m_session->waitForReplies());
        QCOMPARE(count(QStringLiteral("HangUpCall")), 1);
        // A count of 1 alone would also fit if the wrong hang-up had gone out, so the bearer shows
        // which it was.
        QCOMPARE(sent(QStringLiteral("HangUpCall")).first().bearer(), kOwnerToken);
    }

    // -- calling numbers --------------------------------------------------------------------------

    void callingNumbers_data()
    {
        // The argument given to load(). Of the other columns, requests lists the exact requests in
        // order, and ids what must be shown at the end, including after a failure.
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<QStringList>("faults"); // "rbac" fails the action, "rest" the REST endpoint, ...
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("loadError"); // how the error text ends

        const QString rest = "/campaign/rbac_client_tokens";
        QTest::newRow("own account: direct")
            << false << QStringList() << QStringList { "GetTokens" } << kAshaTokens << "";
        QTest::newRow("mapped member: role-based")
            << true << QStringList() << QStringList { "RbacClientTokens" } << kRoleTokens << "";
        // The failed first attempt stays silent: when the REST endpoint answers, no load error is
        // expected.
        QTest::newRow("role-based fails, REST answers")
            << true << QStringList { "rbac" } << QStringList { "RbacClientTokens", rest } << kRoleTokens
            << "";
        // A failed load, or an answer without the list, keeps the calling numbers shown before it.
        QTest::newRow("REST answers a bare array")
            << true << QStringList { "rbac", "rest-array" } << QStringList { "RbacClientTokens", rest }
            << kAshaTokens << "The server's reply has no \"tokens\".";
        // Two failed requests still make one load error, and its text comes from the second: the
        // REST status and body.
        QTest::newRow("both fail") << true << QStringList { "rbac", "rest" }
                                   << QStringList { "RbacClientTokens", rest } << kAshaTokens
                                   << "[HTTP 503: {\"error\": \"campaign service down\"}]";
        // The direct read has no fallback, so a single request is expected even though it fails.
        QTest::newRow("direct fails") << false << QStringList { "direct" } << QStringList { "GetTokens" }
                                      << kAshaTokens << "database unavailable";
    }

    void callingNumbers()
    {
        QFETCH(bool, mapped);
        QFETCH(QStringList, faults);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, ids);
        QFETCH(QString, loadError);

        auto d = makeService();
        QVERIFY(d->loadingTokens()); // before any load
        // This first load fills the list with the account's own numbers. Without it, the failure
        // rows could not show that earlier numbers are kept.
        d->load(false);
        QVERIFY(settle(*d));
        QCOMPARE(keys(d->tokens()), kAshaTokens);
        // Marks where the first load's requests end, so that only the second load's are compared
        // below.
        const int before = int(sent().size());

        if (faults.contains("rbac"))
            fail("RbacClientTokens", "rbac_client_tokens is not deployed");
        // Matched by path, with a status and body of its own, because the expected error text
        // quotes both.
        if (faults.contains("rest"))
            sandbox().fault(json(R"({"match":"/campaign/rbac_client_tokens","status":503,
                                     "body":{"error":"campaign service down"}})"));
        // The body is valid JSON, but an array where an object with "tokens" is needed, so it has
        // to count as a failure and not as an empty list.
        if (faults.contains("rest-array"))
            sandbox().fault(
                QJsonObject { { "match", "/campaign/rbac_client_tokens" }, { "body", "[{\"id\":\"x\"}]" } });
        if (faults.contains("direct"))
            fail("GetTokens", "database unavailable");

        // The spies start after the first load, so their counts belong to the second load alone.
        QSignalSpy errors(d.get(), &DialerService::loadError);
        QSignalSpy changed(d.get(), &DialerService::tokensChanged);
        LogCapture log(LogCapture::Output::PassedOn);
        d->load(mapped);
        QVERIFY(d->loadingTokens());
        QVERIFY(settle(*d));
        // The counts below are exact, so a surplus signal or request is given a moment to turn up
        // first.
        QTest::qWait(100);

        QStringList ops;
        // load() also asks for agents, dispositions and follow-ups; those are skipped. A REST
        // request has no operation name and is listed by its path.
        for (const Sent& s : sent().mid(before)) {
            if (s.op == "GetTokens" || s.op == "RbacClientTokens" || s.path == "/campaign/rbac_client_tokens")
                ops.append(s.op.isEmpty() ? s.path : s.op);
        }
        QCOMPARE(ops, requests);
        QCOMPARE(keys(d->tokens()), ids);
        QCOMPARE(errors.count(), loadError.isEmpty() ? 0 : 1);
        // Only the end of the text is fixed by the data row; anything the service puts in front of
        // it is left open.
        if (!loadError.isEmpty())
            QVERIFY2(errors.first().first().toString().endsWith(loadError),
                qPrintable(errors.first().first().toString()));
        QCOMPARE(changed.count(), 2); // loading, then settled
        QVERIFY(!d->loadingTokens());
        // The account whole, as every line names it.
        if (requests == QStringList { "GetTokens" } && loadError.isEmpty())
            QVERIFY(log.contains(QStringLiteral("[Dialer] tokens loaded (direct): %1 for account %2")
                                     .arg(ids.size())
                                     .arg(kAgentId)));
    }

    // A calling number or an agent without its id cannot be used: left out and counted; a list
    // of only such rows is a failed load that keeps what was shown.
    void rowsWithoutTheirIdAreLeftOut_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("unread"); // -1: a failed load
        // A default-constructed QJsonValue is JSON null, which stands for a list entry that is no
        // object at all.
        const QJsonValue null;
        // It has a name; what it lacks is the id.
        const QJsonObject nameless { { "name", "No id" } };
        // The direct reply holds two lists, the numbers and the phone rows that carry the spam
        // flag. The second is present but empty, so only the first decides the outcome.
        const auto direct = [](const QJsonArray& rows) {
            return QJsonObject { { "orvix_client_tokens", rows }, { "orvix_phone_numbers", QJsonArray {} } };
        };
        // The role-based reply holds its list one level deeper, under "tokens".
        const auto roleBased = [](const QJsonArray& rows) {
            return QJsonObject { { "rbac_client_tokens", QJsonObject { { "tokens", rows } } } };
        };
        const QJsonObject t1 { { "id", "t1" }, { "name", "+91 1" } };
        // Of three entries the null and the one without an id are dropped, which leaves t1 and a
        // count of 2.
        QTest::newRow("calling numbers: a null and a nameless one")
            << "GetTokens" << direct({ null, nameless, t1 }) << QStringList { "t1" } << 2;
        // Nothing usable remains, so the read fails and the numbers from the first load stay.
        QTest::newRow("calling numbers: only a null") << "GetTokens" << direct({ null }) << kAshaTokens << -1;
        QTest::newRow("role-based numbers: one without its id")
            << "RbacClientTokens" << roleBased({ t1, nameless }) << QStringList { "t1" } << 1;
        const auto agents = [](const QJsonArray& rows) { return QJsonObject { { "orvix_agent", rows } }; };
        QTest::newRow("agents: a null and one without its id")
            << "GetAgents" << agents({ null, agentsPage({ "a1" }).value("data").toObject().value("orvix_agent").toArray().first(), nameless })
            << QStringList { "a1" } << 2;
        // The expected list is empty here, unlike the calling-number row with only a null, which
        // expects the earlier numbers.
        QTest::newRow("agents: only one without its id")
            << "GetAgents" << agents({ nameless }) << QStringList {} << -1;
    }
    void rowsWithoutTheirIdAreLeftOut()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, data);
        QFETCH(QStringList, ids);
        QFETCH(int, unread);
        auto d = makeService();
        d->load(false);
        QVERIFY(settle(*d));
        // Scripted after the first load, so that load runs on the fixture's data and only the
        // second one sees the damaged rows.
        script(op, QJsonObject { { "data", data } });
        if (op == "GetAgents") {
            d->fetchAgents();
            QVERIFY(QTest::qWaitFor([&] { return !d->loadingAgents(); }, TestWaits::kCeilingMs));
            QCOMPARE(keys(d->agents()), ids);
            // Zero or more left-out rows is a successful read without an error; -1 demands an
            // error text.
            QCOMPARE(d->agentsError().isEmpty(), unread >= 0);
            // A failed read reports no left-out rows: max(-1, 0) gives 0.
            QCOMPARE(d->agentsUnread(), std::max(unread, 0));
        } else {
            // The operation name in the row decides how the numbers are loaded: RbacClientTokens
            // needs the mapped flag, GetTokens must be without it.
            d->load(op == "RbacClientTokens");
            QVERIFY(settle(*d));
            QCOMPARE(keys(d->tokens()), ids);
            QCOMPARE(d->tokensError().isEmpty(), unread >= 0);
            QCOMPARE(d->tokensUnread(), std::max(unread, 0));
        }
    }

    void callingNumberEntries()
    {
        auto d = makeService();
        d->load(false);
        QVERIFY(settle(*d));
        const QVariantMap mumbai = d->tokens().at(0).toMap();
        // The whole map is compared, so a field added to the entries makes this fail as well as a
        // changed value.
        QCOMPARE(mumbai,
            (QVariantMap { { "id", kTokenMumbai }, { "name", "+91 22 6120 4455" }, { "service", "exotel" },
                { "is_spam", true } }));
        QCOMPARE(d->tokens().at(1).toMap().value("is_spam"), QVariant(false));

        // The last phone-number row of a calling number decides; rows without one are ignored.
        script("GetTokens", json(R"({"data":{
            "orvix_client_tokens":[{"id":"t1","name":"A","service":"s"},{"id":"t2","name":7},{"id":"t3"}],
            "orvix_phone_numbers":[{"client_token_id":"t1","is_spam":true},{"client_token_id":"t1","is_spam":false},
                                   {"client_token_id":"","is_spam":true},{"client_token_id":"t2","is_spam":true}]}})"));
        d->load(false);
        QVERIFY(settle(*d));
        // t1 has two phone rows, true then false, and ends false. t2 has one and is true, t3 has
        // none and counts as false. The row with an empty client_token_id belongs to no number.
        QCOMPARE(keys(d->tokens(), "is_spam"), (QStringList { "false", "true", "false" }));
        // t2's name is the number 7 and t3 has none; both read as an empty name, and neither costs
        // the entry its place.
        QCOMPARE(keys(d->tokens(), "name"), (QStringList { "A", "", "" }));
    }

    // -- AI agents ------------------------------------------------------------------------------

    void agentsArePagedAndGraded()
    {
        auto d = makeService();
        QSignalSpy changed(d.get(), &DialerService::agentsChanged);
        d->load(false);
        QVERIFY(QTest::qWaitFor(
            [&] { return changed.count() == 3; }, TestWaits::kCeilingMs)); // start, last page, grades
        // Gives a fourth signal time to show itself before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(changed.count(), 3);

        QList<int> offsets;
        // The offset advances by the page size. The 222 agents come as 200 and then 22, and the
        // short second page means that no third is asked for.
        for (const Sent& s : sent("GetAgents")) {
            QCOMPARE(s.variables().value("limit").toInt(), 200);
            offsets.append(s.variables().value("offset").toInt());
        }
        QCOMPARE(offsets, (QList<int> { 0, 200 }));
        // A request the previous case's service sent just before it went can land after the
        // reset; only what follows this service's first page counts.
        const QStringList order = ops({ "GetAgents", "AgentCoaching" });
        QCOMPARE(order.mid(order.indexOf("GetAgents")),
            (QStringList { "GetAgents", "GetAgents", "AgentCoaching" }));
        QCOMPARE(d->agents().size(), 222);
        QVERIFY(!d->loadingAgents());

        // Looked up by name. A name that is missing gives an empty map, so its grade comes out
        // blank and fails the comparison.
        QHash<QString, QVariantMap> byName;
        for (const QVariant& v : d->agents())
            byName.insert(v.toMap().value("name").toString(), v.toMap());
        // fromUtf8 is needed because the fixture's names contain a long dash.
        const auto grade = [&](const char* name) {
            const QVariantMap a = byName.value(QString::fromUtf8(name));
            return QStringLiteral("%1 %2 | %3")
                .arg(a.value("score").toInt())
                .arg(a.value("scoreLabel").toString(), a.value("scoreWhy").toString());
        };
        // The top grade takes both parts: at least 60 words of prompt, here 78, and some
        // knowledge.
        QCOMPARE(grade("Priya — Loan renewals"), "3 Best | 78-word prompt, 142 knowledge chunks");
        // Each missing part costs one point. Here it is the knowledge base, in the next line the
        // prompt's length.
        QCOMPARE(grade("Kabir — Health cover upsell"), "2 Better | No knowledge base");
        QCOMPARE(grade("Meera — Card activation"), "2 Better | Short prompt (24 words)");
        // Both parts are missing, and the reason names only the short prompt.
        QCOMPARE(grade("Arjun — Service survey"), "1 Good | Short prompt (17 words)");
        QCOMPARE(grade("Rhea — Appointment reminders"),
            "0 Not set up | No human-coaching prompt — suggestions fall back to the AI prompt");
        // An agent that is still a draft is listed, but must not be reported as ready for
        // suggestions.
        QCOMPARE(byName.value(QString::fromUtf8("Dev — Draft (no coaching yet)")).value("suggestionReady"),
            QVariant(false));
        QCOMPARE(byName.value(QString::fromUtf8("Priya — Loan renewals")).value("suggestionReady"),
            QVariant(true));
    }

    void failedAgentPageStopsPaging()
    {
        auto d = makeService();
        // The fault applies once only. A retry would therefore succeed and show up in the request
        // count below, as would a request for the next page.
        sandbox().fault(json(R"({"match":"GetAgents","error":"statement timeout","times":1})"));
        QSignalSpy errors(d.get(), &DialerService::loadError);
        d->fetchAgents();
        QVERIFY(errors.wait(TestWaits::kCeilingMs));
        QCOMPARE(errors.first().first().toString(), "statement timeout");
        QVERIFY(!d->loadingAgents());
        // Time for a retry, a next page or a coaching request to go out, so that the counts of 1
        // and 0 mean something.
        QTest::qWait(200);
        QCOMPARE(count("GetAgents"), 1);
        QCOMPARE(count("AgentCoaching"), 0);
    }

    void coachingGrade_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<qint64>("chunks");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("ready");
        const QString blank = "No human-coaching prompt — suggestions fall back to the AI prompt";
        // Without a prompt the score is 0 whatever the knowledge: five chunks do not lift it.
        QTest::newRow("empty") << "" << qint64(5) << 0 << "Not set up" << blank << false;
        QTest::newRow("blanks and line breaks") << " \n\t \r\n"
                                                << qint64(5) << 0 << "Not set up" << blank << false;
        // One word under the limit: short, but with knowledge, so 3 - 1 = 2.
        QTest::newRow("59 words, knowledge") << words(59) << qint64(5) << 2 << "Better"
                                             << "Short prompt (59 words)" << true;
        // Short and without knowledge gives 1. A prompt of any length still makes the agent ready
        // for suggestions.
        QTest::newRow("59 words, none") << words(59) << qint64(0) << 1 << "Good"
                                        << "Short prompt (59 words)" << true;
        // Exactly 60 words is long enough, so only the missing knowledge costs a point.
        QTest::newRow("60 words, none") << words(60) << qint64(0) << 2 << "Better"
                                        << "No knowledge base" << true;
        // A count below zero is treated like none, and neither raises the score nor appears in the
        // text.
        QTest::newRow("60 words, negative count") << words(60) << qint64(-3) << 2 << "Better"
                                                  << "No knowledge base" << true;
        // The wording does not adapt to the number: one chunk still reads "1 knowledge chunks".
        QTest::newRow("60 words, one chunk") << words(60) << qint64(1) << 3 << "Best"
                                             << "60-word prompt, 1 knowledge chunks" << true;
        // Blanks around the prompt are trimmed before counting.
        QTest::newRow("59 words padded") << "  \n " + words(59) + " \n\n " << qint64(1) << 2 << "Better"
                                         << "Short prompt (59 words)" << true;
    }

    void coachingGrade()
    {
        QFETCH(QString, prompt);
        QFETCH(qint64, chunks);
        QFETCH(int, score);
        QFETCH(QString, label);
        QFETCH(QString, why);
        QFETCH(bool, ready);
        const AgentEntry::Grade g = AgentEntry::grade(prompt, chunks);
        QCOMPARE(g.score, score);
        QCOMPARE(g.label, label);
        QCOMPARE(g.why, why);
        QCOMPARE(g.suggestionReady, ready);
    }

    void recencyOrdersTheAgents()
    {
        // The order depends on both the recency list and the last agent, so both are emptied to
        // begin with the server's own order.
        store()->setRecentAgentsJson(QString());
        store()->setLastAgentId(QString());
        auto d = makeService();
        // Scripts both replies for each reload and returns once two signals have come, the start
        // and the page. The empty coaching reply keeps grades out of this test.
        const auto reload = [&] {
            script("GetAgents", agentsPage({ "a", "b", "c" }));
            script("AgentCoaching", json(R"({"data":{"orvix_agent":[]}})"));
            QSignalSpy changed(d.get(), &DialerService::agentsChanged);
            d->fetchAgents();
            return QTest::qWaitFor([&] { return changed.count() == 2; }, TestWaits::kCeilingMs);
        };
        QVERIFY(reload());
        QCOMPARE(keys(d->agents()), (QStringList { "a", "b", "c" }));
        // With nothing remembered the entries have no lastUsedAt at all, not even 0.
        QVERIFY(!d->agents().first().toMap().contains("lastUsedAt"));

        // A last agent without a recency list counts as used at time 1. That is enough to lead the
        // others, which have 0 and stay in server order.
        store()->setLastAgentId("c");
        QVERIFY(reload());
        QCOMPARE(keys(d->agents()), (QStringList { "c", "a", "b" }));
        QCOMPARE(keys(d->agents(), "lastUsedAt"), (QStringList { "1", "0", "0" }));

        // noteAgentUsed() reorders the list at once, without asking the server, so the count is
        // checked directly after the call.
        QSignalSpy changed(d.get(), &DialerService::agentsChanged);
        d->noteAgentUsed("b");
        QCOMPARE(changed.count(), 1);
        // Once a recency list exists the remembered last agent plays no part; equals keep their place.
        QCOMPARE(keys(d->agents()), (QStringList { "b", "c", "a" }));
        // c drops from 1 to 0 here, as the recency list now holds b alone. It still stands before
        // a, because equal entries are not moved.
        QCOMPARE(keys(d->agents(), "lastUsedAt").mid(1), (QStringList { "0", "0" }));
        // The time is taken when the use is noted, so only a lower bound can be checked.
        QVERIFY(d->agents().first().toMap().value("lastUsedAt").toLongLong() > 1000000000);
        // A blank or empty id is ignored: no new order and no signal.
        d->noteAgentUsed("  ");
        d->noteAgentUsed("");
        QCOMPARE(changed.count(), 1);
        QVERIFY(reload());
        // The reload starts again from the server's a, b, c. Only b has a time, so c loses the
        // lead over a that it had kept until now.
        QCOMPARE(keys(d->agents()), (QStringList { "b", "a", "c" }));
    }

    void notedUse_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QStringList>("ids");
        QString twelve = "[";
        // Produces a1 with time 1999 down to a12 with 1988: a full list, newest first.
        for (int i = 1; i <= 12; ++i)
            twelve
                += QStringLiteral("%1{\"id\":\"a%2\",\"at\":%3}").arg(i > 1 ? "," : "").arg(i).arg(2000 - i);
        twelve += "]";
        QStringList first12;
        for (int i = 1; i <= 12; ++i)
            first12.append(QStringLiteral("a%1").arg(i));
        QTest::newRow("nothing stored") << ""
                                        << "x" << QStringList { "x" };
        // Text that cannot be parsed counts as an empty list, and the new use is still recorded.
        QTest::newRow("unreadable") << "{oops"
                                    << "x" << QStringList { "x" };
        // x is moved, not added a second time, so an agent has one entry at most.
        QTest::newRow("again moves to the front") << R"([{"id":"y","at":5},{"id":"x","at":3}])"
                                                  << "x" << QStringList { "x", "y" };
        // The list is cut at twelve after the new entry is put in front: new, a1 to a11, and a12
        // falls off the end.
        QTest::newRow("a thirteenth drops the oldest")
            << twelve << "new" << (QStringList { "new" } + first12.mid(0, 11));
        // Already in the list, so nothing is dropped: a7 leads, followed by a1 to a6 and a8 to
        // a12.
        QTest::newRow("a stored one keeps twelve")
            << twelve << "a7" << (QStringList { "a7" } + first12.mid(0, 6) + first12.mid(7));
    }

    void notedUse()
    {
        QFETCH(QString, stored);
        QFETCH(QString, agent);
        QFETCH(QStringList, ids);
        // The time is handed in, which makes the result predictable; 4242 must come back on the
        // first entry.
        const QJsonArray next
            = QJsonDocument::fromJson(AgentEntry::notedUse(stored, agent, 4242).toUtf8()).array();
        QStringList got;
        for (const QJsonValue& v : next)
            got.append(v.toObject().value("id").toString());
        QCOMPARE(got, ids);
        QCOMPARE(next.first().toObject().value("at").toInteger(), 4242);
    }

    // The stored list is settings text: an entry whose time a 64-bit integer cannot hold, or that
    // is no number, counts as no entry (with none left, the last agent chosen leads).
    void recencyFromSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("lastUsedAt");
        // What is expected when no stored entry counts: the last agent, c, leads with time 1 and
        // the others keep their order.
        const QStringList fallback { "c", "a", "b" };
        const QStringList fallbackAt { "1", "0", "0" };
        QTest::newRow("valid") << R"([{"id":"b","at":1700000000}])" << QStringList { "b", "a", "c" }
                               << QStringList { "1700000000", "0", "0" };
        QTest::newRow("fraction truncated")
            << R"([{"id":"b","at":1700000000.9}])" << QStringList { "b", "a", "c" }
            << QStringList { "1700000000", "0", "0" };
        // This is 2^63 - 1024, the largest value below 2^63 that a double can hold. It must come
        // through unchanged.
        QTest::newRow("largest below 2^63")
            << R"([{"id":"b","at":9223372036854774784}])" << QStringList { "b", "a", "c" }
            << QStringList { "9223372036854774784", "0", "0" };
        // An entry without a time does count, with 0. A recency list therefore exists and the last
        // agent c gets no lead, unlike the null row below.
        QTest::newRow("absent time counts 0")
            << R"([{"id":"b"}])" << QStringList { "a", "b", "c" } << QStringList { "0", "0", "0" };
        QTest::newRow("1e19") << R"([{"id":"b","at":1e19}])" << fallback << fallbackAt;
        // The first value too large for a signed 64-bit integer, one step above the largest
        // allowed one.
        QTest::newRow("2^63") << R"([{"id":"b","at":9223372036854775808}])" << fallback << fallbackAt;
        // Too large even for a double, so it is not usable as a number either.
        QTest::newRow("1e400") << R"([{"id":"b","at":1e400}])" << fallback << fallbackAt;
        QTest::newRow("negative") << R"([{"id":"b","at":-5}])" << fallback << fallbackAt;
        // Digits inside a string are not converted.
        QTest::newRow("string") << R"([{"id":"b","at":"1700000000"}])" << fallback << fallbackAt;
        QTest::newRow("null") << R"([{"id":"b","at":null}])" << fallback << fallbackAt;
        QTest::newRow("id not a string") << R"([{"id":7,"at":1700000000}])" << fallback << fallbackAt;
        // A bad entry is dropped by itself: a counts as never used, while b keeps its time and
        // leads.
        QTest::newRow("bad beside good")
            << R"([{"id":"a","at":-1e300},{"id":"b","at":1700000000}])" << QStringList { "b", "a", "c" }
            << QStringList { "1700000000", "0", "0" };
    }

    void recencyFromSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, order);
        QFETCH(QStringList, lastUsedAt);
        QVariantList agents;
        for (const char* id : { "a", "b", "c" })
            agents << QVariantMap { { "id", id } };
        // Sorts the list in place and writes lastUsedAt into the entries; "c" is passed as the
        // last agent chosen.
        AgentEntry::applyRecency(agents, stored, "c");
        QCOMPARE(keys(agents), order);
        QCOMPARE(keys(agents, "lastUsedAt"), lastUsedAt);
        // Noting a use keeps only the entries that count: here one at most.
        const bool noneCounts = lastUsedAt.first() == "1";
        const QJsonArray next
            = QJsonDocument::fromJson(AgentEntry::notedUse(stored, "x", 4242).toUtf8()).array();
        // The new entry x plus the one that counted, or x alone. In "bad beside good" two are
        // stored and one is unusable, which again makes two.
        QCOMPARE(next.size(), noneCounts ? 1 : 2);
    }

    // -- dispositions ----------------------------------------------------------------------------

    void dispositions_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<QJsonObject>("reply"); // scripted reply; empty: the fixture's catalogue
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("defaultKey");
        QTest::addColumn<QString>("cacheAfter"); // "kept" or "reply"

        // The default sits on the second entry, so taking the first one by position would be
        // noticed.
        const QByteArray cached
            = R"([{"key":"c1","label":"Cached","color":"","icon":"","is_default":false,"children":[]},
            {"key":"c2","label":"Cached default","color":"#fff","icon":"","is_default":true,
             "children":[{"key":"c2a","label":"Sub","color":"","icon":""}]}])";
        const QJsonObject failure = json(R"({"errors":[{"message":"relation does not exist"}]})");
        // An empty reply means nothing is scripted, and the sandbox answers from its own
        // catalogue.
        QTest::newRow("server") << "" << QJsonObject() << kAshaDispositions << "no_answer"
                                << "reply";
        QTest::newRow("server over a cache")
            << QString::fromUtf8(cached) << QJsonObject() << kAshaDispositions << "no_answer"
            << "reply";
        // Neither source is of use, so the built-in table stays, without a default, and nothing is
        // written to the cache.
        QTest::newRow("server fails, no cache") << "" << failure << kBuiltInDispositions << ""
                                                << "kept";
        QTest::newRow("server fails, cache")
            << QString::fromUtf8(cached) << failure << QStringList { "c1", "c2" } << "c2"
            << "kept";
        // The unreadable text is left in the store as it is; a failed read does not replace it.
        QTest::newRow("unreadable cache") << "{not json" << failure << kBuiltInDispositions << ""
                                          << "kept";
        // An account without a catalogue shows the built-in one but leaves the older cache alone.
        QTest::newRow("server empty over a cache")
            << QString::fromUtf8(cached) << dispositionsReply({}) << kBuiltInDispositions << ""
            << "kept";
        QTest::newRow("second and third marked default")
            << ""
            << dispositionsReply(QJsonDocument::fromJson(R"([{"key":"a"},{"key":"b","is_default":true},
                   {"key":"c","is_default":true}])")
                                     .array())
            << QStringList { "a", "b", "c" } << "b"
            << "reply";
        // An outcome without its key is never offered, top-level or sub: picked, it would be
        // stored as none. A catalogue of only such outcomes is a failed read.
        QTest::newRow("null and keyless entries left out")
            << ""
            << dispositionsReply(QJsonDocument::fromJson(R"([null,{"key":"a","children":[null,{"label":"x"},
                   {"key":"a1"}]},{"label":"No key","is_default":true},{"key":"b"}])")
                                     .array())
            << QStringList { "a", "b" } << ""
            << "reply";
        // Nothing usable came back, so the cached outcomes stay on show. An empty list is
        // different: that is a valid answer and brings up the built-in table.
        QTest::newRow("only keyless entries")
            << QString::fromUtf8(cached)
            << dispositionsReply(QJsonDocument::fromJson(R"([null,{"label":"No key"}])").array())
            << QStringList { "c1", "c2" } << "c2"
            << "kept";
        // The default is looked for among the top-level outcomes only, so a marked sub-outcome
        // leaves it empty.
        QTest::newRow("only a child marked default")
            << ""
            << dispositionsReply(
                   QJsonDocument::fromJson(R"([{"key":"a","children":[{"key":"a1","is_default":true}]}])")
                       .array())
            << QStringList { "a" } << ""
            << "reply";
    }

    void dispositions()
    {
        QFETCH(QString, cache);
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, shown);
        QFETCH(QString, defaultKey);
        QFETCH(QString, cacheAfter);

        // Written before the service exists, and under the owner's id, which is where the load
        // will look for it.
        store()->setDispositionsCache(store()->ownerId(), cache);
        if (!reply.isEmpty())
            script("GetDispositions", reply);
        auto d = makeService();
        QSignalSpy changed(d.get(), &DialerService::dispositionsChanged);
        d->load(false);
        // At once: the cache, else the built-in table.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!d->dispositions().isEmpty());
        // settle() does not cover the dispositions, so the request is awaited first and its reply
        // after that.
        QTRY_COMPARE(count("GetDispositions"), 1);
        QVERIFY(settle(*d));
        QVERIFY(m_session->waitForReplies());

        QCOMPARE(keys(d->dispositions(), "key"), shown);
        QCOMPARE(d->defaultDispositionKey(), defaultKey);
        const QString stored = store()->dispositionsCache(store()->ownerId());
        if (cacheAfter == "kept") {
            QCOMPARE(stored, cache);
        } else {
            // The reply's array as received, in compact JSON.
            const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
            // Parsing the stored text and writing it out compactly must give the same text again,
            // which proves the form it was stored in.
            QCOMPARE(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)), stored);
            // Entries that were left out are not in the cache either: the reply with a null and a
            // keyless outcome has four elements, and two are stored.
            QCOMPARE(doc.array().size(), shown.size());
            QCOMPARE(doc.array().first().toObject().value("key").toString(), shown.first());
        }
        // Each outcome has a children list, an empty one where the server gave none, so readers
        // need not test for it. No sub-outcome without a key gets through.
        for (const QVariant& v : d->dispositions()) {
            QVERIFY(v.toMap().contains("children"));
            QCOMPARE(v.toMap().value("children").typeId(), QMetaType::QVariantList);
            for (const QVariant& child : v.toMap().value("children").toList())
                QVERIFY(!child.toMap().value("key").toString().isEmpty());
        }
    }

    // The picker says how many outcomes it does not offer: entries and sub-outcomes without
    // their key. A failed read offers what it kept, of which none was left out.
    void dispositionsLeftOutAreCounted_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::addColumn<int>("unread");
        QTest::newRow("all keyed") << QByteArray(R"([{"key":"a","children":[{"key":"a1"}]},{"key":"b"}])") << 0;
        // The five are the null, the null child, the child with only a label, the outcome with
        // only a label, and the one whose key is a blank.
        QTest::newRow("left out at both levels")
            << QByteArray(R"([null,{"key":"a","children":[null,{"label":"x"},{"key":"a1"}]},{"label":"No key"},
                {"key":" "},{"key":"b"}])")
            << 5;
        // Two entries are unusable, but the read has failed and the built-in table is shown, so
        // the count is 0.
        QTest::newRow("only keyless entries") << QByteArray(R"([null,{"label":"No key"}])") << 0;
    }
    void dispositionsLeftOutAreCounted()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(int, unread);
        // Without a cache, a failed read ends at the built-in table.
        store()->setDispositionsCache(store()->ownerId(), QString());
        script("GetDispositions", dispositionsReply(QJsonDocument::fromJson(catalogue).array()));
        auto d = makeService();
        d->load(false);
        QTRY_COMPARE(count("GetDispositions"), 1);
        QVERIFY(settle(*d));
        QVERIFY(m_session->waitForReplies());
        QCOMPARE(d->dispositionsUnread(), unread);
        // A call's owner's catalogue, read for its wrap-up, says the same.
        int leftOut = -1;
        script("GetDispositions", dispositionsReply(QJsonDocument::fromJson(catalogue).array()));
        // Owner and token are given explicitly here, and the result goes to the callback, which
        // receives the left-out count as its third argument.
        d->readDispositions(QStringLiteral("owner-account"), store()->authToken(),
            [&leftOut](const QVariantList&, const QString&, int n) { leftOut = n; });
        QTRY_COMPARE(leftOut, unread);
        // The count belongs to the signed-in agent's catalogue and has to go with it.
        d->reset();
        QCOMPARE(d->dispositionsUnread(), 0);
    }

    void dispositionEntriesCarryTheirSubDispositions()
    {
        store()->setDispositionsCache(store()->ownerId(), QString());
        auto d = makeService();
        d->load(false);
        // The built-in table is shown first, so this waits for the server's catalogue to take its
        // place.
        QTRY_COMPARE(keys(d->dispositions(), "key"), kAshaDispositions);
        const QVariantMap notInterested = d->dispositions().at(2).toMap();
        QCOMPARE(notInterested.value("label").toString(), "Not interested");
        QCOMPARE(notInterested.value("color").toString(), "#ef4444");
        QCOMPARE(notInterested.value("icon").toString(), "x");
        QCOMPARE(keys(notInterested.value("children").toList(), "key"),
            (QStringList { "price_too_high", "using_competitor" }));
        // The server's is_default reaches the entries as isDefault, and is false where it was not
        // set.
        QCOMPARE(
            keys(notInterested.value("children").toList(), "isDefault"), (QStringList { "false", "false" }));
        QCOMPARE(d->dispositions().at(4).toMap().value("children").toList(), QVariantList());
        // The next start shows this catalogue from the cache before the backend answers.
        fail("GetDispositions", "offline");
        auto next = makeService();
        next->load(false);
        // Checked straight after load(), before any reply can be handled, so these outcomes can
        // only come from the cache.
        QCOMPARE(keys(next->dispositions(), "key"), kAshaDispositions);
    }

    // A reply without the list asked for (or a portal's page) says nothing: what was loaded stays.
    void repliesWithoutTheirListKeepWhatWasLoaded_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("fault");
        // A well-formed reply with no errors in it; just the field with the list is missing.
        const QJsonObject noField = json(R"({"body":{"data":{}}})");
        QTest::newRow("calling numbers") << "GetTokens" << noField;
        QTest::newRow("calling numbers, a portal's page")
            << "GetTokens" << json(R"({"body":"<html>Sign in</html>","content_type":"text/html"})");
        QTest::newRow("dispositions") << "GetDispositions" << noField;
        QTest::newRow("follow-ups") << "FollowUps" << noField;
    }

    void repliesWithoutTheirListKeepWhatWasLoaded()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, fault);
        auto d = makeService();
        d->load(false);
        QVERIFY(settle(*d));
        // load() also reads the follow-ups, but settle() does not wait for them.
        QTRY_COMPARE(d->followUpsState(), QStringLiteral("ok"));
        QTRY_COMPARE(keys(d->dispositions(), "key"), kAshaDispositions);
        const QVariantList tokens = d->tokens(), followUps = d->followUps();
        // If a list were empty, "unchanged" at the end would prove nothing.
        QVERIFY(!tokens.isEmpty() && !followUps.isEmpty());

        // Set after the first load, so it only touches the second.
        SandboxHelpers::fault(fault, op);
        QSignalSpy loadErrors(d.get(), &DialerService::loadError);
        d->load(false);
        QVERIFY(settle(*d));
        // One request from each load. Counting to two makes sure that the second has really been
        // asked.
        for (const char* asked : { "GetTokens", "GetDispositions", "FollowUps" })
            QTRY_COMPARE(count(asked), 2);
        QVERIFY(m_session->waitForReplies()); // the second load's replies are in
        QCOMPARE(d->tokens(), tokens);
        QCOMPARE(keys(d->dispositions(), "key"), kAshaDispositions);
        QCOMPARE(d->followUps(), followUps);
        // Each read reports the failure in its own way: follow-ups through their state, calling
        // numbers through loadError, and dispositions through neither.
        QCOMPARE(d->followUpsState(), op == "FollowUps" ? "error" : "ok");
        QCOMPARE(loadErrors.count(), op == "GetTokens" ? 1 : 0);
    }

    // -- sign-out and overlapping loads ------------------------------------------------------------

    void resetForgetsTheAgentsDataAndDropsLateReplies()
    {
        auto d = makeService();
        d->load(false);
        QVERIFY(settle(*d));
        d->requestBrief("+91 98765 43210");
        d->searchContacts("Rahul");
        d->loadInboundNumbers();
        // All of the first round has to be in before the second is sent, or an empty list after
        // reset() might just never have been filled.
        QTRY_VERIFY(!d->brief().value("loading").toBool() && !d->contacts().isEmpty()
            && !d->inboundNumbers().isEmpty() && d->followUpsState() == "ok");
        QVERIFY(!d->dispositions().isEmpty() && !d->followUps().isEmpty());

        // Everything asked for now answers after the sign-out.
        for (const char* op : { "GetTokens", "GetAgents", "GetDispositions", "FollowUps", "PreCallBrief",
                 "SearchContacts", "InboundNumbers" })
            delay(op, 400);
        // The second round is still waiting for its answers when reset() is called.
        d->load(false);
        d->requestBrief("+91 98450 11872");
        d->searchContacts("Sunita");
        d->loadInboundNumbers();

        QStringList order;
        // Connected after the second round has been sent, so the list records what reset() emits
        // and, later, anything a late reply would add.
        for (const auto& [signal, name] :
            std::initializer_list<std::pair<void (DialerService::*)(), const char*>> {
                { &DialerService::tokensChanged, "tokens" }, { &DialerService::agentsChanged, "agents" },
                { &DialerService::contactsChanged, "contacts" },
                { &DialerService::inboundNumbersChanged, "inbound" },
                { &DialerService::dispositionsChanged, "dispositions" },
                { &DialerService::followUpsChanged, "followUps" },
                { &DialerService::briefChanged, "brief" } })
            connect(d.get(), signal, this, [&order, name] { order.append(name); });
        d->reset();
        // The signals come from within reset(), so the list is complete when it returns. The order
        // is part of what is checked.
        QCOMPARE(order,
            (QStringList {
                "tokens", "agents", "contacts", "inbound", "dispositions", "followUps", "brief" }));

        // The state of a service that has never loaded. Tokens and agents again count as loading,
        // which keeps an empty list from reading as "none found". It is checked twice, before and
        // after the late replies.
        const auto forgotten = [&] {
            QVERIFY(d->tokens().isEmpty() && d->agents().isEmpty() && d->contacts().isEmpty());
            QVERIFY(d->inboundNumbers().isEmpty() && d->dispositions().isEmpty() && d->followUps().isEmpty());
            QVERIFY(d->brief().isEmpty() && !d->briefFailed());
            QCOMPARE(d->followUpsState(), QString());
            QVERIFY(d->loadingTokens() && d->loadingAgents() && !d->loadingInbound());
            QCOMPARE(d->defaultDispositionKey(), QString());
        };
        forgotten();
        // From here on, an entry can only come from a late reply.
        order.clear();
        // The second round must have reached the sandbox, or there would be no late replies for
        // waitForReplies() to wait for.
        QTRY_COMPARE(count("InboundNumbers"), 2);
        QVERIFY(m_session->waitForReplies());
        forgotten();
        QCOMPARE(order, QStringList());
    }

    void overlappingLoadsKeepTheNewestAccount()
    {
        // With no cache, "paid" could only get into the store through the late reply.
        store()->setDispositionsCache(store()->ownerId(), QString());
        auto d = makeService();
        // The first load, as a mapped member, answers late with another account's data.
        delay("RbacClientTokens", 600);
        // Held back and given another account's agent, but once only, so the second load gets the
        // ordinary answer. The role-based delay needs no such limit, as load(false) does not ask
        // for it.
        sandbox().fault(json(R"({"match":"GetAgents","delay_ms":600,"times":1,
            "body":{"data":{"orvix_agent":[{"id":"late","name":"Late agent","purpose":""}]}}})"));
        sandbox().fault(json(R"({"match":"GetDispositions","delay_ms":600,"times":1,
            "body":{"data":{"orvix_dispositions":[{"key":"paid","label":"Paid","is_default":true}]}}})"));
        d->load(true);
        // The first load's request has to use up the one-time fault before the second load begins;
        // otherwise the second could receive the late answer.
        QTRY_COMPARE(count("GetDispositions"), 1);
        d->load(false);
        QVERIFY(settle(*d));
        QTRY_COMPARE(keys(d->dispositions(), "key"), kAshaDispositions);
        QVERIFY(m_session->waitForReplies()); // the late replies arrive and are dropped

        QCOMPARE(keys(d->tokens()), kAshaTokens);
        // The late agent is neither added to the list nor put in place of it: 222 is the fixture's
        // full count.
        QCOMPARE(d->agents().size(), 222);
        QVERIFY(!keys(d->agents()).contains("late"));
        QCOMPARE(keys(d->dispositions(), "key"), kAshaDispositions);
        QCOMPARE(d->defaultDispositionKey(), "no_answer");
        // A dropped reply must not reach the cache either, or the next start would show the other
        // account's outcomes.
        QVERIFY(!store()->dispositionsCache(store()->ownerId()).contains("paid"));
    }
};

// The moc file is included after the class because Q_OBJECT is used in a source file here and not
// in a header.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestDialerService)
#include "tst_DialerService.moc"

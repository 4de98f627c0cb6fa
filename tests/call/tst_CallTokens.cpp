// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The tokens of a call's requests against the sandbox: a token asked for an account is the
// agent's alone and goes at sign-out; one about to expire, or one an answer refuses, is asked for
// anew (the session's own for the account it works in too), and a call's polls go on with the
// new one; asks that fail wait their back-off and then succeed; a refusal for want of membership
// is forgotten once a token comes; what a call could not read without a token is read once one
// comes, and a customer-record save that waits for one says it was not stored.
#include <QDateTime>
#include <QJsonDocument>
#include <QSignalSpy>

#include "BearerAccount.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "OutboxTestSupport.h"

using namespace CallTest;

namespace {
/// An account the test agent is a member of, neither its own nor Northwind.
const QString kAcme = QStringLiteral("c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57");
const QString kAcmeCustomer = QStringLiteral("+919876543210");
/// An AI agent of the agent's own account, with fields to collect.
const QString kOwnAgent = QStringLiteral("602cb6bf-4222-53e3-905d-1f7650a42de7");
/// Any request of a call that acts for the call's owner.
const QString kForOwner = DialerDocuments::GetProspect;
} // namespace

class TestCallTokens : public CallCase
{
    Q_OBJECT

    CallTokens& tokens() { return *call().tokens(); }

    /// The token withToken() gives now for a request of a call of `owner`, once it has answered.
    QString tokenFor(const QString& owner)
    {
        bool answered = false;
        QString token;
        tokens().withToken(kForOwner, owner, [&](const QString& t) {
            answered = true;
            token = t;
        });
        if (!QTest::qWaitFor([&] { return answered; }, TestWaits::kCeilingMs))
            qWarning("withToken never answered");
        return token;
    }

    static void setTokenLifetime(int seconds)
    {
        sandbox().admin("POST", QStringLiteral("availability/token_ttl"), { { "seconds", seconds } });
    }

private slots:
    // One agent's tokens are never another's, and none is left after sign-out; one that came
    // for an agent who has gone meanwhile is nobody's.
    void keptTokensAreTheAgentsAlone()
    {
        const QString acme = tokenFor(kAcme);
        QCOMPARE(actsFor(acme), kAcme);
        QCOMPARE(tokenFor(kAcme), acme);
        QCOMPARE(count(QStringLiteral("GetSignedAuth")), 1);

        // Another agent on this profile: nothing kept for the first.
        store()->saveAuth(
            QStringLiteral("not-a-token"), QStringLiteral("r"), kOtherAgent, QStringLiteral("+919800000002"));
        QVERIFY(tokens().known(kForOwner, kAcme).isEmpty());
        store()->clearAuth();
        QVERIFY(SandboxHelpers::signIn(*m_session->auth()));
        QCOMPARE(tokens().known(kForOwner, kAcme), acme);

        // Sign-out: gone.
        tokens().forget();
        QVERIFY(tokens().known(kForOwner, kAcme).isEmpty());

        // Asked for by one agent, answered once another is signed in: kept for neither.
        SandboxHelpers::hold(QStringLiteral("GetSignedAuth"), QStringLiteral("mint"));
        QString heard = QStringLiteral("unheard");
        tokens().withToken(kForOwner, kAcme, [&](const QString& t) { heard = t; });
        QTRY_COMPARE(count(QStringLiteral("GetSignedAuth")), 2);
        store()->saveAuth(
            QStringLiteral("not-a-token"), QStringLiteral("r"), kOtherAgent, QStringLiteral("+919800000002"));
        SandboxHelpers::release(QStringLiteral("mint"));
        QTRY_VERIFY(heard.isEmpty());
        QVERIFY(tokens().known(kForOwner, kAcme).isEmpty());
        store()->clearAuth();
        QVERIFY(SandboxHelpers::signIn(*m_session->auth()));
        QVERIFY(tokens().known(kForOwner, kAcme).isEmpty());
    }

    // Asks that got nothing wait their back-off, then one gets a token; a refusal for want of
    // membership stands until a later ask brings a token.
    void failedAsksWaitTheirBackOff_data()
    {
        QTest::addColumn<bool>("member");
        QTest::newRow("no answer") << true;
        QTest::newRow("not a member") << false;
    }
    void failedAsksWaitTheirBackOff()
    {
        QFETCH(bool, member);
        // Long enough that no ask can come within it while this looks.
        tokens().setRetryDelays(TestWaits::kCeilingMs * 10, TestWaits::kCeilingMs * 10);
        if (member)
            fault({ { "error", "database unavailable" }, { "status", 503 } }, QStringLiteral("GetSignedAuth"),
                2);
        else
            SandboxHelpers::fail(QStringLiteral("GetSignedAuth"),
                QStringLiteral("permission denied: not a member of account ") + kAcme);
        QVERIFY(tokenFor(kAcme).isEmpty());
        QCOMPARE(tokens().notMember(kAcme), !member);
        // Within the back-off, or while not a member, none is asked for.
        QVERIFY(tokenFor(kAcme).isEmpty());
        QCOMPARE(count(QStringLiteral("GetSignedAuth")), 1);
        if (member) {
            tokens().setRetryDelays(300, 600);
            QTRY_VERIFY(!tokenFor(kAcme).isEmpty());
            QCOMPARE(count(QStringLiteral("GetSignedAuth")), 3);
            return;
        }
        // Made a member again: an ask whatever the refusal (as kept writes make) brings one.
        QString minted;
        tokens().ask(kAcme, [&](const QString& t, const WriteResult&) { minted = t; });
        QTRY_VERIFY(!minted.isEmpty());
        QVERIFY(!tokens().notMember(kAcme));
        QCOMPARE(tokenFor(kAcme), minted);
    }

    // A kept token within its last minute is not given out: one is asked for anew (here the
    // session's, kept for a call once the session moved on). A token the backend issues for less
    // than twice that serves for the first half of its time.
    void aTokenAboutToExpireIsAskedForAnew()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
        const QJsonObject claims { { "sub", kAgentId }, { "tenant_id", kNorthwind }, { "iat", now - 3600 },
            { "exp", now + CallTokens::kExpiryMarginMs / 1000 / 2 } };
        const auto part = [](const QJsonObject& o) {
            return QString::fromLatin1(
                QJsonDocument(o)
                    .toJson(QJsonDocument::Compact)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        const QString expiring = part({ { "alg", "HS256" } }) + u'.' + part(claims) + QStringLiteral(".sig");
        store()->tenantId = kNorthwind;
        store()->tenantToken = expiring;
        tokens().keepSessionToken();
        store()->tenantId.clear();
        store()->tenantToken.clear();
        const QString asked = tokenFor(kNorthwind);
        QCOMPARE(actsFor(asked), kNorthwind);
        QVERIFY(asked != expiring);
        QCOMPARE(count(QStringLiteral("GetSignedAuth")), 1);

        // Issued for 40 s: it serves for 20.
        setTokenLifetime(40);
        const QString shortLived = tokenFor(kAcme);
        QCOMPARE(tokenFor(kAcme), shortLived);
        QCOMPARE(count(QStringLiteral("GetSignedAuth")), 2);
    }

    // The backend stops taking the token a call of another account has been polling with: the
    // polls go on with a new one, and what waited for a token hears it came.
    void aCallsPollsGoOnWithANewTokenOnceOneIsRefused()
    {
        scriptBridge({ { "audio", "tone" } });
        const QJsonObject in = sandbox().admin(
            "POST", QStringLiteral("calls/inbound"), { { "owner", kAcme }, { "caller", kAcmeCustomer } });
        const QString callId = in.value("call_id").toString();
        QVERIFY(
            call().answerInbound(callId, QStringLiteral("hi"), kAcmeCustomer, QString(), QString(), kAcme));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= 1);
        const QString refused = lastSent(QStringLiteral("CallStatus")).bearer();
        QCOMPARE(actsFor(refused), kAcme);
        QSignalSpy came(&tokens(), &CallTokens::tokenCame);

        sandbox().admin("POST", QStringLiteral("availability/revoke"), { { "token", refused } });
        QTRY_VERIFY(came.size() >= 1);
        QCOMPARE(came.first().first().toString(), kAcme);
        const QString renewed = tokens().known(DialerDocuments::CallStatus, kAcme);
        QVERIFY(!renewed.isEmpty() && renewed != refused);
        QTRY_COMPARE(lastSent(QStringLiteral("CallStatus")).bearer(), renewed);
        QCOMPARE(call().state(), QStringLiteral("in-progress"));
        call().hangup();
        QTRY_COMPARE(lastSent(QStringLiteral("HangUpCall")).bearer(), renewed);
    }

    // The backend stops taking the session's own token for the account it works in, before its
    // expiry, during a call of that account: a new one is asked for at once (once, however many
    // requests wait for it), the wrap-up says the outcome is not stored yet while it is on its
    // way, and the outcome and the hang-up go with it when it comes.
    void theSessionsRefusedTokenIsAskedForAnew()
    {
        store()->tenantId = kNorthwind;
        store()->tenantToken = m_session->accountToken(kNorthwind);
        const QString refused = store()->tenantToken;
        QVERIFY(!refused.isEmpty());
        scriptBridge({ { "audio", "tone" } });
        const QJsonObject in = sandbox().admin("POST", QStringLiteral("calls/inbound"),
            { { "owner", kNorthwind }, { "caller", kAcmeCustomer } });
        const QString callId = in.value("call_id").toString();
        QVERIFY(call().answerInbound(
            callId, QStringLiteral("hi"), kAcmeCustomer, QString(), QString(), kNorthwind));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= 1);
        QCOMPARE(lastSent(QStringLiteral("CallStatus")).bearer(), refused);
        QSignalSpy came(&tokens(), &CallTokens::tokenCame);
        const int asked = count(QStringLiteral("GetSignedAuth"));

        // The new token is on its way while the agent tags the outcome in the wrap-up: the
        // wrap-up says it is not stored yet, and nothing goes with the refused token meanwhile.
        SandboxHelpers::hold(QStringLiteral("GetSignedAuth"), QStringLiteral("mint"));
        const int from = sent().size();
        sandbox().admin("POST", QStringLiteral("availability/revoke"), { { "token", refused } });
        QTRY_COMPARE(count(QStringLiteral("GetSignedAuth")), asked + 1);
        call().hangup();
        QTRY_COMPARE(call().state(), QStringLiteral("completed"));
        call().setDisposition(QStringLiteral("interested"));
        QTRY_VERIFY(call().notSavedYet());
        QCOMPARE(came.size(), 0);

        SandboxHelpers::release(QStringLiteral("mint"));
        QTRY_VERIFY(came.size() >= 1);
        QCOMPARE(came.first().first().toString(), kNorthwind);
        QCOMPARE(count(QStringLiteral("GetSignedAuth")), asked + 1);
        const QString renewed = tokens().known(DialerDocuments::CallStatus, kNorthwind);
        QVERIFY(!renewed.isEmpty() && renewed != refused);
        QCOMPARE(actsFor(renewed), kNorthwind);
        QTRY_VERIFY(!call().notSavedYet());
        QCOMPARE(lastSent(QStringLiteral("SaveCallData")).bearer(), renewed);
        call().finishWrapup();
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        QTRY_VERIFY(!call().hangUps()->pending(callId));
        QVERIFY(!call().hangUpUnconfirmed());
        QCOMPARE(lastSent(QStringLiteral("HangUpCall")).bearer(), renewed);
        int withRefused = 0;
        for (const Sent& s : sent().mid(from))
            withRefused += s.bearer() == refused ? 1 : 0;
        // The request that met the refusal, and at most one on its way beside it.
        QVERIFY(withRefused >= 1 && withRefused <= 2);
    }

    // The backend stops taking the owner's token during the call and no new one can be had:
    // the record's save says it was not stored (the write waits), and goes once a token comes.
    void aRecordSaveThatWaitsForATokenIsNotShownOnItsWay()
    {
        tokens().setRetryDelays(300, 600);
        call().outbox()->setRetryDelays(300, 600);
        scriptBridge({ { "audio", "tone" } });
        const QJsonObject in = sandbox().admin(
            "POST", QStringLiteral("calls/inbound"), { { "owner", kAcme }, { "caller", kAcmeCustomer } });
        const QString callId = in.value("call_id").toString();
        QVERIFY(
            call().answerInbound(callId, QStringLiteral("hi"), kAcmeCustomer, QString(), QString(), kAcme));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        QTRY_COMPARE(call().prospectName(), QStringLiteral("Ananya Das"));

        fault({ { "error", "database unavailable" }, { "status", 503 } }, QStringLiteral("GetSignedAuth"),
            1000);
        const QString kept = tokens().known(DialerDocuments::UpdateProspectData, kAcme);
        sandbox().admin("POST", QStringLiteral("availability/revoke"), { { "token", kept } });
        // A poll finds it refused: it is let go.
        QTRY_VERIFY(tokens().known(DialerDocuments::UpdateProspectData, kAcme).isEmpty());
        call().setProspectField(QStringLiteral("note"), QStringLiteral("EMI date"));
        call().saveProspectData();
        QTRY_COMPARE(call().prospectSaveStatus(), QStringLiteral("failed"));
        QVERIFY(call().notSavedYet());
        QCOMPARE(count(QStringLiteral("UpdateProspectData")), 0);

        fault({}, QStringLiteral("GetSignedAuth"));
        QTRY_COMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
        QCOMPARE(actsFor(sent(QStringLiteral("UpdateProspectData")).last().bearer()), kAcme);
        call().hangup();
    }

    // A call of another account answered while its token could not be had: its record, its AI
    // agent's fields and its brief are read once a token comes, in that account.
    void whatCouldNotBeReadIsReadOnceATokenComes()
    {
        tokens().setRetryDelays(300, 600);
        fault({ { "error", "database unavailable" }, { "status", 503 } }, QStringLiteral("GetSignedAuth"),
            1000);
        scriptBridge({ { "audio", "tone" } });
        const QJsonObject in = sandbox().admin(
            "POST", QStringLiteral("calls/inbound"), { { "owner", kAcme }, { "caller", kAcmeCustomer } });
        QVERIFY(call().answerInbound(in.value("call_id").toString(), QStringLiteral("hi"), kAcmeCustomer,
            QString(), kOwnAgent, kAcme));
        QTRY_VERIFY(!call().prospectError().isEmpty());
        QTRY_VERIFY(dialer().briefFailed());
        const int from = sent().size();

        fault({}, QStringLiteral("GetSignedAuth"));
        QTRY_COMPARE(call().prospectName(), QStringLiteral("Ananya Das"));
        QTRY_VERIFY(!dialer().briefFailed());
        QStringList read;
        for (const Sent& s : sent().mid(from)) {
            if (actsFor(s.bearer()) == kAcme)
                read << s.op;
        }
        for (const QString& op :
            { QStringLiteral("GetProspect"), QStringLiteral("AgentSchema"), QStringLiteral("PreCallBrief") })
            QVERIFY2(read.contains(op), qPrintable(op + " was not read in Acme"));
        call().hangup();
    }

    // A record that could not be read for want of its account's token shows as any record that
    // could not be read, with Try again: tried again while no token can be had, the failure
    // stands and the button is free again (not left saying the read is on its way).
    void aRecordUnreadForWantOfATokenIsTriedAgain()
    {
        tokens().setRetryDelays(300, 600);
        fault({ { "error", "database unavailable" }, { "status", 503 } }, QStringLiteral("GetSignedAuth"),
            1000);
        scriptBridge({ { "audio", "tone" } });
        const QJsonObject in = sandbox().admin(
            "POST", QStringLiteral("calls/inbound"), { { "owner", kAcme }, { "caller", kAcmeCustomer } });
        QVERIFY(call().answerInbound(in.value("call_id").toString(), QStringLiteral("hi"), kAcmeCustomer,
            QString(), QString(), kAcme));
        QTRY_VERIFY(!call().prospectError().isEmpty());
        const QString unread = call().prospectError();
        call().retryProspect();
        QTRY_VERIFY(!call().prospectRetrying());
        QCOMPARE(call().prospectError(), unread);
        QVERIFY(!call().hasProspect());
        call().hangup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallTokens)
#include "tst_CallTokens.moc"

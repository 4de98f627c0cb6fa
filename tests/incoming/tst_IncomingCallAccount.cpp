// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A call's work goes to the account that owns it: every request a call makes, from its ringing
// (or placing) to its last write, carries the token of that account (or the agent's own, for what
// acts as the agent), whatever account the session works in. When the owner's token cannot be
// had, nothing of the call is sent under another account: the caller's details and the record say
// they could not be read, the writes wait and go once a token comes, and what could not be read is
// read then.
#include "AssistState.h"
#include "BearerAccount.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "DispositionEntry.h"
#include "RowKeys.h"
#include "TestWaits.h"
#include "tst_IncomingCase.h"

using namespace IncomingTest;

namespace {

const QString kAcme = QStringLiteral("c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57");
/// The customer who calls: each account holds a record of them under its own name.
const QString kCustomer = QStringLiteral("+919876543210");
/// An AI agent of the agent's own account and one of Northwind's.
const QString kOwnAgent = QStringLiteral("602cb6bf-4222-53e3-905d-1f7650a42de7");
const QString kNorthwindAgent = QStringLiteral("0e38902f-b1f2-5726-9079-35b67def9d57");
/// A calling number of the agent's own, for the merge, and one of Northwind's the agent's role
/// grants, to place a call in Northwind.
const QString kCallingNumber = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
const QString kNorthwindNumber = QStringLiteral("99c4d4ea-f3a0-58ac-9dfc-36b275c0dda3");

/// The outcome catalogues of the sandbox's accounts, and the built-in table.
const QStringList kOwnOutcomes { "interested", "callback", "not_interested", "no_answer", "wrong_number",
    "do_not_call" };
const QStringList kNorthwindOutcomes { "promise_to_pay", "callback" };
const QStringList kBuiltInOutcomes { "interested", "not_interested", "callback", "no_answer", "wrong_number",
    "follow_up", "transferred", "do_not_call" };

/// The outcome's pairs the drafts kept on disk hold, by key.
QVariantMap keptOutcome(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QVariantMap kept;
    const QJsonArray drafts = QJsonDocument::fromJson(file.readAll()).object().value("drafts").toArray();
    for (const QJsonValue& draft : drafts) {
        if (draft.toObject().value("kind").toString() != QLatin1String("disposition"))
            continue;
        for (const QJsonValue& pair : draft.toObject().value("pairs").toArray())
            kept.insert(pair.toObject().value("key").toString(), pair.toObject().value("value").toVariant());
    }
    return kept;
}

/// The row of the call's requests a recorded request is, if any.
const CallTokens::Operation* rowOf(const Sent& request)
{
    for (const CallTokens::Operation& op : CallTokens::operations()) {
        if (request.op.isEmpty() ? request.path.endsWith(op.name()) : request.op == op.name())
            return &op;
    }
    return nullptr;
}

QString nameOf(const Sent& request)
{
    return request.op.isEmpty() ? request.path : request.op;
}

QStringList namesOf(const QStringList& documents)
{
    QStringList names;
    for (const QString& document : documents)
        names << CallTokens::operationOf(document)->name();
    return names;
}

} // namespace

class TestIncomingCallAccount : public IncomingCase
{
    Q_OBJECT

    void workIn(const QString& account)
    {
        store()->tenantId = account;
        store()->tenantToken = m_session->accountToken(account);
        QVERIFY(!store()->tenantToken.isEmpty());
    }

    /// What the backend stored for the call, key → latest value.
    static QMap<QString, QString> storedFor(const QString& callId)
    {
        QMap<QString, QString> rows;
        const QJsonObject data = sandbox().admin("GET", QStringLiteral("calls/data?call_id=") + callId);
        for (const QJsonValue& row : data.value(QStringLiteral("data")).toArray())
            rows.insert(row[QStringLiteral("key")].toString(), row[QStringLiteral("value")].toString());
        return rows;
    }

    /// Rings a call of `owner` from the customer; `details`: the notification names the caller.
    QString ring(const QString& owner, const QString& agentId, bool details)
    {
        const QJsonObject r = sandbox().admin("POST", QStringLiteral("incoming/ring"),
            { { "owner", owner }, { "caller", kCustomer }, { "agent_id", agentId }, { "notify", false } });
        const QString callId = r.value("call_id").toString();
        notify(callId, details ? QJsonObject { { "caller_number", kCustomer } } : QJsonObject(), owner);
        return callId;
    }

private slots:
    void everyRequestActsForTheOwner_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("agentId"); // the AI agent serving the called number
        QTest::addColumn<QString>("name"); // the customer's name in the owner's records
        QTest::addColumn<bool>("tokenHad"); // a token of the owner's account can be had
        QTest::addColumn<QString>("how"); // "waits", "at once" (before the caller's number came), "placed"
        // The requests a call makes only in some cases that this one makes (their documents).
        QTest::addColumn<QStringList>("also");
        const QString name = DialerDocuments::GetProspectName;
        const QString mint = DialerDocuments::GetSignedAuth;
        // Assisted: it asks for its summary in the wrap-up (a while after it begins).
        const QString summary = DialerDocuments::CallSummary;
        // The session works in Northwind throughout.
        QTest::newRow("own account, the session in Northwind")
            << kAgentId << kOwnAgent << "Rahul Khanna" << true << "waits" << QStringList { name };
        QTest::newRow("own account, answered before the caller's number came")
            << kAgentId << kOwnAgent << "Rahul Khanna" << true << "at once"
            << QStringList { DialerDocuments::CallCustomer };
        QTest::newRow("the account worked in")
            << kNorthwind << kNorthwindAgent << "Vikram Rao" << true << "waits" << QStringList { name };
        QTest::newRow("a third account, assisted")
            << kAcme << kOwnAgent << "Ananya Das" << true << "waits" << QStringList { mint, name, summary };
        QTest::newRow("the owner's token cannot be had")
            << kAcme << kOwnAgent << "" << false << "waits" << QStringList { mint };
        QTest::newRow("placed in Northwind, assisted")
            << kNorthwind << kNorthwindAgent << "Vikram Rao" << true << "placed" << QStringList { summary };
    }

    void everyRequestActsForTheOwner()
    {
        QFETCH(QString, owner);
        QFETCH(QString, agentId);
        QFETCH(QString, name);
        QFETCH(bool, tokenHad);
        QFETCH(QString, how);
        QFETCH(QStringList, also);
        const bool placed = how == QLatin1String("placed");
        const bool assisted = also.contains(DialerDocuments::CallSummary);
        workIn(kNorthwind);
        service().setRingPoll(300, 1000);
        call().tokens()->setRetryDelays(300, 600);
        call().outbox()->setRetryDelays(300, 600);
        call().hangUps()->setRetryDelays(300, 600);
        store()->setLastTokenId(kCallingNumber);
        QJsonObject bridge { { "call_id", "*" }, { "audio", "tone" } };
        if (assisted)
            bridge.insert("assist", QJsonObject { { "scenario", "sales" } });
        sandbox().admin("POST", QStringLiteral("bridge/ws/script"), bridge);
        QJsonObject calls { { "call_id", "*" }, { "summary", "Customer wants the EMI date moved." } };
        if (placed) // the far end answers at once
            calls.insert(
                "statuses", QJsonArray { QJsonObject { { "status", "in-progress" }, { "after_ms", 0 } } });
        sandbox().admin("POST", QStringLiteral("calls/script"), calls);
        if (!tokenHad)
            fault({ { "error", "database unavailable" }, { "status", 503 } }, QStringLiteral("GetSignedAuth"),
                1000);
        if (how == QLatin1String("at once"))
            store()->setPresenceMode(QStringLiteral("available"));
        const int from = sent().size();

        QString callId;
        if (placed) {
            call().dial(kCustomer, kNorthwindNumber, agentId, QStringLiteral("Priya"));
            QTRY_VERIFY(!call().callId().isEmpty());
            callId = call().callId();
        } else {
            callId = ring(owner, agentId, how == QLatin1String("waits"));
        }
        if (how == QLatin1String("at once")) {
            QTRY_COMPARE(call().callId(), callId);
        } else if (!placed) {
            // The caller as the owner's records name them, or why they could not be read.
            if (tokenHad)
                QTRY_COMPARE(service().callerName(), name);
            else
                QTRY_VERIFY(service().callerUnread());
            QCOMPARE(service().callerUnread(), !tokenHad);
            if (tokenHad) // the ring poll has read the call at least once
                QTRY_VERIFY(count(QStringLiteral("RingStatus")) >= 1);
            service().accept(callId);
        }
        QTRY_COMPARE_WITH_TIMEOUT(call().state(), QStringLiteral("in-progress"), TestWaits::kCeilingMs);
        if (tokenHad) {
            QTRY_COMPARE(call().prospectName(), name);
            QVERIFY(call().prospectError().isEmpty());
            QTRY_VERIFY(count(QStringLiteral("CallStatus")) >= 1);
        } else {
            QTRY_VERIFY(!call().prospectError().isEmpty());
            QVERIFY(!call().hasProspect());
        }

        // The agent works the call: a merge, the board, the record, the outcome and a note.
        call().mergeParticipant(QStringLiteral("+919812300001"));
        QTRY_VERIFY(count(QStringLiteral("/callctl/orvix/merge-into-call")) == 1 && !call().merging());
        call().addDataField(QStringLiteral("visit"));
        call().setDataValue(QStringLiteral("visit"), QStringLiteral("Saturday"));
        call().saveCollectedData();
        // Kept for want of a token, the board's save is not shown on its way.
        QTRY_VERIFY(!call().dataSaving());
        if (tokenHad) {
            call().setProspectField(QStringLiteral("note"), QStringLiteral("EMI date"));
            call().saveProspectData();
            QTRY_COMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
        }
        call().setDisposition(QStringLiteral("interested"));
        call().setDispositionNote(QStringLiteral("Wants EMI moved"));
        if (assisted)
            QTRY_VERIFY(call().assistState()->enabled());
        call().hangup();
        QTRY_COMPARE(call().state(), QStringLiteral("completed"));
        if (assisted)
            QTRY_VERIFY(count(CallTokens::operationOf(DialerDocuments::CallSummary)->name()) >= 1);
        call().finishWrapup();

        if (!tokenHad) {
            // Kept, and nothing of the call went under any account but the agent's own.
            QTRY_VERIFY(call().unsavedCalls().value(callId).toMap().value("waiting").toBool());
            for (const Sent& s : sent().mid(from)) {
                const CallTokens::Operation* row = rowOf(s);
                QVERIFY2(!row || row->acts == CallTokens::AsAgent,
                    qPrintable(nameOf(s) + " went without the owner's token"));
            }
            QTRY_VERIFY(count(QStringLiteral("GetSignedAuth")) >= 2); // asked for again
            // The hang-up too is kept and tried again, the line said to be maybe still up.
            QVERIFY(call().hangUps()->pending(callId));
            QVERIFY(call().hangUpUnconfirmed());
            fault({}, QStringLiteral("GetSignedAuth")); // the token can be had again
        }
        QTRY_VERIFY(!call().hangUps()->pending(callId));
        QTRY_COMPARE(storedFor(callId).value("disposition_note"), QStringLiteral("Wants EMI moved"));
        QCOMPARE(storedFor(callId).value("disposition"), QStringLiteral("interested"));
        QCOMPARE(storedFor(callId).value("visit"), QStringLiteral("Saturday"));
        QTRY_VERIFY(call().unsavedCalls().isEmpty());

        // Every request of the call, as the code lists them, went as its row says.
        const CallTokens::Calls direction = placed ? CallTokens::Outbound : CallTokens::Inbound;
        QSet<QString> seen;
        for (const Sent& s : sent().mid(from)) {
            const CallTokens::Operation* row = rowOf(s);
            if (!row) {
                QVERIFY2(
                    s.bearer().isEmpty(), qPrintable(nameOf(s) + " is a request of the call without a row"));
                continue;
            }
            QVERIFY2(row->calls & direction, qPrintable(nameOf(s) + " is not a request of this call"));
            seen.insert(row->name());
            const bool asAgent
                = row->acts == CallTokens::AsAgent || (row->acts == CallTokens::ForInboundOwner && placed);
            const QString bearer = s.bearer();
            if (asAgent) {
                QVERIFY2(bearer == m_session->ownToken(), qPrintable(nameOf(s) + " not as the agent"));
                if (s.variables().contains("client_id") && row->acts == CallTokens::ForInboundOwner)
                    QCOMPARE(s.variables().value("client_id").toString(), kAgentId);
            } else {
                QVERIFY2(actsFor(bearer) == owner, qPrintable(nameOf(s) + " went for " + actsFor(bearer)));
                if (owner == kAgentId)
                    QVERIFY2(
                        bearer == m_session->ownToken(), qPrintable(nameOf(s) + " not with the own token"));
                if (owner == kNorthwind)
                    QVERIFY2(
                        bearer == store()->tenantToken, qPrintable(nameOf(s) + " not with the session's"));
            }
        }
        const QStringList alsoNames = namesOf(also);
        for (const CallTokens::Operation& row : CallTokens::operations()) {
            if (!(row.calls & direction))
                continue;
            const bool acts = tokenHad || row.acts == CallTokens::AsAgent;
            if (row.onlyWhen.isEmpty() && acts)
                QVERIFY2(seen.contains(row.name()), qPrintable(row.name() + " was never sent"));
            if (!row.onlyWhen.isEmpty())
                QVERIFY2(seen.contains(row.name()) == alsoNames.contains(row.name()),
                    qPrintable(row.name() + (seen.contains(row.name()) ? " was sent" : " was never sent")));
        }
    }

    // A call's wrap-up offers the catalogue of the account that owns it, read with that account's
    // token whatever account the session works in, and files the call with its default. When that
    // catalogue cannot be read, the agent's saved copy of it stands, else the built-in table, with
    // the failure said; never another account's copy. Try again reads it.
    void theWrapUpOffersTheOwnersOutcomes_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("ownCopy"); // a saved copy of the owner's catalogue is kept
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("read"); // what Try again reads once it can
        QTest::addColumn<QString>("defaultKey"); // what filing without a choice stores
        QTest::newRow("own account, the session in Northwind")
            << kAgentId << true << false << kOwnOutcomes << kOwnOutcomes << "no_answer";
        QTest::newRow("Northwind's") << kNorthwind << true << true << kNorthwindOutcomes << kNorthwindOutcomes
                                     << "";
        QTest::newRow("own account unread: its saved copy")
            << kAgentId << false << true << QStringList { "kept_own" } << kOwnOutcomes << "no_answer";
        QTest::newRow("own account unread, no copy of it: the built-in table")
            << kAgentId << false << false << kBuiltInOutcomes << kOwnOutcomes << "no_answer";
        QTest::newRow("a third account unread: the built-in table")
            << kAcme << false << false << kBuiltInOutcomes << kBuiltInOutcomes << "";
    }

    void theWrapUpOffersTheOwnersOutcomes()
    {
        QFETCH(QString, owner);
        QFETCH(bool, readable);
        QFETCH(bool, ownCopy);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, read);
        QFETCH(QString, defaultKey);
        workIn(kNorthwind);
        // Copies of other accounts' catalogues are kept: none of them is ever offered.
        const auto copy = [](const QString& key) {
            return QStringLiteral(R"([{"key":"%1","label":"Kept","is_default":true,"children":[]}])")
                .arg(key);
        };
        for (const QString& account : { kAgentId, kNorthwind, kAcme })
            store()->setDispositionsCache(
                account, account == owner ? QString() : copy(QStringLiteral("elsewhere")));
        if (ownCopy)
            store()->setDispositionsCache(
                owner, copy(owner == kAgentId ? QStringLiteral("kept_own") : QStringLiteral("kept")));
        if (!readable)
            fault({ { "error", "database unavailable" }, { "status", 503 } },
                QStringLiteral("GetDispositions"), 1000);
        const QJsonObject in = sandbox().admin(
            "POST", QStringLiteral("calls/inbound"), { { "owner", owner }, { "caller", kCustomer } });
        const QString callId = in.value("call_id").toString();
        QVERIFY(call().answerInbound(callId, QStringLiteral("hi"), kCustomer, QString(), QString(), owner));
        QTRY_COMPARE_WITH_TIMEOUT(call().state(), QStringLiteral("in-progress"), TestWaits::kCeilingMs);
        if (readable)
            QTRY_COMPARE(call().outcomesSource(), QStringLiteral("read"));
        else
            QTRY_VERIFY(call().outcomesUnread());
        QCOMPARE(keysOf(call().outcomes()), shown);
        QCOMPARE(call().outcomesUnread(), !readable);
        if (!readable)
            QCOMPARE(call().outcomesSource(), ownCopy ? QStringLiteral("saved") : QStringLiteral("standard"));
        for (const Sent& s : sent(QStringLiteral("GetDispositions"))) {
            QCOMPARE(actsFor(s.bearer()), owner);
            QCOMPARE(s.variables().value("client_id").toString(), owner);
        }

        call().hangup();
        QTRY_COMPARE(call().state(), QStringLiteral("completed"));
        if (!readable) {
            // Tried again while it still cannot be read: the failure and the list stand.
            call().retryOutcomes();
            QVERIFY(call().outcomesRetrying());
            QTRY_VERIFY(!call().outcomesRetrying());
            QVERIFY(call().outcomesUnread());
            QCOMPARE(keysOf(call().outcomes()), shown);
            fault({}, QStringLiteral("GetDispositions"));
            call().retryOutcomes();
            QTRY_COMPARE(call().outcomesSource(), QStringLiteral("read"));
            QVERIFY(!call().outcomesUnread());
            QCOMPARE(keysOf(call().outcomes()), read);
        }
        call().finishWrapup();
        if (!defaultKey.isEmpty())
            QTRY_COMPARE(storedFor(callId).value("disposition"), defaultKey);
        // What was read is kept as the owner's copy, no other account's touched.
        if (read != kBuiltInOutcomes)
            QCOMPARE(keysOf(DispositionEntry::fromCache(store()->dispositionsCache(owner))), read);
        for (const QString& account : { kAgentId, kNorthwind, kAcme }) {
            if (account != owner)
                QCOMPARE(store()->dispositionsCache(account), copy(QStringLiteral("elsewhere")));
        }
    }

    // Working in Northwind, whose catalogue has no default, a note typed on an own-account call
    // with no outcome chosen is kept against a quit with the own account's default, the outcome
    // filing it would store; never lost for want of the session account's.
    void aKeptNoteTakesTheOwnersDefault()
    {
        workIn(kNorthwind);
        const QJsonObject in = sandbox().admin(
            "POST", QStringLiteral("calls/inbound"), { { "owner", kAgentId }, { "caller", kCustomer } });
        const QString callId = in.value("call_id").toString();
        QVERIFY(
            call().answerInbound(callId, QStringLiteral("hi"), kCustomer, QString(), QString(), kAgentId));
        QTRY_COMPARE_WITH_TIMEOUT(call().state(), QStringLiteral("in-progress"), TestWaits::kCeilingMs);
        QTRY_COMPARE(call().outcomesSource(), QStringLiteral("read"));
        QVERIFY(m_dialer->defaultDispositionKey().isEmpty());
        call().hangup();
        QTRY_COMPARE(call().state(), QStringLiteral("completed"));
        const QString note = QStringLiteral("Rang back from a landline");
        call().typeDispositionNote(note);

        // Kept on disk a moment after the last key.
        QVariantMap kept;
        QTRY_VERIFY(!(kept = keptOutcome(CallDataOutbox::pathFor(store()))).isEmpty());
        QCOMPARE(kept.value("disposition_note").toString(), note);
        QCOMPARE(kept.value("disposition").toString(), QStringLiteral("no_answer"));
    }

    // A token of the owner's account that comes after the call could not be read without it:
    // what could not be read is read then, in that account, whether the call still waits, was
    // answered at once before its caller's number came, or was answered while unread.
    void aTokenThatComesLaterReadsWhatCouldNotBeRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the call waits") << "waits";
        QTest::newRow("answered at once") << "at once";
        QTest::newRow("answered while unread") << "after";
    }

    void aTokenThatComesLaterReadsWhatCouldNotBeRead()
    {
        QFETCH(QString, how);
        workIn(kNorthwind);
        service().setRingPoll(300, 1000);
        call().tokens()->setRetryDelays(300, 600);
        if (how == QLatin1String("at once"))
            store()->setPresenceMode(QStringLiteral("available"));
        // The first asks for Acme's token get no answer the client can use.
        fault({ { "error", "database unavailable" }, { "status", 503 } }, QStringLiteral("GetSignedAuth"),
            1000);
        const QString callId = ring(kAcme, kOwnAgent, how != QLatin1String("at once"));
        if (how == QLatin1String("at once")) {
            QTRY_COMPARE(call().callId(), callId);
            QTRY_VERIFY(!call().prospectError().isEmpty());
        } else {
            QTRY_VERIFY(service().callerUnread());
        }
        if (how == QLatin1String("after")) {
            service().accept(callId);
            QTRY_VERIFY(!call().prospectError().isEmpty());
            QTRY_VERIFY(m_dialer->briefFailed());
        }
        const int from = sent().size();
        fault({}, QStringLiteral("GetSignedAuth"));

        if (how == QLatin1String("waits")) {
            QTRY_COMPARE(service().callerName(), QStringLiteral("Ananya Das"));
            QVERIFY(!service().callerUnread());
            return;
        }
        QTRY_COMPARE(call().prospectName(), QStringLiteral("Ananya Das"));
        QVERIFY(call().prospectError().isEmpty());
        // The AI agent came with the call's details: its fields are read, in Acme.
        QTRY_VERIFY([&] {
            for (const Sent& s : sent().mid(from)) {
                if (s.op == QLatin1String("AgentSchema") && actsFor(s.bearer()) == kAcme)
                    return true;
            }
            return false;
        }());
        if (how == QLatin1String("after"))
            QTRY_VERIFY(!m_dialer->briefFailed());
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestIncomingCallAccount)
#include "tst_IncomingCallAccount.moc"

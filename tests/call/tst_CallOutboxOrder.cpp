// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Which state of a record the backend keeps when writes of it wait: a customer's record edited
// in two calls, also across a restart, and what a call shows while a newer state of its data
// waits behind a try still out. Faults and held answers come from the sandbox's scripting.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QThread>

#include "OutboxTestSupport.h"

using namespace OutboxTest;

namespace {

/// A customer stored under the agent's own account, and the id of their record.
const QString kKnown = QStringLiteral("+919876543210");
const QString kKnownRecord = QStringLiteral("2b67b594-6c0e-5717-8408-7f9cbef757a8");
/// An account the agent is no member of.
const QString kForeignAccount = QStringLiteral("5e0c8a71-3d2f-4b69-a1e4-7c9d0b2f6a38");

/// One kept write of the customer's whole record under `callId`, as the outbox writes it; an
/// `editedAt` of 0 leaves out the stamp, as an earlier version wrote its file.
QByteArray keptRecordWrite(const QString& callId, const QString& loanAccount, qint64 editedAt)
{
    QJsonObject write { { "call_id", callId }, { "kind", "prospect" }, { "target", kKnownRecord },
        { "pairs", QJsonArray { QJsonObject { { "key", "loan_account" }, { "value", loanAccount } } } },
        { "user", kAgentId }, { "account", kAgentId } };
    if (editedAt != 0)
        write.insert("edited_at", editedAt);
    return QJsonDocument(write).toJson(QJsonDocument::Compact);
}

} // namespace

class TestCallOutboxOrder : public OutboxCase
{
    Q_OBJECT

    /// The backend's record of the known customer, as the client reads it; empty unanswered.
    QVariantList recordRows()
    {
        QVariantMap record;
        dialer().fetchProspect(QString(), kKnown, [&](const QVariantMap& p) { record = p; });
        if (!QTest::qWaitFor([&] { return !record.isEmpty(); }, TestWaits::kCeilingMs))
            return {};
        return record.value(QStringLiteral("data")).toList();
    }
    /// The value the backend's record of the known customer holds under `key`.
    QString recordValue(const QString& key)
    {
        const QVariantList rows = recordRows();
        return rows.isEmpty() ? QStringLiteral("<no answer>") : valueOf(rows, key);
    }
    /// The value the call's record shows under `key`.
    QString shownValue(const QString& key) { return valueOf(call().prospectData(), key); }
    static QString valueOf(const QVariantList& rows, const QString& key)
    {
        for (const QVariant& row : rows) {
            if (row.toMap().value(QStringLiteral("key")).toString() == key)
                return row.toMap().value(QStringLiteral("value")).toString();
        }
        return QStringLiteral("<none>");
    }
    /// Dials the known customer and waits for their record.
    bool callKnownCustomer()
    {
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(kKnown, kToken, QString(), QStringLiteral("Priya"));
        return waitForState(QStringLiteral("ringing"))
            && QTest::qWaitFor([&] { return call().hasProspect(); }, TestWaits::kCeilingMs);
    }
    /// Tries of `op` the backend has answered.
    static int answeredTries(const QString& op)
    {
        int n = 0;
        for (const Sent& s : sent(op))
            n += s.answered ? 1 : 0;
        return n;
    }

private slots:
    // Two calls to one customer: the first call's edit of the record meets a failing backend (or
    // one still busy with it), the second call's, made later, is stored. The first is never
    // stored over the second, also across a restart: it waits for the answer to the one on its
    // way, or is not sent at all once the newer is stored, and its call says it was superseded.
    void olderRecordEditNotStoredOverNewer_data()
    {
        QTest::addColumn<QString>("older");
        QTest::newRow("failing") << "failing";
        QTest::newRow("failing, restarted") << "restarted";
        QTest::newRow("on its way") << "on its way";
    }
    void olderRecordEditNotStoredOverNewer()
    {
        QFETCH(QString, older);
        const QString op = QStringLiteral("UpdateProspectData");
        // Its next try waits for the test, not for a timer: flush() sends what is kept.
        const int neverMs = 3600000;
        call().outbox()->setRetryDelays(neverMs, neverMs);
        QVERIFY(callKnownCustomer());
        const QString first = call().callId();
        call().hangup();
        if (older == QLatin1String("on its way"))
            hold(op, QStringLiteral("older"));
        else
            fault(faultFor(QStringLiteral("503")), op, older == QLatin1String("restarted") ? 2 : 1);
        call().setProspectField(QStringLiteral("loan_account"), QStringLiteral("PL-OLD"));
        call().saveProspectData();
        call().finishWrapup();
        QTRY_COMPARE(count(op), 1);
        if (older == QLatin1String("restarted")) {
            QTRY_COMPARE(answeredTries(op), 1);
            restartClient();
            call().outbox()->setRetryDelays(neverMs, neverMs);
            // Read back, it goes once more and fails again.
            QTRY_COMPARE(answeredTries(op), 2);
        } else if (older == QLatin1String("failing")) {
            QTRY_COMPARE(answeredTries(op), 1);
        }
        const int triesBefore = count(op);

        QVERIFY(callKnownCustomer());
        const QString second = call().callId();
        QCOMPARE(recordValue(QStringLiteral("loan_account")), QStringLiteral("PL-004417"));
        call().setProspectField(QStringLiteral("loan_account"), QStringLiteral("PL-NEW"));
        call().saveProspectData();
        if (older == QLatin1String("on its way")) {
            // A write made after it goes and is stored meanwhile; the newer edit waits.
            QVERIFY(call().outbox()->submit(probeWrite()));
            QTRY_VERIFY(stored(kCallA).contains(QStringLiteral("probe=p")));
            QCOMPARE(count(op), triesBefore);
            release(QStringLiteral("older"));
        }
        QTRY_COMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
        QVERIFY(!call().outbox()->pending(second, CallDataOutbox::Prospect));
        if (older == QLatin1String("on its way")) {
            // Stored in the agent's order: nothing was superseded.
            QTRY_VERIFY(call().unsavedCalls().isEmpty());
            QCOMPARE(count(op), 2);
        } else {
            QTRY_VERIFY(unsaved(first).value(QStringLiteral("superseded")).toBool());
            QVERIFY(!unsaved(first).value(QStringLiteral("waiting")).toBool());
            QVERIFY(!call().outbox()->pending(first, CallDataOutbox::Prospect));
            QVERIFY(!call().recordSuperseded());
            // Its next try would be now: there is none.
            call().outbox()->flush(first);
            QCOMPARE(count(op), triesBefore + 1);
        }
        QCOMPARE(recordValue(QStringLiteral("loan_account")), QStringLiteral("PL-NEW"));
        call().hangup();
    }

    // The first call's edit of the record meets a failing backend; the next call to the customer
    // shows it over what it reads, marked as not saved yet, and a save there carries it: the
    // record ends with both calls' edits and the first is not superseded. Left unsaved there, it
    // goes on its own and the mark goes once it is stored.
    void laterCallCarriesKeptEdits_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("removal");
        QTest::addColumn<bool>("saveThere");
        QTest::newRow("saved beside it") << false << false << true;
        QTest::newRow("saved beside it, restarted") << true << false << true;
        QTest::newRow("with a field removed") << false << true << true;
        QTest::newRow("stored on its own meanwhile") << false << false << false;
    }
    void laterCallCarriesKeptEdits()
    {
        QFETCH(bool, restart);
        QFETCH(bool, removal);
        QFETCH(bool, saveThere);
        const QString op = QStringLiteral("UpdateProspectData");
        const QString loan = QStringLiteral("loan_account");
        const QString consent = removal ? QStringLiteral("<none>") : QStringLiteral("true");
        // Its next try waits for the test: flush() sends what is kept.
        const int neverMs = 3600000;
        call().outbox()->setRetryDelays(neverMs, neverMs);
        QVERIFY(callKnownCustomer());
        const QString first = call().callId();
        fault(faultFor(QStringLiteral("503")), op, restart ? 2 : 1);
        call().setProspectField(loan, QStringLiteral("PL-OLD"));
        if (removal)
            call().removeProspectField(QStringLiteral("consent"));
        call().saveProspectData();
        call().hangup();
        call().finishWrapup();
        QTRY_COMPARE(answeredTries(op), 1);
        if (restart) {
            restartClient();
            call().outbox()->setRetryDelays(neverMs, neverMs);
            QTRY_COMPARE(answeredTries(op), 2);
        }

        QVERIFY(callKnownCustomer());
        QCOMPARE(recordValue(loan), QStringLiteral("PL-004417"));
        QCOMPARE(shownValue(loan), QStringLiteral("PL-OLD"));
        QCOMPARE(shownValue(QStringLiteral("consent")), consent);
        QCOMPARE(call().prospectUnsaved(), QStringList { loan });
        const int tries = count(op);
        if (saveThere) {
            call().setProspectField(QStringLiteral("outstanding"), QStringLiteral("150000"));
            QCOMPARE(call().prospectUnsaved(), QStringList { loan });
            call().saveProspectData();
            QTRY_COMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
            QCOMPARE(recordValue(QStringLiteral("outstanding")), QStringLiteral("150000"));
        } else {
            call().outbox()->flush(first);
        }
        // The kept edit's try reaches the sandbox a moment after flush() sends it.
        QTRY_COMPARE(count(op), tries + 1);
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        QTRY_VERIFY(call().prospectUnsaved().isEmpty());
        QCOMPARE(recordValue(loan), QStringLiteral("PL-OLD"));
        QCOMPARE(recordValue(QStringLiteral("consent")), consent);
        // Stored with the later state, the first call's edit has no try left.
        QVERIFY(!call().outbox()->pending(first, CallDataOutbox::Prospect));
        call().outbox()->flush(first);
        QCOMPARE(count(op), tries + 1);
        call().hangup();
    }

    // A kept edit of the customer's record shows on a later call, and goes with its save, only
    // where the agent signed in made it under the account the call is under. Another agent's, or
    // one of another account, is neither shown, nor sent in this call's name, nor taken as stored
    // with its save: a newer state stored over it supersedes it as it would any older one. An
    // edit an earlier version kept without the record it was made from counts only the fields
    // that differ from what the later call reads, so a save that changes another is its state.
    void keptEditsOfTheCallsAgentAndAccountOnly_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("withRead");
        QTest::addColumn<bool>("shown");
        QTest::newRow("same agent and account") << kAgentId << kAgentId << true << true;
        QTest::newRow("same agent and account, kept by an earlier version")
            << kAgentId << kAgentId << false << true;
        QTest::newRow("another agent") << kOtherAgent << kAgentId << true << false;
        QTest::newRow("another account") << kAgentId << kForeignAccount << true << false;
    }
    void keptEditsOfTheCallsAgentAndAccountOnly()
    {
        QFETCH(QString, user);
        QFETCH(QString, account);
        QFETCH(bool, withRead);
        QFETCH(bool, shown);
        const QString op = QStringLiteral("UpdateProspectData");
        const QString loan = QStringLiteral("loan_account");
        const QString outstanding = QStringLiteral("outstanding");
        const QVariantList read = recordRows();
        QVERIFY(!read.isEmpty());
        QVariantList edited = read;
        for (QVariant& row : edited) {
            QVariantMap map = row.toMap();
            if (map.value(QStringLiteral("key")).toString() == loan)
                map.insert(QStringLiteral("value"), QStringLiteral("PL-OLD"));
            row = map;
        }
        QJsonObject kept { { "call_id", kCallA }, { "kind", "prospect" }, { "target", kKnownRecord },
            { "pairs", QJsonArray::fromVariantList(edited) }, { "user", user }, { "account", account },
            { "edited_at", qint64(1700000000000) } };
        if (withRead)
            kept.insert("read", QJsonArray::fromVariantList(read));
        // The agent's own goes at the start and fails; the others wait for their session.
        const bool own = user == kAgentId && account == kAgentId;
        if (own)
            fault(faultFor(QStringLiteral("503")), op);
        tearDownCall();
        writeFile(CallDataOutbox::pathFor(store()),
            "{\"writes\":[" + QJsonDocument(kept).toJson(QJsonDocument::Compact) + "]}");
        restartClient();
        const int neverMs = 3600000;
        call().outbox()->setRetryDelays(neverMs, neverMs);
        if (own)
            QTRY_COMPARE(answeredTries(op), 1);

        QVERIFY(callKnownCustomer());
        QCOMPARE(shownValue(loan), shown ? QStringLiteral("PL-OLD") : QStringLiteral("PL-004417"));
        QCOMPARE(call().prospectUnsaved(), shown ? QStringList { loan } : QStringList());
        QVERIFY(call().outbox()->pending(kCallA, CallDataOutbox::Prospect));
        QSignalSpy answered(call().outbox(), &CallDataOutbox::answered);
        QSignalSpy superseded(call().outbox(), &CallDataOutbox::superseded);
        const int tries = count(op);
        call().setProspectField(outstanding, QStringLiteral("150000"));
        call().saveProspectData();
        QTRY_COMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
        QCOMPARE(count(op), tries + 1);
        QCOMPARE(recordValue(loan), shown ? QStringLiteral("PL-OLD") : QStringLiteral("PL-004417"));
        QCOMPARE(recordValue(outstanding), QStringLiteral("150000"));
        const auto callsOf = [](const QSignalSpy& spy) {
            QStringList ids;
            for (const QList<QVariant>& args : spy)
                ids << args.at(0).toString();
            return ids;
        };
        QCOMPARE(callsOf(answered).contains(kCallA), shown);
        QCOMPARE(callsOf(superseded).contains(kCallA), !shown);
        QVERIFY(!call().outbox()->pending(kCallA, CallDataOutbox::Prospect));
        // Its call says so to its own agent only.
        QCOMPARE(unsaved(kCallA).value(QStringLiteral("superseded")).toBool(), !shown && user == kAgentId);
        call().hangup();
    }

    // Edits of one customer's record kept from the last run go in the order they were made: a
    // stored state is not followed by an older one, whichever the file holds first, and a write
    // an earlier version kept without a stamp counts as older than any stamped one.
    void keptRecordEditsAfterRestart_data()
    {
        QTest::addColumn<QByteArray>("older");
        QTest::newRow("stamped") << keptRecordWrite(kCallA, QStringLiteral("PL-OLD"), 1700000000000);
        QTest::newRow("kept by an earlier version") << keptRecordWrite(kCallA, QStringLiteral("PL-OLD"), 0);
    }
    void keptRecordEditsAfterRestart()
    {
        QFETCH(QByteArray, older);
        tearDownCall();
        const QString path = CallDataOutbox::pathFor(store());
        const QByteArray newer = keptRecordWrite(kCallB, QStringLiteral("PL-NEW"), 1700000005000);
        writeFile(path, "{\"writes\":[" + newer + "," + older + "],\"refused\":[]}");
        restartClient();

        QTRY_VERIFY(unsaved(kCallA).value(QStringLiteral("superseded")).toBool());
        QTRY_VERIFY(!unsaved(kCallB).value(QStringLiteral("waiting")).toBool());
        QCOMPARE(count(QStringLiteral("UpdateProspectData")), 1);
        QCOMPARE(recordValue(QStringLiteral("loan_account")), QStringLiteral("PL-NEW"));
        // The call is told after the next start too.
        restartClient();
        QVERIFY(unsaved(kCallA).value(QStringLiteral("superseded")).toBool());
        QVERIFY(!readAll(path).contains("PL-OLD"));
    }

    // A newer state waiting behind a try still out shows as not saved yet once it has waited
    // 2 s, also when the timer that looks again fires early: the first write goes just past a
    // whole second of the monotonic clock, where the event loop would round a coarse 2 s timer
    // down to the second.
    void notSavedYetOnceANewerStateWaited_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("outcome") << "disposition";
        QTest::newRow("board value") << "board";
        QTest::newRow("customer record") << "prospect";
    }
    void notSavedYetOnceANewerStateWaited()
    {
        QFETCH(QString, what);
        const bool prospect = what == QLatin1String("prospect");
        if (prospect) {
            QVERIFY(callKnownCustomer());
        } else {
            QVERIFY(ringing());
        }
        if (what == QLatin1String("board"))
            call().addDataField(QStringLiteral("probe"));
        const auto change = [&](const QString& value) {
            if (what == QLatin1String("board")) {
                call().setDataValue(QStringLiteral("probe"), value);
                QVERIFY(call().saveCollectedData());
            } else if (prospect) {
                call().setProspectField(QStringLiteral("note"), value);
                call().saveProspectData();
            } else {
                call().setDisposition(value);
            }
        };
        const QString op = prospect ? QStringLiteral("UpdateProspectData") : QStringLiteral("SaveCallData");
        hold(op, QStringLiteral("first"));
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(ulong((1020 - clock.msecsSinceReference() % 1000) % 1000));
        clock.start();
        change(prospect || what == QLatin1String("board") ? QStringLiteral("first")
                                                          : QStringLiteral("interested"));
        change(prospect || what == QLatin1String("board") ? QStringLiteral("second")
                                                          : QStringLiteral("not_interested"));

        QTRY_VERIFY(call().notSavedYet());
        QVERIFY(clock.elapsed() >= CallDataOutbox::kSlowMs);
        QCOMPARE(count(op), 1);
        release(QStringLiteral("first"));
        // The newer state goes once the held try is answered; stored, nothing waits.
        QTRY_COMPARE(answeredTries(op), 2);
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        QVERIFY(!call().notSavedYet());
        call().hangup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallOutboxOrder)
#include "tst_CallOutboxOrder.moc"

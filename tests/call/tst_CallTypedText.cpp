// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the agent is still typing when the client goes: a quit the agent asks for files it as
// written, and a crash once it is kept on disk loses none of it, the next start sending it.
// Nothing of it goes to the backend while it is typed. An edit of the customer's record left
// unsaved is saved when the call is filed (Done too), and one the backend has not stored yet shows
// in the next call to that customer, marked.
#include <QJsonDocument>

#include "OutboxTestSupport.h"
#include "RowKeys.h"
#include "TypedDrafts.h"

using namespace OutboxTest;

namespace {

const QString kTyped = QStringLiteral("Moving EMI to the 5th");
const QString kField = QStringLiteral("remarks");
/// A customer stored under the agent's own account, and a field of their record.
const QString kTypedCustomer = QStringLiteral("+919876543210");
const QString kTypedRecordField = QStringLiteral("loan_account");
/// Another customer of the agent's own account, whose record has that field too.
const QString kOtherCustomer = QStringLiteral("919812345670");

/// The keys of the customer's record as the call's draft of it on disk has them.
QStringList draftKeys(const QString& path)
{
    const QJsonArray drafts = QJsonDocument::fromJson(readAll(path)).object().value("drafts").toArray();
    for (const QJsonValue& draft : drafts) {
        if (draft.toObject().value("kind").toString() == QLatin1String("prospect"))
            return keysOf(draft.toObject().value("pairs").toArray().toVariantList());
    }
    return { QStringLiteral("<no draft>") };
}

QString rowValue(const QVariantList& rows, const QString& key)
{
    for (const QVariant& row : rows) {
        if (row.toMap().value(QStringLiteral("key")).toString() == key)
            return row.toMap().value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<none>");
}

/// The value the agent's local record of a call keeps under `key` of the customer's record.
QString recordedValue(Store* store, const QString& callId, const QString& key)
{
    for (const QVariant& entry : store->callLog()) {
        const QVariantMap call = entry.toMap();
        if (call.value(QStringLiteral("id")).toString() != callId)
            continue;
        for (const QVariant& pair : call.value(QStringLiteral("prospect")).toMap().value("data").toList()) {
            if (pair.toMap().value(QStringLiteral("key")).toString() == key)
                return pair.toMap().value(QStringLiteral("value")).toString();
        }
    }
    return QStringLiteral("<none>");
}

} // namespace

class TestCallTypedText : public OutboxCase
{
    Q_OBJECT

    /// Reports `text` as typed key by key into the editor `what` names; a record field "entered"
    /// is then handed over as Return does.
    void type(const QString& what, const QString& text)
    {
        for (int n = 1; n <= text.size(); ++n) {
            if (what.startsWith(QLatin1String("record field")))
                call().typeProspectField(kTypedRecordField, text.left(n));
            else if (what.startsWith(QLatin1String("board value")))
                call().typeDataValue(kField, text.left(n));
            else
                call().typeDispositionNote(text.left(n));
        }
        if (what.endsWith(QLatin1String("entered")))
            call().setProspectField(kTypedRecordField, text);
    }
    /// The fields of the backend's record of the known customer.
    QVariantList recordRows()
    {
        QVariantMap record;
        dialer().fetchProspect(QString(), kTypedCustomer, [&](const QVariantMap& p) { record = p; });
        if (!QTest::qWaitFor([&] { return !record.isEmpty(); }, TestWaits::kCeilingMs))
            return { QVariantMap { { "key", "<no answer>" } } };
        return record.value(QStringLiteral("data")).toList();
    }
    /// The value the backend's record of the known customer holds under `key`.
    QString recordValue(const QString& key) { return rowValue(recordRows(), key); }
    /// Dials a customer (the known one unless named) and waits until the call rings with their
    /// record shown.
    bool callKnownCustomer(const QString& number = kTypedCustomer)
    {
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(number, kToken, QString(), QStringLiteral("Priya"));
        return waitForState(QStringLiteral("ringing"))
            && QTest::qWaitFor([&] { return call().hasProspect(); }, TestWaits::kCeilingMs);
    }

private slots:
    // what: the editor typed in (the note, with an outcome chosen or not, a board value in the
    // wrap-up or during the call, the customer's record after the call or during it); end: how
    // the client goes.
    void typedTextSurvives_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("end");
        for (const char* end : { "asked quit", "crash" }) {
            for (const char* what :
                { "note", "note with an outcome", "board value", "board value, live call" })
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(what, end))) << what << end;
        }
        for (const char* end : { "asked quit", "crash", "done" }) {
            for (const char* what : { "record field", "record field entered" })
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(what, end))) << what << end;
        }
        // Typed while the call rings on with nothing else changing in it: the typing alone keeps
        // it (after a hang-up, the hang-up's own changes would).
        for (const char* end : { "asked quit", "crash" })
            QTest::newRow(qPrintable(QStringLiteral("record field, live call, %1").arg(end)))
                << "record field, live call" << end;
    }
    void typedTextSurvives()
    {
        QFETCH(QString, what);
        QFETCH(QString, end);
        const bool record = what.startsWith(QLatin1String("record field"));
        const bool board = what.startsWith(QLatin1String("board value"));
        const bool live = what.endsWith(QLatin1String("live call"));
        // The account's outcomes, whose default a call filed untagged takes.
        dialer().load(false);
        QTRY_VERIFY(!dialer().defaultDispositionKey().isEmpty());
        const QString outcome = what == QLatin1String("note with an outcome")
            ? QStringLiteral("callback")
            : dialer().defaultDispositionKey();
        if (record) {
            QVERIFY(callKnownCustomer());
        } else {
            QVERIFY(inProgress());
        }
        const QString callId = call().callId();
        if (board)
            call().addDataField(kField);
        if (!live)
            call().hangup();
        if (what == QLatin1String("note with an outcome")) {
            call().setDisposition(QStringLiteral("callback"));
            QTRY_COMPARE(storedLatest(callId, QStringLiteral("disposition")), QStringLiteral("callback"));
        }
        const QString op = record ? QStringLiteral("UpdateProspectData") : QStringLiteral("SaveCallData");
        const int writes = count(op);
        // The call rings on and nothing else changes in it: what the record's arrival kept has been
        // kept, so only the typing itself can start keeping it.
        QTimer* keep = call().findChild<TypedDrafts*>()->findChild<QTimer*>();
        if (record && live)
            QTRY_VERIFY(!keep->isActive());
        type(what, kTyped);
        if (record && live)
            QVERIFY(keep->isActive());
        const QString path = CallDataOutbox::pathFor(store());
        // Kept on disk a moment after the last key, sent nowhere and shown as nothing.
        QTRY_VERIFY(readAll(path).contains(kTyped.toUtf8()));
        QCOMPARE(count(op), writes);
        QVERIFY(call().unsavedCalls().isEmpty());

        if (end == QLatin1String("asked quit")) {
            call().settleForSignOut();
            QCOMPARE(call().state(), QStringLiteral("idle"));
        } else if (end == QLatin1String("done")) {
            call().saveCollectedData();
            call().finishWrapup();
            QCOMPARE(call().state(), QStringLiteral("idle"));
        } else {
            // The process dies: nothing more of it runs, and the disk holds what it held.
            const QByteArray onDisk = readAll(path);
            tearDownCall();
            writeFile(path, onDisk);
            restartClient();
        }
        if (record) {
            if (end != QLatin1String("crash"))
                QCOMPARE(recordedValue(store(), callId, kTypedRecordField), kTyped);
            QTRY_COMPARE(recordValue(kTypedRecordField), kTyped);
            QTRY_VERIFY(call().unsavedCalls().isEmpty());
            QVERIFY(!readAll(path).contains(kTyped.toUtf8()));
            QVERIFY(m_session->waitForReplies());
            QCOMPARE(count(op), writes + 1);
        } else {
            QTRY_COMPARE(storedLatest(callId, board ? kField : QStringLiteral("disposition_note")), kTyped);
            if (!board)
                QCOMPARE(storedLatest(callId, QStringLiteral("disposition")), outcome);
            QTRY_VERIFY(call().unsavedCalls().isEmpty());
            QVERIFY(!readAll(path).contains(kTyped.toUtf8()));
        }
    }

    // The record's edit left by a quit or a crash that the backend has not stored yet shows in the
    // next call to that customer over what that call reads, marked as not saved yet; never on
    // another customer's record, nor on that customer's record in another account.
    void keptRecordEditShowsInTheNextCall_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("next"); // whose record the next call shows
        QTest::newRow("asked quit") << "asked quit"
                                    << "same customer";
        QTest::newRow("crash") << "crash"
                               << "same customer";
        QTest::newRow("crash, another customer next") << "crash"
                                                      << "another customer";
        QTest::newRow("crash, the same number in another account next") << "crash"
                                                                        << "another account";
    }
    void keptRecordEditShowsInTheNextCall()
    {
        QFETCH(QString, end);
        QFETCH(QString, next);
        const QString op = QStringLiteral("UpdateProspectData");
        QVERIFY(callKnownCustomer());
        const QString read = rowValue(call().prospectData(), kTypedRecordField);
        QVERIFY(read != kTyped);
        call().hangup();
        fault(OutboxTest::faultFor(QStringLiteral("503")), op, 1000);
        type(QStringLiteral("record field"), kTyped);
        const QString path = CallDataOutbox::pathFor(store());
        QTRY_VERIFY(readAll(path).contains(kTyped.toUtf8()));
        if (end == QLatin1String("asked quit")) {
            call().settleForSignOut();
        } else {
            const QByteArray onDisk = readAll(path);
            tearDownCall();
            writeFile(path, onDisk);
            restartClient();
        }
        QTRY_VERIFY(count(op) >= 1);
        QCOMPARE(recordValue(kTypedRecordField), read);

        if (next == QLatin1String("another account")) {
            store()->tenantId = kNorthwind;
            store()->tenantToken = m_session->accountToken(kNorthwind);
        }
        QVERIFY(
            callKnownCustomer(next == QLatin1String("another customer") ? kOtherCustomer : kTypedCustomer));
        if (next == QLatin1String("same customer")) {
            QCOMPARE(rowValue(call().prospectData(), kTypedRecordField), kTyped);
            QCOMPARE(call().prospectUnsaved(), QStringList { kTypedRecordField });
        } else {
            // That customer's own record, as it reads.
            QCOMPARE(rowValue(call().prospectData(), kTypedRecordField),
                next == QLatin1String("another customer") ? QStringLiteral("PL-009921")
                                                          : QStringLiteral("<none>"));
            QVERIFY(call().prospectUnsaved().isEmpty());
        }
        call().hangup();
        store()->tenantId.clear();
        store()->tenantToken.clear();
    }

    // Filing saves the customer's record only when the agent left it other than it was read or
    // last saved: an edit undone, or one saved, is not written again.
    void recordSavedOnlyWhenChanged_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("writes");
        QTest::newRow("entered, then Done") << "entered" << 1;
        QTest::newRow("typed back to what was read") << "typed back" << 0;
        QTest::newRow("entered back to what was read") << "entered back" << 0;
        QTest::newRow("saved, then Done") << "saved" << 1;
    }
    void recordSavedOnlyWhenChanged()
    {
        QFETCH(QString, edit);
        QFETCH(int, writes);
        const QString op = QStringLiteral("UpdateProspectData");
        QVERIFY(callKnownCustomer());
        const QString read = rowValue(call().prospectData(), kTypedRecordField);
        call().hangup();
        if (edit == QLatin1String("typed back")) {
            type(QStringLiteral("record field"), kTyped);
            type(QStringLiteral("record field"), read);
        } else {
            call().setProspectField(kTypedRecordField, kTyped);
            if (edit == QLatin1String("entered back"))
                call().setProspectField(kTypedRecordField, read);
        }
        if (edit == QLatin1String("saved")) {
            call().saveProspectData();
            QTRY_COMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
        }
        call().saveCollectedData();
        call().finishWrapup();
        QCOMPARE(call().state(), QStringLiteral("idle"));
        QVERIFY(m_session->waitForReplies());
        QCOMPARE(count(op), writes);
        QCOMPARE(recordValue(kTypedRecordField), writes > 0 ? kTyped : read);
    }

    // The record's draft on disk is what filing would save: a field typed in and then removed
    // stays removed, and a record with every field removed is a state of its own. A crash then
    // stores that.
    void recordDraftIsWhatFilingSaves_data()
    {
        QTest::addColumn<bool>("all"); // every field removed, else the one typed in
        QTest::newRow("a field typed in, then removed") << false;
        QTest::newRow("every field removed") << true;
    }
    void recordDraftIsWhatFilingSaves()
    {
        QFETCH(bool, all);
        QVERIFY(callKnownCustomer());
        QStringList expected = keysOf(call().prospectData());
        QVERIFY(expected.contains(kTypedRecordField));
        call().hangup();
        if (all) {
            for (const QString& key : std::as_const(expected))
                call().removeProspectField(key);
            expected.clear();
        } else {
            type(QStringLiteral("record field"), kTyped);
            call().removeProspectField(kTypedRecordField);
            expected.removeAll(kTypedRecordField);
        }
        const QString path = CallDataOutbox::pathFor(store());
        QTRY_COMPARE(draftKeys(path), expected);
        const QByteArray onDisk = readAll(path);
        tearDownCall();
        writeFile(path, onDisk);
        restartClient();
        QTRY_COMPARE(keysOf(recordRows()), expected);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallTypedText)
#include "tst_CallTypedText.moc"

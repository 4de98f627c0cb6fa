// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the agent is still typing when the client goes: a quit the agent asks for files it as
// written, and a crash once it is kept on disk loses none of it, the next start sending it.
// Nothing of it goes to the backend while it is typed. An edit of the customer's record left
// unsaved is saved when the call is filed (Done too), and one the backend has not stored yet shows
// in the next call to that customer, marked.
#include "OutboxTestSupport.h"

using namespace OutboxTest;

namespace {

const QString kTyped = QStringLiteral("Moving EMI to the 5th");
const QString kField = QStringLiteral("remarks");
/// A customer stored under the agent's own account, and a field of their record.
const QString kTypedCustomer = QStringLiteral("+919876543210");
const QString kTypedRecordField = QStringLiteral("loan_account");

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
    /// The value the backend's record of the known customer holds under `key`.
    QString recordValue(const QString& key)
    {
        QVariantMap record;
        dialer().fetchProspect(QString(), kTypedCustomer, [&](const QVariantMap& p) { record = p; });
        if (!QTest::qWaitFor([&] { return !record.isEmpty(); }, TestWaits::kCeilingMs))
            return QStringLiteral("<no answer>");
        return rowValue(record.value(QStringLiteral("data")).toList(), key);
    }
    /// Dials the known customer, hangs up, and waits in the wrap-up with their record shown.
    bool callKnownCustomer()
    {
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(kTypedCustomer, kToken, QString(), QStringLiteral("Priya"));
        return waitForState(QStringLiteral("ringing"))
            && QTest::qWaitFor([&] { return call().hasProspect(); }, TestWaits::kCeilingMs);
    }

private slots:
    // what: the editor typed in (the note, with an outcome chosen or not, a board value in the
    // wrap-up or during the call, the customer's record); end: how the client goes.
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
        type(what, kTyped);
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
        } else {
            QTRY_COMPARE(storedLatest(callId, board ? kField : QStringLiteral("disposition_note")), kTyped);
            if (!board)
                QCOMPARE(storedLatest(callId, QStringLiteral("disposition")), outcome);
            QTRY_VERIFY(call().unsavedCalls().isEmpty());
            QVERIFY(!readAll(path).contains(kTyped.toUtf8()));
        }
    }

    // The record's edit left by a quit or a crash that the backend has not stored yet shows in the
    // next call to that customer over what that call reads, marked as not saved yet.
    void keptRecordEditShowsInTheNextCall_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("asked quit") << "asked quit";
        QTest::newRow("crash") << "crash";
    }
    void keptRecordEditShowsInTheNextCall()
    {
        QFETCH(QString, end);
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

        QVERIFY(callKnownCustomer());
        QCOMPARE(recordValue(kTypedRecordField), read);
        QCOMPARE(rowValue(call().prospectData(), kTypedRecordField), kTyped);
        QCOMPARE(call().prospectUnsaved(), QStringList { kTypedRecordField });
        call().hangup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallTypedText)
#include "tst_CallTypedText.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the agent is still typing when the client goes: a quit the agent asks for files it as
// written, and a crash once it is kept on disk loses none of it, the next start sending it.
// Nothing of it goes to the backend while it is typed.
#include "OutboxTestSupport.h"

using namespace OutboxTest;

namespace {

const QString kTyped = QStringLiteral("Moving EMI to the 5th");
const QString kField = QStringLiteral("remarks");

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

    /// Reports `text` as typed key by key into the editor `what` names.
    void type(const QString& what, const QString& text)
    {
        for (int n = 1; n <= text.size(); ++n) {
            if (what == QLatin1String("record field"))
                call().typeProspectField(QStringLiteral("loan_account"), text.left(n));
            else if (what.startsWith(QLatin1String("board value")))
                call().typeDataValue(kField, text.left(n));
            else
                call().typeDispositionNote(text.left(n));
        }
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
        QTest::newRow("record field, asked quit") << QStringLiteral("record field") << "asked quit";
    }
    void typedTextSurvives()
    {
        QFETCH(QString, what);
        QFETCH(QString, end);
        const bool record = what == QLatin1String("record field");
        const bool board = what.startsWith(QLatin1String("board value"));
        const bool live = what.endsWith(QLatin1String("live call"));
        // The account's outcomes, whose default a call filed untagged takes.
        dialer().load(false);
        QTRY_VERIFY(!dialer().defaultDispositionKey().isEmpty());
        const QString outcome = what == QLatin1String("note with an outcome")
            ? QStringLiteral("callback")
            : dialer().defaultDispositionKey();
        if (record) {
            scriptCalls({ { "statuses", ringingForever() } });
            scriptBridge({ { "audio", "none" } });
            call().dial(QStringLiteral("+919876543210"), kToken, QString(), QStringLiteral("Priya"));
            QVERIFY(waitForState(QStringLiteral("ringing")));
            QTRY_VERIFY(call().hasProspect());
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
        const int writes = count(QStringLiteral("SaveCallData"));
        type(what, kTyped);
        const QString path = CallDataOutbox::pathFor(store());
        if (!record) {
            // Kept on disk a moment after the last key, sent nowhere and shown as nothing.
            QTRY_VERIFY(readAll(path).contains(kTyped.toUtf8()));
            QCOMPARE(count(QStringLiteral("SaveCallData")), writes);
            QVERIFY(call().unsavedCalls().isEmpty());
        }

        if (end == QLatin1String("asked quit")) {
            call().settleForSignOut();
            QCOMPARE(call().state(), QStringLiteral("idle"));
        } else {
            // The process dies: nothing more of it runs, and the disk holds what it held.
            const QByteArray onDisk = readAll(path);
            tearDownCall();
            writeFile(path, onDisk);
            restartClient();
        }
        if (record) {
            QCOMPARE(recordedValue(store(), callId, QStringLiteral("loan_account")), kTyped);
            QCOMPARE(count(QStringLiteral("UpdateProspectData")), 0);
        } else {
            QTRY_COMPARE(storedLatest(callId, board ? kField : QStringLiteral("disposition_note")), kTyped);
            if (!board)
                QCOMPARE(storedLatest(callId, QStringLiteral("disposition")), outcome);
            QTRY_VERIFY(call().unsavedCalls().isEmpty());
            QVERIFY(!readAll(path).contains(kTyped.toUtf8()));
        }
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallTypedText)
#include "tst_CallTypedText.moc"

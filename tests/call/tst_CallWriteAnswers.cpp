// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What a write's answer must show to count as stored: a call's data write answered without the
// rows stored for what it sent, or a customer-record write answered without the record's id, is
// kept, shown as not saved yet, and goes again until the backend stores it. The answers come
// from the sandbox's scripting; the try after them reaches the real operation.
#include <QJsonDocument>

#include "OutboxTestSupport.h"

using namespace OutboxTest;

namespace {

/// A customer stored under the agent's own account.
const QString kRecordCustomer = QStringLiteral("+919876543210");

QJsonObject answerBody(const char* json)
{
    return { { "body", QJsonDocument::fromJson(json).object() } };
}

} // namespace

class TestCallWriteAnswers : public OutboxCase
{
    Q_OBJECT

private slots:
    // kind: board (the agent's Save), filing (a board never saved, written when the call is
    // filed), disposition, record (the customer's record); answer: what the backend says to the
    // first try, which stores nothing.
    void keptUntilShownStored_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("answer");
        const QJsonObject errorsEmpty = answerBody(R"({"data":null,"errors":[]})");
        const QJsonObject dataNull = answerBody(R"({"data":null})");
        const QJsonObject nothing = answerBody("{}");
        const QJsonObject noRows = answerBody(R"({"data":{"orvix_save_call_data":[]}})");
        QTest::newRow("board, no data, empty errors") << "board" << errorsEmpty;
        QTest::newRow("board, null data") << "board" << dataNull;
        QTest::newRow("board, empty answer") << "board" << nothing;
        QTest::newRow("board, no rows") << "board" << noRows;
        QTest::newRow("board, a row for one key of two")
            << "board"
            << answerBody(
                   R"({"data":{"orvix_save_call_data":[{"id":"r1","key":"employment_type","value":"Salaried"}]}})");
        QTest::newRow("filing, empty answer") << "filing" << nothing;
        QTest::newRow("filing, no rows") << "filing" << noRows;
        QTest::newRow("disposition, no data, empty errors") << "disposition" << errorsEmpty;
        QTest::newRow("disposition, no rows") << "disposition" << noRows;
        QTest::newRow("disposition, only the outcome's row")
            << "disposition"
            << answerBody(
                   R"({"data":{"orvix_save_call_data":[{"id":"r1","key":"disposition","value":"callback"}]}})");
        QTest::newRow("record, no data, empty errors") << "record" << errorsEmpty;
        QTest::newRow("record, null data") << "record" << dataNull;
        QTest::newRow("record, empty answer") << "record" << nothing;
        QTest::newRow("record, a row without its id")
            << "record" << answerBody(R"({"data":{"update_orvix_prospects_by_pk":{}}})");
    }
    void keptUntilShownStored()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, answer);
        const bool record = kind == QLatin1String("record");
        const QString op = record ? QStringLiteral("UpdateProspectData") : QStringLiteral("SaveCallData");
        // The next try waits for the test: no back-off timer races the checks below.
        call().outbox()->setRetryDelays(TestWaits::kCeilingMs, TestWaits::kCeilingMs);
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        // An account without outcomes of its own, so none is a default: filing writes the board
        // alone.
        if (kind == QLatin1String("filing"))
            fault(answerBody(R"({"data":{"orvix_dispositions":[]}})"), QStringLiteral("GetDispositions"));
        call().dial(record ? kRecordCustomer : kCustomer, kToken, QString(), QStringLiteral("Priya"));
        QVERIFY(waitForState(QStringLiteral("ringing")));
        const QString callId = call().callId();
        if (record)
            QTRY_VERIFY(call().hasProspect());
        call().addDataField(QStringLiteral("employment_type"));
        call().setDataValue(QStringLiteral("employment_type"), QStringLiteral("Salaried"));
        call().addDataField(QStringLiteral("monthly_income"));
        call().setDataValue(QStringLiteral("monthly_income"), QStringLiteral("85000"));

        QSignalSpy answered(call().outbox(), &CallDataOutbox::answered);
        fault(answer, op);
        if (kind == QLatin1String("board")) {
            QVERIFY(call().saveCollectedData());
        } else if (kind == QLatin1String("filing")) {
            call().hangup();
            QVERIFY(waitForState(QStringLiteral("completed")));
            call().finishWrapup();
            QCOMPARE(call().state(), QStringLiteral("idle"));
        } else if (kind == QLatin1String("disposition")) {
            call().setDispositionNote(QStringLiteral("Call back after 5"));
            call().setDisposition(QStringLiteral("callback"));
        } else {
            call().setProspectField(QStringLiteral("employer"), QStringLiteral("Infosys"));
            call().saveProspectData();
        }
        QVERIFY(answered.wait(TestWaits::kCeilingMs));
        QCOMPARE(count(op), 1);

        // Nothing was stored, and the call says so: not saved yet, in the history and here.
        QVERIFY(stored(callId).isEmpty());
        QVERIFY(unsaved(callId).value(QStringLiteral("waiting")).toBool());
        QVERIFY(call().notSavedYet());
        QCOMPARE(call().saveError(), QString());
        if (kind == QLatin1String("board"))
            QVERIFY(!call().dataSaved());
        if (record)
            QVERIFY(call().prospectSaveStatus() != QLatin1String("saved"));

        // The next try reaches the operation, which stores it and shows it.
        call().outbox()->flush(callId);
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        QCOMPARE(count(op), 2);
        if (record) {
            QCOMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
        } else if (kind == QLatin1String("disposition")) {
            QCOMPARE(stored(callId),
                QStringList(
                    { "disposition=callback", "disposition_sub=", "disposition_note=Call back after 5" }));
        } else {
            QCOMPARE(stored(callId), QStringList({ "employment_type=Salaried", "monthly_income=85000" }));
            if (kind == QLatin1String("board"))
                QVERIFY(call().dataSaved());
        }
        call().hangup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallWriteAnswers)
#include "tst_CallWriteAnswers.moc"

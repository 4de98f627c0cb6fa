// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the dialer service makes of the answers to its writes against the sandbox: a write of a
// call's data or of the customer's record is stored, refused for good, or kept to be tried again,
// by what the backend's answer says.
#include <QCoreApplication>
#include <QTest>

#include "DialerService.h"
#include "DialerTestSupport.h"
#include "TestWaits.h"

using namespace DialerTest;

namespace {
/// A fault that answers with this body (HTTP 200).
QJsonObject replyWith(const char* body)
{
    return { { "body", json(body) } };
}
} // namespace

class TestDialerWriteAnswers : public DialerCase
{
    Q_OBJECT

private slots:
    // Only the backend's answer that the request is wrong or not allowed refuses a write for
    // good; anything that says nothing about the write itself may be tried again.
    void writeOutcome_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");
        QTest::newRow("stored") << QJsonObject() << int(WriteResult::Stored) << "";
        QTest::newRow("backend refuses")
            << json(R"({"error":"call not found"})") << int(WriteResult::Refused) << "call not found";
        QTest::newRow("error answer of a failing server")
            << json(R"({"error":"database unavailable","status":503})") << int(WriteResult::NotAnswered)
            << "database unavailable";
        QTest::newRow("token not taken")
            << json(R"({"error":"Could not verify JWT: JWTExpired"})") << int(WriteResult::NotAnswered)
            << "Could not verify JWT: JWTExpired";
        QTest::newRow("bare server error")
            << json(R"({"status":502})") << int(WriteResult::NotAnswered) << "";
        // Twice: the network layer sends a request once more when a kept-alive connection closes.
        QTest::newRow("connection dropped")
            << json(R"({"drop":true,"times":2})") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("no answer in time") << json(R"({"stall":true})") << int(WriteResult::NotAnswered)
                                           << "The server did not answer in time.";
        // Error answers: only one that says the request itself is wrong or not allowed is final.
        const auto answer = [](const char* message, const char* code) {
            QJsonObject error { { "message", message } };
            if (*code)
                error.insert("extensions", QJsonObject { { "code", code }, { "path", "$" } });
            return QJsonObject { { "body",
                QJsonObject { { "data", QJsonValue() }, { "errors", QJsonArray { error } } } } };
        };
        const char* const unreachable = "database query failed: could not connect to server (timeout)";
        QTest::newRow("database out of reach")
            << answer(unreachable, "") << int(WriteResult::NotAnswered) << unreachable;
        QTest::newRow("unexpected, coded") << answer("database query error", "unexpected")
                                           << int(WriteResult::NotAnswered) << "database query error";
        QTest::newRow("action handler failed")
            << answer("http exception when calling webhook", "") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("unknown code")
            << answer("could not serialize access", "postgres-error") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("validation-failed")
            << answer("field 'p_data' not found in type: 'mutation_root'", "validation-failed")
            << int(WriteResult::Refused) << "";
        QTest::newRow("permission-error")
            << answer("check constraint of an insert permission has failed", "permission-error")
            << int(WriteResult::Refused) << "";
        QTest::newRow("constraint-violation")
            << answer("Foreign key violation. insert on table \"call_data\"", "constraint-violation")
            << int(WriteResult::Refused) << "";
        QTest::newRow("not-found") << answer("no call with that id", "not-found") << int(WriteResult::Refused)
                                   << "";
        QTest::newRow("data-exception") << answer("invalid input syntax for type uuid", "data-exception")
                                        << int(WriteResult::Refused) << "";
        QTest::newRow("permission, uncoded")
            << answer("permission denied for table call_data", "") << int(WriteResult::Refused) << "";
        QTest::newRow("unknown field, uncoded") << answer("field \"connection_id\" not found in type: 'x'",
            "") << int(WriteResult::Refused) << "";
        QTest::newRow("unexpected, uncoded")
            << answer("unexpected end of stream", "") << int(WriteResult::NotAnswered) << "";
        // Failing to reach or read the database or an upstream service is not the request's fault.
        QTest::newRow("no connection, saying permission")
            << answer("could not connect to server: Permission denied", "") << int(WriteResult::NotAnswered)
            << "";
        QTest::newRow("upstream answer not understood")
            << answer("Invalid response from upstream remote schema", "") << int(WriteResult::NotAnswered)
            << "";
        QTest::newRow("database answer not understood")
            << answer("invalid JSON received from the database", "") << int(WriteResult::NotAnswered) << "";
        // A failure of the server that quotes a lower layer's words is no refusal of the request.
        QTest::newRow("database dial not permitted") << answer(
            "failed to connect to `host=db-7.internal user=orvix database=orvix`: dial error "
            "(dial tcp 10.12.0.7:5432: connect: permission denied)",
            "") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("network connect not permitted")
            << answer("network error: connect EACCES 10.12.0.7:5432 (permission denied)", "")
            << int(WriteResult::NotAnswered) << "";
        QTest::newRow("connection closed in a bad state")
            << answer("server closed the connection unexpectedly: invalid protocol state", "")
            << int(WriteResult::NotAnswered) << "";
        QTest::newRow("database file unreadable")
            << answer("could not access file \"$libdir/plpgsql\": Permission denied", "")
            << int(WriteResult::NotAnswered) << "";
        QTest::newRow("server crashed")
            << answer("runtime error: invalid memory address or nil pointer dereference", "")
            << int(WriteResult::NotAnswered) << "";
        // The refusals the client knows, uncoded: the message is the verdict and nothing else.
        QTest::newRow("not the token's account") << answer(
            "permission denied: the token does not act for account 9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93", "")
                                                 << int(WriteResult::Refused) << "";
        QTest::newRow("bad uuid") << answer("invalid input syntax for type uuid: \"c-1\"", "")
                                  << int(WriteResult::Refused) << "";
        QTest::newRow("wrong argument type")
            << answer("expected a JSON array for p_data", "") << int(WriteResult::Refused) << "";
        QTest::newRow("duplicate key")
            << answer("duplicate key value violates unique constraint \"call_data_pkey\"", "")
            << int(WriteResult::Refused) << "";
        // A database's code: the class tells a refusal from a failure of the server.
        QTest::newRow("insufficient privilege, coded")
            << answer("permission denied for table call_data", "42501") << int(WriteResult::Refused) << "";
        QTest::newRow("unique violation, coded") << answer("duplicate key value violates unique constraint",
            "23505") << int(WriteResult::Refused) << "";
        QTest::newRow("file not readable, coded")
            << answer("could not access file \"$libdir/plpgsql\": Permission denied", "58P01")
            << int(WriteResult::NotAnswered) << "";
        QTest::newRow("serialization failure, coded")
            << answer("could not serialize access due to concurrent update", "40001")
            << int(WriteResult::NotAnswered) << "";
        // A refusal's shape is final only where it names what the write asked for: the backend
        // not finding its own host, service or connection, or waiting for an answer of its own,
        // says nothing about the write.
        QTest::newRow("database host not found")
            << answer("Host db not found", "") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("upstream service not found")
            << answer("upstream service not found", "") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("database host not found, lower case")
            << answer("host postgres not found", "") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("connection not found")
            << answer("connection not found", "") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("expected an answer of its own")
            << answer("expected a response for request 42 within 30s", "") << int(WriteResult::NotAnswered)
            << "";
        // The same trouble coded as a refusal is still the backend's own.
        QTest::newRow("database host not found, coded not-found")
            << answer("Host db not found", "not-found") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("connection not found, coded not-exists")
            << answer("connection not found", "not-exists") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("expected an answer of its own, coded validation-failed")
            << answer("expected a response for request 42 within 30s", "validation-failed")
            << int(WriteResult::NotAnswered) << "";
        QTest::newRow("call of that id not found")
            << answer("call 4a5c3f67-9e4e-5934-8f3f-686812946432 not found", "") << int(WriteResult::Refused)
            << "";
        QTest::newRow("call of that id not found, coded")
            << answer("call 4a5c3f67-9e4e-5934-8f3f-686812946432 not found", "not-found")
            << int(WriteResult::Refused) << "";
        QTest::newRow("wrong type of a field")
            << answer("expected a string for type 'String', but found an object", "")
            << int(WriteResult::Refused) << "";
        // Too many requests, or one the server gave up waiting for, may go again whatever it says.
        const auto withStatus = [](QJsonObject fault, int status) {
            fault.insert("status", status);
            return fault;
        };
        QTest::newRow("HTTP 429 saying permission denied")
            << withStatus(answer("permission denied: too many requests", ""), 429)
            << int(WriteResult::NotAnswered) << "";
        QTest::newRow("HTTP 429, coded") << withStatus(answer("rate limited", "permission-denied"), 429)
                                         << int(WriteResult::NotAnswered) << "";
        QTest::newRow("HTTP 408 saying not found")
            << withStatus(answer("call not found", ""), 408) << int(WriteResult::NotAnswered) << "";
        // An answer without an error counts as stored only when it shows the rows stored for every
        // key sent.
        QTest::newRow("no data, empty errors")
            << replyWith(R"({"data":null,"errors":[]})") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("null data") << replyWith(R"({"data":null})") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("empty answer") << replyWith("{}") << int(WriteResult::NotAnswered) << "";
        QTest::newRow("no rows") << replyWith(R"({"data":{"orvix_save_call_data":[]}})")
                                 << int(WriteResult::NotAnswered) << "";
        QTest::newRow("rows not a list")
            << replyWith(R"({"data":{"orvix_save_call_data":{"id":"r1","key":"a"}}})")
            << int(WriteResult::NotAnswered) << "";
        QTest::newRow("a row for one key of two")
            << replyWith(R"({"data":{"orvix_save_call_data":[{"id":"r1","key":"a","value":"b"}]}})")
            << int(WriteResult::NotAnswered) << "";
        QTest::newRow("rows without ids") << replyWith(
            R"({"data":{"orvix_save_call_data":[{"key":"a","value":"b"},{"key":"c","value":"d"}]}})")
                                          << int(WriteResult::NotAnswered) << "";
        QTest::newRow("rows for both keys") << replyWith(
            R"({"data":{"orvix_save_call_data":[{"id":"r1","key":"a","value":"b"},{"id":7,"key":"c","value":"d"}]}})")
                                            << int(WriteResult::Stored) << "";
    }
    void writeOutcome()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, outcome);
        QFETCH(QString, error);
        if (!fault.isEmpty())
            SandboxHelpers::fault(fault, QStringLiteral("SaveCallData"), fault.value("times").toInt(1));
        QList<WriteResult> got;
        const auto done = [&](const WriteResult& r) { got << r; };
        // Only the stalled write waits out its time limit; any answer may take long.
        const int limitMs = fault.value("stall").toBool() ? 1500 : TestWaits::kCeilingMs;
        QVERIFY(dialer().saveCollectedData(kCompletedCall,
            { QVariantMap { { "key", "a" }, { "value", "b" } },
                QVariantMap { { "key", "c" }, { "value", "d" } } },
            done, QString(), limitMs));
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(int(got.first().outcome), outcome);
        if (!error.isEmpty())
            QCOMPARE(got.first().error, error);
        // A refused write of the customer's record: an answer that names no record.
        if (fault.isEmpty()) {
            script("UpdateProspectData", json(R"({"data":{"update_orvix_prospects_by_pk":null}})"));
            dialer().updateProspectData(QStringLiteral("2b67b594-6c0e-5717-8408-7f9cbef757a8"), {}, done);
            QTRY_COMPARE(got.size(), 2);
            QCOMPARE(int(got.last().outcome), int(WriteResult::Refused));
        }
    }

    // A write of the customer's record counts as stored only when its answer names the record;
    // an answer that says there is no such record refuses it; one that shows neither is kept.
    void recordWriteOutcome_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("outcome");
        QTest::newRow("stored") << QJsonObject() << int(WriteResult::Stored);
        QTest::newRow("no such record")
            << replyWith(R"({"data":{"update_orvix_prospects_by_pk":null}})") << int(WriteResult::Refused);
        QTest::newRow("server failing")
            << json(R"({"error":"database unavailable","status":503})") << int(WriteResult::NotAnswered);
        QTest::newRow("no data, empty errors")
            << replyWith(R"({"data":null,"errors":[]})") << int(WriteResult::NotAnswered);
        QTest::newRow("null data") << replyWith(R"({"data":null})") << int(WriteResult::NotAnswered);
        QTest::newRow("empty answer") << replyWith("{}") << int(WriteResult::NotAnswered);
        QTest::newRow("a row without its id")
            << replyWith(R"({"data":{"update_orvix_prospects_by_pk":{}}})") << int(WriteResult::NotAnswered);
        QTest::newRow("another record's id") << replyWith(
            R"({"data":{"update_orvix_prospects_by_pk":{"id":"8c41dc2d-9398-5a30-8bd4-a0842913cfee"}}})")
                                             << int(WriteResult::NotAnswered);
    }
    void recordWriteOutcome()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, outcome);
        if (!fault.isEmpty())
            SandboxHelpers::fault(fault, QStringLiteral("UpdateProspectData"));
        QList<WriteResult> got;
        dialer().updateProspectData(QStringLiteral("2b67b594-6c0e-5717-8408-7f9cbef757a8"),
            { QVariantMap { { "key", "city" }, { "value", "Pune" } } },
            [&](const WriteResult& r) { got << r; });
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(int(got.first().outcome), outcome);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestDialerWriteAnswers)
#include "tst_DialerWriteAnswers.moc"

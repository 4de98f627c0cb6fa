// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "GraphQLClient.h"
#include "MeteredNetworkAccessManager.h"
#include "Sandbox.h"
#include "SandboxHelpers.h"
#include "TestEnv.h"
#include "TestWaits.h"

using SandboxHelpers::json;

namespace {
// Scripts match on the name TestOp inside this query, and the sandbox's own refusal repeats it as
// "unknown operation: TestOp", so a rename here must reach both.
const QString kQuery = QStringLiteral("query TestOp($id: uuid!) { things(id: $id) { id } }");
// Compared as exact text, so a change to the client's wording has to be made here too.
const QString kNotJson = QStringLiteral("The server's reply was not understood (HTTP 200, not JSON).");
// start() hands this to the client as bearer token or API key. It has to be a distinctive string,
// because the redirect test searches another server's raw input for it.
const QString kSecret = QStringLiteral("secret-7f3a");
const QString kTooLarge = QStringLiteral("The server's reply was too large.");

// What the callback delivered. With no callback at all, data and error stay empty just as they do
// for an empty success, so calls is what tells the two apart.
struct Result
{
    QJsonObject data;
    QString error;
    int calls = 0;
};

/// Another origin on loopback: takes HTTP requests, keeps what arrived, answers "{}".
class OtherOrigin : public QTcpServer
{
public:
    // No port is given to listen(), so the system picks a free one. That port differs from the
    // sandbox's, and a different port is enough to make this another origin.
    OtherOrigin()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // drained until nextPendingConnection() returns null.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // The socket is the context object, so this handler goes away with it. The reply
                // is sent as soon as bytes arrive, without parsing the request.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    received += socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 2\r\nConnection: close\r\n\r\n{}");
                    // Closing this way first lets the written bytes go out, so the client still
                    // gets the two-byte body that Content-Length announces.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The port is known only once listen() has succeeded; before that serverPort() is 0, so
    // callers check isListening() first.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/caught").arg(serverPort()); }
    QByteArray received;
};

// Turns an asynchronous client call into a blocking one: start receives the callback to pass on,
// and the event loop runs until that callback quits it or the timer does. On a timeout calls is
// still 0, which is why tests compare it with 1.
Result run(const std::function<void(GraphQLClient::Callback)>& start)
{
    Result r;
    QEventLoop loop;
    start([&](const QJsonObject& data, const QString& error) {
        r.data = data;
        r.error = error;
        ++r.calls;
        loop.quit();
    });
    // Past any request's own time limit (the tests' wait ceiling at most).
    QTimer::singleShot(2 * TestWaits::kCeilingMs, &loop, &QEventLoop::quit);
    // A callback that fired inside start() is already counted, but its quit() came before exec()
    // and has no effect; the timer then ends the wait.
    loop.exec();
    QTest::qWait(50); // a second callback would show up here
    return r;
}
} // namespace

// Runs the client against a local sandbox server. A typical test scripts the sandbox's next answer
// with fault(), makes a call through run(), then compares the callback's result and, where the
// wire format matters, what requests() recorded. The sandbox, the network manager and m_client are
// shared by the tests, so init() has to clear scripts and restore the timeout before every row.
class TestGraphQLClient : public QObject
{
    Q_OBJECT
    Sandbox m_sandbox;
    // Shared across rows, so a connection kept alive by one request can serve a later one; the
    // resend test relies on that between its two sends.
    MeteredNetworkAccessManager m_nam;
    // Created once in initTestCase(). Its transfer timeout is the setting a row may change, and
    // init() puts it back.
    GraphQLClient* m_client = nullptr;

    // Each operation with the secret it carries: a bearer token, or the routing API key.
    static void start(
        GraphQLClient& client, const QString& op, const QString& url, GraphQLClient::Callback cb)
    {
        // A name that matches none of the three comparisons falls through to postWithApiKey, so a
        // misspelt op in a table would quietly test that method instead.
        if (op == QLatin1String("request"))
            client.request(url, kQuery, {}, kSecret, cb);
        else if (op == QLatin1String("postJson"))
            client.postJson(url, json(R"({"a":1})"), kSecret, cb);
        else if (op == QLatin1String("getJson"))
            client.getJson(url, kSecret, cb);
        else
            client.postWithApiKey(url, kSecret, cb);
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        // If this fails, Qt Test runs none of the test functions, so none of them meets a null
        // m_client.
        QVERIFY(m_sandbox.start());
        m_client = new GraphQLClient(&m_nam, this);
    }

    // Qt Test calls this before every data row, not just once per test function. Exact counts such
    // as the single recorded request in requestShape() depend on the reset.
    void init()
    {
        m_sandbox.reset();
        // Any answer may take long; the case whose server never answers shortens it.
        m_client->setTransferTimeout(TestWaits::kCeilingMs);
    }

    void request_data()
    {
        QTest::addColumn<QJsonObject>("script"); // empty: no script, the sandbox answers itself
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("error"); // "*" = any non-empty text
        // The callback gets the content of "data", not the whole reply: {"data":{"x":1}} arrives
        // as {"x":1}.
        QTest::newRow("data") << json(R"({"body":{"data":{"x":1}}})") << json(R"({"x":1})") << "";
        QTest::newRow("empty errors array is success")
            << json(R"({"body":{"data":{"x":1},"errors":[]}})") << json(R"({"x":1})") << "";
        // A non-empty errors array discards the data, and only its first message is reported:
        // "boom", not "two".
        QTest::newRow("errors win over data")
            << json(R"({"body":{"data":{"x":1},"errors":[{"message":"boom"},{"message":"two"}]}})")
            << QJsonObject() << "boom";
        QTest::newRow("error without message") << json(R"({"body":{"errors":[{"code":"x"}]}})")
                                               << QJsonObject() << "Request failed. Please try again.";
        // Answers that reach a service as one and the same: no data and no error (the table over
        // every operation gives the services the first of them only).
        QTest::newRow("an empty answer") << json(R"({"body":{}})") << QJsonObject() << "";
        QTest::newRow("data null") << json(R"({"body":{"data":null}})") << QJsonObject() << "";
        QTest::newRow("errors empty") << json(R"({"body":{"errors":[]}})") << QJsonObject() << "";
        // With an empty script no fault is set, so this text comes from the sandbox's own handling
        // of the operation name.
        QTest::newRow("unknown operation") << QJsonObject() << QJsonObject() << "unknown operation: TestOp";
        // Data in the body outweighs the status: a 500 carrying {"x":2} succeeds, while the 502
        // below has no data and fails.
        QTest::newRow("HTTP error with data is success")
            << json(R"({"status":500,"body":{"data":{"x":2}}})") << json(R"({"x":2})") << "";
        QTest::newRow("HTTP error without data")
            << json(R"({"status":502,"body":"bad gateway"})") << QJsonObject() << "*";
        QTest::newRow("non-JSON body is an error")
            << json(R"({"body":"<html>maintenance</html>","content_type":"text/html"})") << QJsonObject()
            << kNotJson;
        QTest::newRow("dropped connection") << json(R"({"drop":true})") << QJsonObject() << "*";
        QTest::newRow("stalled server times out")
            << json(R"({"stall":true})") << QJsonObject() << "The server did not answer in time.";
    }

    void request()
    {
        QFETCH(QJsonObject, script);
        QFETCH(QJsonObject, data);
        QFETCH(QString, error);
        if (!script.isEmpty()) {
            // The table leaves out the match key because it is the same for every scripted row; it
            // is added to the fetched copy here.
            script.insert(QStringLiteral("match"), QStringLiteral("TestOp"));
            m_sandbox.fault(script);
        }
        // The stalled row can end only by the client's timeout, so 1500 ms keeps it short. It also
        // has to stay below the limit in run(), or no callback would be seen.
        if (script.value(QStringLiteral("stall")).toBool())
            m_client->setTransferTimeout(1500);
        const Result r = run([&](GraphQLClient::Callback cb) {
            m_client->request(m_sandbox.url(QStringLiteral("gql")), kQuery, {}, QString(), cb);
        });
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.data, data);
        if (error == QLatin1String("*"))
            QVERIFY(!r.error.isEmpty());
        else
            QCOMPARE(r.error, error);
    }

    // A connection that closes after the request arrived, without an answer: Qt sends the request
    // again on its own, unless it may not be repeated; then it reaches the server once and fails.
    void resendAfterAClosedConnection_data()
    {
        // The sends column counts arrivals of the second request only; the first, undisturbed one
        // is added in the final check.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("once");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("error");
        for (const char* fault : { "close", "drop" }) {
            // Expected course when repeating is allowed: the first attempt meets the fault, the
            // second is answered, giving 2 sends and no error. Sent once, the same fault gives 1
            // send and the error text.
            QTest::addRow("%s, may be repeated", fault) << fault << false << 2 << "";
            QTest::addRow("%s, sent once", fault)
                << fault << true << 1 << "The connection to the server closed before it answered.";
        }
    }

    void resendAfterAClosedConnection()
    {
        QFETCH(QString, fault);
        QFETCH(bool, once);
        QFETCH(int, sends);
        QFETCH(QString, error);
        const QString path = QStringLiteral("/callctl/orvix/sip-direct-webhook");
        // Called twice per row with the same resend setting: once to open the connection, once to
        // meet the fault.
        const auto send = [&] {
            return run([&](GraphQLClient::Callback cb) {
                m_client->postJson(m_sandbox.url(QStringLiteral("base")) + path,
                    json(R"({"input":{"request":{"call_id":"c-1"}}})"), QString(), cb,
                    once ? GraphQLClient::Resend::Never : GraphQLClient::Resend::Allowed);
            });
        };
        // The first answer leaves a kept-alive connection for the next request.
        QCOMPARE(send().error, QString());
        // Set after the first send so that the second one hits it. With times at 1 the fault is
        // used up by one attempt, and a repeat gets the sandbox's normal answer.
        m_sandbox.fault(QJsonObject { { "match", path }, { fault, true }, { "times", 1 } });
        const Result r = send();
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.error, error);
        QCOMPARE(r.data, error.isEmpty() ? json(R"({"ok":true,"known_call":false})") : QJsonObject());
        // The 1 is the opening request. A repeatable call gives 1 + 2 = 3 recorded requests, a
        // call sent once gives 1 + 1 = 2.
        QCOMPARE(m_sandbox.requests(path).size(), 1 + sends);
    }

    void requestShape_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("no token") << QString();
        QTest::newRow("token") << QStringLiteral("tok.en");
    }

    void requestShape()
    {
        QFETCH(QString, token);
        // An empty data object is enough, since this test looks at what was sent and ignores the
        // result of run().
        m_sandbox.fault(json(R"({"match":"TestOp","body":{"data":{}}})"));
        run([&](GraphQLClient::Callback cb) {
            m_client->request(m_sandbox.url(QStringLiteral("gql")), kQuery, {}, token, cb);
        });
        const QJsonArray recorded = m_sandbox.requests(QStringLiteral("/orvix/v1/graphql"));
        QCOMPARE(recorded.size(), 1);
        const QJsonObject req = recorded.first().toObject();
        const QJsonObject headers = req.value(QStringLiteral("headers")).toObject();
        QCOMPARE(
            headers.value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/json"));
        // Without a token the header has to be absent altogether, not present with an empty value.
        QCOMPARE(headers.contains(QStringLiteral("Authorization")), !token.isEmpty());
        if (!token.isEmpty())
            QCOMPARE(
                headers.value(QStringLiteral("Authorization")).toString(), QStringLiteral("Bearer ") + token);
        // The body is compared as exact text, so key order and compact form count. QJsonDocument
        // takes no bare string, so the query is wrapped in an array to get it escaped, and mid(1)
        // and chopped(1) then strip the brackets: ["query ..."] becomes "query ..." with its
        // quotes.
        QCOMPARE(req.value(QStringLiteral("body")).toString(),
            QStringLiteral("{\"query\":%1,\"variables\":{}}")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray { kQuery }).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1)));
    }

    void postJson_data()
    {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("errorTail"); // "" success; else the error's ending
        const QString body1000(1000, QLatin1Char('z'));
        QTest::newRow("object") << json(R"({"body":{"tokens":[1]}})") << json(R"({"tokens":[1]})") << "";
        // The callback takes a QJsonObject, so a top-level array is passed on under the key
        // _array: [1,2] becomes {"_array":[1,2]}.
        QTest::newRow("array wrapped") << json(R"({"body":[1,2]})") << json(R"({"_array":[1,2]})") << "";
        // With no body there is nothing to quote, so the error ends with the reason phrase and has
        // no bracketed HTTP part.
        QTest::newRow("error, empty body")
            << json(R"({"status":503})") << QJsonObject() << "Service Unavailable";
        // Of 1000 z characters 400 may remain. The expected ending includes the opening bracket,
        // so a cut at 401 would fail as surely as one at 399.
        QTest::newRow("error body cut at 400 bytes")
            << QJsonObject { { QStringLiteral("status"), 500 }, { QStringLiteral("body"), body1000 } }
            << QJsonObject() << QStringLiteral(" [HTTP 500: %1]").arg(QString(400, QLatin1Char('z')));
    }

    void postJson()
    {
        QFETCH(QJsonObject, script);
        QFETCH(QJsonObject, data);
        QFETCH(QString, errorTail);
        script.insert(QStringLiteral("match"), QStringLiteral("/rest/thing"));
        m_sandbox.fault(script);
        const Result r = run([&](GraphQLClient::Callback cb) {
            m_client->postJson(m_sandbox.url(QStringLiteral("base")) + QStringLiteral("/rest/thing"),
                json(R"({"a":1})"), QStringLiteral("t"), cb);
        });
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.data, data);
        // Only the ending is compared, leaving the text before it free; a success row, with an
        // empty errorTail, demands an empty error instead.
        QVERIFY2(errorTail.isEmpty() ? r.error.isEmpty() : r.error.endsWith(errorTail), qPrintable(r.error));
        // This matters for the 503 row: its ending alone would not show a status suffix placed
        // earlier in the text.
        if (!errorTail.isEmpty())
            QVERIFY(!r.error.contains(QLatin1String(" [HTTP 503")));
        QCOMPARE(m_sandbox.requests(QStringLiteral("/rest/thing"))
                     .first()
                     .toObject()
                     .value(QStringLiteral("body")),
            QJsonValue(QStringLiteral("{\"a\":1}")));
    }

    void postWithApiKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("no key") << QString();
        QTest::newRow("key") << QStringLiteral("k-123");
    }

    void postWithApiKey()
    {
        QFETCH(QString, key);
        m_sandbox.fault(json(R"({"match":"/set_availability","body":{"ok":true}})"));
        const Result r = run([&](GraphQLClient::Callback cb) {
            m_client->postWithApiKey(
                m_sandbox.url(QStringLiteral("base")) + QStringLiteral("/set_availability"), key, cb);
        });
        QCOMPARE(r.data, json(R"({"ok":true})"));
        const QJsonObject req = m_sandbox.requests(QStringLiteral("/set_availability")).first().toObject();
        const QJsonObject headers = req.value(QStringLiteral("headers")).toObject();
        QCOMPARE(req.value(QStringLiteral("body")).toString(), QStringLiteral("{}"));
        // The key travels in its own header and must not turn up as a bearer token as well.
        QVERIFY(!headers.contains(QStringLiteral("Authorization")));
        // A missing header reads as an empty string, so this comparison also passes without a key;
        // the next line is what tells absent from empty.
        QCOMPARE(headers.value(QStringLiteral("X-API-KEY")).toString(), key);
        QCOMPARE(headers.contains(QStringLiteral("X-API-KEY")), !key.isEmpty());
    }

    void nonJsonSuccessIsAnError_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("error");
        // No status is scripted, so the page arrives as a success with the wrong kind of body, as
        // the "HTTP 200, not JSON" text expects.
        const QJsonObject portal
            = json(R"({"body":"<html>Sign in to the Wi-Fi</html>","content_type":"text/html"})");
        for (const char* op : { "request", "postJson", "postWithApiKey", "getJson" })
            QTest::newRow(op) << QString::fromLatin1(op) << portal << kNotJson;
        QTest::newRow("empty body") << "postJson" << json(R"({"body":""})") << kNotJson;
        // A JSON null is no answer either, as a web page is not.
        for (const char* op : { "request", "postJson" })
            QTest::newRow(qPrintable(QStringLiteral("null, %1").arg(QLatin1String(op))))
                << QString::fromLatin1(op) << json(R"({"body":"null"})") << kNotJson;
        // The counterpart to the empty body above: status 204 declares that there is no content,
        // so the missing JSON is no error.
        QTest::newRow("204 without a body is success")
            << "postWithApiKey" << json(R"({"status":204})") << QString();
    }

    void nonJsonSuccessIsAnError()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, script);
        QFETCH(QString, error);
        // Matching is by path here, so even the "request" operation is sent to /rest/thing instead
        // of the GraphQL address.
        script.insert(QStringLiteral("match"), QStringLiteral("/rest/thing"));
        m_sandbox.fault(script);
        const Result r = run([&](GraphQLClient::Callback cb) {
            start(*m_client, op, m_sandbox.url(QStringLiteral("base")) + QStringLiteral("/rest/thing"), cb);
        });
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.error, error);
        QCOMPARE(r.data, QJsonObject());
    }

    // An answer is held whole before it is read, so one without end would take all the memory
    // there is: past the cap (announced, or as it comes) it fails as too large, at once, whatever
    // the request; a large page below the cap is taken.
    void answerOverTheCapFails_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("error");
        // Paced, so that a client without the cap is not let to take gigabytes before the wait ends.
        const QJsonObject endless = json(R"({"endless":true,"per_second":16777216})");
        // The announced length alone has to trigger the failure. At this pace 17000000 would take
        // about 16 seconds to arrive, so a client that ignored the announcement would be slow to
        // notice.
        const QJsonObject announced = json(R"({"endless":true,"length":17000000,"per_second":1048576})");
        for (const char* op : { "request", "postJson", "postWithApiKey", "getJson" }) {
            QTest::addRow("%s, without end", op) << QString::fromLatin1(op) << endless << kTooLarge;
            QTest::addRow("%s, announced over the cap", op)
                << QString::fromLatin1(op) << announced << kTooLarge;
        }
        // 1000 rows with 6000 characters of notes make a little over 6 MB of JSON. This row and
        // the announced one bracket the cap: it must lie above that size and below 17000000.
        QJsonArray rows;
        for (int i = 0; i < 1000; ++i)
            rows.append(QJsonObject { { "id", QString::number(i) }, { "notes", QString(6000, u'n') } });
        const QByteArray page = QJsonDocument(QJsonObject { { "data", QJsonObject { { "rows", rows } } } })
                                    .toJson(QJsonDocument::Compact);
        QTest::newRow("a page of 1000 rows of 6 KB")
            << "request" << QJsonObject { { "body", QString::fromUtf8(page) } } << QString();
    }
    void answerOverTheCapFails()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, script);
        QFETCH(QString, error);
        // GraphQL calls are matched by operation name and the others by path, in step with the
        // address chosen below.
        script.insert(QStringLiteral("match"),
            op == QLatin1String("request") ? QStringLiteral("TestOp") : QStringLiteral("/rest/thing"));
        m_sandbox.fault(script);
        const QString url = op == QLatin1String("request")
            ? m_sandbox.url(QStringLiteral("gql"))
            : m_sandbox.url(QStringLiteral("base")) + QStringLiteral("/rest/thing");
        const Result r = run([&](GraphQLClient::Callback cb) { start(*m_client, op, url, cb); });
        QCOMPARE(r.calls, 1);
        QCOMPARE(r.error, error);
        // The client has already removed the outer "data", so rows sits at the top level. Counting
        // all 1000 shows that the page was not cut short.
        if (error.isEmpty())
            QCOMPARE(r.data.value(QStringLiteral("rows")).toArray().size(), 1000);
    }

    // A 307 to another origin must not take the bearer or the API key along. The plain Qt
    // manager row shows the other origin would see them if the redirect were followed.
    void redirectsKeepSecretsOnTheirOrigin_data()
    {
        QTest::addColumn<QString>("op");
        // True uses the shared metered manager, whose redirect handling is under test; false uses
        // a plain Qt manager as the control.
        QTest::addColumn<bool>("metered");
        QTest::newRow("GraphQL bearer") << "request" << true;
        QTest::newRow("REST bearer") << "postJson" << true;
        QTest::newRow("routing API key") << "postWithApiKey" << true;
        QTest::newRow("Qt's default policy follows it") << "postJson" << false;
    }

    void redirectsKeepSecretsOnTheirOrigin()
    {
        QFETCH(QString, op);
        QFETCH(bool, metered);
        OtherOrigin other;
        QVERIFY(other.isListening());
        QNetworkAccessManager plain;
        // A local client, so the redirect is judged with the chosen manager; init() sets the
        // timeout on m_client, not on this one. The cast gives both branches of the conditional
        // the same pointer type.
        GraphQLClient client(metered ? static_cast<QNetworkAccessManager*>(&m_nam) : &plain);
        // Twice: a POST answered before its body was read may be sent once more.
        m_sandbox.fault(
            QJsonObject { { "match", "webrtc:offer" }, { "redirect", other.url() }, { "times", 2 } });
        const Result r = run([&](GraphQLClient::Callback cb) {
            start(client, op, m_sandbox.url(QStringLiteral("base")) + QStringLiteral("/webrtc/offer"), cb);
        });
        QCOMPARE(r.calls, 1);
        // Shows that the request did reach the first server; otherwise an empty received below
        // would prove nothing.
        QVERIFY(!m_sandbox.requests(QStringLiteral("/webrtc/offer")).isEmpty());
        if (!metered) {
            // The control row: the secret must arrive here, or the other rows could pass merely
            // because OtherOrigin fails to record it. It returns early because the checks below
            // expect the opposite.
            QVERIFY2(other.received.contains(kSecret.toUtf8()), other.received.constData());
            return;
        }
        QVERIFY(!r.error.isEmpty());
        // Stricter than searching for the secret: not a single byte may reach the other origin.
        QVERIFY2(other.received.isEmpty(), other.received.constData());
    }

    void redirectsWithinTheOriginAreFollowed()
    {
        // A redirect of true instead of an address keeps the move on the sandbox itself, at the
        // relocated path read below. It is scripted twice because the POST may be sent again.
        m_sandbox.fault(QJsonObject { { "match", "webrtc:offer" }, { "redirect", true }, { "times", 2 } });
        run([&](GraphQLClient::Callback cb) {
            start(*m_client, QStringLiteral("postJson"),
                m_sandbox.url(QStringLiteral("base")) + QStringLiteral("/webrtc/offer"), cb);
        });
        const QJsonArray moved = m_sandbox.requests(QStringLiteral("/webrtc/relocated/offer"));
        // Checked for presence, not for a count of one, since a repeated POST may be recorded more
        // than once.
        QVERIFY(!moved.isEmpty());
        // Within the same origin the bearer has to survive the redirect, so a client that dropped
        // it on every redirect would fail here.
        QCOMPARE(moved.first().toObject().value("headers").toObject().value("Authorization").toString(),
            QStringLiteral("Bearer ") + kSecret);
    }
};

// Gives the test a QCoreApplication, whose event loop the sockets and timers need, without
// requiring a display. The .moc include after it is needed because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_GUILESS_MAIN(TestGraphQLClient)
#include "tst_GraphQLClient.moc"

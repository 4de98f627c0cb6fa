// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The dialer service's call operations against the sandbox: creation (GraphQL and the REST
// override) with the media URL, status, summary, hang-up, merge, the status report with its
// retries, and the customer's schema, prospect, number and data.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "DialerService.h"
#include "DialerTestSupport.h"
#include "LogCapture.h"
#include "PhoneLookup.h"
#include "ProspectInfo.h"
#include "ReplyShapes.h"
#include "TestWaits.h"

using namespace DialerTest;

namespace {
// A well-formed id that matches no stored call or agent in the rows that use it. A lookup with it
// is really sent and comes back empty, whereas text that is no UUID makes the backend answer with
// an error.
const QString kUnknownId = QStringLiteral("00000000-0000-4000-8000-000000000000");
// The scripted creation replies carry this address. Its callId=c9 is the id the tests expect back
// when a reply names no call_id of its own.
const QString kBridgeUrl = QStringLiteral("wss://bridge.example/ws?callId=c9");
// Status reports go to this path. The same text selects them in faults, in count() and sent() and
// in SendClock, so all of these speak of the same requests.
const QString kWebhookPath = QStringLiteral("/callctl/orvix/sip-direct-webhook");

/// A network access manager that notes when each request to one path leaves and when its
/// answer arrives.
class SendClock : public QNetworkAccessManager
{
public:
    // The clock starts with the object, so both lists hold milliseconds since construction and
    // their entries can be subtracted from one another.
    explicit SendClock(const QString& path)
        : m_path(path)
    {
        m_clock.start();
    }
    // Entry i here and entry i of answered belong to the same request only while one request ends
    // before the next leaves, as the retries of a single report do.
    QList<qint64> times;
    QList<qint64> answered;

protected:
    // The request goes to the base class unchanged and only its reply is watched, so the service
    // under test meets ordinary network behaviour.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        // The path must match exactly; host and query play no part. Requests to other paths pass
        // through without being recorded.
        if (request.url().path() == m_path) {
            times.append(m_clock.elapsed());
            // Connected before the reply is handed back, so the arrival is noted before the
            // client's own handler runs and can start a retry pause. With this as context, the
            // connection ends with the manager whose clock the lambda reads.
            connect(reply, &QNetworkReply::finished, this, [this] { answered.append(m_clock.elapsed()); });
        }
        return reply;
    }

private:
    QString m_path;
    QElapsedTimer m_clock;
};

// What one creation's callback delivered. calls counts how often the callback ran: 1 is the
// expected outcome, 0 means no answer came in time, and create() sets -1 if the callback ran
// before createDirectCall() had returned.
struct Created
{
    QString callId, url, error;
    int calls = 0;
};
} // namespace

// Qt Test runs each private slot once per row of its _data partner. A test usually prepares the
// sandbox with fault(), fail() or script(), calls dialer(), lets the event loop run until the
// callback's counter moves, and then checks two sides: what the callback received, and what sent()
// and count() say reached the sandbox. The counters also catch a callback that runs too early or
// twice.
class TestDialerCalls : public DialerCase
{
    Q_OBJECT

    Created create(const QString& number, const QString& tokenId, const QString& agentId)
    {
        // Shared with the callback, so an answer that arrives after the wait below has given up
        // still writes to live memory.
        auto out = std::make_shared<Created>();
        dialer().createDirectCall(
            number, tokenId, agentId, [out](const QString& id, const QString& url, const QString& e) {
                out->callId = id;
                out->url = url;
                out->error = e;
                ++out->calls;
            });
        // Read before the event loop gets a chance to run: a callback that has fired by now was
        // called from inside createDirectCall().
        const bool before = out->calls == 0;
        // On a timeout the caller gets an empty result with calls 0. Its error is empty too, so it
        // is the check of calls that tells this from a success.
        if (!QTest::qWaitFor([&] { return out->calls > 0; }, TestWaits::kCeilingMs))
            return {};
        QTest::qWait(50); // a second call would show here
        // Copied after the extra wait, so a callback that ran twice shows up as calls 2.
        Created c = *out;
        if (!before)
            c.calls = -1; // answered before returning
        return c;
    }

    // Places a manual call, that is one with an empty agent id, and returns only its id. An empty
    // id means the creation did not succeed, so callers check it before they go on.
    QString placeCall() { return create("+919876543210", kTokenBangalore, QString()).callId; }

private slots:
    // -- call creation ---------------------------------------------------------------------------

    void createDirectCall_data()
    {
        // The language follows from the agent id: an empty one, a manual call, gives hi in the
        // media address, and a call with an agent gives en.
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QString>("language");
        QTest::newRow("manual") << ""
                                << "hi";
        QTest::newRow("with an AI agent") << kAgentPriya << "en";
    }

    // Follows one creation through three stages: the answer in the callback, the request that
    // reached the sandbox, and the media address built from the returned URL.
    void createDirectCall()
    {
        QFETCH(QString, agentId);
        QFETCH(QString, language);
        // Calls are placed as the agent even while the session works under another account.
        store()->tenantId = kNorthwind;
        // With a different token in the store for the other account, the bearer check below shows
        // which of the two the request used.
        store()->tenantToken = QStringLiteral("tenant-token");

        const Created c = create("+91 98765 43210", kTokenBangalore, agentId);
        QCOMPARE(c.calls, 1);
        QCOMPARE(c.error, QString());
        QVERIFY(!c.callId.isEmpty());
        QVERIFY(c.url.contains("callId=" + c.callId));

        const Sent s = sent("MakeDirectCall").first();
        QCOMPARE(s.bearer(), m_session->ownToken());
        // The number is sent as typed, blanks included. For a manual call agent_id is left out of
        // the variables altogether, not sent as an empty text.
        QJsonObject expected { { "number", "+91 98765 43210" }, { "client_token_id", kTokenBangalore } };
        if (!agentId.isEmpty())
            expected.insert("agent_id", agentId);
        QCOMPARE(s.variables(), expected);
        const QString query = s.body.value("query").toString();
        QVERIFY(query.startsWith("query MakeDirectCall("));
        // The variable may be declared only when it is sent: uuid! is non-null in GraphQL, so a
        // query that declares it without a value would be refused.
        QCOMPARE(query.contains("$agent_id: uuid!"), !agentId.isEmpty());

        // callId and sampleRate come with the sandbox's own URL and stay in front; role,
        // transcriptionLanguage, wire and codec are what normalizeWebsocketUrl() appends.
        const QUrl media(DialerService::normalizeWebsocketUrl(c.url, !agentId.isEmpty()));
        QCOMPARE(media.path(), "/ws");
        QCOMPARE(media.query(),
            "callId=" + c.callId + "&sampleRate=8000&role=human&transcriptionLanguage=" + language
                + "&wire=bin&codec=ulaw");
    }

    // More digits than any phone number has (two numbers run together), or fewer, is answered with
    // the reason and never sent; seven to fifteen go out as given.
    void createDirectCallNumberLength_data()
    {
        // refusal is a fragment of the expected reason and stays empty for the numbers that go
        // out.
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("goesOut");
        QTest::addColumn<QString>("refusal");
        const QString tooLong = QStringLiteral("at most 15 digits");
        const QString zeros = QStringLiteral("No phone number starts with these zeros.");
        QTest::newRow("12 digits") << "+919812345622" << true << QString();
        QTest::newRow("15 digits") << "+919812345622123" << true << QString();
        // Only digits count towards the limit: 2 + 5 + 5 + 3 = 15 here, although the text itself
        // is 19 characters long.
        QTest::newRow("15 digits written with blanks") << "+91 98123 45622 123" << true << QString();
        QTest::newRow("16 digits") << "+9198123456221234" << false << tooLong;
        // 919812345622 followed by 9812345641 makes 12 + 10 = 22 digits.
        QTest::newRow("22 digits: two numbers run together") << "+9198123456229812345641" << false << tooLong;
        // Zeros no number starts with: the rest would go as a country code it is not.
        QTest::newRow("three zeros before a number") << "0009812345622" << false << zeros;
        // Like the row above it has 13 digits, which is within the length limits, so only the rule
        // about leading zeros can refuse it.
        QTest::newRow("a zero behind a plus") << "+0919812345622" << false << zeros;
        QTest::newRow("six digits: fewer than any number")
            << "+441234" << false << QStringLiteral("at least 7 digits");
    }

    // A refusal comes through the same callback as a backend answer, and also only after
    // createDirectCall() has returned: create() would report an immediate one as calls -1.
    void createDirectCallNumberLength()
    {
        QFETCH(QString, number);
        QFETCH(bool, goesOut);
        QFETCH(QString, refusal);
        const Created c = create(number, kTokenBangalore, QString());
        QCOMPARE(c.calls, 1);
        QCOMPARE(c.error.isEmpty(), goesOut);
        // The reason is looked at only for refused numbers. For the others the check above has
        // already required an empty error.
        QVERIFY2(goesOut || c.error.contains(refusal), qPrintable(c.error));
        // No request for a refused number shows that the service itself turned it down, not the
        // backend.
        QCOMPARE(sent("MakeDirectCall").size(), goesOut ? 1 : 0);
    }

    // The URL decides the outcome: with one the call counts as started, whatever status or message
    // stands beside it; without one, or with an errors list, the callback gets an error and
    // neither id nor URL.
    void createCallReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("callId");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        // The reply texts name the URL as "@url", and one without the call's id as "@bare" (a "//"
        // inside a raw string trips moc up).
        // With its media address the call rings: it is joined, its id taken from the address.
        QTest::newRow("URL without a call id: the URL's")
            << QByteArray(R"({"data":{"OrvixCreateDirectCall":{"websocket":"@url"}}})") << "c9"
            << "@url"
            << "";
        // A missing id is no failure. The callback gets the address with an empty call id and no
        // error.
        QTest::newRow("neither with a call id: joined without one")
            << QByteArray(R"({"data":{"OrvixCreateDirectCall":{"websocket":"@bare"}}})") << ""
            << "@bare"
            << "";
        // Both the failed status and the message are ignored once the reply holds an address.
        QTest::newRow("a URL wins over a failed status") << QByteArray(
            R"({"data":{"OrvixCreateDirectCall":{"status":"failed","call_id":"c9","websocket":"@url","message":"x"}}})")
                                                         << "c9"
                                                         << "@url"
                                                         << "";
        // The call_id c9 is dropped along with the missing address, and the empty message gives
        // way to the fixed text.
        QTest::newRow("no URL, no message") << QByteArray(
            R"({"data":{"OrvixCreateDirectCall":{"call_id":"c9","websocket":"","message":""}}})")
                                            << ""
                                            << ""
                                            << "Failed to start call";
        // A null address counts like an empty one, and the backend's message is passed on as the
        // error.
        QTest::newRow("no URL, a message") << QByteArray(
            R"({"data":{"OrvixCreateDirectCall":{"websocket":null,"message":"Number is on the DNC list"}}})")
                                           << ""
                                           << ""
                                           << "Number is on the DNC list";
        QTest::newRow("no object") << QByteArray(R"({"data":{}})") << ""
                                   << ""
                                   << "Failed to start call";
        QTest::newRow("an error wins over data")
            << QByteArray(R"({"data":{"OrvixCreateDirectCall":{"call_id":"c9","websocket":"@url"}},
                             "errors":[{"message":"insufficient balance"}]})")
            << ""
            << ""
            << "insufficient balance";
    }

    // Scripts one reply for MakeDirectCall and checks how createDirectCall() splits it into id,
    // URL and error.
    void createCallReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, callId);
        QFETCH(QString, url);
        QFETCH(QString, error);
        // The bridge address without a query, so there is no callId in it to fall back on.
        const QString bare = QStringLiteral("wss://bridge.example/ws");
        // The placeholders are filled in here and again in the expected URL below, so the two
        // sides compare equal only if the address came through unchanged. reply and url are this
        // row's own copies, so replace() may alter them in place.
        script("MakeDirectCall",
            json(reply.replace("@url", kBridgeUrl.toUtf8()).replace("@bare", bare.toUtf8())));
        const Created c = create("+919876543210", kTokenBangalore, QString());
        QCOMPARE(c.calls, 1);
        QCOMPARE(c.callId, callId);
        QCOMPARE(c.url, url.replace("@url", kBridgeUrl).replace("@bare", bare));
        QCOMPARE(c.error, error);
    }

    // With ORVIX_CREATE_CALL_URL set, a creation goes to that address as a JSON request in place
    // of GraphQL, while the callback keeps its meaning: id and URL on success, only an error
    // otherwise.
    void restOverride()
    {
        const QString url = sandbox().url("callControl") + "/orvix/create-direct-call";
        qputenv("ORVIX_CREATE_CALL_URL", url.toUtf8());
        // A token is at hand in the store, yet the request must leave without an Authorization
        // header, which is checked below.
        store()->tenantToken = QStringLiteral("tenant-token");

        Created c = create("+1 415 555 0199", "2106ebf7-4937-592a-afd1-497f90e32ca4", kAgentKabir);
        QCOMPARE(c.calls, 1);
        QCOMPARE(c.error, QString());
        QVERIFY(!c.callId.isEmpty() && c.url.contains(c.callId));
        // The override replaces the GraphQL request; it does not run beside it.
        QCOMPARE(count("MakeDirectCall"), 0);
        const Sent s = sent("/callctl/orvix/create-direct-call").first();
        QCOMPARE(s.header("Authorization"), QString());
        // The fields sit under input.request, the same envelope the status reports use. The number
        // is again sent as typed.
        QCOMPARE(s.body,
            (QJsonObject { { "input",
                QJsonObject { { "request",
                    QJsonObject { { "number", "+1 415 555 0199" },
                        { "client_token_id", "2106ebf7-4937-592a-afd1-497f90e32ca4" },
                        { "agent_id", kAgentKabir } } } } } }));

        // A bare array has no URL; an HTTP error carries the status and the body.
        sandbox().fault(QJsonObject { { "match", "/callctl/orvix/create-direct-call" },
            { "body", "[{\"websocket\":\"x\"}]" }, { "times", 1 } });
        // The text websocket does occur in this reply, but inside an array and not in an object at
        // the top, so it counts as no URL.
        c = create("+14155550199", "2106ebf7-4937-592a-afd1-497f90e32ca4", QString());
        QCOMPARE(c.error, "Failed to start call");
        sandbox().fault(json(
            R"({"match":"/callctl/orvix/create-direct-call","status":502,"body":"bad gateway","times":1})"));
        c = create("+14155550199", "2106ebf7-4937-592a-afd1-497f90e32ca4", QString());
        // Only the end is compared: the service adds the status and the body in brackets after an
        // error text that this test leaves open.
        QVERIFY2(c.error.endsWith("[HTTP 502: bad gateway]"), qPrintable(c.error));
        QVERIFY(c.url.isEmpty() && c.callId.isEmpty());
        // The environment belongs to the whole process. Left set, the variable would send later
        // creations to the REST address, where checks on MakeDirectCall would not find them.
        qunsetenv("ORVIX_CREATE_CALL_URL");
    }

    // The backend reads the request and the connection closes without an answer. Qt sends a
    // status query again by itself; a call creation reaches the backend once and fails, so the
    // customer is never rung twice.
    void closedConnectionAfterTheRequest_data()
    {
        // sends counts the requests from the closed connection onwards; the earlier request that
        // opens the connection is not part of it.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("match");
        QTest::addColumn<int>("sends");
        QTest::newRow("status query") << "status"
                                      << "CallStatus" << 2;
        QTest::newRow("call creation") << "create"
                                       << "MakeDirectCall" << 1;
        QTest::newRow("call creation, REST override") << "rest"
                                                      << "/callctl/orvix/create-direct-call" << 1;
        // A repeated merge would ring the added party twice.
        QTest::newRow("merge into a call") << "merge"
                                           << "/callctl/orvix/merge-into-call" << 1;
    }

    // Runs the chosen operation twice, first with a normal answer and then with the connection
    // closed under it, and compares how many requests arrived with what the caller was told.
    void closedConnectionAfterTheRequest()
    {
        QFETCH(QString, operation);
        QFETCH(QString, match);
        QFETCH(int, sends);
        // A failing check leaves the slot at once; the guard clears the variable on that path as
        // well.
        const auto unset = qScopeGuard([] { qunsetenv("ORVIX_CREATE_CALL_URL"); });
        if (operation == QLatin1String("rest"))
            qputenv("ORVIX_CREATE_CALL_URL",
                (sandbox().url("callControl") + "/orvix/create-direct-call").toUtf8());
        // Runs the row's operation and puts its outcome into a Created, whichever callback
        // signature it has, so the checks at the end can treat the four rows alike.
        const auto go = [&] {
            if (operation == QLatin1String("merge")) {
                auto out = std::make_shared<Created>();
                dialer().mergeIntoCall(
                    kCompletedCall, "+919812345670", kTokenBangalore, [out](bool, const QString& error) {
                        out->error = error;
                        ++out->calls;
                    });
                // A timeout is turned into an error text, so it cannot pass for an answer with an
                // empty error.
                if (!QTest::qWaitFor([&] { return out->calls > 0; }, TestWaits::kCeilingMs))
                    out->error = QStringLiteral("no answer");
                return *out;
            }
            if (operation != QLatin1String("status"))
                return create("+919876543210", kTokenBangalore, QString());
            auto out = std::make_shared<Created>(); // the status lands in `url`
            dialer().fetchCallStatus(kCompletedCall, [out](const QString& status, const QString& error) {
                out->url = status;
                out->error = error;
                ++out->calls;
            });
            if (!QTest::qWaitFor([&] { return out->calls > 0; }, TestWaits::kCeilingMs))
                out->error = QStringLiteral("no answer");
            return *out;
        };
        // An answered request first leaves a kept-alive connection for the next one (the sandbox
        // refuses a merge into a call that is over, which is an answer all the same).
        const Created first = go();
        // One answer is enough here, even one with an error, because this request only has to
        // leave a connection behind.
        QVERIFY2(first.calls == 1 || first.error.isEmpty(), qPrintable(first.error));
        // Set only after the first request, so it is the second run that loses its connection.
        fault({ { "close", true } }, match);
        const Created c = go();
        // The first request counts as well: 1 + 2 = 3 for the status query, 1 + 1 = 2 for the
        // other rows.
        QCOMPARE(count(match), 1 + sends);
        // The repeated query was answered, so the caller gets the ordinary status and does not
        // notice the closed connection.
        if (sends == 2) {
            QCOMPARE(c.error, QString());
            QCOMPARE(c.url, QStringLiteral("completed"));
        } else {
            QCOMPARE(c.calls, 1);
            // The caller gets one definite failure with neither id nor URL. Whether the backend
            // acted on the request stays unknown, which is why it must not be sent again.
            QCOMPARE(c.error, QStringLiteral("The connection to the server closed before it answered."));
            QVERIFY(c.callId.isEmpty() && c.url.isEmpty());
        }
    }

    // The rule behind the rows: each role, transcriptionLanguage, wire and codec item is removed
    // and one of each is appended in that order; other items keep their order, and the slash in
    // "/ws/" before the query or at the end goes.
    void normalizeWebsocketUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("hasAgent");
        QTest::addColumn<QString>("normalized");
        // The part appended for a call without an agent. With an agent only the language differs,
        // en in place of hi.
        const QString forcedHi = "role=human&transcriptionLanguage=hi&wire=bin&codec=ulaw";
        QTest::newRow("/ws/? fixed") << "wss://b.example/ws/?callId=1" << false
                                     << "wss://b.example/ws?callId=1&" + forcedHi;
        // There is no query yet, so the appended part starts with a question mark where the row
        // above has an ampersand.
        QTest::newRow("trailing /ws/ without query")
            << "wss://b.example/media/ws/" << false << "wss://b.example/media/ws?" + forcedHi;
        // codec=pcm, both role items and wire=json go, callId=1 remains, and the four forced items
        // follow it with en, as this row has an agent.
        QTest::newRow("items replaced, others keep their place")
            << "wss://b.example/ws?codec=pcm&callId=1&role=bot&role=x&wire=json" << true
            << "wss://b.example/ws?callId=1&role=human&transcriptionLanguage=en&wire=bin&codec=ulaw";
        // "/WS/" keeps its slash and Role=bot is not taken for role, so it stays beside the
        // appended role=human.
        QTest::newRow("matching is case-sensitive") << "wss://b.example/WS/?callId=1&Role=bot" << false
                                                    << "wss://b.example/WS/?callId=1&Role=bot&" + forcedHi;
        // transcriptionLanguage=ta is removed from the front, which leaves sampleRate=16000 first.
        // The path has no slash at its end and stays as it is.
        QTest::newRow("language replaced")
            << "ws://127.0.0.1:9000/ws?transcriptionLanguage=ta&sampleRate=16000" << false
            << "ws://127.0.0.1:9000/ws?sampleRate=16000&" + forcedHi;
        // Both places are shortened, even the one inside the value of next: the text "/ws/?" is
        // replaced wherever it occurs, not just in the path.
        QTest::newRow("/ws/? in the middle") << "wss://b.example/a/ws/?x=1&next=/ws/?y" << false
                                             << "wss://b.example/a/ws?x=1&next=/ws?y&" + forcedHi;
        // The fragment has to stay last, so the forced items go in between callId=9 and #f and not
        // at the very end of the text.
        QTest::newRow("port and fragment kept")
            << "wss://b.example:8443/ws/?callId=9#f" << true
            << "wss://b.example:8443/ws?callId=9&role=human&transcriptionLanguage=en&wire=bin&codec=ulaw#f";
    }

    void normalizeWebsocketUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, hasAgent);
        QFETCH(QString, normalized);
        // A static function that works on the text alone, so the rows need neither a call nor a
        // sandbox reply.
        QCOMPARE(DialerService::normalizeWebsocketUrl(url, hasAgent), normalized);
    }

    // -- status, summary, hang-up, merge ---------------------------------------------------------

    void statusAndSummary_data()
    {
        // The fault column holds the message the backend is made to fail with; empty means it
        // answers from its stored data.
        QTest::addColumn<bool>("summary"); // false: status
        QTest::addColumn<QString>("callId");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("status, no call id") << false << ""
                                            << ""
                                            << ""
                                            << "no call id";
        QTest::newRow("status found") << false << kCompletedCall << ""
                                      << "completed"
                                      << "";
        // A call without a row is no error: text and error both stay empty, so callers tell it
        // from a failure by the error.
        QTest::newRow("status, no row") << false << kUnknownId << ""
                                        << ""
                                        << "";
        QTest::newRow("status fails") << false << kCompletedCall << "upstream timeout"
                                      << ""
                                      << "upstream timeout";
        QTest::newRow("summary, no call id") << true << ""
                                             << ""
                                             << ""
                                             << "no call id";
        QTest::newRow("summary found")
            << true << kCompletedCall << ""
            << "Customer agreed to renew for 24 months; wants the sanction letter on email."
            << "";
        // A stored null reads the same as a summary that is not there: empty text, no error.
        QTest::newRow("summary null") << true << "9970609e-9ca7-579e-af22-aea88b55eae3"
                                      << ""
                                      << ""
                                      << "";
        // A call that is not there has an empty summary, as its service says.
        QTest::newRow("summary, no call") << true << kUnknownId << ""
                                          << ""
                                          << "";
        QTest::newRow("summary fails") << true << kCompletedCall << "upstream timeout"
                                       << ""
                                       << "upstream timeout";
    }

    // Status and summary share one callback signature and one set of rules, so a single body
    // covers both and the summary flag picks the function and the operation name.
    void statusAndSummary()
    {
        QFETCH(bool, summary);
        QFETCH(QString, callId);
        QFETCH(QString, fault);
        QFETCH(QString, text);
        QFETCH(QString, error);
        if (!fault.isEmpty())
            fail(summary ? "CallSummary" : "CallStatus", fault);
        int calls = 0;
        QString gotText, gotError;
        const auto done = [&](const QString& t, const QString& e) {
            gotText = t;
            gotError = e;
            ++calls;
        };
        if (summary)
            dialer().fetchCallSummary(callId, done);
        else
            dialer().fetchCallStatus(callId, done);
        // An empty id is answered before the call returns, and nothing is sent.
        QCOMPARE(calls, callId.isEmpty() ? 1 : 0);
        QTRY_COMPARE(calls, 1);
        // Leaves time for a stray second callback, which the next check would catch.
        QTest::qWait(50);
        QCOMPARE(calls, 1);
        QCOMPARE(gotText, text);
        QCOMPARE(gotError, error);
        // One request even where the backend answered with an error: neither fetch asks again by
        // itself after such a reply.
        QCOMPARE(count(summary ? "CallSummary" : "CallStatus"), callId.isEmpty() ? 0 : 1);
    }

    // Takes one call from creation through ringing to completed. The end is read back as the
    // call's status, so the hang-up's own answer is not the only evidence for it.
    void createdCallRingsThenHangsUp()
    {
        const QString callId = placeCall();
        QVERIFY(!callId.isEmpty());
        QString status;
        const auto poll = [&](const QString& wanted) {
            // The status changes on the backend without any notice, so each pass asks anew and
            // gives the answer 150 ms. A slower answer still counts in a later pass, because
            // status keeps the last one received.
            return QTest::qWaitFor(
                [&] {
                    dialer().fetchCallStatus(callId, [&](const QString& s, const QString&) { status = s; });
                    QTest::qWait(150);
                    return status == wanted;
                },
                TestWaits::kCeilingMs);
        };
        QVERIFY(poll("ringing"));

        // Has to be announced before the hang-up, since Qt Test fails the test if the message does
        // not come. The pattern ends after affected_rows and leaves the rest of the logged reply
        // open.
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression("^\\[Dialer\\] hangUpCall OK for " + callId
                + " \\{\"orvixCallHangUp\":\\{\"affected_rows\":1,"));
        dialer().hangUpCall(callId, QString(), QString());
        QTRY_COMPARE(count("HangUpCall"), 1);
        QTest::qWait(200);
        QVERIFY(poll("completed"));

        // Without a call id no request is made, so the count stays at the 1 from the hang-up
        // above.
        dialer().hangUpCall(QString(), kAgentId, m_session->ownToken());
        QTest::qWait(200);
        QCOMPARE(count("HangUpCall"), 1);
    }

    // A hang-up that changes no row, or is answered without its result: a call that was over
    // already (the bridge passed the agent's hang-up on first) is no alarm; one still up, or
    // whose row cannot be read, is.
    void hangUpThatChangesNothing_data()
    {
        QTest::addColumn<bool>("endedFirst"); // else the backend answers 0 rows for a ringing call
        QTest::addColumn<QJsonObject>("shape"); // the answer without its result, if any
        QTest::addColumn<QString>("statusFault");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("says");
        // The %1 in the rows' texts is replaced by the id of the call each run creates.
        const QString zero = QStringLiteral("affected 0 rows");
        QTest::newRow("already over")
            << true << QJsonObject() << "" << int(QtInfoMsg) << zero + " for %1 (own tenant) — the call had already ended (completed):";
        QTest::newRow("still ringing")
            << false << QJsonObject() << "" << int(QtWarningMsg) << zero + " for %1 (own tenant) — the carrier leg was NOT ended:";
        // This call has in fact ended, but the service cannot read that, so it takes the cautious
        // side and warns.
        QTest::newRow("status unreadable") << true << QJsonObject() << "database unavailable" << int(QtWarningMsg)
                                           << zero + " for %1 (own tenant) — the carrier leg was NOT ended:";
        const QString none = QStringLiteral("answered without its result");
        // One row for each reply shape that lacks its result. The call is still ringing in all of
        // them, so each must end in the warning.
        for (const ReplyShapes::Shape& shape : ReplyShapes::withoutData()) {
            if (shape.fault.value(QStringLiteral("body")).isString())
                continue; // a page in the answer's place fails as a request
            QTest::newRow(qPrintable(QStringLiteral("%1, still ringing").arg(QLatin1String(shape.name))))
                << false << shape.fault << "" << int(QtWarningMsg)
                << none + " for %1 (own tenant) — the carrier leg was NOT ended:";
        }
        // Here the field is present but null, and it is treated like an answer that lacks it.
        QTest::newRow("the result null, still ringing")
            << false << QJsonObject { { "body", QJsonObject { { "data", QJsonObject { { "orvixCallHangUp", QJsonValue::Null } } } } } }
            << "" << int(QtWarningMsg) << none + " for %1 (own tenant) — the carrier leg was NOT ended:";
        // Depends on withoutData() listing the empty object first. The reply is the same as in a
        // ringing row, and only the call's status turns the warning into information.
        QTest::newRow("an empty object, already over")
            << true << ReplyShapes::withoutData().first().fault << "" << int(QtInfoMsg)
            << none + " for %1 (own tenant) — the call had already ended (completed):";
    }

    // The hang-up's answer alone does not settle whether anything is wrong. The service asks for
    // the call's status once and chooses the log level and the callback's value from it.
    void hangUpThatChangesNothing()
    {
        QFETCH(bool, endedFirst);
        QFETCH(QJsonObject, shape);
        QFETCH(QString, statusFault);
        QFETCH(int, type);
        QFETCH(QString, says);
        const QString callId = placeCall();
        QVERIFY(!callId.isEmpty());
        // This first hang-up really ends the call, so the one under test finds nothing left to
        // change.
        if (endedFirst) {
            dialer().hangUpCall(callId, QString(), QString());
            QTRY_COMPARE(count("HangUpCall"), 1);
        }
        // Three ways to the same point: a row's reply shape wins, a ringing call gets a scripted
        // count of 0, and an ended call needs neither because the sandbox has no row left to
        // change.
        if (!shape.isEmpty())
            fault(shape, QStringLiteral("HangUpCall"));
        else if (!endedFirst)
            script("HangUpCall", json(R"({"data":{"orvixCallHangUp":{"affected_rows":0}}})"));
        if (!statusFault.isEmpty())
            fail("CallStatus", statusFault);
        const QString line = "[Dialer] hangUpCall " + says.arg(callId);
        // The expected line contains brackets and dots, so it is escaped to be matched literally.
        // The brace after it is the start of the logged reply.
        QTest::ignoreMessage(QtMsgType(type),
            QRegularExpression("^" + QRegularExpression::escape(line) + " \\{"));
        // The line has two readers: this capture, which the wait below polls, and Qt Test, which
        // expects it through ignoreMessage().
        LogCapture log(LogCapture::Output::PassedOn);
        // Whoever asked hears the call ended only where its status shows it over.
        int ended = -1;
        // ended starts at -1, so a callback that has not run yet differs from one that reported
        // false (0) or true (1).
        dialer().hangUpCall(callId, kAgentId, m_session->ownToken(), [&](bool e) { ended = e; });
        QTRY_VERIFY(log.contains(line));
        // One status query in all, so a first hang-up that did end the call asked for no status.
        QCOMPARE(count("CallStatus"), 1);
        // The information level goes with true and the warning with false: the caller and the log
        // must not disagree.
        QTRY_COMPARE(ended, int(type == QtInfoMsg));
    }

    // These hang-ups are made for another owner, and each row expects one complete log line, word
    // for word.
    void hangUpReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("log");
        // A result object without affected_rows passes as success; only a count of 0 is reported
        // as nothing ended. The id here is one character long and no UUID, hence the "<1 chars>".
        QTest::newRow("no count is OK")
            << QByteArray(R"({"data":{"orvixCallHangUp":{"call_id":"x"}}})") << int(QtInfoMsg)
            << "[Dialer] hangUpCall OK for " + kCompletedCall
                + " {\"orvixCallHangUp\":{\"call_id\":\"<1 chars>\"}}";
        // The backend's ids and words: a UUID and a status it knows show, a name in their place
        // only as its length.
        QTest::newRow("an id and a status")
            << QByteArray(R"({"data":{"orvixCallHangUp":{"affected_rows":1,"call_id":")"
                   + kCompletedCall.toLatin1() + R"(","status":"Completed"}}})")
            << int(QtInfoMsg)
            << "[Dialer] hangUpCall OK for " + kCompletedCall
                + " {\"orvixCallHangUp\":{\"affected_rows\":1,\"call_id\":\"" + kCompletedCall
                + "\",\"status\":\"Completed\"}}";
        // Neither value has a form the log may show, so their lengths stand in for them, 12 and 11
        // characters.
        QTest::newRow("a name as the id and as the status") << QByteArray(
            R"({"data":{"orvixCallHangUp":{"affected_rows":1,"customer_id":"priya-sharma","status":"SUNITA_IYER"}}})")
                                                            << int(QtInfoMsg)
                                                            << "[Dialer] hangUpCall OK for " + kCompletedCall
                + " {\"orvixCallHangUp\":{\"affected_rows\":1,\"customer_id\":\"<12 "
                  "chars>\",\"status\":\"<11 chars>\"}}";
        // The call is a completed one, yet the line is the warning: a hang-up for another owner
        // gets no softer wording for a call that is already over.
        QTest::newRow("owner scoped, nothing ended")
            << QByteArray(R"({"data":{"orvixCallHangUp":{"affected_rows":0}}})") << int(QtWarningMsg)
            << "[Dialer] hangUpCall affected 0 rows for " + kCompletedCall
                + " (owner-scoped) — the carrier leg was NOT ended: "
                  "{\"orvixCallHangUp\":{\"affected_rows\":0}}";
        // The backend's text is logged only as its length: "call not found" has 14 characters.
        QTest::newRow("error") << QByteArray(R"({"errors":[{"message":"call not found"}]})")
                               << int(QtWarningMsg) << "[Dialer] hangUpCall FAILED: <14 chars>";
    }

    void hangUpReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, type);
        QFETCH(QString, log);
        script("HangUpCall", json(reply));
        QTest::ignoreMessage(QtMsgType(type), qPrintable(log));
        // An owner id other than the agent's, with its own token, is what makes the log say
        // owner-scoped.
        dialer().hangUpCall(kCompletedCall, kNorthwind, QStringLiteral("owner-token"));
        QTRY_COMPARE(count("HangUpCall"), 1);
        // The count moves when the request arrives, but the log line comes only with the reply.
        // Without this wait the slot could end before the expected message was written.
        QVERIFY(m_session->waitForReplies());
    }

    // fault is the sandbox's instruction as JSON text without the path, which the test adds. Empty
    // means that the sandbox decides for itself.
    void mergeIntoCall_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error"); // how it ends
        // No fault is needed here: the call is already completed, so the sandbox refuses to add
        // anyone to it.
        QTest::newRow("call not in progress") << "" << false << "Call is not in progress";
        QTest::newRow("rejected") << R"({"body":{"error":"Participant limit reached"}})" << false
                                  << "Participant limit reached";
        // Any answer without an error dials the party in: an empty one, a list, one without
        // "success"; only a "success" that says no refuses it.
        QTest::newRow("empty object") << R"({"body":{}})" << true << "";
        QTest::newRow("bare array") << R"({"body":"[]"})" << true << "";
        QTest::newRow("success null") << R"({"body":{"success":null,"call_id":"x"}})" << true << "";
        QTest::newRow("success false") << R"({"body":{"success":false}})" << false
                                       << "The call service did not add the number to the call.";
        QTest::newRow("a portal's page")
            << R"({"body":"<html>Sign in</html>","content_type":"text/html"})" << false << "not JSON).";
        // The body is itself JSON text, so its quotes are escaped once for the instruction and
        // once more for C++. The error shows it as {"detail":"boom"}.
        QTest::newRow("HTTP error") << "{\"status\":500,\"body\":\"{\\\"detail\\\":\\\"boom\\\"}\"}" << false
                                    << "[HTTP 500: {\"detail\":\"boom\"}]";
    }

    // Checks the outcome in the callback, then the request behind it. Unlike a creation through
    // the REST override, a merge carries the agent's own token.
    void mergeIntoCall()
    {
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        if (!fault.isEmpty()) {
            QJsonObject spec = json(fault.toUtf8());
            spec.insert("match", "/callctl/orvix/merge-into-call");
            sandbox().fault(spec);
        }
        store()->tenantToken = QStringLiteral("tenant-token");
        int calls = 0;
        // Starts as the opposite of what is expected, so the comparison can only succeed if the
        // callback has set it.
        bool gotOk = !ok;
        QString gotError;
        dialer().mergeIntoCall(
            kCompletedCall, "+919812345670", kTokenBangalore, [&](bool o, const QString& e) {
                gotOk = o;
                gotError = e;
                ++calls;
            });
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(gotOk, ok);
        // An empty expectation is checked separately, because endsWith() with an empty text is
        // true for any error.
        QVERIFY2(error.isEmpty() ? gotError.isEmpty() : gotError.endsWith(error), qPrintable(gotError));
        const Sent s = sent("/callctl/orvix/merge-into-call").first();
        QCOMPARE(s.bearer(), m_session->ownToken());
        // The fields stand at the top of the body, without the input.request envelope of creations
        // and status reports.
        QCOMPARE(s.body,
            (QJsonObject { { "call_id", kCompletedCall }, { "number", "+919812345670" },
                { "client_token_id", kTokenBangalore } }));
        // Without a callback the outcome is only logged.
        dialer().mergeIntoCall(kCompletedCall, "+919812345670", kTokenBangalore);
        QTRY_COMPARE(count("/callctl/orvix/merge-into-call"), 2);
        QVERIFY(m_session->waitForReplies());
    }

    // -- status report -------------------------------------------------------------------------

    // Only an error (of the transport or HTTP) is tried again: any answer the service gave takes
    // the report, whatever its body says, an empty one or a plain "OK" among them.
    void statusReportRetries_data()
    {
        // answers is how many requests the sandbox serves with the row's answer, and sends is how
        // many must arrive in all.
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("sends");
        const QJsonObject unavailable { { "status", 503 } };
        QTest::newRow("first try") << QJsonObject() << 0 << 1;
        // Two refusals use up the fault, so the third request gets the normal answer: 2 + 1 = 3.
        QTest::newRow("third try") << unavailable << 2 << 3;
        // Ten refusals are ready but only four are fetched: the first try and three retries.
        QTest::newRow("gives up after four") << unavailable << 10 << 4;
        // Ten of these answers are ready, so a single request shows that the service was content
        // with the first and did not merely run out of faults.
        QTest::newRow("an empty body")
            << QJsonObject { { "body", "" }, { "content_type", "text/plain" } } << 10 << 1;
        QTest::newRow("a plain OK") << QJsonObject { { "body", "OK" }, { "content_type", "text/plain" } }
                                    << 10 << 1;
        QTest::newRow("an object saying no")
            << QJsonObject { { "body", QJsonObject { { "ok", false } } } } << 10 << 1;
    }

    // Uses its own service on top of a SendClock, because the pauses have to be measured where the
    // requests leave and the replies arrive.
    void statusReportRetries()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, answers);
        QFETCH(int, sends);
        if (answers > 0) {
            answer.insert("match", kWebhookPath);
            answer.insert("times", answers);
            sandbox().fault(answer);
        }
        store()->tenantToken = QStringLiteral("tenant-token");
        SendClock clock(kWebhookPath);
        // The order of these objects matters: they are destroyed in reverse, so the service goes
        // first, then the client it uses, and last the manager under both.
        GraphQLClient gql(&clock);
        DialerService d(&gql, store());
        const QJsonObject record { { "call_id", kCompletedCall }, { "CallStatus", "in-progress" },
            { "Direction", "outbound" } };
        d.reportCallUpdate(record);

        QTRY_COMPARE(int(clock.times.size()), sends);
        // The least pauses are 500, 1000 and 1500 ms. After three sends a further one would be due
        // after 1500, so 1700 is enough; after four the next step would be 2000, so 2500 covers
        // it.
        QTest::qWait(sends == 4 ? 2500 : 1700); // longer than the next pause would be
        QCOMPARE(int(clock.times.size()), sends);
        // Each pause is counted from the failure's arrival and lasts at least its step of the
        // schedule (a busy machine may fire the timer late by any amount).
        for (int i = 1; i < sends; ++i) {
            // For i = 1 this is the time from the first failure to the second send, at least 500
            // ms; for i = 2 at least 1000, and for i = 3 at least 1500.
            const qint64 pause = clock.times.at(i) - clock.answered.at(i - 1);
            QVERIFY2(pause >= i * 500, qPrintable(QString::number(pause)));
        }
        // The first try and its retries carry the same record, and none of them the token,
        // although the store holds one.
        for (const Sent& s : sent(kWebhookPath)) {
            QCOMPARE(s.header("Authorization"), QString());
            QCOMPARE(s.body, (QJsonObject { { "input", QJsonObject { { "request", record } } } }));
        }
    }

    // A report waiting for its next try belongs to the service: once that is destroyed, nothing
    // more may be sent and no timer may reach the dead object.
    void statusReportRetriesDieWithTheService()
    {
        sandbox().fault(QJsonObject { { "match", kWebhookPath }, { "status", 503 }, { "times", 10 } });
        // A service of its own on the session's client, so it can be destroyed here while the
        // client lives on.
        auto d = std::make_unique<DialerService>(m_session->gql(), store());
        d->reportCallUpdate(QJsonObject { { "call_id", kCompletedCall } });
        QTRY_COMPARE(count(kWebhookPath), 1);
        QVERIFY(m_session->waitForReplies()); // the failure has arrived; a retry is pending
        d.reset();
        // The first retry would be due 500 ms after the failure, so by the end of this wait it
        // would have left.
        QTest::qWait(800);
        QCOMPARE(count(kWebhookPath), 1);
    }

    // One call's reports reach the service in the order they were made, whatever befalls the
    // first one, so the call's stored status is the last one reported.
    void statusReportsOfOneCallKeepTheirOrder_data()
    {
        QTest::addColumn<QJsonObject>("firstReport");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QStringList>("taken");
        const QStringList both { "in-progress", "completed" };
        // Two sends: the second report is held back until the late answer to the first one has
        // come.
        QTest::newRow("answered late") << QJsonObject { { "delay_ms", 1000 }, { "times", 1 } } << 2 << both;
        // Three sends: the refused first report, its retry, and only then the second report.
        QTest::newRow("refused late, then answered")
            << QJsonObject { { "status", 503 }, { "delay_ms", 600 }, { "times", 1 } } << 3 << both;
        // Four refusals exhaust the first report's tries, and the second one follows as the fifth
        // send. The given-up report does not block it and is missing from what the service took.
        QTest::newRow("given up") << QJsonObject { { "status", 503 }, { "times", 4 } } << 5
                                  << QStringList { "completed" };
    }

    // Makes two reports for one call without waiting in between and then looks at the order from
    // three sides: the reports the sandbox accepted, the requests it received, and the status it
    // stored.
    void statusReportsOfOneCallKeepTheirOrder()
    {
        QFETCH(QJsonObject, firstReport);
        QFETCH(int, sends);
        QFETCH(QStringList, taken);
        firstReport.insert("match", kWebhookPath);
        // The fault has a limited number of uses and the first report is sent first, so that
        // report and its retries use it up.
        sandbox().fault(firstReport);
        const QString callId = QStringLiteral("9970609e-9ca7-579e-af22-aea88b55eae3"); // stored as no-answer
        dialer().reportCallUpdate(QJsonObject { { "call_id", callId }, { "CallStatus", "in-progress" } });
        dialer().reportCallUpdate(QJsonObject { { "call_id", callId }, { "CallStatus", "completed" } });

        // Asks the sandbox for the reports it accepted. A refused request is not in this list,
        // though count() includes it.
        const auto takenSoFar = [] {
            QStringList out;
            for (const QJsonValue& r : sandbox().admin("GET", "status-reports").value("reports").toArray())
                out.append(r[QStringLiteral("CallStatus")].toString());
            return out;
        };
        // Waits for the number of reports first and compares their order afterwards, so a wrong
        // order fails at once and is not polled until the timeout.
        QTRY_COMPARE(takenSoFar().size(), taken.size());
        QCOMPARE(takenSoFar(), taken);
        QCOMPARE(count(kWebhookPath), sends);
        QCOMPARE(sent(kWebhookPath).last().body.value("input")["request"]["CallStatus"].toString(),
            QStringLiteral("completed"));
        QString status;
        dialer().fetchCallStatus(callId, [&](const QString& s, const QString&) { status = s; });
        // The call was stored as no-answer, so this value can only stem from the last report.
        QTRY_COMPARE(status, QStringLiteral("completed"));
    }

    // The order is kept per call. A report that is still waiting for its answer must not delay
    // those of another call.
    void statusReportsOfDifferentCallsDoNotWait()
    {
        SandboxHelpers::hold(kWebhookPath, "first");
        // Lets the held request go even when a check below fails and leaves the slot early.
        auto release = qScopeGuard([] { SandboxHelpers::release("first"); });
        dialer().reportCallUpdate(
            QJsonObject { { "call_id", kCompletedCall }, { "CallStatus", "in-progress" } });
        QTRY_COMPARE(count(kWebhookPath), 1);
        dialer().reportCallUpdate(QJsonObject { { "call_id", kUnknownId }, { "CallStatus", "in-progress" } });
        // The second request arrives although the first is still held without an answer.
        QTRY_COMPARE(count(kWebhookPath), 2);
    }

    // -- schema, prospect, customer number, data -------------------------------------------------

    void agentSchema_data()
    {
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("error");
        QTest::newRow("no agent") << "" << QStringList() << "";
        QTest::newRow("object, in key order")
            << kAgentPriya
            << QStringList { "callback_time", "employment_type", "monthly_income", "preferred_tenure" } << "";
        // The schema may be stored as an object or as text that holds the object's JSON; both give
        // the same kind of field list.
        QTest::newRow("stored as JSON text")
            << kAgentKabir << QStringList { "existing_cover", "family_members" } << "";
        // Values in a form the service does not read as fields give an empty list and no error.
        QTest::newRow("required values as an array")
            << "58e3021a-9d06-5e21-8d00-2f19a1aa72c5" << QStringList() << "";
        // An agent that is not there has no fields, as its service says.
        QTest::newRow("unknown agent") << kUnknownId << QStringList() << "";
        // The backend's own message is handed on unchanged.
        QTest::newRow("not a uuid") << "priya" << QStringList()
                                    << "invalid input syntax for type uuid: \"priya\"";
    }

    void agentSchema()
    {
        QFETCH(QString, agentId);
        QFETCH(QStringList, fields);
        QFETCH(QString, error);
        int calls = 0;
        QVariantList got;
        QString gotError;
        dialer().fetchAgentSchema(agentId, [&](const QVariantList& f, const QString& e) {
            got = f;
            gotError = e;
            ++calls;
        });
        // Without an agent the callback runs before the call returns and nothing is sent;
        // otherwise it must wait for the reply.
        QCOMPARE(calls, agentId.isEmpty() ? 1 : 0);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(keys(got, "key"), fields);
        QCOMPARE(gotError, error);
        QCOMPARE(count("AgentSchema"), agentId.isEmpty() ? 0 : 1);
        if (agentId == kAgentPriya) {
            // The fields come in key order, so preferred_tenure is the last one. The whole map is
            // compared, so an extra entry in it would fail as well.
            QCOMPARE(got.last().toMap(),
                (QVariantMap { { "key", "preferred_tenure" }, { "type", "number" },
                    { "description", "Renewal tenure in months" } }));
        }
    }

    void saveCollectedData()
    {
        // Three saves that have nothing to send: only blank or missing keys, no call id, and an
        // empty list. None of them may cause a request.
        dialer().saveCollectedData(
            kCompletedCall, { QVariantMap { { "key", "  " }, { "value", "x" } }, QVariantMap {} });
        dialer().saveCollectedData(QString(), { QVariantMap { { "key", "a" }, { "value", "x" } } });
        dialer().saveCollectedData(kCompletedCall, {});
        QTest::qWait(200);
        QCOMPARE(count("SaveCallData"), 0);

        QTest::ignoreMessage(QtInfoMsg, "[Dialer] save_call_data backend OK");
        // The keys are trimmed, the values are not: " tenure " becomes tenure while " 24 months "
        // keeps its blanks. The number 36 turns into text, a missing value into an empty text, and
        // the pair with an empty key is dropped.
        dialer().saveCollectedData(kCompletedCall,
            { QVariantMap { { "key", " tenure " }, { "value", " 24 months " } },
                QVariantMap { { "key", "tenure" }, { "value", 36 } },
                QVariantMap { { "key", "" }, { "value", "dropped" } }, QVariantMap { { "key", "note" } } });
        QTRY_COMPARE(count("SaveCallData"), 1);
        QVERIFY(m_session->waitForReplies());
        const Sent s = sent("SaveCallData").first();
        QCOMPARE(s.bearer(), m_session->ownToken());
        QCOMPARE(s.variables().value("call_id").toString(), kCompletedCall);
        // Both tenure entries are sent, in the order given; this operation does not merge equal
        // keys. Each entry is marked as external.
        QCOMPARE(s.variables().value("data").toArray(),
            QJsonDocument::fromJson(R"([
            {"key":"tenure","value":" 24 months ","type":"external"},
            {"key":"tenure","value":"36","type":"external"},
            {"key":"note","value":"","type":"external"}])")
                .array());

        // The backend reports this error in the body of a successful HTTP answer, so the log shows
        // status 200 beside it, and the text only as its length of 14 characters.
        fail("SaveCallData", "call not found");
        QTest::ignoreMessage(
            QtWarningMsg, "[Dialer] save_call_data backend FAILED (kept locally): <14 chars> (HTTP 200)");
        dialer().saveCollectedData(kCompletedCall, { QVariantMap { { "key", "a" }, { "value", "b" } } });
        QTRY_COMPARE(count("SaveCallData"), 2);
        QVERIFY(m_session->waitForReplies());
    }

    // requests is 0 where the input holds no usable digits, and such a search is answered without
    // asking the backend.
    void fetchProspect_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QVariantMap>("prospect");
        QTest::addColumn<int>("requests");
        // The result maps are compared whole, so a search without a match must contain nothing but
        // found.
        const QVariantMap notFound { { "found", false } };
        // Each field as text, beside its value as stored.
        const auto pair = [](const QString& key, const QString& value, const QJsonValue& stored) {
            return QVariantMap { { "key", key }, { "value", value },
                { "stored", QVariant::fromValue(stored) } };
        };
        QTest::newRow("no digits") << "+ ( ) -" << notFound << 0;
        // Zeros at the front are dropped before the search, which leaves nothing to look for here.
        QTest::newRow("zeros only") << "000" << notFound << 0;
        // The typed number has a leading zero and no country code and still finds the stored +91
        // form. Nested objects show as compact JSON, null as an empty text and lists joined with
        // commas, while stored keeps the original value.
        QTest::newRow("newest match, rendered")
            << "098765 43210"
            << QVariantMap { { "found", true }, { "id", "2b67b594-6c0e-5717-8408-7f9cbef757a8" },
                   { "name", "Rahul Khanna" }, { "phone", "+919876543210" },
                   { "group", "June loan renewals" },
                   { "data",
                       QVariantList { pair("address", "{\"city\":\"Bengaluru\",\"pin\":\"560034\"}",
                                          QJsonObject { { "city", "Bengaluru" }, { "pin", "560034" } }),
                           pair("alt_phone", "", QJsonValue::Null), pair("consent", "true", true),
                           pair("loan_account", "PL-004417", "PL-004417"),
                           pair("outstanding", "182500", 182500),
                           pair("tenure_options", "12, 24, 36", QJsonArray { 12, 24, 36 }) } } }
            << 1;
        // The data column holds JSON as text here and is read like an object. The stored number
        // has no plus sign, yet the typed one with a plus and blanks finds it.
        QTest::newRow("data stored as text")
            << "+91 98123 45670"
            << QVariantMap { { "found", true }, { "id", "8c41dc2d-9398-5a30-8bd4-a0842913cfee" },
                   { "name", "Sunita Iyer" }, { "phone", "919812345670" }, { "group", "June loan renewals" },
                   { "data",
                       QVariantList { pair("loan_account", "PL-009921", "PL-009921"),
                           pair("preferred_language", "Tamil", "Tamil") } } }
            << 1;
        // A prospect without a group gets an empty text for it, not a missing entry.
        QTest::newRow("no group, empty data")
            << "+971 50 123 4567"
            << QVariantMap { { "found", true }, { "id", "9f96ddf7-b7b2-57b8-a222-f52bb9cb8f56" },
                   { "name", "Fatima Sheikh" }, { "phone", "+971501234567" }, { "group", "" },
                   { "data", QVariantList() } }
            << 1;
        QTest::newRow("no match") << "+1 202 555 0100" << notFound << 1;
    }

    void fetchProspect()
    {
        QFETCH(QString, phone);
        QFETCH(QVariantMap, prospect);
        QFETCH(int, requests);
        int calls = 0;
        QVariantMap got;
        dialer().fetchProspect(kCompletedCall, phone, [&](const QVariantMap& p) {
            got = p;
            ++calls;
        });
        // A search that needs no request is answered before fetchProspect() returns; one that does
        // is not.
        QCOMPARE(calls, requests == 0 ? 1 : 0);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(got, prospect);
        QCOMPARE(count("GetProspect"), requests);
        // The number is sent as a list of spellings, and the first must be the first variant that
        // phoneLookupVariants() gives.
        if (requests)
            QCOMPARE(sent("GetProspect").first().variables().value("phones").toArray().first().toString(),
                phoneLookupVariants(phone).value(0));

        // Without a callback nothing at all happens.
        dialer().fetchProspect(kCompletedCall, phone, {});
        QTest::qWait(100);
        QCOMPARE(count("GetProspect"), requests);
    }

    // The customer's number reaches the log only as its last four digits, their name not at all.
    void customerNumbersAndNamesStayOutOfTheLog()
    {
        LogCapture log;
        bool merged = false;
        QVariantMap prospect;
        dialer().mergeIntoCall(
            kCompletedCall, "+919812345670", kTokenBangalore, [&](bool, const QString&) { merged = true; });
        dialer().fetchProspect(
            kCompletedCall, "+91 98123 45670", [&](const QVariantMap& p) { prospect = p; });
        // Both operations have to finish first, as either of them could still write to the log.
        QTRY_VERIFY(merged && !prospect.isEmpty());
        // The name did arrive from the backend, so its absence from the log below means it was
        // withheld.
        QCOMPARE(prospect.value("name").toString(), QStringLiteral("Sunita Iyer"));
        const QStringList lines = log.lines();
        QVERIFY(log.contains("[Dialer] mergeIntoCall: adding …5670 to call"));
        QVERIFY(log.contains("[Dialer] prospect matched: …5670"));
        for (const QString& line : lines) {
            // The fragments cover both spellings used above: 12345670 ends the number written
            // without blanks, and 98123 begins its local part with or without them.
            QVERIFY2(!line.contains("12345670") && !line.contains("98123") && !line.contains("Sunita"),
                qPrintable(line));
        }
    }

    // Each pair is written as key=value. These rows check the rendering alone, and data that is no
    // object gives no pairs.
    void prospectDataRendering_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("not an object") << QByteArray("[1,2]") << QStringList();
        QTest::newRow("unreadable text") << QByteArray("\"{oops\"") << QStringList();
        // 1e6 is written out as 1000000 and the 14-digit number keeps all its digits, so neither
        // shows with an exponent.
        QTest::newRow("numbers") << QByteArray(R"({"a":2.5,"b":1e6,"c":-0.1,"d":12345678901234})")
                                 << QStringList { "a=2.5", "b=1000000", "c=-0.1", "d=12345678901234" };
        // Texts in a list appear without quotes and nested values as compact JSON. The null leaves
        // an empty place, which is why two commas follow each other.
        QTest::newRow("arrays") << QByteArray(R"({"a":["x",{"k":1},[1,"y"],null,true]})")
                                << QStringList { "a=x, {\"k\":1}, [1,\"y\"], , true" };
        // Capital letters come before small ones, so the order is B, a, b and not the alphabetical
        // a, b, B.
        QTest::newRow("key order by code unit")
            << QByteArray(R"({"b":"1","B":"2","a":"3"})") << QStringList { "B=2", "a=3", "b=1" };
    }

    // Calls ProspectInfo directly, without a prospect in the sandbox, so that odd data can be
    // tried.
    void prospectDataRendering()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, pairs);
        // QJsonDocument reads only an object or an array at the top. A quoted text therefore gives
        // an empty document and takes the last branch, which strips the first and last character,
        // the quotes.
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object())
            : doc.isArray()                     ? QJsonValue(doc.array())
                                                : QJsonValue(QString::fromUtf8(data.mid(1, data.size() - 2)));
        QStringList got;
        for (const QVariant& v : ProspectInfo::dataPairs(value))
            got.append(v.toMap().value("key").toString() + "=" + v.toMap().value("value").toString());
        QCOMPARE(got, pairs);
    }

    // Only a type of exactly "outbound" selects phone_to, the number called; any other type or
    // none selects phone_from, the caller.
    void resolveCustomerNumber_data()
    {
        QTest::addColumn<QString>("callId");
        QTest::addColumn<QByteArray>("reply"); // scripted; empty: the fixture
        QTest::addColumn<QString>("number");
        QTest::newRow("no call id") << "" << QByteArray() << "";
        QTest::newRow("outbound: the number called") << kCompletedCall << QByteArray() << "+919876543210";
        QTest::newRow("inbound: the caller")
            << "2c92140a-5d40-54a6-b554-b3be324de7fd" << QByteArray() << "+919876543210";
        // The two zeros in front go: 0091987 becomes 91987.
        QTest::newRow("leading zeros dropped")
            << kCompletedCall
            << QByteArray(
                   R"({"data":{"orvix_calls_by_pk":{"type":"inbound","phone_from":"0091987","phone_to":"1"}}})")
            << "91987";
        QTest::newRow("no type: the caller")
            << kCompletedCall
            << QByteArray(R"({"data":{"orvix_calls_by_pk":{"phone_from":"5","phone_to":"1"}}})") << "5";
        // The capital O keeps this from counting as outbound, so the caller's 5 is returned and
        // not the 1 that was called.
        QTest::newRow("outbound is exact")
            << kCompletedCall
            << QByteArray(
                   R"({"data":{"orvix_calls_by_pk":{"type":"Outbound","phone_from":"5","phone_to":"1"}}})")
            << "5";
        QTest::newRow("no call") << kUnknownId << QByteArray() << "";
        // A failed lookup and a call that is not there look the same to the caller: an empty
        // number, with no error beside it.
        QTest::newRow("error") << kCompletedCall << QByteArray(R"({"errors":[{"message":"x"}]})") << "";
    }

    void resolveCustomerNumber()
    {
        QFETCH(QString, callId);
        QFETCH(QByteArray, reply);
        QFETCH(QString, number);
        if (!reply.isEmpty())
            script("CallCustomer", json(reply));
        int calls = 0;
        // Starts with a text the lookup does not return, so an expected empty number must really
        // have been delivered.
        QString got = "unset";
        dialer().resolveCustomerNumber(callId, QString(), [&](const QString& n) {
            got = n;
            ++calls;
        });
        QCOMPARE(calls, callId.isEmpty() ? 1 : 0);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(got, number);
    }

    // Each step adds one to calls, so the awaited numbers 1 to 4 show which write has been
    // answered. ok keeps the outcome of the latest one.
    void updateProspectData()
    {
        const QString rahul = "2b67b594-6c0e-5717-8408-7f9cbef757a8";
        int calls = 0;
        bool ok = true;
        const auto done = [&](const WriteResult& r) {
            ok = r.stored();
            ++calls;
        };
        // Without a prospect id the write fails at once, before the call returns, and no request
        // is made.
        dialer().updateProspectData(QString(), {}, done);
        QCOMPARE(calls, 1);
        QVERIFY(!ok);
        QCOMPARE(count("UpdateProspectData"), 0);

        // The whole data column is replaced; a later pair wins over an earlier one of the same key.
        dialer().updateProspectData(rahul,
            { QVariantMap { { "key", " city " }, { "value", "Pune" } },
                QVariantMap { { "key", "city" }, { "value", " Mumbai " } },
                QVariantMap { { "key", " " }, { "value", "x" } } },
            done);
        QTRY_COMPARE(calls, 2);
        QVERIFY(ok);
        // The keys are trimmed before they are compared, so " city " and "city" are one key and
        // the later " Mumbai " stays, with its blanks. The pair with the blank key is dropped.
        QCOMPARE(sent("UpdateProspectData").last().variables().value("data").toObject(),
            (QJsonObject { { "city", " Mumbai " } }));
        QVariantMap prospect;
        // Reads the prospect back through the ordinary search. Only city is left, so the fields
        // stored before have been replaced and not merged.
        dialer().fetchProspect(QString(), "9876543210", [&](const QVariantMap& p) { prospect = p; });
        QTRY_VERIFY(!prospect.isEmpty());
        QCOMPARE(prospect.value("data").toList(),
            (QVariantList { QVariantMap { { "key", "city" }, { "value", " Mumbai " },
                { "stored", QVariant::fromValue(QJsonValue(" Mumbai ")) } } }));

        // An empty list is a real write, unlike in saveCollectedData(): it sends an empty object
        // in place of the stored data.
        dialer().updateProspectData(rahul, {}, done);
        QTRY_COMPARE(calls, 3);
        QCOMPARE(sent("UpdateProspectData").last().variables().value("data").toObject(), QJsonObject());

        // A reply without the row's id is a failure even without an error.
        script("UpdateProspectData", json(R"({"data":{"update_orvix_prospects_by_pk":null}})"));
        dialer().updateProspectData(rahul, {}, done);
        QTRY_COMPARE(calls, 4);
        QVERIFY(!ok);
        dialer().updateProspectData(rahul, {}); // no callback: only logged
        // Four writes went out: the merged pair, the empty list, the one answered with null and
        // this last one. The attempt without an id is not among them.
        QTRY_COMPARE(count("UpdateProspectData"), 4);
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to
// be included at the end, after the class.
ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestDialerCalls)
#include "tst_DialerCalls.moc"

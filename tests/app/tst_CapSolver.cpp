// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include "CapSolver.h"
#include "GraphQLClient.h"
#include "Sandbox.h"
#include "SandboxHelpers.h"
#include "TestEnv.h"
#include "TestWaits.h"

using SandboxHelpers::json;

namespace {
// Tests CapSolver against a sandbox server, from the seeded hex strings and the nonce search up to
// the full exchange of challenge, search and redeem. Most cases script a fault for the challenge
// or redeem path, put a fresh solver on the shared client and run it through solve(), which turns
// the callback into an Outcome. Cases that must act while a solve is still running call the solver
// directly. The fault has to be in place before the solve starts, and init() clears the sandbox
// between cases.
struct Outcome
{
    QString token;
    QString error;
    // Tells a solve that never answered (0) from one that answered with empty texts (1), and
    // exposes a callback that runs twice.
    int calls = 0;
};
} // namespace

// Each case makes its own solver, so a time limit or a solve in progress does not carry over; the
// sandbox and the client are shared.
class TestCapSolver : public QObject
{
    Q_OBJECT
    Sandbox m_sandbox;
    QNetworkAccessManager m_nam;
    GraphQLClient* m_gql = nullptr;

    QString base() const { return m_sandbox.url(QStringLiteral("captcha")); }

    // Makes the asynchronous solve look synchronous by running the event loop until the callback
    // has come or 20 seconds have passed.
    Outcome solve(CapSolver& solver)
    {
        Outcome o;
        solver.solve(base(), [&o](const QString& token, const QString& error) {
            o.token = token;
            o.error = error;
            ++o.calls;
        });
        // The result is not checked here: on a timeout calls stays 0 and the texts stay empty,
        // which the callers' own checks then catch.
        [[maybe_unused]] const bool answered = QTest::qWaitFor([&o] { return o.calls > 0; }, 20000);
        return o;
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        QVERIFY(m_sandbox.start());
        m_gql = new GraphQLClient(&m_nam, this);
    }

    void init() { m_sandbox.reset(); }

    void seededHex_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("hex");
        // The text grows in blocks of eight hex digits. Twelve digits are the whole first block
        // 0bb9adb8 plus ffd8, the first half of the second; the rows below ask for exactly one
        // block and for part of one.
        QTest::newRow("worked example") << "abc" << 12 << "0bb9adb8ffd8";
        QTest::newRow("one block") << "abc" << 8 << "0bb9adb8";
        QTest::newRow("truncated block") << "abc" << 3 << "0bb";
        // The seed is the token "abc" followed by the puzzle's number, 1. Adding "d" gives the
        // seed of that puzzle's target, so the salt and target of one puzzle differ.
        QTest::newRow("first salt of abc") << "abc1" << 4 << "a240";
        QTest::newRow("first target of abc") << "abc1d" << 1 << "e";
    }

    void seededHex()
    {
        QFETCH(QString, seed);
        QFETCH(int, n);
        QFETCH(QString, hex);
        QCOMPARE(CapSolver::seededHex(seed, n), hex);
    }

    void searchFindsFirstNonce()
    {
        // Salt and target are those of the first puzzle of "abc" in seededHex_data(). The answer
        // must be the lowest nonce that fits, so the search has to count up from 0 without
        // skipping.
        QCOMPARE(CapSolver::searchNonce("a240", "e", [] { return false; }), 25);
        // A target every digest meets: the nonce 0 is tried first.
        QCOMPARE(CapSolver::searchNonce("a240", "", [] { return false; }), 0);
        // The callback asks whether to stop. Sixteen hex digits would take about 2^64 tries, so
        // only the stop request can end this search; -1 marks it, as 0 is a valid nonce.
        QCOMPARE(CapSolver::searchNonce("a240", "ffffffffffffffff", [] { return true; }), -1);
    }

    void solvesAndRedeemsAgainstTheService()
    {
        CapSolver solver(m_gql);
        const Outcome o = solve(solver);
        QCOMPARE(o.calls, 1);
        QVERIFY2(o.token.startsWith(QLatin1String("cap_")), qPrintable(o.error));
        // Exactly one redeem is expected, so all solutions go together and not one by one.
        const QJsonArray redeem = m_sandbox.requests(QStringLiteral("/cap/e3b95f1d68/redeem"));
        QCOMPARE(redeem.size(), 1);
        // The sandbox records a request's body as text, so it takes a second parse to reach the
        // solutions.
        const QJsonObject body = QJsonDocument::fromJson(
            redeem.first().toObject().value(QStringLiteral("body")).toString().toUtf8())
                                     .object();
        QCOMPARE(body.value(QStringLiteral("solutions")).toArray().size(), 3);
        // The solver sends through the GraphQL client, but the captcha service must not be handed
        // that client's credentials.
        QVERIFY(
            !redeem.first().toObject().value(QStringLiteral("headers")).toObject().contains("Authorization"));
    }

    // The service answers the redeem with the token; a "success" it adds is not needed, and one
    // that says nothing is no refusal.
    void redeemsTheTokenItIsAnswered_data()
    {
        QTest::addColumn<QJsonObject>("edit");
        // An edit alters the reply the sandbox would have served, so the token stays a real one
        // and just the "success" field goes missing or changes.
        QTest::newRow("the token alone") << json(R"({"keep":["token"]})");
        QTest::newRow("success null") << json(R"({"path":"success","op":"null"})");
        QTest::newRow("success of another kind") << json(R"({"path":"success","value":"yes"})");
        QTest::newRow("as served, success true") << QJsonObject();
    }
    void redeemsTheTokenItIsAnswered()
    {
        QFETCH(QJsonObject, edit);
        // The row without an edit registers no fault and checks the reply as served.
        if (!edit.isEmpty())
            m_sandbox.fault({ { "match", "/cap/e3b95f1d68/redeem" }, { "edit", edit } });
        CapSolver solver(m_gql);
        const Outcome o = solve(solver);
        QCOMPARE(o.calls, 1);
        QVERIFY2(o.token.startsWith(QLatin1String("cap_")), qPrintable(o.error));
        QCOMPARE(o.error, QString());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("script");
        // A prefix, because some messages go on with the transport's or the server's own words.
        QTest::addColumn<QString>("error"); // prefix of the expected text
        const QString challenge = QStringLiteral("/cap/e3b95f1d68/challenge");
        const QString redeem = QStringLiteral("/cap/e3b95f1d68/redeem");
        QTest::newRow("challenge HTTP error")
            << challenge << json(R"({"status":500,"body":"down"})") << "CAP challenge failed: ";
        QTest::newRow("not JSON") << challenge << json(R"({"body":"<html>","content_type":"text/html"})")
                                  << "CAP challenge failed: The server's reply was not understood";
        // The reply is valid JSON with a token, but c, s and d are looked up by name, so an array
        // in place of the object is a fault of shape and not of values.
        QTest::newRow("challenge is an array")
            << challenge << json(R"({"body":{"token":"t","challenge":[1,2,3]}})")
            << "CAP challenge malformed (unexpected shape)";
        QTest::newRow("empty token") << challenge
                                     << json(R"({"body":{"token":"","challenge":{"c":1,"s":1,"d":1}}})")
                                     << "CAP challenge malformed (unexpected shape)";
        QTest::newRow("top-level array")
            << challenge << json(R"({"body":[1]})") << "CAP challenge malformed (unexpected shape)";
        QTest::newRow("c zero") << challenge
                                << json(R"({"body":{"token":"t","challenge":{"c":0,"s":4,"d":1}}})")
                                << "CAP challenge has invalid parameters";
        // A missing number is treated like a zero one and not given a default.
        QTest::newRow("s missing") << challenge << json(R"({"body":{"token":"t","challenge":{"c":1,"d":1}}})")
                                   << "CAP challenge has invalid parameters";
        // The string "2" is not converted: the three parameters must be JSON numbers.
        QTest::newRow("d a string") << challenge
                                    << json(R"({"body":{"token":"t","challenge":{"c":1,"s":4,"d":"2"}}})")
                                    << "CAP challenge has invalid parameters";
        QTest::newRow("d negative") << challenge
                                    << json(R"({"body":{"token":"t","challenge":{"c":1,"s":4,"d":-1}}})")
                                    << "CAP challenge has invalid parameters";
        // d counts the hex digits a digest must match. A 256-bit digest has 64, so 65 could never
        // be met and is turned down before any search.
        QTest::newRow("d beyond the digest")
            << challenge << json(R"({"body":{"token":"t","challenge":{"c":1,"s":4,"d":65}}})")
            << "CAP challenge too hard";
        // Each value is valid by itself; the amount of work is what gets refused.
        QTest::newRow("too many puzzles")
            << challenge << json(R"({"body":{"token":"t","challenge":{"c":100000,"s":4,"d":1}}})")
            << "CAP challenge too hard";
        // Refused before a salt of that length is generated, and the message names the length
        // asked for.
        QTest::newRow("salt too long")
            << challenge << json(R"({"body":{"token":"t","challenge":{"c":1,"s":2000000,"d":1}}})")
            << "CAP challenge too hard (salt of 2000000 characters)";
        QTest::newRow("redeem refused")
            << redeem << json(R"({"status":400,"body":{"message":"invalid solution"}})")
            << "CAP redeem failed: ";
        QTest::newRow("redeem without token")
            << redeem << json(R"({"body":{"success":true}})") << "CAP redeem returned no token";
        QTest::newRow("redeem with an empty token")
            << redeem << json(R"({"body":{"token":""}})") << "CAP redeem returned no token";
        // An explicit false wins over the token beside it, whereas a null or a value of another
        // kind is accepted in redeemsTheTokenItIsAnswered().
        QTest::newRow("redeem says no")
            << redeem << json(R"({"body":{"success":false,"token":"cap_x"}})") << "CAP redeem was refused";
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, script);
        QFETCH(QString, error);
        script.insert(QStringLiteral("match"), path);
        m_sandbox.fault(script);
        CapSolver solver(m_gql);
        const Outcome o = solve(solver);
        QCOMPARE(o.calls, 1);
        QVERIFY(o.token.isEmpty());
        QVERIFY2(o.error.startsWith(error), qPrintable(o.error));
    }

    void searchGivesUpAfterTimeLimit()
    {
        // Eight hex digits take about 16^8, or 4.3 billion, tries on average, far more than fit
        // into the limit set below.
        m_sandbox.fault(json(
            R"({"match":"/cap/e3b95f1d68/challenge","body":{"token":"t","challenge":{"c":1,"s":4,"d":8}}})"));
        CapSolver solver(m_gql);
        // In milliseconds; the error text gives it in seconds, so 300 reads as 0.3 s.
        solver.setTimeLimit(300);
        const Outcome o = solve(solver);
        QCOMPARE(o.error, QStringLiteral("CAP solve took longer than 0.3 s"));
        // Giving up must end the exchange: there is no solution to hand in.
        QVERIFY(m_sandbox.requests(QStringLiteral("/cap/e3b95f1d68/redeem")).isEmpty());
    }

    void oneSolveAtATime()
    {
        // The delay keeps the first solve waiting for its challenge while the second one is
        // started.
        m_sandbox.fault(json(R"({"match":"/cap/e3b95f1d68/challenge","delay_ms":300,"times":1})"));
        CapSolver solver(m_gql);
        Outcome first;
        solver.solve(base(), [&first](const QString& t, const QString& e) {
            first.token = t;
            first.error = e;
            ++first.calls;
        });
        const Outcome second = solve(solver);
        QCOMPARE(second.error, QStringLiteral("CAP solve already in progress"));
        // Refusing the second solve must not disturb the first, which still has to finish with a
        // token and a single callback.
        QTRY_VERIFY_WITH_TIMEOUT(first.calls == 1, 20000);
        QVERIFY2(!first.token.isEmpty(), qPrintable(first.error));
    }

    // Quitting mid-search must stop and join the worker rather than leave it with a dead pointer.
    void destroyingMidSearchStopsTheWorker()
    {
        m_sandbox.fault(json(
            R"({"match":"/cap/e3b95f1d68/challenge","body":{"token":"t","challenge":{"c":1,"s":4,"d":8}}})"));
        // On the heap so that it can be destroyed at a chosen moment, while its worker is
        // searching.
        auto* solver = new CapSolver(m_gql);
        int calls = 0;
        solver->solve(base(), [&calls](const QString&, const QString&) { ++calls; });
        // Waits until the challenge was asked for, so the pause that follows is spent on the reply
        // and the search, not on connecting.
        QTRY_COMPARE(m_sandbox.requests(QStringLiteral("/cap/e3b95f1d68/challenge")).size(), 1);
        QTest::qWait(200); // the search is running now
        QElapsedTimer clock;
        clock.start();
        delete solver;
        // Far short of the whole search (minutes at this difficulty), also on a busy machine.
        QVERIFY(clock.elapsed() < TestWaits::kCeilingMs);
        // Gives the event loop time to deliver a callback that was queued before the solver went
        // away; none may arrive.
        QTest::qWait(100);
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestCapSolver)
#include "tst_CapSolver.moc"

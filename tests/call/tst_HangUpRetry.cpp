// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The hang-ups kept until the backend shows each call over, against the sandbox: each try goes
// only in its agent's session and in the name of the account that owns the call (never another
// account's), a try answered after its session ended goes no further, a hang-up never confirmed
// is given up after hours and its agent told once, and the file they are kept in survives a
// client started beside this one and a damaged copy.
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include "CallTokens.h"
#include "LogCapture.h"
#include "OutboxTestSupport.h"

using namespace OutboxTest;

namespace HangUpRetryTest {

constexpr int kFirstRetryMs = 100;
constexpr int kRetryCapMs = 400;
const QJsonObject kHostNotFound { { "error", "Host db not found" } };

/// A call the backend holds live, and a token acting for the account that owns it.
struct LiveCall
{
    QString id;
    QString ownerToken;
};

/// A hang-up of the test agent's inbound call, owned by `owner`.
HangUpRetry::Call callOf(const QString& callId, const QString& owner)
{
    HangUpRetry::Call call;
    call.callId = callId;
    call.user = kAgentId;
    call.ownerId = owner;
    return call;
}

/// The requests of an operation that name the call.
QList<Sent> sentFor(const QString& op, const QString& callId)
{
    QList<Sent> out;
    for (const Sent& s : sent(op)) {
        if (s.variables().value(QStringLiteral("call_id")).toString() == callId)
            out << s;
    }
    return out;
}

} // namespace HangUpRetryTest

using namespace HangUpRetryTest;

class TestHangUpRetry : public QObject
{
    Q_OBJECT

    std::unique_ptr<AgentSession> m_session;
    std::unique_ptr<DialerService> m_dialer;
    std::unique_ptr<CallTokens> m_tokens;
    std::unique_ptr<HangUpRetry> m_retry;

    Store* store() const { return m_session->store(); }
    QString path() const { return HangUpRetry::pathFor(store()); }

    /// A live inbound call of `owner`'s account.
    LiveCall liveCall(const QString& owner)
    {
        const QJsonObject in
            = sandbox().admin("POST", QStringLiteral("calls/inbound"), { { "owner", owner } });
        return { in.value("call_id").toString(), in.value("owner_token").toString() };
    }
    /// The call's status as `token` reads it.
    QString status(const QString& callId, const QString& token)
    {
        QString status;
        bool answered = false;
        m_dialer->fetchCallStatus(
            callId,
            [&](const QString& s, const QString& error) {
                status = error.isEmpty() ? s : QStringLiteral("<error>");
                answered = true;
            },
            token);
        return QTest::qWaitFor([&] { return answered; }, TestWaits::kCeilingMs)
            ? status
            : QStringLiteral("<no answer>");
    }
    /// The client starts (again): what the file keeps is read.
    void start()
    {
        m_retry.reset();
        // Tokens are kept in memory only: a restart starts without them.
        m_tokens = std::make_unique<CallTokens>(m_dialer.get(), store());
        m_retry = std::make_unique<HangUpRetry>(m_dialer.get(), store(), m_tokens.get(), path());
        m_retry->setRetryDelays(kFirstRetryMs, HangUpRetryTest::kRetryCapMs);
    }
    /// The file as an earlier run left it: each of `calls` is {call_id, user, owner_id, made_at}.
    void keep(const QJsonArray& calls)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject { { "hang_ups", calls } }).toJson(QJsonDocument::Compact));
    }
    static QJsonObject kept(
        const QString& callId, const QString& user, const QString& owner, qint64 ageMs = 0)
    {
        return { { "call_id", callId }, { "user", user }, { "owner_id", owner },
            { "made_at", QDateTime::currentMSecsSinceEpoch() - ageMs } };
    }
    /// The session ends and another agent of this desktop signs in.
    void otherAgentSignsIn()
    {
        m_retry->pause();
        m_tokens->forget();
        store()->clearAuth();
        store()->saveAuth(
            QStringLiteral("not-a-token"), QStringLiteral("r"), kOtherAgent, QStringLiteral("+919800000002"));
        m_retry->resume();
    }
    /// The test agent signs in again, with a new token.
    void agentSignsInAgain()
    {
        m_retry->pause();
        m_tokens->forget();
        store()->clearAuth();
        QVERIFY(SandboxHelpers::signIn(*m_session->auth()));
        m_retry->resume();
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }
    void init()
    {
        QVERIFY(m_session->restart());
        // What an earlier case kept, read or not, is not this case's.
        const QFileInfo info(path());
        QDir dir(info.absolutePath());
        for (const QString& name : dir.entryList({ info.completeBaseName() + "*.json" }, QDir::Files))
            QVERIFY(dir.remove(name));
        m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
    }
    void cleanup()
    {
        m_retry.reset();
        m_tokens.reset();
        m_dialer.reset();
    }

    // A try on its way when its agent's session ends goes no further once answered: no hang-up
    // goes after a sign-out, nor in the name of the agent signed in next. Its own agent's next
    // session takes it up, in the name of the account that owns the call.
    void aTryOfAnEndedSessionGoesNoFurther_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("held"); // the request on its way when the session ends
        QTest::addColumn<bool>("otherAgent"); // another agent signs in, else nobody
        QTest::newRow("status read answered once another agent signed in")
            << kAgentId << QStringLiteral("CallStatus") << true;
        QTest::newRow("token answered after sign-out")
            << kNorthwind << QStringLiteral("GetSignedAuth") << false;
    }
    void aTryOfAnEndedSessionGoesNoFurther()
    {
        QFETCH(QString, owner);
        QFETCH(QString, held);
        QFETCH(bool, otherAgent);
        const LiveCall live = liveCall(owner);
        // A first try that fails: the next one reads the status first.
        if (held == QLatin1String("CallStatus"))
            fault(kHostNotFound, QStringLiteral("HangUpCall"));
        hold(held, QStringLiteral("held"));
        start();
        m_retry->hangUp(callOf(live.id, owner));
        QTRY_COMPARE(count(held), 1);
        const int hangUps = count(QStringLiteral("HangUpCall"));
        if (otherAgent) {
            otherAgentSignsIn();
        } else {
            m_retry->pause();
            m_tokens->forget();
            store()->clearAuth();
        }
        release(QStringLiteral("held"));
        QVERIFY(m_session->waitForReplies());
        QCOMPARE(count(QStringLiteral("HangUpCall")), hangUps);
        QVERIFY(m_retry->pending(live.id));
        QCOMPARE(m_retry->nextTryInMs(), -1);

        // Its own agent back: it goes (so it could have gone above), in its owner's name.
        agentSignsInAgain();
        QTRY_VERIFY(!m_retry->pending(live.id));
        QCOMPARE(status(live.id, live.ownerToken), QStringLiteral("completed"));
        for (const Sent& s : sentFor(QStringLiteral("HangUpCall"), live.id)) {
            QVERIFY(s.bearer() != QLatin1String("not-a-token"));
            QCOMPARE(s.variables().value("client_id").toString(), owner);
        }
    }

    // A hang-up kept from the last run waits while another agent is signed in, and goes at its own
    // agent's next sign-in.
    void anotherAgentsSessionSendsNothing()
    {
        const LiveCall live = liveCall(kAgentId);
        keep({ kept(live.id, kAgentId, QString()) });
        store()->clearAuth();
        store()->saveAuth(
            QStringLiteral("not-a-token"), QStringLiteral("r"), kOtherAgent, QStringLiteral("+919800000002"));
        start();
        QCoreApplication::processEvents(); // the start's first look at what is kept
        QVERIFY(m_session->waitForReplies());
        QCOMPARE(count(QStringLiteral("HangUpCall")), 0);
        QCOMPARE(m_retry->nextTryInMs(), -1);
        QVERIFY(m_retry->pending(live.id));

        agentSignsInAgain();
        QTRY_VERIFY(!m_retry->pending(live.id));
        QCOMPARE(sentFor(QStringLiteral("HangUpCall"), live.id).size(), 1);
        QCOMPARE(status(live.id, store()->authToken()), QStringLiteral("completed"));
    }

    // Another account's call is hung up and read only in that account's name, with a token asked
    // for it with the agent's own. Without one nothing goes in the agent's own name; it is asked
    // again with the back-off, a refusal for want of membership too.
    void ownedCallGoesInItsOwnersName_data()
    {
        QTest::addColumn<bool>("restarted"); // kept from the last run, its token gone with it
        QTest::addColumn<bool>("member"); // a token for the owner can be had
        QTest::newRow("asked for in this run") << false << true;
        QTest::newRow("kept from the last run, token had") << true << true;
        QTest::newRow("kept from the last run, token refused") << true << false;
    }
    void ownedCallGoesInItsOwnersName()
    {
        QFETCH(bool, restarted);
        QFETCH(bool, member);
        const LiveCall live = liveCall(kNorthwind);
        const QString own = store()->authToken();
        if (!member) {
            fail(QStringLiteral("GetSignedAuth"),
                QStringLiteral("permission denied: not a member of account ") + kNorthwind, 1000);
        }
        if (restarted) {
            keep({ kept(live.id, kAgentId, kNorthwind) });
            start();
        } else {
            // The first try fails, then the status read before the next one.
            fault(kHostNotFound, QStringLiteral("HangUpCall"));
            fault({ { "error", "database unavailable" }, { "status", 503 } }, QStringLiteral("CallStatus"));
            start();
            m_retry->hangUp(callOf(live.id, kNorthwind));
        }
        if (member) {
            QTRY_VERIFY(!m_retry->pending(live.id));
            QCOMPARE(status(live.id, live.ownerToken), QStringLiteral("completed"));
            QVERIFY(!sentFor(QStringLiteral("HangUpCall"), live.id).isEmpty());
        } else {
            // Asked for again with the back-off, and nothing sent meanwhile.
            QTRY_VERIFY(count(QStringLiteral("GetSignedAuth")) >= 2);
            QVERIFY(m_session->waitForReplies());
            QCOMPARE(count(QStringLiteral("HangUpCall")), 0);
            QVERIFY(m_retry->unconfirmed(live.id));
            QCOMPARE(status(live.id, live.ownerToken), QStringLiteral("in-progress"));
        }
        for (const QString& op : { QStringLiteral("HangUpCall"), QStringLiteral("CallStatus") }) {
            for (const Sent& s : sentFor(op, live.id)) {
                QVERIFY2(s.bearer() != own, qPrintable(op + " went with the agent's own token"));
                if (op == QLatin1String("HangUpCall"))
                    QCOMPARE(s.variables().value("client_id").toString(), kNorthwind);
            }
        }
        for (const Sent& mint : sent(QStringLiteral("GetSignedAuth")))
            QCOMPARE(mint.variables().value("mapped_id").toString(), kNorthwind);
    }

    // A hang-up the backend has not confirmed in hours is given up, whoever's it is, with a line
    // in the log; one of this session goes on. Its agent is told that the line could not be
    // confirmed closed, once: over a restart until they dismiss it, and another agent's is told
    // to that agent.
    void givesUpAfterHours()
    {
        const LiveCall old = liveCall(kAgentId);
        const LiveCall recent = liveCall(kAgentId);
        const QString othersOld = QStringLiteral("5b0f7e1c-3a2d-4e8f-9c61-7d4a2b9e0f13");
        const qint64 hours = 60LL * 60 * 1000;
        keep(QJsonArray { kept(old.id, kAgentId, QString(), 7 * hours),
            kept(othersOld, kOtherAgent, QString(), 7 * hours),
            kept(recent.id, kAgentId, QString(), 1 * hours) });
        LogCapture log(LogCapture::Output::PassedOn);
        start();
        QTRY_VERIFY(!m_retry->pending(recent.id));
        QCOMPARE(status(recent.id, store()->authToken()), QStringLiteral("completed"));
        QVERIFY(!m_retry->pending(old.id));
        QVERIFY(!m_retry->pending(othersOld));
        QVERIFY(!m_retry->anyUnconfirmed());
        QVERIFY(m_retry->givenUp());
        QCOMPARE(log.lines().filter(QStringLiteral("giving up the hang-up")).size(), 2);

        // Started again before the agent read it: still told, and given up once.
        start();
        QVERIFY(m_retry->givenUp());
        QSignalSpy told(m_retry.get(), &HangUpRetry::givenUpChanged);
        m_retry->dismissGivenUp();
        QVERIFY(!m_retry->givenUp());
        QCOMPARE(told.size(), 1);
        QVERIFY(!readAll(path()).contains(old.id.toUtf8()));
        start();
        QVERIFY(!m_retry->givenUp());

        // The other agent is told in their session.
        otherAgentSignsIn();
        QVERIFY(m_retry->givenUp());
        m_retry->dismissGivenUp();
        QVERIFY(!readAll(path()).contains(othersOld.toUtf8()));
        QCOMPARE(sentFor(QStringLiteral("HangUpCall"), old.id).size(), 0);
        QCOMPARE(sentFor(QStringLiteral("CallStatus"), old.id).size(), 0);
        QCOMPARE(log.lines().filter(QStringLiteral("giving up the hang-up")).size(), 2);
    }

    // A client started beside the old one (an update's restart) leaves the file to the old one
    // until it is gone: it neither sends what the file keeps nor writes over it; then it takes
    // up what the old one left, with its own.
    void clientStartedBesideTheOld()
    {
        const LiveCall left = liveCall(kAgentId);
        const LiveCall here = liveCall(kAgentId);
        keep({ kept(left.id, kAgentId, QString()) });
        const QByteArray before = readAll(path());
        start();
        m_retry->hold();
        fault(kHostNotFound, QStringLiteral("HangUpCall"));
        m_retry->hangUp(callOf(here.id, QString()));
        QTRY_VERIFY(m_retry->unconfirmed(here.id));
        QVERIFY(m_session->waitForReplies());
        QCOMPARE(sentFor(QStringLiteral("HangUpCall"), left.id).size(), 0);
        QVERIFY(!m_retry->pending(left.id));
        QCOMPARE(readAll(path()), before);

        m_retry->release();
        QTRY_VERIFY(!m_retry->pending(left.id));
        QTRY_VERIFY(!m_retry->pending(here.id));
        QCOMPARE(sentFor(QStringLiteral("HangUpCall"), left.id).size(), 1);
        QCOMPARE(status(left.id, store()->authToken()), QStringLiteral("completed"));
        QCOMPARE(status(here.id, store()->authToken()), QStringLiteral("completed"));
    }

    // A file that cannot be read whole is moved aside as it is, never written over; what can be
    // read of it goes on.
    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << "cut short";
        QTest::newRow("an entry without its agent") << "entry";
    }
    void damagedFileIsSetAside()
    {
        QFETCH(QString, damage);
        const LiveCall live = liveCall(kAgentId);
        QByteArray content;
        if (damage == QLatin1String("entry")) {
            keep({ kept(live.id, kAgentId, QString()), QJsonObject { { "call_id", live.id + "x" } } });
            content = readAll(path());
        } else {
            content = QByteArray("{\"hang_ups\":[{\"call_id\":\"") + live.id.toUtf8();
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        start();
        const QFileInfo info(path());
        const QStringList aside
            = QDir(info.absolutePath())
                  .entryList({ info.completeBaseName() + ".unreadable-*.json" }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = info.absolutePath() + u'/' + aside.first();
        QCOMPARE(readAll(asidePath), content);
        QCOMPARE(QFile(asidePath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
        if (damage == QLatin1String("entry")) {
            QTRY_VERIFY(!m_retry->pending(live.id));
            QCOMPARE(status(live.id, store()->authToken()), QStringLiteral("completed"));
        }
        QCOMPARE(readAll(asidePath), content);
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestHangUpRetry)
#include "tst_HangUpRetry.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <utility>

#include "AppIdentity.h"
#include "Store.h"
#include "TestEnv.h"

namespace {
/// A keychain in memory that can be locked (every job fails) or silent (reads wait for
/// answerWaitingReads(), as while the user types the keychain's password). Its entries outlive
/// each instance, like the system keychain across restarts.
class FakeKeychain : public SecretStore
{
public:
    // Writes and removals do not wait in Silent: they fail at once, as in Locked. A test that
    // signs in on a silent keychain must therefore go back to Answering first, or nothing is
    // saved.
    enum Mode { Answering, Locked, Silent };
    // Shared by all instances and untouched by init(), so a test that needs a known content clears
    // or overwrites it itself.
    static inline QHash<QString, QString> entries;
    // Also carried over from one test to the next; each test using this keychain sets it before
    // building a Store.
    static inline Mode mode = Answering;

    FakeKeychain()
        : SecretStore(QStringLiteral("fake"))
    {
        setReadWait(100);
    }

    static void answerWaitingReads()
    {
        // The list is emptied before the answers run, so each runs once, and a read started from
        // inside an answer joins a fresh list rather than the one being walked.
        for (const auto& answer : std::exchange(s_waiting, {}))
            answer();
    }

protected:
    // The lookup is frozen when the read starts, but the mode is looked at when the answer runs. A
    // read queued while the entry was "old-token" still delivers "old-token" after a sign-in has
    // written "tok-u2", which is the late answer signInAfterAnUnansweredStartIsSaved() needs.
    void startRead(const QString& key, JobDone finished) override
    {
        // What the keychain holds when asked, whenever the answer comes.
        const auto answer = [found = entries.contains(key), value = entries.value(key), finished] {
            // Being static, the mode is not captured: a queued read answered while the keychain is
            // Locked fails, whatever was found when it was asked.
            if (mode == Locked)
                finished(Outcome::Failed, QStringLiteral("the collection is locked"));
            else if (found)
                finished(Outcome::Done, value);
            else
                finished(Outcome::Missing, QString());
        };
        // Outside Silent the callback runs before startRead() returns, so callers get their result
        // synchronously.
        if (mode == Silent)
            s_waiting.append(answer);
        else
            answer();
    }
    void startWrite(const QString& key, const QString& value, JobDone finished) override
    {
        // Anything but Answering fails here, so the waiting list holds reads alone.
        if (mode != Answering)
            return finished(Outcome::Failed, QStringLiteral("the collection is locked"));
        entries.insert(key, value);
        finished(Outcome::Done, QString());
    }
    void startRemove(const QString& key, JobDone finished) override
    {
        if (mode != Answering)
            return finished(Outcome::Failed, QStringLiteral("the collection is locked"));
        // Removing a key that is not there reports Missing, which keeps it distinct from a
        // keychain that refused the job.
        finished(entries.remove(key) ? Outcome::Done : Outcome::Missing, QString());
    }

private:
    // Static because tests hand each keychain straight to a Store and keep no pointer to it; the
    // answers are released through the class instead.
    static inline QList<std::function<void()>> s_waiting;
};

/// An account the agent works in, for what is kept per account.
const QString kAccount = QStringLiteral("9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93");

// Opens the settings under the application's own names, so tests can plant values before a Store
// exists and see the keys it really writes. QSettings objects with the same names in one process
// share their data, so a change made through one is visible through another at once.
QSettings raw()
{
    return QSettings(AppIdentity::organizationName, AppIdentity::settingsApplicationName);
}

// The tokens are derived from the user id, so a test can tell whose they are: "u1" gives "tok-u1"
// and "ref-u1". Signing in over another user, without clearAuth() between, is how the tests switch
// agents.
void signIn(Store& s, const QString& uid)
{
    s.saveAuth(
        QStringLiteral("tok-") + uid, QStringLiteral("ref-") + uid, uid, QStringLiteral("+919800000000"));
}

// Per-user getters, written through each setter; every pair must be kept apart per user.
struct PerUser
{
    // Shown as the failure message, to tell which row of the loop broke.
    const char* name;
    // A row must give back through get the same string it was given through set, and an empty
    // string when nothing is stored. Values of another shape are converted inside the row.
    std::function<void(Store&, const QString&)> set;
    std::function<QString(Store&)> get;
};

// A new per-user value added here is covered both by the signed-out test and by the one that
// switches between users.
QList<PerUser> perUserKeys()
{
    return {
        { "last_called_number", [](Store& s, const QString& v) { s.setLastCalledNumber(v); },
            [](Store& s) { return s.lastCalledNumber(); } },
        { "last_token_id", [](Store& s, const QString& v) { s.setLastTokenId(v); },
            [](Store& s) { return s.lastTokenId(); } },
        { "recent_tokens", [](Store& s, const QString& v) { s.noteTokenUsed(v); },
            [](Store& s) { return s.recentTokenIds().join(QLatin1Char(',')); } },
        { "last_agent_mode", [](Store& s, const QString& v) { s.setLastAgentMode(v); },
            [](Store& s) { return s.lastAgentMode(); } },
        { "last_agent_id", [](Store& s, const QString& v) { s.setLastAgentId(v); },
            [](Store& s) { return s.lastAgentId(); } },
        { "recent_agents", [](Store& s, const QString& v) { s.setRecentAgentsJson(v); },
            [](Store& s) { return s.recentAgentsJson(); } },
        { "account_dispositions", [](Store& s, const QString& v) { s.setDispositionsCache(kAccount, v); },
            [](Store& s) { return s.dispositionsCache(kAccount); } },
        { "preferred_admin_id", [](Store& s, const QString& v) { s.setPreferredAdminId(v); },
            [](Store& s) { return s.preferredAdminId(); } },
        { "call_log",
            [](Store& s, const QString& v) {
                // The log takes objects, so the string travels as the entry's "id" and is unpacked
                // again by the getter below.
                s.appendCallLog(QJsonObject { { QStringLiteral("id"), v } });
            },
            [](Store& s) {
                // The first entry is the newest, so this reads back what was just appended. An
                // empty log has to become an empty string, as the tests ask isEmpty().
                const QVariantList log = s.callLog();
                return log.isEmpty() ? QString() : log.first().toMap().value(QStringLiteral("id")).toString();
            } },
    };
}
} // namespace

// Checks go through the getters and through raw(): the first show what the application sees, the
// second what is kept under which key. Building a second Store stands for a restart of the
// application.
class TestStore : public QObject
{
    Q_OBJECT
private slots:
    // Runs once ahead of init() and the tests, so before any Store is built or settings are
    // opened.
    void initTestCase() { TestEnv::isolate(); }

    // Runs before each test. Signing out goes through Store first, so that tokens it keeps outside
    // the settings go too; the clear then removes what a sign-out leaves behind, such as
    // "last_token_id/u1".
    void init()
    {
        Store s;
        s.clearAuth();
        QSettings r = raw();
        r.clear();
        r.sync();
    }

    void perUserValuesNeedASignedInUser()
    {
        Store s;
        for (const PerUser& k : perUserKeys()) {
            k.set(s, QStringLiteral("v"));
            QVERIFY2(k.get(s).isEmpty(), k.name);
        }
        // The tour works the other way round from the values above: with nobody signed in it
        // counts as completed, even after being set to false.
        s.setTourCompleted(false);
        QVERIFY(s.tourCompleted());
        // Checks that the setters wrote nothing at all, not merely that the getters hide it. It
        // has to come before the next setter, which does write.
        QVERIFY(raw().allKeys().isEmpty());
        // The cached dialer access is the exception: without a user it is kept under "unknown"
        // instead of being dropped.
        s.setDialerAccessCached(true);
        QVERIFY(raw().value(QStringLiteral("dialer_access/unknown")).toBool());
    }

    void perUserValuesAreKeptApart()
    {
        Store s;
        signIn(s, QStringLiteral("u1"));
        for (const PerUser& k : perUserKeys())
            k.set(s, QStringLiteral("one"));
        s.setTourCompleted(true);
        signIn(s, QStringLiteral("u2"));
        for (const PerUser& k : perUserKeys()) {
            // Read before it is written: the second user must see nothing of the first one's
            // "one". Writing "two" then proves, back at u1, that neither overwrote the other.
            QVERIFY2(k.get(s).isEmpty(), k.name);
            k.set(s, QStringLiteral("two"));
        }
        QVERIFY(!s.tourCompleted());
        signIn(s, QStringLiteral("u1"));
        for (const PerUser& k : perUserKeys())
            QVERIFY2(k.get(s) == QLatin1String("one"), k.name);
        QVERIFY(s.tourCompleted());
        s.clearAuth();
        QVERIFY(!s.hasAuth());
        QVERIFY(s.userId().isEmpty());
        QVERIFY(s.lastTokenId().isEmpty());
        // Signing out hides the user's values but leaves them on disk, ready for the same user's
        // next sign-in.
        QCOMPARE(raw().value(QStringLiteral("last_token_id/u1")).toString(), QStringLiteral("one"));
    }

    // An account's saved outcome catalogue is that account's alone; the single copy an earlier
    // version kept for the agent, whichever account it came from, is never read and goes at the
    // first copy saved.
    void outcomeCopiesAreKeptPerAccount()
    {
        Store s;
        signIn(s, QStringLiteral("u1"));
        QSettings r = raw();
        r.setValue(QStringLiteral("dispositions_cache/u1"), QStringLiteral("[{\"key\":\"old\"}]"));
        r.sync();
        // The account id is deliberately the same text as the agent's id, so a lookup that still
        // used the old per-agent key would find the planted copy here.
        QVERIFY(s.dispositionsCache(QStringLiteral("u1")).isEmpty());
        QVERIFY(s.dispositionsCache(kAccount).isEmpty());
        s.setDispositionsCache(kAccount, QStringLiteral("[northwind]"));
        QCOMPARE(s.dispositionsCache(kAccount), QStringLiteral("[northwind]"));
        QVERIFY(s.dispositionsCache(QStringLiteral("u1")).isEmpty());
        s.setDispositionsCache(QStringLiteral("u1"), QStringLiteral("[own]"));
        QCOMPARE(s.dispositionsCache(QStringLiteral("u1")), QStringLiteral("[own]"));
        QCOMPARE(s.dispositionsCache(kAccount), QStringLiteral("[northwind]"));
        QVERIFY(!raw().contains(QStringLiteral("dispositions_cache/u1")));
        // An empty account id has no copy of its own: the save is dropped rather than kept under a
        // nameless key.
        s.setDispositionsCache(QString(), QStringLiteral("[none]"));
        QVERIFY(s.dispositionsCache(QString()).isEmpty());
    }

    // Whether a calling number is remembered is announced when it changes: set, or with the
    // agent signing in or out, each agent's own kept apart.
    void callingNumberRememberedIsAnnounced()
    {
        Store s;
        QSignalSpy changed(&s, &Store::lastTokenIdChanged);
        signIn(s, QStringLiteral("u1"));
        // Signing in an agent with no remembered number changes nothing, from not remembered to
        // not remembered, so no signal comes.
        QCOMPARE(changed.count(), 0);
        s.setLastTokenId(QStringLiteral("t1"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(s.callingNumberRemembered());
        // Setting the number already held is no change and stays silent.
        s.setLastTokenId(QStringLiteral("t1"));
        QCOMPARE(changed.count(), 1);
        // The sign-in itself turns the answer from yes to no, as u2 has no number; going back to
        // u1 turns it to yes again and signing out to no, one signal each.
        signIn(s, QStringLiteral("u2"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!s.callingNumberRemembered());
        signIn(s, QStringLiteral("u1"));
        QCOMPARE(changed.count(), 3);
        QVERIFY(s.callingNumberRemembered());
        s.clearAuth();
        QCOMPARE(changed.count(), 4);
        QVERIFY(!s.callingNumberRemembered());
    }

    // At most five ids are kept, newest first. With a,b,c,d,e stored, noting "b" only reorders,
    // while "f" goes in front and pushes out "e".
    void recentTokens_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("noted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("move to front") << "a,b,c,d,e"
                                       << "b"
                                       << "b,a,c,d,e";
        QTest::newRow("new id drops oldest") << "a,b,c,d,e"
                                             << "f"
                                             << "f,a,b,c,d";
        QTest::newRow("empty id ignored") << "a,b"
                                          << ""
                                          << "a,b";
        QTest::newRow("empty parts skipped") << "a,,b"
                                             << "c"
                                             << "c,a,b";
    }

    void recentTokens()
    {
        QFETCH(QString, stored);
        QFETCH(QString, noted);
        QFETCH(QString, expected);
        Store s;
        signIn(s, QStringLiteral("u1"));
        {
            QSettings r = raw();
            r.setValue(QStringLiteral("recent_tokens/u1"), stored);
        }
        s.noteTokenUsed(noted);
        QCOMPARE(s.recentTokenIds().join(QLatin1Char(',')), expected);
    }

    // The column "read" is what the getter makes of a stored value. "offline" reads as "dnd" and
    // "nearby" as "available"; other unknown values, the empty one included, read as "away".
    void presenceMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("available") << "available"
                                   << "available";
        QTest::newRow("dnd") << "dnd"
                             << "dnd";
        QTest::newRow("offline") << "offline"
                                 << "dnd";
        QTest::newRow("nearby") << "nearby"
                                << "available";
        QTest::newRow("system") << "system"
                                << "away";
        QTest::newRow("empty") << ""
                               << "away";
        QTest::newRow("unknown") << "busy"
                                 << "away";
    }

    void presenceMode()
    {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        raw().setValue(QStringLiteral("presence_mode"), stored);
        Store s;
        QCOMPARE(s.presenceMode(), read);
        s.setPresenceMode(stored);
        // Writing is stricter than reading: only "available" and "dnd" are stored as given.
        // "offline" on disk reads as "dnd", but passed to the setter it is stored as "away".
        QCOMPARE(raw().value(QStringLiteral("presence_mode")).toString(),
            stored == QLatin1String("available") || stored == QLatin1String("dnd") ? stored
                                                                                   : QStringLiteral("away"));
    }

    void wrapupClamped_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("stored");
        QTest::newRow("negative") << -5 << 0;
        QTest::newRow("in range") << 45 << 45;
        QTest::newRow("too long") << 900 << 600;
    }

    void wrapupClamped()
    {
        QFETCH(int, given);
        QFETCH(int, stored);
        Store s;
        // The default when nothing is stored, checked before the first write.
        QCOMPARE(s.wrapupSeconds(), 20);
        // Values are held within 0 to 600: -5 comes back as 0 and 900 as 600, while 45 is
        // unchanged.
        s.setWrapupSeconds(given);
        QCOMPARE(s.wrapupSeconds(), stored);
    }

    void preferredAdminIdEmptyRemovesKey()
    {
        Store s;
        signIn(s, QStringLiteral("u1"));
        s.setPreferredAdminId(QStringLiteral("admin-7"));
        QCOMPARE(raw().value(QStringLiteral("preferred_admin_id/u1")).toString(), QStringLiteral("admin-7"));
        s.setPreferredAdminId(QString());
        // Clearing must remove the key, not leave an empty value behind.
        QVERIFY(!raw().contains(QStringLiteral("preferred_admin_id/u1")));
    }

    void updateTokensCorrectsIdOnlyWhenGiven()
    {
        Store s;
        signIn(s, QStringLiteral("u1"));
        // A refresh without a user id replaces the tokens and keeps the user signed in under the
        // current id.
        s.updateTokens(QStringLiteral("t2"), QStringLiteral("r2"), QString());
        QCOMPARE(s.userId(), QStringLiteral("u1"));
        QCOMPARE(s.authToken(), QStringLiteral("t2"));
        // Must be announced before the call that logs it, and the test fails if the message never
        // comes. The text gives the lengths of the ids, two characters for both "u1" and "u9", and
        // not the ids themselves.
        QTest::ignoreMessage(QtWarningMsg, "[Store] auth/id corrected on refresh: <2 chars> -> <2 chars>");
        s.updateTokens(QStringLiteral("t3"), QStringLiteral("r3"), QStringLiteral("u9"));
        QCOMPARE(s.userId(), QStringLiteral("u9"));
        QCOMPARE(s.refreshToken(), QStringLiteral("r3"));
    }

    void callLogKeepsNewestHundredCompact()
    {
        Store s;
        signIn(s, QStringLiteral("u1"));
        // One entry more than is kept: of 1 to 101 the oldest, 1, falls out, leaving 101 first and
        // 2 last.
        for (int i = 1; i <= 101; ++i)
            s.appendCallLog(QJsonObject { { QStringLiteral("n"), i } });
        const QVariantList log = s.callLog();
        QCOMPARE(log.size(), 100);
        QCOMPARE(log.first().toMap().value(QStringLiteral("n")).toInt(), 101);
        QCOMPARE(log.last().toMap().value(QStringLiteral("n")).toInt(), 2);
        const QString text = raw().value(QStringLiteral("call_log/u1")).toString();
        // The entries hold nothing but numbers, so a space or a line break could come only from
        // indented JSON.
        QVERIFY(!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('\n')));
    }

    void callLogNotAnArrayStartsOver()
    {
        Store s;
        signIn(s, QStringLiteral("u1"));
        // Valid JSON of the wrong kind: it must read as an empty log, and the next append must
        // replace it instead of failing.
        raw().setValue(QStringLiteral("call_log/u1"), QStringLiteral("{\"not\":\"an array\"}"));
        QVERIFY(s.callLog().isEmpty());
        s.appendCallLog(QJsonObject { { QStringLiteral("n"), 1 } });
        QCOMPARE(s.callLog().size(), 1);
    }

    void deviceIdSurvivesRestart()
    {
        QString first;
        {
            Store s;
            first = s.deviceId();
        }
        QVERIFY(QUuid::fromString(first).isNull() == false);
        // 32 hexadecimal digits and four hyphens; with the braces QUuid adds by default it would
        // be 38.
        QCOMPARE(first.size(), 36);
        QCOMPARE(first, first.toLower());
        Store again;
        QCOMPARE(again.deviceId(), first);
    }

    // QSettings::remove() on a key also removes the keys below it, so plainly removing "call_log"
    // would take "call_log/u1" with it. The old values without a user must go while each user's
    // own stay.
    void legacyCleanupKeepsPerUserValues()
    {
        {
            QSettings r = raw();
            r.setValue(QStringLiteral("call_log"), QStringLiteral("[{\"old\":true}]"));
            r.setValue(QStringLiteral("call_log/u1"), QStringLiteral("[{\"n\":1}]"));
            r.setValue(QStringLiteral("call_log/u2"), QStringLiteral("[{\"n\":2}]"));
            r.setValue(QStringLiteral("last_token_id"), QStringLiteral("old"));
            r.setValue(QStringLiteral("last_token_id/u1"), QStringLiteral("tok1"));
            r.setValue(QStringLiteral("last_called_number/u2"), QStringLiteral("+15550100"));
        }
        // Constructing the Store is what triggers the clean-up, so the old values have to be
        // planted before this.
        Store s;
        QSettings r = raw();
        QVERIFY(!r.contains(QStringLiteral("call_log")));
        QVERIFY(!r.contains(QStringLiteral("last_token_id")));
        QCOMPARE(r.value(QStringLiteral("call_log/u1")).toString(), QStringLiteral("[{\"n\":1}]"));
        QCOMPARE(r.value(QStringLiteral("call_log/u2")).toString(), QStringLiteral("[{\"n\":2}]"));
        QCOMPARE(r.value(QStringLiteral("last_token_id/u1")).toString(), QStringLiteral("tok1"));
        QCOMPARE(r.value(QStringLiteral("last_called_number/u2")).toString(), QStringLiteral("+15550100"));
    }

    // A user id whose token the keychain reports missing must not keep half a session: per-user
    // values would otherwise be read and written for someone who is signed out. A keychain that
    // cannot be reached reports nothing of the kind: the id stays for a later read.
    void userIdWithoutToken()
    {
        // Set to "1" by the environment when a keychain is expected to answer; the expectations
        // below turn on it.
        const bool keychainExpected = qEnvironmentVariable("ORVIX_TEST_KEYCHAIN") == QLatin1String("1");
        raw().setValue(QStringLiteral("auth/id"), QStringLiteral("u7"));
        raw().setValue(QStringLiteral("last_token_id/u7"), QStringLiteral("tok7"));
        Store s;
        QCOMPARE(s.userId(), keychainExpected ? QString() : QStringLiteral("u7"));
        QVERIFY(!s.hasAuth());
        QCOMPARE(s.secretsPending(), !keychainExpected);
        QCOMPARE(s.lastTokenId(), keychainExpected ? QString() : QStringLiteral("tok7"));
        // Whichever way the session goes, the agent's remembered number stays on disk.
        QCOMPARE(raw().value(QStringLiteral("last_token_id/u7")).toString(), QStringLiteral("tok7"));
    }

    // A keychain locked or slow at start-up keeps the session; the tokens come once it answers.
    void keychainWithoutAnAnswerKeepsTheSession_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("locked: read again on the timer") << int(FakeKeychain::Locked);
        QTest::newRow("slow: its late answer is taken") << int(FakeKeychain::Silent);
    }

    void keychainWithoutAnAnswerKeepsTheSession()
    {
        QFETCH(int, mode);
        FakeKeychain::mode = FakeKeychain::Answering;
        {
            // A first run that saves a session; its tokens outlive it in the static entries.
            Store before(new FakeKeychain);
            signIn(before, QStringLiteral("u1"));
            before.setLastTokenId(QStringLiteral("tok1"));
        }
        // Set before the Store is built, as it asks for its tokens while being constructed.
        FakeKeychain::mode = FakeKeychain::Mode(mode);
        Store s(new FakeKeychain);
        QSignalSpy restored(&s, &Store::sessionRestored);
        QVERIFY(!s.hasAuth());
        QVERIFY(s.secretsPending());
        QVERIFY(!s.secretsPersistent());
        QCOMPARE(s.userId(), QStringLiteral("u1"));
        QCOMPARE(s.lastTokenId(), QStringLiteral("tok1"));

        FakeKeychain::mode = FakeKeychain::Answering;
        if (mode == FakeKeychain::Locked) {
            // The timer is private to the Store, so it is found by its object name.
            auto* retry = s.findChild<QTimer*>(QStringLiteral("secretsRetry"));
            QVERIFY(retry && retry->isActive());
            QCOMPARE(retry->interval(), Store::kSecretsRetryMs);
            // Fires at the next turn of the event loop instead of after the full interval, which
            // was checked first because start() overwrites it.
            retry->start(0);
        } else {
            FakeKeychain::answerWaitingReads();
        }
        // One signal for the whole session, although both the token and the refresh token come
        // back.
        QTRY_COMPARE(restored.count(), 1);
        QVERIFY(s.hasAuth());
        QCOMPARE(s.authToken(), QStringLiteral("tok-u1"));
        QCOMPARE(s.refreshToken(), QStringLiteral("ref-u1"));
        QVERIFY(s.secretsPersistent());
    }

    // A keychain that answers late that the token is gone ends the session kept on disk, and with
    // it the calling number remembered for that agent.
    void tokenGoneFromTheKeychainForgetsTheCallingNumber()
    {
        FakeKeychain::mode = FakeKeychain::Answering;
        {
            Store before(new FakeKeychain);
            signIn(before, QStringLiteral("u1"));
            before.setLastTokenId(QStringLiteral("tok1"));
        }
        // Emptied before the next Store asks, because the keychain fixes its answer at that
        // moment; cleared later, the waiting read would still bring the token.
        FakeKeychain::entries.clear();
        FakeKeychain::mode = FakeKeychain::Silent;
        Store s(new FakeKeychain);
        QSignalSpy changed(&s, &Store::lastTokenIdChanged);
        // While no answer has come, the session on disk still counts and the number with it.
        QVERIFY(s.callingNumberRemembered());
        FakeKeychain::mode = FakeKeychain::Answering;
        FakeKeychain::answerWaitingReads();
        QTRY_VERIFY(!s.secretsPending());
        QVERIFY(s.userId().isEmpty());
        QVERIFY(!s.callingNumberRemembered());
        QCOMPARE(changed.count(), 1);
    }

    // A sign-in after such a start is saved in the keychain, and the late answer cannot undo it.
    void signInAfterAnUnansweredStartIsSaved()
    {
        FakeKeychain::entries.clear();
        // A token left from an earlier session, which the read started by the Store below picks up
        // before the sign-in.
        FakeKeychain::entries.insert(QStringLiteral("auth/auth_token"), QStringLiteral("old-token"));
        FakeKeychain::mode = FakeKeychain::Silent;
        {
            Store s(new FakeKeychain);
            QVERIFY(!s.hasAuth());
            // Needed before the sign-in, whose writes would otherwise be refused.
            FakeKeychain::mode = FakeKeychain::Answering;
            signIn(s, QStringLiteral("u2"));
            // Delivers "old-token" after "tok-u2" is in place; the newer one must win.
            FakeKeychain::answerWaitingReads();
            QCOMPARE(s.authToken(), QStringLiteral("tok-u2"));
            QVERIFY(!s.secretsPending());
        }
        // Reads the keychain afresh, so it shows that the sign-in was saved there and not merely
        // held in memory.
        Store restarted(new FakeKeychain);
        QVERIFY(restarted.hasAuth());
        QCOMPARE(restarted.userId(), QStringLiteral("u2"));
        QCOMPARE(restarted.authToken(), QStringLiteral("tok-u2"));
    }

    // Tokens go to the keychain when one answers, else stay in memory for this run; never to disk.
    void tokensNeverReachTheSettingsFile()
    {
        const bool keychainExpected = qEnvironmentVariable("ORVIX_TEST_KEYCHAIN") == QLatin1String("1");
        const QString token = QStringLiteral("secret-auth-9f8e7d");
        const QString refresh = QStringLiteral("secret-refresh-6c5b4a");
        QString fileName;
        {
            Store s;
            QCOMPARE(s.secretsPersistent(), keychainExpected);
            s.saveAuth(token, refresh, QStringLiteral("u1"), QStringLiteral("+919800000000"));
            // Refreshing is a second way for tokens to be stored, so it is tried as well as the
            // sign-in.
            s.updateTokens(token, refresh, QStringLiteral("u1"));
            QVERIFY(s.hasAuth());
            QCOMPARE(s.authToken(), token);
            fileName = raw().fileName();
        }
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        // Shows that this is the right file and that it was written; without it, the absence of
        // the tokens below would prove nothing.
        QVERIFY(onDisk.contains("u1"));
        QVERIFY(!onDisk.contains(token.toUtf8()));
        QVERIFY(!onDisk.contains(refresh.toUtf8()));
        // Neither the group nor others may read or write the file: those bits, masked out, must
        // all be zero.
        QCOMPARE(file.permissions()
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                    | QFileDevice::WriteOther),
            QFileDevice::Permissions());

        Store restarted;
        QCOMPARE(restarted.hasAuth(), keychainExpected);
        QCOMPARE(restarted.refreshToken(), keychainExpected ? refresh : QString());
        // Signing out must also remove the tokens from a real keychain, or the next Store would
        // restore the session.
        restarted.clearAuth();
        Store afterSignOut;
        QVERIFY(!afterSignOut.hasAuth());
        QVERIFY(afterSignOut.authToken().isEmpty());
    }
};

// Runs on a QCoreApplication: no display is needed, yet timers and the waiting checks have an
// event loop.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_Store.moc"

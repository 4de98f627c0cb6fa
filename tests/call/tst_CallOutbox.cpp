// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Writes of a call's disposition and note that the backend does not store at once: kept on
// disk, sent again until stored or refused, never twice once stored, never under another
// agent's session; what the call shows meanwhile. Faults come from the sandbox's scripting.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "BearerAccount.h"
#include "LogCapture.h"
#include "OutboxTestSupport.h"

using namespace OutboxTest;

namespace {

const QString kNote = QStringLiteral("Call back after 5, wife answers");

/// SaveCallData requests sent for a call that carried `key`.
int sendsWith(const QString& callId, const QString& key)
{
    int n = 0;
    for (const Sent& s : sent(QStringLiteral("SaveCallData"))) {
        if (s.variables().value(QStringLiteral("call_id")).toString() != callId)
            continue;
        for (const QJsonValue& row : s.variables().value(QStringLiteral("data")).toArray())
            n += row[QStringLiteral("key")].toString() == key ? 1 : 0;
    }
    return n;
}

/// Tries of `op` that reached the backend for the call (every customer-record write here is the
/// call's).
int triesFor(const QString& op, const QString& callId, const QString& key = QString())
{
    int n = 0;
    for (const Sent& s : sent(op)) {
        if (op != QLatin1String("SaveCallData"))
            ++n;
        else if (s.variables().value(QStringLiteral("call_id")).toString() == callId) {
            // Only the writes that carry the key, when one is named: the call's other keys (the
            // default outcome filed with a board's values) are written beside them.
            bool carries = key.isEmpty();
            for (const QJsonValue& row : s.variables().value(QStringLiteral("data")).toArray())
                carries = carries || row.toObject().value(QStringLiteral("key")).toString() == key;
            n += carries ? 1 : 0;
        }
    }
    return n;
}

/// One kept disposition write of the file, as the outbox writes it.
QByteArray keptWrite(const QString& callId, const QString& kind = QStringLiteral("disposition"))
{
    return QJsonDocument(
        QJsonObject { { "call_id", callId }, { "kind", kind }, { "target", "" },
            { "pairs", QJsonArray { QJsonObject { { "key", "disposition" }, { "value", "callback" } } } },
            { "user", kAgentId }, { "account", kAgentId } })
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestCallOutbox : public OutboxCase
{
    Q_OBJECT

private slots:
    // faults: what the backend does with the first writes (N of one kind); between: what
    // happens once the first try failed; sends: SaveCallData requests carrying the note;
    // kept: whether the note ends up stored (once); error: the call's error then.
    void noteThroughFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("between");
        QTest::addColumn<int>("sends");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("error");

        QTest::newRow("three stalls") << "stall" << 3 << "" << 4 << true << "";
        QTest::newRow("three stalls, restarted") << "stall" << 3 << "restart" << 4 << true << "";
        QTest::newRow("dropped twice") << "drop" << 2 << "" << 3 << true << "";
        QTest::newRow("server failing twice") << "503" << 2 << "" << 3 << true << "";
        QTest::newRow("database out of reach twice") << "unreachable" << 2 << "" << 3 << true << "";
        QTest::newRow("database file unreadable twice") << "file" << 2 << "" << 3 << true << "";
        QTest::newRow("refused") << "refuse" << 1 << "" << 1 << false << "call not found";
        QTest::newRow("another agent signed in meanwhile") << "503" << 1 << "other agent" << 2 << true << "";
    }
    void noteThroughFaults()
    {
        QFETCH(QString, fault);
        QFETCH(int, times);
        QFETCH(QString, between);
        QFETCH(int, sends);
        QFETCH(bool, kept);
        QFETCH(QString, error);
        shortenRetries();
        // Long enough for the other agent to take over before the second try.
        if (between == QLatin1String("other agent"))
            call().outbox()->setRetryDelays(2000, 2000);
        QVERIFY(inProgress());
        const QString callId = call().callId();
        SandboxHelpers::fault(faultFor(fault), QStringLiteral("SaveCallData"), times);
        call().hangup();
        call().setDispositionNote(kNote);
        call().setDisposition(QStringLiteral("callback"));
        call().finishWrapup();
        QCOMPARE(call().state(), QStringLiteral("idle"));

        if (kept) {
            // Not stored at once: the call says so, in the history's map and for the wrap-up.
            QTRY_VERIFY(unsaved(callId).value(QStringLiteral("waiting")).toBool());
            QVERIFY(call().notSavedYet());
        }
        if (between == QLatin1String("restart")) {
            restartClient();
            QVERIFY(unsaved(callId).value(QStringLiteral("waiting")).toBool());
        } else if (between == QLatin1String("other agent")) {
            QTRY_COMPARE(sendsWith(callId, QStringLiteral("disposition_note")), 1);
            call().reset();
            store()->clearAuth();
            store()->saveAuth(QStringLiteral("not-a-token"), QStringLiteral("r"), kOtherAgent,
                QStringLiteral("+919800000002"));
            call().outbox()->resume();
            // Another agent's session sends nothing of it, and sees nothing of it.
            QTest::qWait(3000);
            QCOMPARE(sendsWith(callId, QStringLiteral("disposition_note")), 1);
            QVERIFY(call().unsavedCalls().isEmpty());
            // Its own agent back: it goes (so it could have gone above).
            store()->clearAuth();
            QVERIFY(SandboxHelpers::signIn(*m_session->auth()));
            call().outbox()->resume();
        }

        const QStringList expected { QStringLiteral("disposition=callback"),
            QStringLiteral("disposition_sub="), QStringLiteral("disposition_note=") + kNote };
        if (kept) {
            QTRY_COMPARE(stored(callId), expected);
            QTRY_VERIFY(call().unsavedCalls().isEmpty());
            QVERIFY(!call().notSavedYet());
        } else {
            QTRY_COMPARE(unsaved(callId).value(QStringLiteral("error")).toString(), error);
            QVERIFY(!unsaved(callId).value(QStringLiteral("waiting")).toBool());
            QCOMPARE(call().saveError(), error);
        }
        // A write that could still go does so within the back-off's cap: a board value whose
        // first save fails is stored by then, the stored or refused note is not sent again.
        call().dial(kCustomer, kToken, QString(), QStringLiteral("Priya"));
        QVERIFY(waitForState(QStringLiteral("ringing")));
        const QString probeCall = call().callId();
        SandboxHelpers::fault(faultFor(QStringLiteral("503")), QStringLiteral("SaveCallData"));
        call().addDataField(QStringLiteral("probe"));
        call().setDataValue(QStringLiteral("probe"), QStringLiteral("p"));
        QVERIFY(call().saveCollectedData());
        QTRY_COMPARE(stored(probeCall), QStringList { QStringLiteral("probe=p") });
        QTest::qWait(kRetryCapMs);
        QCOMPARE(sendsWith(callId, QStringLiteral("disposition_note")), sends);
        QCOMPARE(stored(callId), kept ? expected : QStringList());
        call().hangup();
    }

    // Only the latest state of a call's disposition counts: a newer one replaces one still
    // waiting, a late answer to an older one neither removes nor repeats the newer.
    void newerWriteReplacesOlder()
    {
        shortenRetries();
        QVERIFY(inProgress());
        const QString callId = call().callId();
        SandboxHelpers::fault({ { "delay_ms", 800 }, { "error", "database unavailable" }, { "status", 503 } },
            QStringLiteral("SaveCallData"));
        call().setDisposition(QStringLiteral("callback"));
        QTRY_COMPARE(count(QStringLiteral("SaveCallData")), 1);
        call().setDisposition(QStringLiteral("interested"));
        const QStringList interested { QStringLiteral("disposition=interested"),
            QStringLiteral("disposition_sub="), QStringLiteral("disposition_note=") };
        QTRY_COMPARE(stored(callId), interested);
        QTest::qWait(3 * kRetryCapMs);
        QCOMPARE(count(QStringLiteral("SaveCallData")), 2);
        QCOMPARE(stored(callId), interested);
        QVERIFY(call().unsavedCalls().isEmpty());
        call().hangup();
    }

    // A change made while the backend is still busy with the one before reaches the record after
    // it: the latest row (or the customer's stored record) is what the agent chose last.
    void laterChangeLandsLast_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("disposition") << "disposition"
                                     << "disposition"
                                     << "not_interested";
        QTest::newRow("sub-outcome") << "sub-outcome"
                                     << "disposition_sub"
                                     << "later_today";
        QTest::newRow("note") << "note"
                              << "disposition_note" << kNote;
        QTest::newRow("board field") << "board"
                                     << "probe"
                                     << "second";
        QTest::newRow("customer record") << "prospect"
                                         << "note"
                                         << "second";
    }
    void laterChangeLandsLast()
    {
        QFETCH(QString, what);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const bool prospect = what == QLatin1String("prospect");
        // The board's writes are told by their key: with no outcome picked, the catalogue's
        // default goes at filing as a write of its own.
        const QString board = what == QLatin1String("board") ? key : QString();
        // Stored under the test agent's account with a prospect of its own.
        const QString known = QStringLiteral("+919876543210");
        scriptCalls({ { "statuses", ringingForever() } });
        scriptBridge({ { "audio", "none" } });
        call().dial(prospect ? known : kCustomer, kToken, QString(), QStringLiteral("Priya"));
        QVERIFY(waitForState(QStringLiteral("ringing")));
        const QString callId = call().callId();
        if (prospect)
            QTRY_VERIFY(call().hasProspect());
        if (what == QLatin1String("board"))
            call().addDataField(key);
        call().hangup();

        const QString op = prospect ? QStringLiteral("UpdateProspectData") : QStringLiteral("SaveCallData");
        LogCapture log(LogCapture::Output::PassedOn);
        // The first change, held by the backend until the second has been made.
        hold(op, QStringLiteral("first"));
        if (what == QLatin1String("board")) {
            call().setDataValue(key, QStringLiteral("first"));
            QVERIFY(call().saveCollectedData());
        } else if (prospect) {
            call().setProspectField(key, QStringLiteral("first"));
            call().saveProspectData();
        } else {
            call().setDisposition(QStringLiteral("interested"));
        }
        QTRY_COMPARE(triesFor(op, callId, board), 1);
        if (what == QLatin1String("disposition")) {
            call().setDisposition(value);
        } else if (what == QLatin1String("sub-outcome")) {
            call().setDispositionSub(value);
        } else if (what == QLatin1String("note")) {
            call().setDispositionNote(value);
        } else if (what == QLatin1String("board")) {
            call().setDataValue(key, value);
            QVERIFY(call().saveCollectedData());
        } else {
            call().setProspectField(key, value);
            call().saveProspectData();
        }
        call().finishWrapup();
        QCOMPARE(call().state(), QStringLiteral("idle"));
        // A write of another call made after it goes and is stored meanwhile: had the second
        // change gone at once, beside the held try, it would have reached the backend too.
        QVERIFY(call().outbox()->submit(probeWrite()));
        QTRY_VERIFY(stored(kCallA).contains(QStringLiteral("probe=p")));
        QCOMPARE(triesFor(op, callId, board), 1);
        release(QStringLiteral("first"));

        // Both stored, the held one first.
        const QString storedLine = prospect ? QStringLiteral("[Dialer] prospect data saved")
                                            : QStringLiteral("[Dialer] save_call_data backend OK");
        QTRY_COMPARE(log.lines().filter(storedLine).size(), prospect ? 2 : board.isEmpty() ? 3 : 4);
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        if (prospect) {
            QCOMPARE(call().prospectSaveStatus(), QStringLiteral("saved"));
            QVariantMap record;
            dialer().fetchProspect(callId, known, [&](const QVariantMap& p) { record = p; });
            QTRY_VERIFY(!record.isEmpty());
            QString note;
            for (const QVariant& pair : record.value(QStringLiteral("data")).toList()) {
                if (pair.toMap().value(QStringLiteral("key")).toString() == key)
                    note = pair.toMap().value(QStringLiteral("value")).toString();
            }
            QCOMPARE(note, value);
        } else {
            QCOMPARE(storedLatest(callId, key), value);
        }
        QCOMPARE(triesFor(op, callId, board), 2);
    }

    // The try on its way fails while a newer state waits: not answered (a failing backend, or
    // none at all within the client's limit), refused, or refused for the call owner's token it
    // carried. The older state's answer is its own: the newer one goes all the same (with a new
    // token for the account when the old one was refused) and is what the record keeps, and a
    // refusal of the older state is not shown as the call's error.
    void newerStateAfterFailedTry_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("server failing") << "503";
        QTest::newRow("no answer within the limit") << "stall";
        QTest::newRow("refused") << "refuse";
        QTest::newRow("owner token refused") << "token";
        QTest::newRow("owner token's check failing") << "token check";
    }
    void newerStateAfterFailedTry()
    {
        QFETCH(QString, failure);
        shortenRetries();
        QString ownerToken;
        const bool owner = failure.startsWith(QLatin1String("token"));
        if (owner) {
            // An inbound call of an account the agent is mapped into, written with its owner's token.
            scriptBridge({ { "audio", "tone" } });
            const QJsonObject in = sandbox().admin("POST", QStringLiteral("calls/inbound"),
                { { "owner", kNorthwind }, { "caller", "+919876501234" } });
            ownerToken = in.value("owner_token").toString();
            QVERIFY(call().answerInbound(in.value("call_id").toString(), QStringLiteral("hi"),
                QStringLiteral("+919876501234"), QString(), QString(), kNorthwind));
            QVERIFY(waitForState(QStringLiteral("in-progress")));
        } else {
            QVERIFY(ringing());
        }
        const QString callId = call().callId();
        call().hangup();
        QVERIFY(waitForState(QStringLiteral("completed")));

        const QString op = QStringLiteral("SaveCallData");
        const int mintsBefore = count(QStringLiteral("GetSignedAuth"));
        if (failure == QLatin1String("stall")) {
            // Long enough for the second change to be made while the first is on its way.
            call().outbox()->setAttemptTimeout(4000);
            fault({ { "stall", true } }, op);
        } else {
            QJsonObject first = failure == QLatin1String("token")
                ? QJsonObject { { "error", "Could not verify JWT: JWTExpired" } }
                : failure == QLatin1String("token check")
                ? QJsonObject { { "error", "authorization service unavailable" }, { "status", 503 } }
                : faultFor(failure);
            first.insert("hold", "first");
            fault(first, op);
        }
        call().setDisposition(QStringLiteral("interested"));
        QTRY_COMPARE(triesFor(op, callId), 1);
        call().setDisposition(QStringLiteral("not_interested"));
        release(QStringLiteral("first"));

        QTRY_COMPARE(storedLatest(callId, QStringLiteral("disposition")), call().disposition());
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        QCOMPARE(call().disposition(), QStringLiteral("not_interested"));
        QCOMPARE(call().saveError(), QString());
        const QList<Sent> tries = sent(op);
        QCOMPARE(tries.size(), 2);
        if (owner) {
            // The first went with a token of the owner's account.
            const QString first = tries.first().bearer();
            QCOMPARE(actsFor(first), kNorthwind);
            QVERIFY(first != store()->authToken());
            const QList<Sent> mints = sent(QStringLiteral("GetSignedAuth")).mid(mintsBefore);
            if (failure == QLatin1String("token")) {
                // The newer state went with a token asked for anew, once.
                QCOMPARE(mints.size(), 1);
                QCOMPARE(mints.first().variables().value("mapped_id").toString(), kNorthwind);
                QVERIFY(tries.last().bearer() != first);
                QCOMPARE(actsFor(tries.last().bearer()), kNorthwind);
            } else {
                // A server that could not check the token said nothing of it: it is kept.
                QVERIFY(mints.isEmpty());
                QCOMPARE(tries.last().bearer(), first);
            }
        }
        call().finishWrapup();
    }

    // A file of kept writes that cannot be read whole is moved aside under a new name (never over
    // another file), the agent is told once where, and what can be read of it still goes.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("damaged");
        const QByteArray a = keptWrite(kCallA);
        const QByteArray b = keptWrite(kCallB);
        const QByteArray intact = "{\"writes\":[" + a + "," + b + "],\"refused\":[]}";
        QTest::newRow("intact") << intact << QStringList { kCallA, kCallB } << false;
        QTest::newRow("cut short in the second write")
            << intact.left(intact.indexOf(kCallB.toLatin1()) + 8) << QStringList { kCallA } << true;
        QTest::newRow("cut short to nothing") << QByteArray() << QStringList() << true;
        QTest::newRow("garbage") << QByteArray("\x00\xff\x13{[ \"writes\" ]]") << QStringList() << true;
        QTest::newRow("an array") << "[" + a + "]" << QStringList() << true;
        QTest::newRow("writes not a list") << "{\"writes\":{\"a\":" + a + "}}" << QStringList() << true;
        QTest::newRow("one write unreadable")
            << "{\"writes\":[" + a + ",42," + keptWrite(kCallB, QStringLiteral("mystery")) + "]}"
            << QStringList { kCallA } << true;
    }
    void damagedFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, sent);
        QFETCH(bool, damaged);
        tearDownCall();
        const QString path = CallDataOutbox::pathFor(store());
        const QDir dir = QFileInfo(path).absoluteDir();
        const QStringList asideNames { QStringLiteral("call-writes.unreadable-*") };
        for (const QString& name : dir.entryList(asideNames, QDir::Files))
            QFile::remove(dir.filePath(name));
        writeFile(path, content);
        // Files that hold the names the next seconds would give: none may be written over.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList taken;
        for (int s = 0; s < 4; ++s) {
            taken << dir.filePath(QStringLiteral("call-writes.unreadable-%1.json")
                                      .arg(now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"))));
            writeFile(taken.last(), "older");
        }
        LogCapture log(LogCapture::Output::PassedOn);
        restartClient();

        for (const QString& callId : sent)
            QTRY_VERIFY(stored(callId).contains(QStringLiteral("disposition=callback")));
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        QCOMPARE(count(QStringLiteral("SaveCallData")), sent.size());

        const QString aside = call().unreadWritesFile();
        QCOMPARE(!aside.isEmpty(), damaged);
        QCOMPARE(log.contains(QStringLiteral("unsent call data could not be read")), damaged);
        for (const QString& t : taken)
            QCOMPARE(readAll(t), QByteArray("older"));
        QCOMPARE(dir.entryList(asideNames, QDir::Files).size(), taken.size() + (damaged ? 1 : 0));
        if (!damaged)
            return;
        QVERIFY(!taken.contains(aside));
        QCOMPARE(readAll(aside), content);
        const QFileDevice::Permissions user
            = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(aside) & ~user, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Told once: read, it is gone, and the next start has nothing to tell.
        QSignalSpy told(&call(), &CallController::unreadWritesFileChanged);
        call().dismissUnreadWrites();
        QCOMPARE(told.size(), 1);
        QVERIFY(call().unreadWritesFile().isEmpty());
        restartClient();
        QVERIFY(call().unreadWritesFile().isEmpty());
        QCOMPARE(dir.entryList(asideNames, QDir::Files).size(), taken.size() + 1);
    }

    // A client started to take over from one still running leaves the kept writes to that one
    // until it is gone, then goes on with what it left in the file: none goes twice, and what
    // the old one removed is not written back.
    void heldWhileAnotherClientRuns()
    {
        shortenRetries();
        tearDownCall();
        const QString path = CallDataOutbox::pathFor(store());
        writeFile(path, "{\"writes\":[" + keptWrite(kCallA) + "," + keptWrite(kCallB) + "]}");
        restartClient();
        call().outbox()->hold();
        // The old client stores the first meanwhile and keeps the second.
        const QByteArray left = "{\"writes\":[" + keptWrite(kCallB) + "]}";
        writeFile(path, left);
        // A write made here meanwhile goes, and is not written into the old client's file.
        SandboxHelpers::fault(faultFor(QStringLiteral("503")), QStringLiteral("SaveCallData"), 1);
        QVERIFY(call().outbox()->submit(probeWrite()));
        call().outbox()->resume();
        QTRY_VERIFY(stored(kCallA).contains(QStringLiteral("probe=p")));
        QTest::qWait(3 * kRetryMs);
        QCOMPARE(count(QStringLiteral("SaveCallData")), 2);
        QCOMPARE(readAll(path), left);

        call().outbox()->release();
        QTRY_VERIFY(stored(kCallB).contains(QStringLiteral("disposition=callback")));
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        QCOMPARE(sendsWith(kCallA, QStringLiteral("disposition")), 0);
        QCOMPARE(count(QStringLiteral("SaveCallData")), 3);
        QVERIFY(!readAll(path).contains(kCallB.toLatin1()));
    }

    // A kept write of an inbound call of an account the agent is mapped into goes after a restart
    // with a token for that account that the client asks for itself; while the backend says the
    // agent may no longer act for the account, the write is kept and its call says so; a request
    // for the token that gets no answer is made again.
    void ownerTokenAfterRestart_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("mintUnanswered");
        QTest::newRow("still a member") << true << false;
        QTest::newRow("no longer a member") << false << false;
        QTest::newRow("token request unanswered once") << true << true;
    }
    void ownerTokenAfterRestart()
    {
        QFETCH(bool, member);
        QFETCH(bool, mintUnanswered);
        shortenRetries();
        scriptBridge({ { "audio", "tone" } });
        const QJsonObject in = sandbox().admin("POST", QStringLiteral("calls/inbound"),
            { { "owner", kNorthwind }, { "caller", "+919876501234" } });
        const QString callId = in.value("call_id").toString();
        const QString ownerToken = in.value("owner_token").toString();
        QCOMPARE(in.value("owner_client_id").toString(), kNorthwind);
        QVERIFY(call().answerInbound(
            callId, QStringLiteral("hi"), QStringLiteral("+919876501234"), QString(), QString(), kNorthwind));
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        SandboxHelpers::fault(faultFor(QStringLiteral("503")), QStringLiteral("SaveCallData"), 1000);
        call().setDisposition(QStringLiteral("callback"));
        call().hangup();
        QVERIFY(waitForState(QStringLiteral("completed")));
        call().finishWrapup();
        QTRY_VERIFY(unsaved(callId).value(QStringLiteral("waiting")).toBool());
        const QString usedInTheCall = sent(QStringLiteral("SaveCallData")).first().bearer();
        for (const Sent& s : sent(QStringLiteral("SaveCallData"))) {
            QCOMPARE(actsFor(s.bearer()), kNorthwind);
            QCOMPARE(s.bearer(), usedInTheCall);
        }
        const int mintsBefore = count(QStringLiteral("GetSignedAuth"));
        if (!member)
            SandboxHelpers::fail(QStringLiteral("GetSignedAuth"),
                QStringLiteral("permission denied: not a member of account ") + kNorthwind);
        if (mintUnanswered)
            SandboxHelpers::fault(faultFor(QStringLiteral("503")), QStringLiteral("GetSignedAuth"));
        SandboxHelpers::fault({}, QStringLiteral("SaveCallData")); // the backend is back
        const int sendsBefore = count(QStringLiteral("SaveCallData"));
        restartClient();

        const QStringList expected { QStringLiteral("disposition=callback") };
        if (!member) {
            QTRY_VERIFY_WITH_TIMEOUT(unsaved(callId)
                                         .value(QStringLiteral("error"))
                                         .toString()
                                         .contains(QLatin1String("no longer a member")),
                10000);
            QVERIFY(unsaved(callId).value(QStringLiteral("waiting")).toBool());
            QTest::qWait(3 * kRetryCapMs);
            QCOMPARE(count(QStringLiteral("SaveCallData")), sendsBefore);
            QVERIFY(readAll(call().outbox()->filePath()).contains(callId.toLatin1()));
            // Made a member again: the next settled session sends it (so it could have gone above).
            call().outbox()->resume();
        }
        QTRY_VERIFY(stored(callId).contains(expected.first()));
        QTRY_VERIFY(call().unsavedCalls().isEmpty());
        const QList<Sent> mints = sent(QStringLiteral("GetSignedAuth")).mid(mintsBefore);
        QCOMPARE(mints.size(), member && !mintUnanswered ? 1 : 2);
        QCOMPARE(mints.last().variables().value("mapped_id").toString(), kNorthwind);
        QCOMPARE(mints.last().bearer(), store()->authToken());
        const QString minted = sent(QStringLiteral("SaveCallData")).last().bearer();
        QVERIFY(minted != usedInTheCall && minted != store()->authToken());
        QCOMPARE(actsFor(minted), kNorthwind);
    }

    // The kept writes are the owner's alone, and a crash mid-write cannot leave half a file.
    void keptFileIsPrivate()
    {
        QVERIFY(inProgress());
        SandboxHelpers::fault({ { "stall", true } }, QStringLiteral("SaveCallData"), 5);
        call().setDisposition(QStringLiteral("callback"));
        const QString path = call().outbox()->filePath();
        QTRY_VERIFY(QFile::exists(path));
        const QFileDevice::Permissions user
            = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(path) & ~user, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QFileDevice::Permissions dir = QFile::permissions(QFileInfo(path).absolutePath());
        QVERIFY(!(dir & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther)));
        const QByteArray kept = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(kept.contains("disposition"));
        QVERIFY(!kept.contains(store()->authToken().toUtf8()));
        call().hangup();
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallOutbox)
#include "tst_CallOutbox.moc"

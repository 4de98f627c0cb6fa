// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Writes of a call's disposition and note that the backend does not store at once: kept on
// disk, sent again until stored or refused, never twice once stored, never under another
// agent's session; what the call shows meanwhile. Faults come from the sandbox's scripting.
#include <QFile>
#include <QFileInfo>

#include "CallDataOutbox.h"
#include "CallTestSupport.h"

using namespace CallTest;

namespace {

const QString kNote = QStringLiteral("Call back after 5, wife answers");
const QString kOtherAgent = QStringLiteral("7d1e0c55-2b9a-4f61-8e3c-0a9b6c4d2e71");

/// What the backend stored for a call: "key=value" rows, in the order stored.
QStringList stored(const QString& callId)
{
    QStringList rows;
    const QJsonObject data = sandbox().admin("GET", QStringLiteral("calls/data?call_id=") + callId);
    for (const QJsonValue& row : data.value(QStringLiteral("data")).toArray())
        rows << row[QStringLiteral("key")].toString() + u'=' + row[QStringLiteral("value")].toString();
    return rows;
}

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

QJsonObject faultFor(const QString& kind)
{
    if (kind == QLatin1String("stall"))
        return { { "stall", true } };
    if (kind == QLatin1String("drop"))
        return { { "drop", true } };
    if (kind == QLatin1String("503"))
        return { { "error", "database unavailable" }, { "status", 503 } };
    return { { "error", "call not found" } };
}

} // namespace

class TestCallOutbox : public CallCase
{
    Q_OBJECT

    static constexpr int kRetryMs = 300;
    static constexpr int kRetryCapMs = 1200;

    void shortenRetries()
    {
        call().outbox()->setRetryDelays(kRetryMs, kRetryCapMs);
        call().outbox()->setAttemptTimeout(1500);
    }
    /// The process ends and starts again: a new controller reads what the last one kept.
    void restartClient()
    {
        tearDownCall();
        m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
        m_call = std::make_unique<CallController>(m_dialer.get(), store());
        shortenRetries();
    }
    QVariantMap unsaved(const QString& callId) { return call().unsavedCalls().value(callId).toMap(); }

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
            QTRY_VERIFY_WITH_TIMEOUT(unsaved(callId).value(QStringLiteral("waiting")).toBool(), 10000);
            QVERIFY(call().notSavedYet());
        }
        if (between == QLatin1String("restart")) {
            restartClient();
            QVERIFY(unsaved(callId).value(QStringLiteral("waiting")).toBool());
        } else if (between == QLatin1String("other agent")) {
            QTRY_COMPARE_WITH_TIMEOUT(sendsWith(callId, QStringLiteral("disposition_note")), 1, 10000);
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
            QTRY_COMPARE_WITH_TIMEOUT(stored(callId), expected, 20000);
            QTRY_VERIFY(call().unsavedCalls().isEmpty());
            QVERIFY(!call().notSavedYet());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(
                unsaved(callId).value(QStringLiteral("error")).toString(), error, 10000);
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
        QTRY_COMPARE_WITH_TIMEOUT(stored(probeCall), QStringList { QStringLiteral("probe=p") }, 10000);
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

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Every operation the client sends, read from its sources (each GraphQL document and each REST
// request, per source file) and from what the sandbox is asked while the suite runs, driven
// through its service against the sandbox with its answer replaced. The answers come from the
// document's own selection (every field it selects missing, null, of another kind; every list
// without rows, with a row that cannot be drawn, of such rows only) and from the operation's
// reading in the product (ReplyShows::operations()), which also says what the service must take:
// the smallest answer its service documents, and each answer that lacks something it documents
// as normal (a row not found, none, an answer not read), is taken; every other answer that lacks
// what is read is a failed read, or a write not done.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "ReplyShows.h"
#include "Sandbox.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "replies/AnswerShapes.h"
#include "replies/AskedWithoutRows.h"
#include "replies/SourcesWithoutRows.h"
#include "replies/Table.h"

using namespace EveryReply;

class TestEveryReply : public QObject
{
    Q_OBJECT
    std::unique_ptr<AgentSession> m_session;

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
        // The tokens outlive the sandbox's resets: one sign-in serves every row.
        QVERIFY(m_session->restart());
    }

    // Every row's operation is read by the product's table, and every reading has its rows; each
    // GraphQL row's document is in its source, and every field a reading reads is one its
    // document selects.
    void everyReadingHasRows()
    {
        QStringList faults;
        QSet<QString> driven;
        for (const Operation& o : operations()) {
            const ReplyShows::Operation* reading = ReplyShows::operation(o.readingName());
            if (!reading) {
                faults << o.name + ": no reading in the product";
                continue;
            }
            driven << o.readingName();
            if (o.rest())
                continue;
            if (documentOf(o).isEmpty()) {
                faults << o.name + ": no document " + o.match + " in " + o.sentFrom;
                continue;
            }
            const QStringList selected = selectionPaths(documentOf(o));
            for (const ReplyShows::Reads& r : reading->reads) {
                if (!selected.contains(text(r.path)))
                    faults << o.name + ": reads " + text(r.path) + ", which its document does not select";
            }
        }
        for (const ReplyShows::Operation& r : ReplyShows::operations()) {
            if (!driven.contains(text(r.name)))
                faults << text(r.name) + ": a reading no row drives";
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(", ")));
    }

    // A new operation in the code, another document of one, or another request, needs its rows
    // here: counted per source file.
    void everyOperationSentHasRows()
    {
        const Scan& sent = sources();
        QVERIFY2(sent.documents.size() > 40, "the sources were not read");
        const QStringList missing = withoutRows(sent);
        QVERIFY2(missing.isEmpty(), qPrintable("without rows: " + missing.join(", ")));
    }

    // Each form of sending the scan must see, planted: each one fails it.
    void theScanSeesEveryFormOfSending()
    {
        const Scan planted
            = scanSources({ QStringLiteral(ORVIX_SOURCE_DIR "/tests/app/replies/planted") }, kClient);
        const QString found = withoutRows(planted, false).join(QLatin1Char('\n'));
        for (const char* form : { "PlantedSend.cpp: a document built with .arg",
                 "PlantedSend.cpp: a document built by concatenation (PlantedJoined)",
                 "PlantedSend.cpp: a document built by concatenation (PlantedBuilt)",
                 "PlantedSend.cpp: a document built by concatenation (PlantedAppended)",
                 "PlantedSend.cpp: an operation without a name",
                 "PlantedSend.cpp: plantedLowerCase (1 in the code, 0 rows)",
                 "planted.graphql: PlantedFromAResource (1 in the code, 0 rows)",
                 "planted.json: PlantedFromJson (1 in the code, 0 rows)",
                 "PlantedPage.qml: a request from QML", "1 REST request(s) of PlantedSend.cpp, 0 rows",
                 "PlantedManager.cpp" })
            QVERIFY2(found.contains(QLatin1String(form)),
                qPrintable(QStringLiteral("not seen: %1\nseen:\n%2").arg(form, found)));
        // By value, under another name, made without its type named, by a guard and by an owner:
        // each of its requests is counted.
        QCOMPARE(planted.rawByFile.value("PlantedManager.cpp"), 5);
    }

    void eachAnswerIsReadForWhatItShows_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("edits");
        for (const Operation& o : operations()) {
            if (o.production != production())
                continue;
            const ReplyShows::Operation* reading = ReplyShows::operation(o.readingName());
            if (!reading)
                continue; // everyReadingHasRows() says so
            for (const Shape& shape : shapesOf(o, *reading))
                QTest::newRow(qPrintable(o.name + ": " + shape.name))
                    << o.name << shape.answer << shape.fails << shape.edits;
        }
    }

    void eachAnswerIsReadForWhatItShows()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, fails);
        QFETCH(bool, edits);
        const Operation* o = operation(op);
        QVERIFY(o);
        QVERIFY(m_session->waitForReplies());
        sandbox().reset();
        m_session->store()->tenantId.clear();
        m_session->store()->tenantToken.clear();
        if (!m_session->store()->hasAuth())
            QVERIFY(signIn(*m_session->auth()));
        Probe probe(*m_session, o->match, answer);
        o->drive(probe);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(probe.failed().has_value(), "the service reported nothing");
        if (edits) {
            const QList<Sent> asked = sent(o->match);
            QVERIFY2(std::any_of(asked.cbegin(), asked.cend(), [](const Sent& s) { return s.edited; }),
                "the answer as served holds nothing this row changes");
        }
        const ReplyShows::Operation* reading = ReplyShows::operation(o->readingName());
        const QString documented
            = reading && reading->documented ? QString::fromLatin1(reading->documented) : QString();
        QVERIFY2(*probe.failed() == fails,
            fails                      ? "the answer was taken as done"
                : !o->unread.isEmpty() ? "an answer that is not read changed what the service did"
                : !documented.isEmpty()
                ? qPrintable("the answer was taken as a failure (its service documents: " + documented + ")")
                : "the answer was taken as a failure");
    }

    // Everything the sandbox was asked while the suite ran (this program, and the service tests
    // that record what they ask), as an operation with rows here or a request read elsewhere.
    void everyOperationAskedHasRows()
    {
        const QString folder = qEnvironmentVariable("ORVIX_SANDBOX_TRAFFIC_DIR");
        if (folder.isEmpty())
            QSKIP("run as its own entry, after the tests that record what they ask");
        const QStringList missing = askedWithoutRows(folder);
        QVERIFY2(missing.isEmpty(), qPrintable("asked, without rows: " + missing.join(", ")));
    }

    // An operation or a path the sandbox is asked for that no row drives, or one without a name,
    // sent to a sandbox of its own that records them as the suite's do: each fails the check;
    // what has rows, or is read elsewhere, does not.
    void theAskedCheckSeesWhatHasNoRows()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Sandbox planted;
        planted.recordTraffic(folder.filePath("planted.jsonl"));
        QVERIFY(planted.start());
        QNetworkAccessManager nam;
        const QString gql = planted.url("gql");
        QVERIFY(ask(nam, gql, { { "query", "query GetCalls { orvix_calls { id } }" } }));
        QVERIFY(ask(nam, gql, { { "query", "query PlantedOperation { planted }" } }));
        QVERIFY(ask(nam, gql, { { "query", "{ planted }" } }));
        QVERIFY(ask(nam, planted.url("callControl") + "/orvix/merge-into-call", {}));
        QVERIFY(ask(nam, planted.url("base") + "/webrtc/planted", {}));
        QVERIFY(ask(nam, planted.url("campaign") + "/planted", {}));
        QVERIFY(writeList(folder.path(), { "planted" }));
        QCOMPARE(askedWithoutRows(folder.path()),
            (QStringList { "PlantedOperation (planted.jsonl)", "an operation without a name (planted.jsonl)",
                "/campaign/planted (planted.jsonl)" }));
    }

    // The check reads what the tests that record said they asked, each of them: one that
    // recorded nothing, or whose record is missing, fails it (its recording is broken, and the
    // check would pass on nothing); a file no such test wrote (a test since renamed, or no longer
    // recording) is not read.
    void theAskedCheckReadsEachRecordingTest()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(writeFile(folder.filePath("a.jsonl"), "{\"op\": \"GetCalls\"}\n"));
        QVERIFY(writeFile(folder.filePath("b.jsonl"), ""));
        QVERIFY(writeFile(folder.filePath("stale.jsonl"), "{\"op\": \"PlantedOperation\"}\n"));
        QVERIFY(writeList(folder.path(), { "a", "b", "c" }));
        QCOMPARE(askedWithoutRows(folder.path()),
            (QStringList { "b.jsonl: recorded nothing", "c.jsonl: not recorded" }));
    }

private:
    static bool writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    /// The list of the tests that record what they ask, as the build writes it.
    static bool writeList(const QString& folder, const QStringList& tests)
    {
        return writeFile(folder + QLatin1Char('/') + kRecordedTests, (tests.join('\n') + '\n').toUtf8());
    }
    /// Posts `body` and waits for the answer, whatever it is.
    static bool ask(QNetworkAccessManager& nam, const QString& url, const QJsonObject& body)
    {
        QNetworkRequest request { QUrl(url) };
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(
            nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        return TestWaits::until([&] { return reply->isFinished(); });
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestEveryReply)
#include "tst_EveryReply.moc"

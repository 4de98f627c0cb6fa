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
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "AuthService.h"
#include "Endpoints.h"
#include "ReplyShows.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "replies/AvailabilityOperations.h"
#include "replies/CallOperations.h"
#include "replies/DialerOperations.h"
#include "replies/IncomingOperations.h"
#include "replies/RecordOperations.h"
#include "replies/ReplyProbe.h"
#include "replies/SignInOperations.h"
#include "replies/SourceScan.h"

using namespace EveryReply;

namespace {

const QStringList kProductFolders { "app", "availability", "call", "dialer", "incoming", "media", "records",
    "update", "qml" };
const QString kClient = QStringLiteral(ORVIX_SOURCE_DIR "/app/GraphQLClient.h");

QStringList productRoots()
{
    QStringList roots;
    for (const QString& folder : kProductFolders)
        roots << QStringLiteral(ORVIX_SOURCE_DIR "/") + folder;
    return roots;
}

const Scan& sources()
{
    static const Scan scan = scanSources(productRoots(), kClient);
    return scan;
}

/// Requests made straight through the network manager: none answers with the backend's JSON,
/// each is read by its own rule, and the test named covers what a bad answer does. The sandbox
/// paths they reach are not the backend's operations.
struct ReadElsewhere
{
    const char* file;
    int requests;
    const char* why;
    const char* test; ///< "tests/…/tst_X.cpp: function"
    QStringList paths; ///< what the sandbox is asked by them: a path, or its start ending in "/"
};
const QList<ReadElsewhere>& readElsewhere()
{
    static const QList<ReadElsewhere> all {
        { "GrpcWebNotificationClient.cpp", 2,
            "the notification stream's registration and heartbeat acknowledgement: gRPC-web frames and "
            "trailers, a failure reconnects",
            "tests/incoming/tst_GrpcWebNotificationClient.cpp: aFailingAddConnectionIsNotConnected",
            { "/notification.NotificationService/", "/kestrin/heartbeat_ack" } },
        { "IceServerCache.cpp", 2,
            "the media bridge's ICE servers, prefetched and asked at connect time: a failed or unreadable "
            "list leaves the cache",
            "tests/media/tst_IceServerCache.cpp: prefetchFailuresLeaveCache", { "/webrtc/" } },
        { "WebRtcTransport.cpp", 1, "the WebRTC offer: the media session's own handshake",
            "tests/media/tst_WebRtcTransportLive.cpp: offerReplyFailures", { "/webrtc/" } },
        { "LinuxUpdater.cpp", 1, "the update feed: a manifest checked field by field",
            "tests/update/tst_UpdateCheck.cpp: answerThatIsNoManifest", { "/update/" } },
        { "VerifiedDownload.cpp", 1, "the update archive: its size and digest decide",
            "tests/update/tst_UpdateDownload.cpp: failures", { "/update/" } },
    };
    return all;
}

/// What the sandbox serves that is no request of the backend at all.
const QStringList kNoRequest {
    "/ws", // a call's media WebSocket: audio frames and the bridge's events, read by the media session
};

/// The cases the table was made for, its first rows.
const QStringList kNamedFirst { "captcha redeem", "merge-into-call", "CallSummary", "AgentSchema",
    "GetCallMetadata", "CallCustomer", "RingStatus", "RbacMyAvailability", "status webhook",
    "DialerRecordCall", "RegisterV5", "RbacClientTokens", "UpdateMyAvailability", "FollowUps", "GetCalls",
    "GetProspect" };

const QList<Operation>& operations()
{
    static const QList<Operation> all = [] {
        QList<Operation> out;
        out << signInOperations() << availabilityOperations() << dialerOperations() << callOperations()
            << recordOperations() << incomingOperations();
        std::stable_sort(out.begin(), out.end(), [](const Operation& a, const Operation& b) {
            const auto rank = [](const Operation& o) {
                const qsizetype i = kNamedFirst.indexOf(o.name);
                return i < 0 ? kNamedFirst.size() : i;
            };
            return rank(a) < rank(b);
        });
        return out;
    }();
    return all;
}

/// This run's main endpoint is the production one (the sign-in then takes the captcha).
bool production()
{
    return !AuthService::isDevelopmentEndpoint(Endpoints::Orvix);
}

const Operation* operation(const QString& name)
{
    for (const Operation& o : operations()) {
        if (o.name == name)
            return &o;
    }
    return nullptr;
}

QString text(const char* path)
{
    return QString::fromLatin1(path);
}

bool under(const QString& path, const QString& root)
{
    return path.startsWith(root + QLatin1Char('.'));
}

/// The document the operation sends, as its source holds it; empty for REST.
QString documentOf(const Operation& o)
{
    return o.rest() ? QString() : sources().documentsOf(o.sentFrom, o.match).value(o.document);
}

/// What an answer holds that the reading reaches: of the document's selection (or, for a REST
/// request, of what its reading reads), every path read, on the way to one, or a member of one.
QStringList fieldsOf(const Operation& o, const ReplyShows::Operation& reading)
{
    QStringList read;
    for (const ReplyShows::Reads& r : reading.reads) {
        if (r.kind != ReplyShows::Kind::Refusal)
            read << text(r.path);
    }
    QStringList selected = o.rest() ? read : selectionPaths(documentOf(o));
    if (o.rest()) {
        for (const QString& path : read) {
            const QStringList steps = path.split(QLatin1Char('.'));
            for (qsizetype i = 1; i < steps.size(); ++i)
                selected << steps.mid(0, i).join(QLatin1Char('.'));
        }
        selected.removeDuplicates();
        std::sort(selected.begin(), selected.end());
    }
    QStringList out;
    for (const QString& f : selected) {
        const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
        const bool reached = std::any_of(read.cbegin(), read.cend(),
            [&f](const QString& r) { return r == f || r.startsWith(f + QLatin1Char('.')); });
        if (reached || (dot > 0 && read.contains(f.left(dot))))
            out << f;
    }
    return out;
}

/// Whether the reading reads `field` or something within it.
bool reaches(const ReplyShows::Operation& reading, const QString& field)
{
    return std::any_of(reading.reads.cbegin(), reading.reads.cend(), [&field](const ReplyShows::Reads& r) {
        const QString path = text(r.path);
        return path == field || under(path, field);
    });
}

/// A change of the answer at one path: what a read there sees; a read below sees nothing.
struct Change
{
    QString path;
    unsigned lack;
};

/// Whether the operation's reading fails an answer changed so (a list whose every row lost
/// `rowsWithout`'s member is one with no row to draw).
bool readingFails(
    const ReplyShows::Operation& reading, const QList<Change>& changes, const QString& rowsWithout = {})
{
    QStringList normal;
    for (const ReplyShows::Reads& r : reading.reads) {
        const QString path = text(r.path);
        if (std::any_of(normal.cbegin(), normal.cend(),
                [&path](const QString& n) { return path == n || under(path, n); }))
            continue;
        unsigned lack = 0;
        for (const Change& c : changes) {
            if (c.path == path)
                lack |= c.lack;
            else if (under(path, c.path))
                lack |= ReplyShows::Missing;
        }
        if (r.kind == ReplyShows::Kind::Refusal)
            continue;
        if (lack && (lack & r.normal) == lack) {
            normal << path;
            continue;
        }
        if (lack || (r.key && rowsWithout == path + QLatin1Char('.') + text(r.key)))
            return true;
    }
    return false;
}

QJsonObject body(const QJsonValue& b, const QString& type = {})
{
    QJsonObject out { { "body", b } };
    if (!type.isEmpty())
        out.insert("content_type", type);
    return out;
}

QJsonObject edit(const QString& path, const QJsonObject& how)
{
    QJsonObject e = how;
    e.insert("path", path);
    return { { "edit", e } };
}

struct Shape
{
    QString name;
    QJsonObject answer;
    bool fails;
    /// An edit of the service's answer: it must have found what it changes.
    bool edits = true;
};

/// A value of no kind the read takes.
QJsonValue otherKind(ReplyShows::Kind kind)
{
    switch (kind) {
    case ReplyShows::Kind::Number:
    case ReplyShows::Kind::Count:
    case ReplyShows::Kind::Id:
        return true;
    default:
        return 7;
    }
}

/// The answers a row gives an operation, each with whether its reading fails it.
QList<Shape> shapesOf(const Operation& o, const ReplyShows::Operation& reading)
{
    using ReplyShows::Kind;
    const QStringList fields = fieldsOf(o, reading);
    QStringList roots;
    for (const QString& f : fields) {
        if (!f.contains(QLatin1Char('.')))
            roots << f;
    }
    // The smallest answer its service documents: the answer as served with only the members the
    // document selects, or for a REST request only what is read and must be there.
    QStringList smallest = o.rest() ? QStringList() : selectionPaths(documentOf(o));
    if (o.rest()) {
        smallest.clear();
        for (const ReplyShows::Reads& r : reading.reads) {
            if (!(r.normal & ReplyShows::Missing) && r.kind != Kind::Refusal)
                smallest << text(r.path);
        }
    }
    const QJsonObject error = o.rest()
        ? QJsonObject { { "status", 503 }, { "body", QJsonObject { { "error", "The service is down." } } } }
        : QJsonObject { { "error", "The service is down." } };
    QList<Change> emptied;
    for (const QString& root : roots)
        emptied << Change { root, ReplyShows::Missing };
    QList<Shape> out { { "the smallest answer",
                           { { "edit", QJsonObject { { "keep", QJsonArray::fromStringList(smallest) } } } },
                           false, false },
        { "an error", error, true, false },
        { "{}", body(QJsonObject()), readingFails(reading, emptied), false } };
    if (o.rest()) {
        // A list arrives as {"_array": [...]}: none of what is read is there. A body that is no
        // JSON is taken only where nothing is read of it.
        out << Shape { "a list", body(QJsonArray()), readingFails(reading, emptied), false }
            << Shape { "an empty body", body(QString(), "text/plain"), !reading.reads.isEmpty(), false }
            << Shape { "a plain text", body(QStringLiteral("OK"), "text/plain"), !reading.reads.isEmpty(),
                   false };
    }
    // A list the reading reads, and the rows inside it.
    const auto listOf = [&reading](const QString& field) -> const ReplyShows::Reads* {
        for (const ReplyShows::Reads& r : reading.reads) {
            if (r.kind == Kind::List && under(field, text(r.path)))
                return &r;
        }
        return nullptr;
    };
    for (const QString& f : fields) {
        if (const ReplyShows::Reads* list = listOf(f)) {
            // The members of the rows a list draws, each left out of every row.
            if (list->key)
                out << Shape { "every row of " + text(list->path) + " without "
                        + f.mid(qstrlen(list->path) + 1),
                    edit(f, { { "op", "drop" } }), readingFails(reading, {}, f) };
            continue;
        }
        if (roots.size() != 1 || roots.first() != f)
            out << Shape { "without " + f, edit(f, { { "op", "drop" } }),
                readingFails(reading, { { f, ReplyShows::Missing } }) };
        // Null tells from missing only where something is read.
        if (reaches(reading, f))
            out << Shape { f + " null", edit(f, { { "op", "null" } }),
                readingFails(reading, { { f, ReplyShows::Null } }) };
    }
    for (const ReplyShows::Reads& r : reading.reads) {
        const QString path = text(r.path);
        if (r.kind != Kind::Value && r.kind != Kind::Refusal)
            out << Shape { path + " of another kind", edit(path, { { "value", otherKind(r.kind) } }),
                readingFails(reading, { { path, ReplyShows::OtherKind } }) };
        if (r.kind == Kind::List) {
            out << Shape { "no rows in " + path, edit(path, { { "op", "empty" } }),
                readingFails(reading, { { path, ReplyShows::Nothing } }) };
            if (r.key) {
                // A row that cannot be drawn is left out beside the others; with none else the
                // list is not read.
                out << Shape { "a null row in " + path,
                    edit(path, { { "op", "append" }, { "value", QJsonValue() } }), false }
                    << Shape { "a row of " + path + " without " + text(r.key),
                           edit(path,
                               { { "op", "append_without" },
                                   { "member",
                                       QJsonArray::fromStringList(text(r.key).split(QLatin1Char('|'))) } }),
                           false }
                    << Shape { path + " holding only a null row",
                           edit(path, { { "op", "only" }, { "value", QJsonValue() } }), true };
            }
        }
        if (r.kind == Kind::Flag)
            out << Shape { path + " false", edit(path, { { "value", false } }),
                readingFails(reading, { { path, ReplyShows::Nothing } }) };
        if (r.kind == Kind::Count)
            out << Shape { path + " 0", edit(path, { { "value", 0 } }),
                readingFails(reading, { { path, ReplyShows::Nothing } }) };
    }
    for (Shape& s : out) {
        if (o.ownRule.contains(s.name))
            s.fails = !s.fails;
        if (!o.unread.isEmpty())
            s.fails = false;
    }
    return out;
}

} // namespace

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
                 "PlantedSend.cpp: a document built by concatenation",
                 "PlantedSend.cpp: an operation without a name",
                 "PlantedSend.cpp: plantedLowerCase (1 in the code, 0 rows)",
                 "planted.graphql: PlantedFromAResource (1 in the code, 0 rows)",
                 "PlantedPage.qml: a request from QML", "1 REST request(s) of PlantedSend.cpp, 0 rows",
                 "PlantedManager.cpp" })
            QVERIFY2(found.contains(QLatin1String(form)),
                qPrintable(QStringLiteral("not seen: %1\nseen:\n%2").arg(form, found)));
        // By value and under another name: both of its requests are counted.
        QCOMPARE(planted.rawByFile.value("PlantedManager.cpp"), 2);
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
        QVERIFY2(!QDir(folder).entryList({ QStringLiteral("*.jsonl") }, QDir::Files).isEmpty(),
            "no test recorded what it asked");
        const QStringList missing = askedWithoutRows(folder);
        QVERIFY2(missing.isEmpty(), qPrintable("asked, without rows: " + missing.join(", ")));
    }

    // An operation or a path the sandbox was asked for that no row drives, planted: both fail
    // the check; what has rows, or is read elsewhere, does not.
    void theAskedCheckSeesWhatHasNoRows()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile planted(folder.filePath("planted.jsonl"));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("{\"op\": \"GetCalls\"}\n{\"op\": \"PlantedOperation\"}\n{\"path\": \"/webrtc/ice\"}\n"
                      "{\"path\": \"/callctl/orvix/merge-into-call\"}\n{\"path\": \"/campaign/planted\"}\n");
        planted.close();
        QCOMPARE(askedWithoutRows(folder.path()),
            (QStringList { "PlantedOperation (planted.jsonl)", "/campaign/planted (planted.jsonl)" }));
    }

private:
    /// What the sandbox was asked for, as its traffic files in `folder` list, that no row drives
    /// and nothing reads elsewhere.
    static QStringList askedWithoutRows(const QString& folder)
    {
        QSet<QString> known;
        for (const Operation& o : operations())
            known << o.match;
        QStringList elsewhere = kNoRequest;
        for (const ReadElsewhere& e : readElsewhere())
            elsewhere << e.paths;
        QStringList missing;
        for (const QString& name : QDir(folder).entryList({ QStringLiteral("*.jsonl") }, QDir::Files)) {
            QFile f(folder + QLatin1Char('/') + name);
            if (!f.open(QIODevice::ReadOnly))
                missing << name + ": not readable";
            for (const QByteArray& line : f.readAll().split('\n')) {
                const QJsonObject asked = QJsonDocument::fromJson(line).object();
                if (asked.isEmpty())
                    continue;
                const QString what = asked.value("op").toString(asked.value("path").toString());
                const bool read = known.contains(what)
                    || std::any_of(elsewhere.cbegin(), elsewhere.cend(), [&what](const QString& p) {
                           return p.endsWith(QLatin1Char('/')) ? what.startsWith(p) : what == p;
                       });
                const QString where = what + " (" + name + ")";
                if (!read && !missing.contains(where))
                    missing << where;
            }
        }
        return missing;
    }

    /// What a scan found that the rows do not cover; of the whole product, also the rows and the
    /// requests read elsewhere that name nothing it found.
    static QStringList withoutRows(const Scan& sent, bool product = true)
    {
        QHash<QString, int> documentRows;
        QHash<QString, int> restRows;
        for (const Operation& o : operations()) {
            if (o.rest())
                ++restRows[o.sentFrom];
            else
                ++documentRows[o.sentFrom + ": " + o.match];
        }
        QStringList missing = sent.faults;
        const QHash<QString, int> documents = sent.documentsByFile();
        for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
            if (documentRows.value(it.key()) != it.value())
                missing << QStringLiteral("%1 (%2 in the code, %3 rows)")
                               .arg(it.key())
                               .arg(it.value())
                               .arg(documentRows.value(it.key()));
        }
        for (auto it = documentRows.cbegin(); it != documentRows.cend(); ++it) {
            if (!documents.contains(it.key()) && product)
                missing << QStringLiteral("%1 (rows, none in the code)").arg(it.key());
        }
        for (auto it = sent.restByFile.cbegin(); it != sent.restByFile.cend(); ++it) {
            if (restRows.value(it.key()) != it.value())
                missing << QStringLiteral("%1 REST request(s) of %2, %3 rows")
                               .arg(it.value())
                               .arg(it.key())
                               .arg(restRows.value(it.key()));
        }
        QHash<QString, int> elsewhere;
        for (const ReadElsewhere& e : readElsewhere()) {
            elsewhere.insert(QString::fromLatin1(e.file), e.requests);
            const QStringList test = QString::fromLatin1(e.test).split(QStringLiteral(": "));
            QFile source(QStringLiteral(ORVIX_SOURCE_DIR "/") + test.first());
            if (!source.open(QIODevice::ReadOnly)
                || !source.readAll().contains(("void " + test.last() + "()").toUtf8()))
                missing << QStringLiteral("%1: no test %2").arg(e.file, e.test);
        }
        for (auto it = sent.rawByFile.cbegin(); it != sent.rawByFile.cend(); ++it) {
            if (elsewhere.value(it.key()) != it.value())
                missing << QStringLiteral("%1 request(s) straight through a network manager in %2")
                               .arg(it.value())
                               .arg(it.key());
        }
        if (product) {
            for (auto it = elsewhere.cbegin(); it != elsewhere.cend(); ++it) {
                if (sent.rawByFile.value(it.key()) != it.value())
                    missing << QStringLiteral("%1: %2 request(s) listed as read elsewhere, %3 in the code")
                                   .arg(it.key())
                                   .arg(it.value())
                                   .arg(sent.rawByFile.value(it.key()));
            }
        }
        missing.sort();
        return missing;
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestEveryReply)
#include "tst_EveryReply.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Every operation the client sends, read from its sources (each GraphQL document and each REST
// request, per source file), driven through its service against the sandbox with its answer
// replaced: a read answered without what it reads (an empty answer, one of its fields missing or
// null or of another kind, no rows where rows must come) takes its failure path, and a write
// answered without showing it done (the same, its flag false) is never reported done. A list that
// may be empty is read as none, and an answer documented as carrying nothing is taken. The answer
// as served, and an error, show each driver can tell the two apart.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "AuthService.h"
#include "Endpoints.h"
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

using namespace EveryReply;

namespace {

const QStringList kProductFolders { "app", "availability", "call", "dialer", "incoming", "media", "records",
    "update" };

/// What the product's sources send, per source file: each GraphQL document by its operation's
/// name, and the number of REST requests through the backend client and of requests made
/// straight through the network manager.
struct InTheCode
{
    QHash<QString, int> documents; ///< "file: name" → how many documents there
    QHash<QString, int> restByFile;
    QHash<QString, int> rawByFile;
};

InTheCode sentByTheCode()
{
    static const QRegularExpression document(
        QStringLiteral("\\b(?:query|mutation|subscription)\\s+([A-Z]\\w*)\\s*[({]"));
    static const QRegularExpression rest(QStringLiteral("(?:->|\\.)(?:postJson|getJson|postWithApiKey)\\("));
    static const QRegularExpression raw(
        QStringLiteral("\\b\\w*(?:nam|network|manager)\\w*\\s*->\\s*(?:get|post|put|head|deleteResource|"
                       "sendCustomRequest)\\("),
        QRegularExpression::CaseInsensitiveOption);
    InTheCode out;
    for (const QString& folder : kProductFolders) {
        QDirIterator it(QStringLiteral(ORVIX_SOURCE_DIR "/") + folder, { "*.cpp", "*.h" }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The client itself defines them.
            if (path.endsWith(QLatin1String("/GraphQLClient.cpp"))
                || path.endsWith(QLatin1String("/GraphQLClient.h")))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            const QString file = QFileInfo(path).fileName();
            for (auto m = document.globalMatch(text); m.hasNext();)
                ++out.documents[file + ": " + m.next().captured(1)];
            const auto count = [&text](const QRegularExpression& re) {
                int n = 0;
                for (auto m = re.globalMatch(text); m.hasNext(); m.next())
                    ++n;
                return n;
            };
            if (const int n = count(rest); n > 0)
                out.restByFile.insert(file, n);
            if (const int n = count(raw); n > 0)
                out.rawByFile.insert(file, n);
        }
    }
    return out;
}

/// Requests made straight through the network manager: none answers with the backend's JSON,
/// each is read by its own rule, and the test named covers what a bad answer does.
struct ReadElsewhere
{
    const char* file;
    int requests;
    const char* why;
    const char* test; ///< "tests/…/tst_X.cpp: function"
};
const ReadElsewhere kReadElsewhere[] {
    { "GrpcWebNotificationClient.cpp", 2,
        "the notification stream's registration and heartbeat acknowledgement: gRPC-web frames and "
        "trailers, a failure reconnects",
        "tests/incoming/tst_GrpcWebNotificationClient.cpp: aFailingAddConnectionIsNotConnected" },
    { "IceServerCache.cpp", 2,
        "the media bridge's ICE servers, prefetched and asked at connect time: a failed or unreadable "
        "list leaves the cache",
        "tests/media/tst_IceServerCache.cpp: prefetchFailuresLeaveCache" },
    { "WebRtcTransport.cpp", 1, "the WebRTC offer: the media session's own handshake",
        "tests/media/tst_WebRtcTransportLive.cpp: offerReplyFailures" },
    { "LinuxUpdater.cpp", 1, "the update feed: a manifest checked field by field",
        "tests/update/tst_UpdateCheck.cpp: answerThatIsNoManifest" },
    { "VerifiedDownload.cpp", 1, "the update archive: its size and digest decide",
        "tests/update/tst_UpdateDownload.cpp: failures" },
};

/// The cases the table was made for, its first rows: a customer's record, an agent's fields and
/// the brief that could not be read, lists answered null, features and overrides without rows,
/// a merge, an import and the writes on a row answered without their result, and a call's detail
/// without one of its parts.
const QStringList kNamedFirst { "GetProspect", "AgentSchema", "PreCallBrief", "GetCalls", "GetCallsByPhone",
    "FollowUps", "ClientFeatures", "MemberOverride", "merge-into-call", "ImportProspects", "FollowUpDone",
    "EnableInbound", "DisableInbound", "UnassignInbound", "GetCallDetail" };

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

QJsonObject body(const QJsonValue& b)
{
    return { { "body", b } };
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
};

/// The answers a row gives an operation; the first is the answer as served. An answer that
/// reaches the service as another row's does is left out: after the GraphQL client, "data" null,
/// "errors" empty and, for an operation with one root, the root missing are the empty answer, and
/// a web page with 200 or a JSON null is an error with no data (tst_GraphQLClient shows both).
QList<Shape> shapesOf(const Operation& o)
{
    const QJsonObject error = o.rest()
        ? QJsonObject { { "status", 503 }, { "body", QJsonObject { { "error", "The service is down." } } } }
        : QJsonObject { { "error", "The service is down." } };
    QList<Shape> out { { "as served", {} }, { "an error", error }, { "{}", body(QJsonObject()) } };
    const QStringList roots = o.fields.filter(QRegularExpression(QStringLiteral("^[^.]+$")));
    for (const QString& f : o.fields) {
        if (o.rest() || roots.size() != 1 || roots.first() != f)
            out << Shape { "without " + f, edit(f, { { "op", "drop" } }) };
        out << Shape { f + " null", edit(f, { { "op", "null" } }) };
    }
    // A number is of no kind the first field is read as: an object, a list, a text or a flag.
    if (!o.fields.isEmpty())
        out << Shape { o.fields.first() + " of another kind", edit(o.fields.first(), { { "value", 7 } }) };
    for (const QString& f : o.rows)
        out << Shape { "no rows in " + f, edit(f, { { "op", "empty" } }) };
    for (const QString& f : o.mayBeEmpty)
        out << Shape { "none in " + f, edit(f, { { "op", "empty" } }) };
    if (!o.flag.isEmpty())
        out << Shape { o.flag + " false", edit(o.flag, { { "value", false } }) };
    return out;
}

/// Whether the service is to report the shape as a failure.
bool fails(const Operation& o, const QString& shape)
{
    return shape != QLatin1String("as served") && o.unread.isEmpty() && !o.taken.contains(shape)
        && !shape.startsWith(QLatin1String("none in "));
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

    // A new operation in the code, another document of one, or another request, needs its rows
    // here: counted per source file.
    void everyOperationSentHasRows()
    {
        if (production())
            QSKIP("the production run drives only what is sent to the production endpoint");
        const InTheCode sent = sentByTheCode();
        QVERIFY2(sent.documents.size() > 40, "the sources were not read");
        QHash<QString, int> documentRows;
        QHash<QString, int> restRows;
        for (const Operation& o : operations()) {
            QVERIFY2(!o.sentFrom.isEmpty(), qPrintable(o.name));
            if (o.rest())
                ++restRows[o.sentFrom];
            else
                ++documentRows[o.sentFrom + ": " + o.match];
        }
        QStringList missing;
        for (auto it = sent.documents.cbegin(); it != sent.documents.cend(); ++it) {
            if (documentRows.value(it.key()) != it.value())
                missing << QStringLiteral("%1 (%2 in the code, %3 rows)")
                               .arg(it.key())
                               .arg(it.value())
                               .arg(documentRows.value(it.key()));
        }
        for (auto it = documentRows.cbegin(); it != documentRows.cend(); ++it) {
            if (!sent.documents.contains(it.key()))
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
        for (const ReadElsewhere& e : kReadElsewhere) {
            elsewhere.insert(QString::fromLatin1(e.file), e.requests);
            const QStringList test = QString::fromLatin1(e.test).split(QStringLiteral(": "));
            QFile source(QStringLiteral(ORVIX_SOURCE_DIR "/") + test.first());
            QVERIFY2(source.open(QIODevice::ReadOnly), e.test);
            QVERIFY2(source.readAll().contains(("void " + test.last() + "()").toUtf8()), e.test);
        }
        if (sent.rawByFile != elsewhere)
            missing << QStringLiteral("requests straight through the network manager: %1")
                           .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantHash([&] {
                               QVariantHash h;
                               for (auto it = sent.rawByFile.cbegin(); it != sent.rawByFile.cend(); ++it)
                                   h.insert(it.key(), it.value());
                               return h;
                           }()))
                                                      .toJson(QJsonDocument::Compact)));
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable("without rows: " + missing.join(", ")));
    }

    void eachAnswerIsReadForWhatItShows_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shape");
        for (const Operation& o : operations()) {
            if (o.production != production())
                continue;
            for (const Shape& shape : shapesOf(o))
                QTest::newRow(qPrintable(o.name + ": " + shape.name)) << o.name << shape.answer << shape.name;
        }
    }

    void eachAnswerIsReadForWhatItShows()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shape);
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
        const bool expected = fails(*o, shape);
        QVERIFY2(*probe.failed() == expected,
            expected                       ? "the answer was taken as done"
                : !o->unread.isEmpty()     ? "an answer that is not read changed what the service did"
                : o->taken.contains(shape) ? qPrintable("taken as the service documents it (" + o->takenWhy
                      + "), the answer was taken as a failure")
                                           : "the answer was taken as a failure");
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestEveryReply)
#include "tst_EveryReply.moc"

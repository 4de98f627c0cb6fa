// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Every operation the client sends, read from its sources (every GraphQL operation's name, every
// REST request the services post), driven through its service against the sandbox with its
// answer replaced: a read answered without what it reads (an empty answer, data null, errors
// empty, one of its fields missing or null, no rows where rows must come, a web page with 200)
// takes its failure path, and a write answered without showing it done (the same, its flag false,
// or null) is never reported done. The answer as served, and an error, show each driver can tell
// the two apart.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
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

/// What the product's sources send: GraphQL operation names, and per source file the number of
/// REST requests it posts through the backend client.
struct InTheCode
{
    QSet<QString> operations;
    QHash<QString, int> restByFile;
};

InTheCode sentByTheCode()
{
    static const QRegularExpression document(
        QStringLiteral("\\b(?:query|mutation|subscription)\\s+([A-Z]\\w*)\\s*[({]"));
    static const QRegularExpression rest(QStringLiteral("(?:->|\\.)(?:postJson|getJson|postWithApiKey)\\("));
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
            for (auto m = document.globalMatch(text); m.hasNext();)
                out.operations.insert(m.next().captured(1));
            int posts = 0;
            for (auto m = rest.globalMatch(text); m.hasNext(); m.next())
                ++posts;
            if (posts > 0)
                out.restByFile.insert(QFileInfo(path).fileName(), posts);
        }
    }
    return out;
}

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

/// The answers a row gives an operation; the first is the answer as served.
QList<Shape> shapesOf(const Operation& o)
{
    const QJsonObject error = o.rest()
        ? QJsonObject { { "status", 503 }, { "body", QJsonObject { { "error", "The service is down." } } } }
        : QJsonObject { { "error", "The service is down." } };
    QList<Shape> out { { "as served", {} }, { "an error", error }, { "{}", body(QJsonObject()) },
        { "data null", body(QJsonObject { { "data", QJsonValue() } }) },
        { "errors empty", body(QJsonObject { { "errors", QJsonArray() } }) } };
    for (const QString& f : o.fields) {
        out << Shape { "without " + f, edit(f, { { "op", "drop" } }) };
        out << Shape { f + " null", edit(f, { { "op", "null" } }) };
    }
    for (const QString& f : o.rows)
        out << Shape { "no rows in " + f, edit(f, { { "op", "empty" } }) };
    if (!o.flag.isEmpty()) {
        out << Shape { o.flag + " false", edit(o.flag, { { "value", false } }) };
        out << Shape { "null", body(QJsonValue()) };
    }
    out << Shape { "a web page with 200",
        { { "body", "<html><body>Sign in to continue</body></html>" }, { "content_type", "text/html" } } };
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

    // A new operation in the code, or another REST request, needs its rows here.
    void everyOperationSentHasRows()
    {
        if (production())
            QSKIP("the production run drives only what is sent to the production endpoint");
        const InTheCode sent = sentByTheCode();
        QVERIFY2(sent.operations.size() > 40, "the sources were not read");
        QStringList missing;
        for (const QString& name : sent.operations) {
            if (!operation(name))
                missing << name;
        }
        QHash<QString, int> restRows;
        for (const Operation& o : operations()) {
            if (o.rest())
                ++restRows[o.sentFrom];
        }
        for (auto it = sent.restByFile.cbegin(); it != sent.restByFile.cend(); ++it) {
            if (restRows.value(it.key()) < it.value())
                missing << QStringLiteral("%1 REST request(s) of %2").arg(it.value()).arg(it.key());
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable("without rows: " + missing.join(", ")));
    }

    void eachAnswerIsReadForWhatItShows_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("shape");
        for (const Operation& o : operations()) {
            if (o.production != production())
                continue;
            const QList<Shape> shapes = shapesOf(o);
            for (qsizetype i = 0; i < shapes.size(); ++i)
                QTest::newRow(qPrintable(o.name + ": " + shapes.at(i).name))
                    << o.name << shapes.at(i).answer << (i > 0 && o.unread.isEmpty()) << shapes.at(i).name;
        }
    }

    void eachAnswerIsReadForWhatItShows()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, fails);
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
        if (o->pending.contains(shape))
            QEXPECT_FAIL("", qPrintable(o->pendingWhy), Continue);
        QVERIFY2(*probe.failed() == fails,
            fails                     ? "the answer was taken as done"
                : o->unread.isEmpty() ? "the answer as served was taken as a failure"
                                      : "an answer that is not read changed what the service did");
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestEveryReply)
#include "tst_EveryReply.moc"

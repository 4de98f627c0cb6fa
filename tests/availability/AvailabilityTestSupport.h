// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "AuthService.h"
#include "CapSolver.h"
#include "GraphQLClient.h"
#include "MeteredNetworkAccessManager.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"

/// What the availability and permissions tests share: a signed-in session against the sandbox,
/// the requests it recorded, scripted replies, and a capture of the log.
namespace AvailabilityTest {

/// The sandbox's test agent and the accounts of sandbox/fixtures/availability.json.
inline const QString kAgentId = QStringLiteral("3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10");
inline const QString kNorthwind = QStringLiteral("9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93");
inline const QString kAcme = QStringLiteral("c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57");
inline const QString kTableMappingId = QStringLiteral("0e7a4c1d-93b2-4f65-8d2a-5c1e7b9f3a04");
inline const QString kLegacyMappingId = QStringLiteral("5b8d2f6e-1a3c-4e7b-9d0f-2c4a6e8b0d13");
inline const QString kRbacMappingId = QStringLiteral("a2c4e6f8-0b1d-4f3a-8c5e-7a9b1d3f5e60");
inline const QString kBuiltInApiKey = QStringLiteral("k7m2pq9xw4z");
inline const QString kSetAvailability = QStringLiteral("/kestrin/set_availability");

inline QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

/// {"data": {root: value}}, a scripted GraphQL answer.
inline QJsonObject reply(const QString& root, const QJsonValue& value)
{
    return QJsonObject { { QStringLiteral("data"), QJsonObject { { root, value } } } };
}

/// The backend's answer to a document it does not know.
inline QString schemaError(const QString& field)
{
    return QStringLiteral("field '%1' not found in type: 'query_root'").arg(field);
}

/// One request as the sandbox received it.
struct Sent
{
    QString op; // GraphQL operation name, empty for REST
    QString path;
    QString query; // URL query, as sent
    QJsonObject headers;
    QByteArray rawBody;
    QJsonObject body;

    QString header(const QString& name) const
    {
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value().toString();
        }
        return QString();
    }
    QString bearer() const { return header(QStringLiteral("Authorization")).mid(7); }
    QJsonObject variables() const { return body.value(QStringLiteral("variables")).toObject(); }
};

inline Sandbox& sandbox()
{
    return SandboxTestMain::sandbox();
}

/// Requests recorded since the last reset, oldest first; only those of `opOrPath` when given.
inline QList<Sent> sent(const QString& opOrPath = QString())
{
    QList<Sent> out;
    for (const QJsonValue& v : sandbox().requests()) {
        const QJsonObject r = v.toObject();
        Sent s;
        s.op = r.value(QStringLiteral("op")).toString();
        s.path = r.value(QStringLiteral("path")).toString();
        s.query = r.value(QStringLiteral("query")).toString();
        s.headers = r.value(QStringLiteral("headers")).toObject();
        s.rawBody = r.value(QStringLiteral("body")).toString().toUtf8();
        s.body = QJsonDocument::fromJson(s.rawBody).object();
        if (opOrPath.isEmpty() || s.op == opOrPath || s.path == opOrPath)
            out.append(s);
    }
    return out;
}

inline int count(const QString& opOrPath)
{
    return int(sent(opOrPath).size());
}

/// The GraphQL operations sent, in order, keeping only those named in `only` when given.
inline QStringList ops(const QStringList& only = {})
{
    QStringList out;
    for (const Sent& s : sent()) {
        if (!s.op.isEmpty() && (only.isEmpty() || only.contains(s.op)))
            out.append(s.op);
    }
    return out;
}

inline void fault(QJsonObject spec, const QString& match, int times = 1)
{
    spec.insert(QStringLiteral("match"), match);
    spec.insert(QStringLiteral("times"), times);
    sandbox().fault(spec);
}

/// Scripts the reply body of the next `times` requests of an operation or path.
inline void script(const QString& match, const QJsonObject& body, int times = 1)
{
    fault({ { QStringLiteral("body"), body } }, match, times);
}

inline void fail(const QString& match, const QString& message, int times = 1)
{
    fault({ { QStringLiteral("error"), message } }, match, times);
}

inline void delay(const QString& match, int ms, int times = 1)
{
    fault({ { QStringLiteral("delay_ms"), ms } }, match, times);
}

/// Waits until the sandbox has seen no new request for `quietMs` (every chain of requests and
/// replies has run out).
inline bool quiet(int quietMs = 300, int timeoutMs = 15000)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    still.start();
    qsizetype last = -1;
    while (total.elapsed() < timeoutMs) {
        const qsizetype n = sandbox().requests().size();
        if (n != last) {
            last = n;
            still.restart();
        } else if (still.elapsed() >= quietMs) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

/// What the routing service holds: {"devices": {...}, "applied": [...], "acks": [...]}.
inline QJsonObject kestrinState()
{
    QNetworkAccessManager nam;
    QNetworkReply* r = nam.get(QNetworkRequest(QUrl(sandbox().url(QStringLiteral("admin")) + "kestrin")));
    QSignalSpy done(r, &QNetworkReply::finished);
    done.wait(5000);
    const QJsonObject state = QJsonDocument::fromJson(r->readAll()).object();
    delete r;
    return state;
}

/// Every message logged while it lives (passed on to the test's own handler as well).
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        previous() = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous()); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    bool contains(const QString& text) const
    {
        for (const QString& line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        lines().append(message);
        if (previous())
            previous()(type, context, message);
    }
};

/// The sandbox's test agent signed in through the backend, with real tokens in a Store.
class Session
{
public:
    explicit Session(QObject* parent)
    {
        m_gql = new GraphQLClient(&m_nam, parent);
        m_gql->setTransferTimeout(5000);
        m_store = new Store(parent);
        m_auth = new AuthService(m_gql, new CapSolver(m_gql, parent), m_store, parent);
    }

    /// Resets the sandbox and the settings these services keep, then signs in again.
    bool restart()
    {
        sandbox().reset();
        m_store->tenantId.clear();
        m_store->tenantToken.clear();
        m_store->setPresenceMode(QStringLiteral("away"));
        QSignalSpy in(m_auth, &AuthService::loggedIn);
        m_auth->verifyOtp(QStringLiteral("+919800000001"), QStringLiteral("123456"));
        if (!in.wait(10000) || m_store->userId() != kAgentId)
            return false;
        m_store->setPreferredAdminId(QString());
        m_store->clearDialerAccessCache();
        m_gql->setTransferTimeout(5000);
        sandbox().reset(); // forget the sign-in's own requests; the token stays valid
        return true;
    }

    /// A token of the agent minted for an administrator's account, straight from the backend.
    QString accountToken(const QString& adminId)
    {
        QString token;
        bool done = false;
        m_gql->request(sandbox().url(QStringLiteral("gql")),
            QStringLiteral("mutation RbacSwitchToAdmin($target_admin_id: uuid!) { rbac_switch_to_admin("
                           "request: { target_admin_id: $target_admin_id }) { auth_token id } }"),
            { { QStringLiteral("target_admin_id"), adminId } }, m_store->authToken(),
            [&](const QJsonObject& data, const QString&) {
                token = data.value(QStringLiteral("rbac_switch_to_admin"))
                            .toObject()
                            .value(QStringLiteral("auth_token"))
                            .toString();
                done = true;
            });
        return QTest::qWaitFor([&] { return done; }, 5000) ? token : QString();
    }

    GraphQLClient* gql() const { return m_gql; }
    Store* store() const { return m_store; }
    QString ownToken() const { return m_store->authToken(); }

private:
    MeteredNetworkAccessManager m_nam;
    GraphQLClient* m_gql;
    Store* m_store;
    AuthService* m_auth;
};

} // namespace AvailabilityTest

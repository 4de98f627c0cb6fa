// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "AuthService.h"
#include "CapSolver.h"
#include "GraphQLClient.h"
#include "MeteredNetworkAccessManager.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"

/// What the dialer tests share: a signed-in session against the sandbox, and the requests the
/// sandbox recorded, read back as operation, bearer token and variables.
namespace DialerTest {

/// The sandbox's test agent and the accounts and rows of its fixtures (sandbox/fixtures/dialer_*.json).
inline const QString kAgentId = QStringLiteral("3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10");
inline const QString kNorthwind = QStringLiteral("9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93");
inline const QString kTokenBangalore = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
inline const QString kTokenMumbai = QStringLiteral("eb111e97-1cda-5935-95ca-85d5ff12c3c4");
inline const QString kTokenHyderabad = QStringLiteral("99c4d4ea-f3a0-58ac-9dfc-36b275c0dda3");
inline const QString kTokenKolkata = QStringLiteral("13026e8c-f041-5fdf-9733-994c5a77f03f");
inline const QString kAgentPriya = QStringLiteral("602cb6bf-4222-53e3-905d-1f7650a42de7");
inline const QString kAgentKabir = QStringLiteral("992e3f87-a65e-5469-8637-96dc8a0aa9ed");

inline QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

inline QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

/// One request as the sandbox received it.
struct Sent
{
    QString op; // GraphQL operation name, empty for REST
    QString path;
    QString authorization; // the whole header, empty when none came
    QJsonObject body;
    QJsonObject variables() const { return body.value(QStringLiteral("variables")).toObject(); }
    QString bearer() const { return authorization.mid(7); }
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
        s.authorization
            = r.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString();
        s.body = QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8()).object();
        if (opOrPath.isEmpty() || s.op == opOrPath || s.path == opOrPath)
            out.append(s);
    }
    return out;
}

inline int count(const QString& opOrPath)
{
    return int(sent(opOrPath).size());
}

/// Scripts the reply of the next `times` requests of an operation or path.
inline void script(const QString& match, const QJsonObject& reply, int times = 1)
{
    sandbox().fault(QJsonObject { { QStringLiteral("match"), match }, { QStringLiteral("body"), reply },
        { QStringLiteral("times"), times } });
}

inline void fail(const QString& match, const QString& message, int times = 1)
{
    sandbox().fault(QJsonObject { { QStringLiteral("match"), match }, { QStringLiteral("error"), message },
        { QStringLiteral("times"), times } });
}

inline void delay(const QString& match, int ms, int times = 1)
{
    sandbox().fault(QJsonObject { { QStringLiteral("match"), match }, { QStringLiteral("delay_ms"), ms },
        { QStringLiteral("times"), times } });
}

inline QStringList keys(const QVariantList& list, const char* key = "id")
{
    QStringList out;
    for (const QVariant& v : list)
        out.append(v.toMap().value(QLatin1String(key)).toString());
    return out;
}

/// The sandbox's test agent signed in through the backend, with real tokens in a Store.
class Session
{
public:
    Session(QObject* parent)
    {
        m_gql = new GraphQLClient(&m_nam, parent);
        m_gql->setTransferTimeout(5000);
        m_store = new Store(parent);
        m_auth = new AuthService(m_gql, new CapSolver(m_gql, parent), m_store, parent);
    }

    /// Resets the sandbox, clears the session tenant and signs in again.
    bool restart()
    {
        sandbox().reset();
        m_store->tenantId.clear();
        m_store->tenantToken.clear();
        QSignalSpy in(m_auth, &AuthService::loggedIn);
        m_auth->verifyOtp(QStringLiteral("+919800000001"), QStringLiteral("123456"));
        return in.wait(10000) && m_store->userId() == kAgentId;
    }

    GraphQLClient* gql() const { return m_gql; }
    Store* store() const { return m_store; }
    QString ownToken() const { return m_store->authToken(); }
    QString ownBearer() const { return QStringLiteral("Bearer ") + m_store->authToken(); }

private:
    MeteredNetworkAccessManager m_nam;
    GraphQLClient* m_gql;
    Store* m_store;
    AuthService* m_auth;
};

} // namespace DialerTest

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AgentSession.h"

#include <QJsonObject>
#include <QTest>

#include "AuthService.h"
#include "CapSolver.h"
#include "GraphQLClient.h"
#include "Sandbox.h"
#include "SandboxHelpers.h"
#include "Store.h"
#include "TestWaits.h"

// Signs a test agent in to the sandbox and hands out tokens for it. The AuthService, the captcha
// solver and accountToken() share one GraphQL client, which sends through m_nam, so
// waitForReplies() sees the requests of them all. The sign-in's results are read back from
// m_store, so restart() has to succeed before ownToken() or accountToken() is of use.
AgentSession::AgentSession(QObject* parent)
{
    m_gql = new GraphQLClient(&m_nam, parent);
    m_gql->setTransferTimeout(TestWaits::kCeilingMs);
    m_store = new Store(parent);
    m_auth = new AuthService(m_gql, new CapSolver(m_gql, parent), m_store, parent);
}

bool AgentSession::restart()
{
    // Requests the previous case sent just before it ended may still be on their way; let them
    // land first, so that they are wiped with the rest instead of counted by the next case.
    Sandbox& sandbox = SandboxHelpers::sandbox();
    int seen = -1;
    // Stops once two looks 50 ms apart find the same count: 3, 5, 5 ends on the third look. Twenty
    // rounds cap the wait at about a second.
    for (int i = 0; i < 20; ++i) {
        const int now = int(sandbox.requests().size());
        if (now == seen)
            break;
        seen = now;
        QTest::qWait(50);
    }
    sandbox.reset();
    m_store->tenantId.clear();
    m_store->tenantToken.clear();
    return SandboxHelpers::signIn(*m_auth) && m_store->userId() == SandboxHelpers::kAgentId;
}

bool AgentSession::waitForReplies() const
{
    return TestWaits::until([this] { return m_nam.pendingReplies() == 0; });
}

QString AgentSession::ownToken() const
{
    return m_store->authToken();
}

// The token is only returned, not put in the Store, so the session goes on as the agent itself.
QString AgentSession::accountToken(const QString& adminId)
{
    QString token;
    bool done = false;
    m_gql->request(SandboxHelpers::sandbox().url(QStringLiteral("gql")),
        QStringLiteral("mutation RbacSwitchToAdmin($target_admin_id: uuid!) { rbac_switch_to_admin("
                       "request: { target_admin_id: $target_admin_id }) { auth_token id } }"),
        { { QStringLiteral("target_admin_id"), adminId } }, m_store->authToken(),
        [&](const QJsonObject& data, const QString&) {
            // A reply without these fields reads as an empty string, so a refused switch ends the
            // wait at once with an empty token.
            token = data.value(QStringLiteral("rbac_switch_to_admin"))
                        .toObject()
                        .value(QStringLiteral("auth_token"))
                        .toString();
            done = true;
        });
    return QTest::qWaitFor([&] { return done; }, TestWaits::kCeilingMs) ? token : QString();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

#include "MeteredNetworkAccessManager.h"

class AuthService;
class GraphQLClient;
class QObject;
class Store;

/// The sandbox's test agent signed in through the backend, with real tokens in a Store. The
/// GraphQL client (a transfer timeout of the tests' wait ceiling), the Store and the AuthService
/// are children of parent.
class AgentSession
{
public:
    explicit AgentSession(QObject* parent);
    AgentSession(const AgentSession&) = delete;
    AgentSession& operator=(const AgentSession&) = delete;

    /// Resets the sandbox, clears the session tenant and signs in again; true when the test
    /// agent is signed in.
    bool restart();

    GraphQLClient* gql() const { return m_gql; }
    /// The network access the session's client sends through.
    QNetworkAccessManager* nam() { return &m_nam; }
    Store* store() const { return m_store; }
    AuthService* auth() const { return m_auth; }
    /// The agent's own auth token.
    QString ownToken() const;
    /// A token of the agent minted for an administrator's account, straight from the backend.
    QString accountToken(const QString& adminId);
    /// Requests sent through the session's client and not yet answered.
    int pendingRequests() const { return m_nam.pendingReplies(); }
    /// Waits until every request sent so far through the session's client is answered (its
    /// reply handled, its log lines written); false when some is still out after the wait's ceiling.
    bool waitForReplies() const;

private:
    MeteredNetworkAccessManager m_nam;
    GraphQLClient* m_gql;
    Store* m_store;
    AuthService* m_auth;
};

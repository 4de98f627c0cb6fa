// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "GraphQLClient.h"

class CapSolver;
class Store;

/// Signs an agent in with a mobile number and a one-time code, renews the session's tokens and
/// ends the session on the backend. The session itself lives in the Store. GUI thread only.
class AuthService : public QObject
{
    Q_OBJECT
    /// A code is being requested or verified.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    AuthService(GraphQLClient* gql, CapSolver* cap, Store* store, QObject* parent = nullptr);

    bool busy() const { return m_busy; }

    /// Asks the backend to text a code to `phone` (full number with country code).
    Q_INVOKABLE void sendOtp(const QString& phone);
    /// Exchanges the code for a session.
    Q_INVOKABLE void verifyOtp(const QString& phone, const QString& otp);

    /// Renews the tokens; `done(true)` once new ones are stored. Emits sessionExpired() first when
    /// the backend says the session is gone (ErrorAnswer::endsRenewal); a failure to reach the
    /// backend, a transient answer or the backend's own trouble never does. Calls made while a
    /// renewal is in flight share its outcome (the backend rotates the refresh token).
    void refresh(std::function<void(bool ok)> done);
    /// Tells the backend the session ends; `done` runs in every case, after the reply or at once.
    void logout(std::function<void()> done);

    /// Whether sign-in may skip the captcha: the main endpoint is not the production backend.
    static bool isDevelopmentEndpoint(const QString& endpoint);
    /// The text a failed sign-in request shows: the backend's own words, or, when no answer
    /// came, that the service cannot be reached.
    static QString agentFacingError(const GraphQLClient::Result& result);

signals:
    void busyChanged();
    void otpSent();
    void otpError(const QString& message);
    void loggedIn();
    void loginError(const QString& message);
    void sessionExpired();

private:
    void setBusy(bool busy);
    void finishRefresh(bool ok);

    GraphQLClient* m_gql;
    CapSolver* m_cap;
    Store* m_store;
    bool m_busy = false;
    bool m_solvingCaptcha = false;
    std::vector<std::function<void(bool)>> m_refreshWaiters; // non-empty while a renewal is in flight
};

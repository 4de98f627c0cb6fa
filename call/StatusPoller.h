// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

class DialerService;
class Store;

/// Reads a call's backend status row. The row is visible only to the account that owns the call,
/// so each poll walks the bearer tokens (the call's owner token, the token of the account the
/// call was made under, the agent's own) until one reads it. One walk is in flight at a time: a tick that
/// comes while one runs is skipped, so replies arrive in order and a late one can never move the status back.
/// A walk that hangs (a token whose request never answers) is given up after kWalkLimitMs, so the
/// call's status is never hidden for long. stop() drops the walk in flight. GUI thread only.
class StatusPoller : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWalkLimitMs = 5000;

    StatusPoller(DialerService* dialer, Store* store, QObject* parent = nullptr);

    /// Starts a walk for the call unless one is in flight.
    void poll(const QString& callId, const QString& ownerToken, const QString& accountToken);
    /// Forgets the walk in flight; its replies are dropped.
    void stop();
    bool busy() const { return m_inFlight; }
    /// The tokens a poll walks, in order, each once.
    QStringList tokensFor(const QString& ownerToken, const QString& accountToken) const;

signals:
    /// A token read the row; `status` is as the backend wrote it.
    void statusRead(const QString& callId, const QString& status);

private:
    void tryToken(quint64 walk, const QString& callId, const QStringList& tokens, int index);

    DialerService* m_dialer;
    Store* m_store;
    quint64 m_walk = 0;
    bool m_inFlight = false;
    QElapsedTimer m_walkClock;
};

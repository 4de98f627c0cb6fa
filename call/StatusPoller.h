// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

class DialerService;

/// Reads a call's backend status row with the token of the account that owns the call (the
/// caller asks CallTokens for it). One read is in flight at a time: a tick that comes while one
/// runs is skipped, so replies arrive in order and a late one can never move the status back. A
/// read that hangs is given up after kWalkLimitMs, so the call's status is never hidden for
/// long. stop() drops the read in flight. GUI thread only.
class StatusPoller : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWalkLimitMs = 5000;

    explicit StatusPoller(DialerService* dialer, QObject* parent = nullptr);

    /// Starts a read for the call unless one is in flight; without a token nothing can read the
    /// row, and the next tick tries again.
    void poll(const QString& callId, const QString& token);
    /// Forgets the read in flight; its reply is dropped.
    void stop();
    bool busy() const { return m_inFlight; }

signals:
    /// A token read the row; `status` is as the backend wrote it.
    void statusRead(const QString& callId, const QString& status);

private:
    DialerService* m_dialer;
    quint64 m_walk = 0;
    bool m_inFlight = false;
    QElapsedTimer m_walkClock;
    /// The call whose poll last had no token to go with.
    QString m_saidNoToken;
};

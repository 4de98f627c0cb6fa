// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StatusPoller.h"

#include "DialerService.h"
#include "Guarded.h"
#include "Store.h"

StatusPoller::StatusPoller(DialerService* dialer, Store* store, QObject* parent)
    : QObject(parent)
    , m_dialer(dialer)
    , m_store(store)
{
}

QStringList StatusPoller::tokensFor(const QString& ownerToken, const QString& accountToken) const
{
    QStringList tokens;
    const auto add = [&tokens](const QString& token) {
        if (!token.isEmpty() && !tokens.contains(token))
            tokens << token;
    };
    add(ownerToken);
    add(accountToken);
    if (m_store)
        add(m_store->authToken());
    return tokens;
}

void StatusPoller::poll(const QString& callId, const QString& ownerToken, const QString& accountToken)
{
    if (callId.isEmpty())
        return;
    if (m_inFlight) {
        if (m_walkClock.elapsed() < kWalkLimitMs)
            return;
        qWarning("[Call] status poll got no answer for 5 s — starting over");
        stop();
    }
    m_inFlight = true;
    m_walkClock.start();
    tryToken(++m_walk, callId, tokensFor(ownerToken, accountToken), 0);
}

void StatusPoller::stop()
{
    ++m_walk;
    m_inFlight = false;
}

void StatusPoller::tryToken(quint64 walk, const QString& callId, const QStringList& tokens, int index)
{
    if (index >= tokens.size()) {
        qInfo("[Call] poll status = <empty/hidden> (no token could read the call row)");
        m_inFlight = false;
        return;
    }
    m_dialer->fetchCallStatus(callId,
        guardedBy(this,
            [this, walk, callId, tokens, index](const QString& status, const QString& error) {
                if (walk != m_walk)
                    return;
                if (!error.isEmpty() || status.isEmpty()) {
                    tryToken(walk, callId, tokens, index + 1);
                    return;
                }
                m_inFlight = false;
                emit statusRead(callId, status);
            }),
        tokens.at(index));
}

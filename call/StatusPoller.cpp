// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StatusPoller.h"

#include "DialerService.h"
#include "Guarded.h"

// Requests a call's status from the dialer, one request at a time, and emits statusRead for a
// non-empty answer. Each request takes a new walk number and its reply counts only while that
// number is current, which is how stop() and the time limit discard late replies.
StatusPoller::StatusPoller(DialerService* dialer, QObject* parent)
    : QObject(parent)
    , m_dialer(dialer)
{
}

void StatusPoller::poll(const QString& callId, const QString& token)
{
    if (callId.isEmpty())
        return;
    if (m_inFlight) {
        // The limit is checked only when poll() is called: at 4999 ms the tick is skipped, at 5000
        // ms the same tick drops the old read and goes on to start another.
        if (m_walkClock.elapsed() < kWalkLimitMs)
            return;
        qWarning("[Call] status poll got no answer for 5 s — starting over");
        stop();
    }
    // Said once per call: the poll goes on every tick until a token comes.
    if (token.isEmpty()) {
        if (m_saidNoToken != callId)
            qInfo("[Call] poll status = <empty/hidden> (no token of the call's account)");
        m_saidNoToken = callId;
        return;
    }
    m_inFlight = true;
    m_walkClock.start();
    const quint64 walk = ++m_walk;
    m_dialer->fetchCallStatus(callId,
        guardedBy(this,
            [this, walk, callId](const QString& status, const QString& error) {
                if (walk != m_walk)
                    return;
                // Cleared before the signal, so a directly connected slot may call poll() and
                // start the next read.
                m_inFlight = false;
                if (!error.isEmpty() || status.isEmpty()) {
                    qInfo("[Call] poll status = <empty/hidden> (no token could read the call row)");
                    return;
                }
                emit statusRead(callId, status);
            }),
        token);
}

void StatusPoller::stop()
{
    ++m_walk;
    m_inFlight = false;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HangUpRetry.h"

#include <QDateTime>
#include <QDebug>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "CallStatusWords.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "DialerService.h"
#include "Guarded.h"
#include "KeptFile.h"
#include "LogRedact.h"
#include "Store.h"

QString HangUpRetry::pathFor(Store* store)
{
    return store ? store->privateDir() + QStringLiteral("/hang-ups.json") : QString();
}

HangUpRetry::HangUpRetry(
    DialerService* dialer, Store* store, CallTokens* tokens, const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_dialer(dialer)
    , m_store(store)
    , m_tokens(tokens)
    , m_path(filePath)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HangUpRetry::process);
    // Before the event loop runs: the read is bounded, and what it keeps is known from the start.
    if (!m_path.isEmpty())
        load(KeptFile::read(m_path));
    // A given-up hang-up the file holds is told as it stands from the start, not as a change.
    m_publishedGivenUp = givenUp();
    if (!m_entries.isEmpty())
        QTimer::singleShot(0, this, &HangUpRetry::process);
}

void HangUpRetry::setRetryDelays(int firstMs, int capMs)
{
    m_delays = RetryDelays(firstMs, capMs);
}

int HangUpRetry::nextTryInMs() const
{
    return m_timer->isActive() ? m_timer->remainingTime() : -1;
}

int HangUpRetry::indexOf(const QString& callId) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).call.callId == callId)
            return i;
    }
    return -1;
}

QString HangUpRetry::sessionUser() const
{
    if (m_paused || !m_store || m_store->authToken().isEmpty())
        return {};
    return m_store->userId();
}

int HangUpRetry::current(const QString& callId, quint64 session)
{
    const int i = indexOf(callId);
    // pause() and resume() let go of what was on its way.
    if (i < 0 || session != m_session)
        return -1;
    if (sessionUser() != m_entries.at(i).call.user) {
        m_entries[i].inFlight = false;
        return -1;
    }
    return i;
}

void HangUpRetry::hangUp(const Call& call)
{
    if (!m_dialer || call.callId.isEmpty() || call.user.isEmpty())
        return;
    // Asked for anew: no longer one that was given up.
    const int old = indexOf(call.callId);
    if (old >= 0 && !m_entries.at(old).givenUp)
        return;
    if (old >= 0)
        m_entries.removeAt(old);
    Entry entry;
    entry.call = call;
    entry.call.placedWith.clear();
    entry.madeAtMs = QDateTime::currentMSecsSinceEpoch();
    m_entries << entry;
    save();
    if (sessionUser() == call.user) {
        step(m_entries.last());
        return;
    }
    // The session the call was placed in has ended: a call the agent placed, or one of the own
    // account, goes once with the token it was placed with; the rest waits for the agent's next
    // session.
    const bool ownAccount = call.ownerId.isEmpty() || call.ownerId == call.user;
    if ((ownAccount || call.placed) && !call.placedWith.isEmpty()) {
        m_entries.last().inFlight = true;
        send(call.callId, call.user, call.placedWith);
    }
}

bool HangUpRetry::pending(const QString& callId) const
{
    const int i = callId.isEmpty() ? -1 : indexOf(callId);
    return i >= 0 && !m_entries.at(i).givenUp;
}

bool HangUpRetry::unconfirmed(const QString& callId) const
{
    const int i = callId.isEmpty() ? -1 : indexOf(callId);
    return i >= 0 && m_entries.at(i).failures > 0 && !m_entries.at(i).givenUp;
}

bool HangUpRetry::anyUnconfirmed() const
{
    const QString user = sessionUser();
    return !user.isEmpty() && std::any_of(m_entries.cbegin(), m_entries.cend(), [&user](const Entry& e) {
        return e.call.user == user && e.failures > 0 && !e.givenUp;
    });
}

bool HangUpRetry::givenUp() const
{
    const QString user = sessionUser();
    return !user.isEmpty() && std::any_of(m_entries.cbegin(), m_entries.cend(), [&user](const Entry& e) {
        return e.call.user == user && e.givenUp;
    });
}

void HangUpRetry::dismissGivenUp()
{
    const QString user = sessionUser();
    const auto told = [&user](const Entry& e) { return !user.isEmpty() && e.call.user == user && e.givenUp; };
    if (std::none_of(m_entries.cbegin(), m_entries.cend(), told))
        return;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), told), m_entries.end());
    save();
    publish();
}

// The hang-up itself goes at once, without the status read before it: the credentials may be
// gone by the time that read is answered.
void HangUpRetry::tryNow()
{
    const QString user = sessionUser();
    QStringList now;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (!entry.inFlight && !entry.givenUp && !user.isEmpty() && entry.call.user == user)
            now << entry.call.callId;
    }
    for (const QString& callId : std::as_const(now)) {
        m_entries[indexOf(callId)].inFlight = true;
        withToken(callId, DialerDocuments::HangUpCall,
            [this, callId](const QString& account, const QString& token) { send(callId, account, token); });
    }
}

void HangUpRetry::pause()
{
    m_paused = true;
    ++m_session;
    m_timer->stop();
    for (Entry& entry : m_entries)
        entry.inFlight = false;
    publish();
}

void HangUpRetry::resume()
{
    if (m_paused) {
        m_paused = false;
        ++m_session;
        for (Entry& entry : m_entries)
            entry.inFlight = false;
    }
    publish();
    process();
}

void HangUpRetry::step(Entry& entry)
{
    entry.inFlight = true;
    const QString callId = entry.call.callId;
    if (entry.failures == 0) {
        withToken(callId, DialerDocuments::HangUpCall,
            [this, callId](const QString& account, const QString& token) { send(callId, account, token); });
        return;
    }
    withToken(callId, DialerDocuments::CallStatus,
        [this, callId](const QString&, const QString& token) { readStatus(callId, token); });
}

QString HangUpRetry::ownerOf(const Call& call)
{
    return call.ownerId.isEmpty() ? call.user : call.ownerId;
}

// CallTokens chooses every token. The owner's is asked for at each try whatever came of earlier
// asks: the customer's line may still be up, and the back-off here paces the asks.
void HangUpRetry::withToken(const QString& callId, const QString& document, const TokenDone& go)
{
    const Call& call = m_entries.at(indexOf(callId)).call;
    const QString owner = ownerOf(call);
    const quint64 session = m_session;
    const auto had = guardedBy(
        this, [this, callId, session, go](const QString& account, const QString& token) {
            if (current(callId, session) < 0)
                return;
            if (token.isEmpty()) {
                // Answered on the next turn, as a try that went would be.
                QTimer::singleShot(0, this, [this, callId, session] { onAnswered(callId, session, false); });
                return;
            }
            go(account, token);
        });
    if (document == DialerDocuments::HangUpCall) {
        m_tokens->forHangUp(owner, !call.placed, had);
        return;
    }
    m_tokens->withTokenNow(document, owner, [had, owner](const QString& token) { had(owner, token); });
}

void HangUpRetry::readStatus(const QString& callId, const QString& token)
{
    const quint64 session = m_session;
    m_dialer->fetchCallStatus(callId,
        guardedBy(this,
            [this, callId, session](const QString& status, const QString& error) {
                if (error.isEmpty() && CallStatusWords::isTerminal(status)) {
                    settle(callId, "its status says it is over");
                    return;
                }
                // Live, or not read: hung up again, while the session it was read in is on.
                if (current(callId, session) >= 0)
                    withToken(callId, DialerDocuments::HangUpCall,
                        [this, callId](
                            const QString& account, const QString& token) { send(callId, account, token); });
            }),
        token);
}

void HangUpRetry::send(const QString& callId, const QString& account, const QString& token)
{
    const quint64 session = m_session;
    if (token.isEmpty()) {
        onAnswered(callId, session, false);
        return;
    }
    // Whether a call the hang-up changed no row of was over already, its owner's status says.
    const Call& call = m_entries.at(indexOf(callId)).call;
    const QString statusToken = sessionUser() == call.user
        ? m_tokens->known(DialerDocuments::CallStatus, ownerOf(call))
        : QString();
    m_dialer->hangUpCall(callId, account, token,
        guardedBy(this, [this, callId, session](bool ended) { onAnswered(callId, session, ended); }),
        statusToken);
}

void HangUpRetry::onAnswered(const QString& callId, quint64 session, bool ended)
{
    const int i = indexOf(callId);
    if (i < 0)
        return;
    // Over is over, whichever session asked.
    if (ended) {
        settle(callId, "the backend ended it");
        return;
    }
    // The session that asked has ended: what is left is for the next one.
    if (session != m_session)
        return;
    Entry& entry = m_entries[i];
    entry.inFlight = false;
    if (entry.givenUp)
        return;
    const int delay = m_delays.delayAfter(++entry.failures);
    entry.dueAtMs = KeptFile::monotonicMs() + delay;
    qWarning().noquote() << "[Call] the backend has not confirmed the hang-up of" << logId(callId)
                         << "— the customer's line may still be up; asking again in" << delay << "ms";
    publish();
    process();
}

void HangUpRetry::settle(const QString& callId, const char* how)
{
    const int i = indexOf(callId);
    if (i < 0)
        return;
    const bool wasUnconfirmed = m_entries.at(i).failures > 0;
    m_entries.removeAt(i);
    save();
    if (wasUnconfirmed)
        qInfo().noquote() << "[Call] hang-up of" << logId(callId) << "confirmed:" << how;
    publish();
    process();
}

// Whoever's it is: its agent is told at their next session.
void HangUpRetry::giveUpOld()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool changed = false;
    for (Entry& entry : m_entries) {
        if (entry.givenUp || now - entry.madeAtMs < kGiveUpMs)
            continue;
        qWarning().noquote() << "[Call] giving up the hang-up of" << logId(entry.call.callId)
                             << "— not confirmed in" << kGiveUpMs / (60 * 60 * 1000) << "hours";
        entry.givenUp = true;
        changed = true;
    }
    if (changed)
        save();
}

// Goes only for the agent signed in, while their session is on; the timer wakes for the next due.
void HangUpRetry::process()
{
    giveUpOld();
    const QString user = sessionUser();
    if (!m_dialer || user.isEmpty()) {
        m_timer->stop();
        publish();
        return;
    }
    const qint64 now = KeptFile::monotonicMs();
    qint64 next = -1;
    QStringList due;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.inFlight || entry.givenUp || entry.call.user != user)
            continue;
        if (entry.dueAtMs <= now)
            due << entry.call.callId;
        else
            next = next < 0 ? entry.dueAtMs : std::min(next, entry.dueAtMs);
    }
    for (const QString& callId : std::as_const(due)) {
        const int i = indexOf(callId);
        if (i >= 0 && !m_entries.at(i).inFlight)
            step(m_entries[i]);
    }
    if (next >= 0)
        m_timer->start(int(std::max<qint64>(0, next - now)));
    else
        m_timer->stop();
    publish();
}

void HangUpRetry::publish()
{
    const bool told = givenUp();
    if (told != m_publishedGivenUp) {
        m_publishedGivenUp = told;
        emit givenUpChanged();
    }
    const bool now = anyUnconfirmed();
    if (now == m_published)
        return;
    m_published = now;
    emit unconfirmedChanged();
}

void HangUpRetry::hold()
{
    m_held = true;
    // Nothing read back has gone yet: the event loop has not run since the file was read.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [](const Entry& e) { return e.restored && !e.inFlight; }),
        m_entries.end());
    publish();
}

void HangUpRetry::release()
{
    if (!m_held || m_releasing)
        return;
    const auto take = [this](const KeptFile::Contents& kept) {
        m_releasing = false;
        m_held = false;
        // A hang-up asked for here is the one kept of its call; load() skips the file's.
        load(kept);
        save();
        process();
    };
    if (m_path.isEmpty())
        return take(KeptFile::Contents());
    // Read off the window's thread; held until then, so nothing is written over what it left.
    m_releasing = true;
    KeptFile::readLater(m_path, this, take);
}

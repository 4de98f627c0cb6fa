// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallTokens.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "DialerDocuments.h"
#include "DialerService.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "Store.h"
#include "TokenExpiry.h"

// Finds the token that each backend request of a call is sent with. The request's document is
// looked up in a table that says whether it acts as the agent or for the call's owner; known()
// then answers from the tokens at hand, and ask() fetches one when there is none, with a single
// request per account however many callers wait. A token the backend refuses comes in through
// onRefused, which drops it and has askLater fetch another. The maps are keyed by signed-in user
// and account, and late answers are checked against the user who asked.
QString CallTokens::Operation::name() const
{
    // "query GetThing($id: ID!)" gives "GetThing". Text that does not open with a named operation,
    // such as an endpoint path, is returned whole.
    static const QRegularExpression named(
        QStringLiteral("^\\s*(?:query|mutation|subscription)\\s+([A-Za-z_]\\w*)"));
    const QRegularExpressionMatch m = named.match(document);
    return m.hasMatch() ? m.captured(1) : document;
}

// One row per request a call makes: its document, whom it acts for, the call directions it belongs
// to and a note. A request without a row is treated as acting for the owner, so one that must go
// out as the agent needs its row here.
const QList<CallTokens::Operation>& CallTokens::operations()
{
    static const QList<Operation> all {
        { DialerDocuments::GetSignedAuth, AsAgent, Both,
            QStringLiteral("the owner is neither the agent's own account nor the one worked in, and no token "
                           "of it is kept") },
        { DialerDocuments::GetCallMetadata, ForOwner, Inbound, {} },
        { DialerDocuments::GetProspectName, ForOwner, Inbound,
            QStringLiteral("a call still waiting when its caller's number came") },
        { DialerDocuments::RingStatus, ForOwner, Inbound, {} },
        { DialerDocuments::UpsertNotifiedCallStatus, AsAgent, Inbound, {} },
        { DialerDocuments::MakeDirectCall, AsAgent, Outbound, {} },
        { DialerDocuments::CallCustomer, ForOwner, Inbound,
            QStringLiteral("a call answered before its caller's number came") },
        { DialerDocuments::PreCallBrief, ForOwner, Both, {} },
        { DialerDocuments::GetProspect, ForOwner, Both, {} },
        { DialerDocuments::AgentSchema, ForOwner, Both, {} },
        { DialerDocuments::GetDispositions, ForOwner, Both, {} },
        { DialerDocuments::CallStatus, ForOwner, Both, {} },
        { DialerDocuments::CallSummary, ForOwner, Both,
            QStringLiteral("a call answered while its assist was on, in its wrap-up") },
        { DialerDocuments::HangUpCall, ForInboundOwner, Both, {} },
        { Endpoints::MergeIntoCallPath, AsAgent, Both, {} },
        { DialerDocuments::SaveCallData, ForOwner, Both, {} },
        { DialerDocuments::UpdateProspectData, ForOwner, Both, {} },
    };
    return all;
}

// Tries the exact text first, then the operation's name, so a document with the same name but
// different text still finds its row. The pointer leads into the static table and stays valid.
const CallTokens::Operation* CallTokens::operationOf(const QString& document)
{
    for (const Operation& op : operations()) {
        if (op.document == document)
            return &op;
    }
    const QString name = Operation { document, ForOwner, Both, {} }.name();
    for (const Operation& op : operations()) {
        if (op.name() == name)
            return &op;
    }
    return nullptr;
}

CallTokens::CallTokens(DialerService* dialer, Store* store, QObject* parent)
    : QObject(parent)
    , m_dialer(dialer)
    , m_store(store)
{
    // Back-off times are read off this clock, so it has to run before the first failure or refusal
    // is noted.
    m_clock.start();
    if (m_dialer && m_dialer->client())
        connect(m_dialer->client(), &GraphQLClient::tokenRefused, this, &CallTokens::onRefused);
}

// An empty owner stands for the store's ownerId.
QString CallTokens::accountOf(const QString& owner) const
{
    return owner.isEmpty() ? m_store->ownerId() : owner;
}

// The user comes first, so a token kept for one agent is not found for the next one signed in.
// onRefused and the log line in kept() take the key apart at the slash.
QString CallTokens::keyOf(const QString& account) const
{
    return m_store->userId() + u'/' + account;
}

QString CallTokens::kept(const QString& key)
{
    const QString token = m_tokens.value(key);
    if (token.isEmpty())
        return {};
    const std::optional<qint64> expiry = TokenExpiry::expiryMs(token);
    const std::optional<qint64> issued = TokenExpiry::issuedMs(token);
    // A backend that issues tokens for less than twice the margin: the last half of their time.
    qint64 margin = kExpiryMarginMs;
    // With a margin of 60,000 ms, a token issued for 80,000 ms would be given 40,000 instead. The
    // check that expiry lies after issue keeps the margin above zero.
    if (expiry && issued && *expiry > *issued)
        margin = std::min<qint64>(margin, (*expiry - *issued) / 2);
    // A token whose expiry cannot be read passes here and is used until the backend refuses it.
    if (expiry && *expiry - QDateTime::currentMSecsSinceEpoch() < margin) {
        qInfo().noquote() << "[Call] the token kept for account" << logId(key.section(u'/', 1))
                          << "is about to expire — a new one is asked for";
        m_tokens.remove(key);
        return {};
    }
    return token;
}

// Answers from what is at hand without sending anything; empty means a token has to be asked for,
// or nobody is signed in.
QString CallTokens::known(const QString& document, const QString& owner)
{
    if (!m_store || m_store->userId().isEmpty())
        return {};
    const Operation* op = operationOf(document);
    // A request without a row acts for the owner: it is never sent under another account.
    if (!op)
        qWarning().noquote() << "[Call] a call's request without a row:"
                             << Operation { document, ForOwner, Both, {} }.name();
    // ForInboundOwner is handled like ForOwner from here on; forHangUp deals with outbound calls
    // before it gets this far.
    if (op && op->acts == AsAgent)
        return m_store->authToken();
    const QString account = accountOf(owner);
    if (account == m_store->userId())
        return m_store->authToken();
    return forAccount(account);
}

// The session's token is preferred while it is not refused. Each use also keeps a copy under the
// account, so a call of that account still finds it once the agent works in another one.
QString CallTokens::forAccount(const QString& account)
{
    if (account == m_store->tenantId && !m_store->tenantToken.isEmpty() && !sessionRefused()) {
        keepSessionToken();
        return m_store->tenantToken;
    }
    return kept(keyOf(account));
}

// The agent's own account does not count even when it is the one worked in, because its token is
// renewed by the sign-in.
bool CallTokens::isSessionAccount(const QString& account) const
{
    return m_store && !account.isEmpty() && account == m_store->tenantId && account != m_store->userId();
}

bool CallTokens::sessionRefused() const
{
    // Compares the token itself, so the mark lapses as soon as the store holds a different one.
    return m_store && !m_refusedSession.isEmpty() && m_store->tenantToken == m_refusedSession;
}

void CallTokens::keepSessionToken()
{
    // A refused token must not be copied back, or kept() would hand out again what onRefused has
    // just removed.
    if (!m_store || m_store->userId().isEmpty() || m_store->tenantId.isEmpty()
        || m_store->tenantToken.isEmpty() || sessionRefused())
        return;
    m_tokens.insert(keyOf(m_store->tenantId), m_store->tenantToken);
}

// `done` may run before this returns, when a token is at hand or none can be asked for. An empty
// token tells the caller there is none.
void CallTokens::withToken(const QString& document, const QString& owner, TokenDone done)
{
    const QString token = known(document, owner);
    if (!token.isEmpty() || !m_store || m_store->userId().isEmpty()) {
        done(token);
        return;
    }
    const QString key = keyOf(accountOf(owner));
    // One on its way is waited for, whatever came before.
    if (!m_asking.contains(key) && (m_notMember.contains(key) || backingOff(key))) {
        done({});
        return;
    }
    ask(owner, [done](const QString& token, const WriteResult&) { done(token); });
}

// Failed requests and refused tokens are counted apart, and either can hold the next request back.
bool CallTokens::backingOff(const QString& key) const
{
    const qint64 now = m_clock.elapsed();
    const int failures = m_failures.value(key);
    if (failures > 0 && now - m_failedAtMs.value(key) < m_retryDelays.delayAfter(failures))
        return true;
    // A token refused again soon after the last came: the next is asked for after the back-off.
    const int refusals = m_refusals.value(key);
    // The first refusal costs no wait; after the third, the wait is delayAfter(2).
    return refusals > 1 && now - m_refusedAtMs.value(key) < m_retryDelays.delayAfter(refusals - 1);
}

// Skips the membership and back-off checks of withToken, for a request that cannot wait them out.
// It still joins a request already on its way.
void CallTokens::withTokenNow(const QString& document, const QString& owner, TokenDone done)
{
    const QString token = known(document, owner);
    if (!token.isEmpty() || !m_store || m_store->userId().isEmpty()) {
        done(token);
        return;
    }
    ask(owner, [done](const QString& token, const WriteResult&) { done(token); });
}

void CallTokens::forHangUp(const QString& owner, bool inbound, HangUpDone done)
{
    if (!m_store || m_store->userId().isEmpty()) {
        done({}, {});
        return;
    }
    // The backend lets whoever placed a call end it, as the agent placed it.
    if (!inbound) {
        done(m_store->userId(), m_store->authToken());
        return;
    }
    // Settled before the token is asked for, so the hang-up names the same account even if the
    // store's owner changes meanwhile.
    const QString account = accountOf(owner);
    withTokenNow(
        DialerDocuments::HangUpCall, owner, [done, account](const QString& token) { done(account, token); });
}

void CallTokens::ask(const QString& owner, MintDone done)
{
    if (!m_store || m_store->userId().isEmpty() || !m_dialer) {
        done({}, { WriteResult::NotAnswered, QStringLiteral("Not signed in."), 0, {} });
        return;
    }
    const QString account = accountOf(owner);
    const QString key = keyOf(account);
    QList<MintDone>& waiting = m_asking[key];
    waiting << std::move(done);
    // The first waiter sends the request; later ones are answered along with it.
    if (waiting.size() > 1)
        return;
    const QString user = m_store->userId();
    // The session's own account is asked for as the session asks, and what comes is its token.
    const bool session = m_sessionAsk && isSessionAccount(account);
    // Empty unless the session's present token was refused. It is held by value so that the
    // session is told exactly which token the new one replaces.
    const QString refused = session && sessionRefused() ? m_refusedSession : QString();
    auto answered = guardedBy(
        this, [this, user, account, key, refused](const QString& token, const WriteResult& result) {
            // Taken out before the waiters run, so one that asks again starts a new request; an
            // entry left behind would block every later request for this account.
            const QList<MintDone> waiters = m_asking.take(key);
            // Signed out, or another agent signed in, meanwhile: not theirs.
            if (!m_store || m_store->userId() != user) {
                for (const MintDone& w : waiters)
                    w({}, { WriteResult::NotAnswered, QStringLiteral("Not signed in."), 0, {} });
                return;
            }
            // The refusal count is left standing on purpose of the back-off: a new token that is
            // refused soon after it came lengthens the next wait.
            if (!token.isEmpty()) {
                m_tokens.insert(key, token);
                m_notMember.remove(key);
                m_failures.remove(key);
                m_failedAtMs.remove(key);
                if (!refused.isEmpty() && m_sessionTake)
                    m_sessionTake(account, refused, token);
            } else if (result.outcome == WriteResult::Refused) {
                qWarning().noquote() << "[Call] the agent may not act for account" << logId(account);
                // Stands until a token does come for this account or forget() is called; until
                // then withToken answers empty without asking.
                m_notMember.insert(key);
            } else {
                const int failures = ++m_failures[key];
                m_failedAtMs.insert(key, m_clock.elapsed());
                // The session works on with a token the backend no longer takes: asked again for it.
                if (!refused.isEmpty() && sessionRefused() && isSessionAccount(account))
                    askLater(account, m_retryDelays.delayAfter(failures));
            }
            // Runs after the maps are updated, so a waiter that calls known() already sees the new
            // state.
            for (const MintDone& w : waiters)
                w(token, result);
            if (!token.isEmpty())
                emit tokenCame(account);
        });
    // Both ways end in the same handler, so waiting, counting and keeping work alike for them.
    if (session) {
        m_sessionAsk(account, [answered](const GraphQLClient::Result& answer, const QString& token) {
            answered(token, WriteResult::ofToken(answer, token));
        });
        return;
    }
    m_dialer->mintAccountToken(account, answered);
}

// Removes the refused token wherever it is kept, marks it if the session works with it, and plans
// a new request for each account concerned.
void CallTokens::onRefused(const QString& token)
{
    // The agent's own token is the sign-in's to renew.
    if (!m_store || token.isEmpty() || token == m_store->authToken())
        return;
    const QString user = m_store->userId();
    QStringList keys;
    for (auto it = m_tokens.begin(); it != m_tokens.end();) {
        if (it.value() == token) {
            keys << it.key();
            it = m_tokens.erase(it);
        } else {
            ++it;
        }
    }
    if (token == m_store->tenantToken && isSessionAccount(m_store->tenantId)) {
        // Heard once per token, however many requests carried it.
        if (token == m_refusedSession)
            return;
        m_refusedSession = token;
        const QString key = keyOf(m_store->tenantId);
        // The session's account may have had no kept copy to remove, yet it needs a new token too.
        if (!keys.contains(key))
            keys << key;
    }
    for (const QString& key : std::as_const(keys)) {
        // Another user's tokens are dropped as well but not renewed, since requests are made as
        // the agent now signed in.
        if (!key.startsWith(user + u'/'))
            continue;
        const QString account = key.mid(user.size() + 1);
        const qint64 now = m_clock.elapsed();
        int& refusals = m_refusals[key];
        // Refusals further apart than the current back-off start a new count. In quick succession
        // the delays run 0, delayAfter(1), delayAfter(2).
        if (refusals > 0 && now - m_refusedAtMs.value(key) > m_retryDelays.delayAfter(refusals))
            refusals = 0;
        ++refusals;
        m_refusedAtMs.insert(key, now);
        const int delay = refusals == 1 ? 0 : m_retryDelays.delayAfter(refusals - 1);
        qWarning().noquote() << "[Call] the backend no longer takes the token"
                             << (isSessionAccount(account) ? "the session works with in account"
                                                           : "kept for account")
                             << logId(account) << "— asking for a new one in" << delay << "ms";
        askLater(account, delay);
    }
}

void CallTokens::askLater(const QString& account, int delayMs)
{
    const QString user = m_store->userId();
    const QString key = keyOf(account);
    // Even a delay of 0 goes through the event loop, so the new request does not start inside the
    // refusal signal. With `this` as context, the timer is dropped if the object is destroyed.
    QTimer::singleShot(delayMs, this, [this, user, account, key] {
        // Things may have changed during the wait: another agent signed in, a request already on
        // its way, or a token that has come by other means.
        if (!m_store || m_store->userId() != user || m_asking.contains(key) || !forAccount(account).isEmpty())
            return;
        // No caller waits for this one; tokenCame tells of its success.
        ask(account, [](const QString&, const WriteResult&) {});
    });
}

// True only once the backend has refused a request for this account; false may just mean that it
// was not asked.
bool CallTokens::notMember(const QString& owner) const
{
    return m_store && m_notMember.contains(keyOf(accountOf(owner)));
}

// Until these are set, the session's account is asked for through mintAccountToken like the
// others.
void CallTokens::setSession(SessionAsk ask, SessionTake take)
{
    m_sessionAsk = std::move(ask);
    m_sessionTake = std::move(take);
}

// Requests on their way are left in m_asking, because their waiters are still owed an answer.
void CallTokens::forget()
{
    m_tokens.clear();
    m_refusedSession.clear();
    m_notMember.clear();
    m_failures.clear();
    m_failedAtMs.clear();
    m_refusals.clear();
    m_refusedAtMs.clear();
}

void CallTokens::setRetryDelays(int firstMs, int capMs)
{
    // Counts and times already noted stay and are measured against the new delays.
    m_retryDelays = RetryDelays(firstMs, capMs);
}

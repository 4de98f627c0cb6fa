// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "DialerService.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <utility>

#include "AgentEntry.h"
#include "CallCreation.h"
#include "CallingToken.h"
#include "ContactImport.h"
#include "ContactMatch.h"
#include "DialerDocuments.h"
#include "DispositionEntry.h"
#include "Endpoints.h"
#include "FollowUp.h"
#include "GraphQLClient.h"
#include "Guarded.h"
#include "InboundNumber.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "PreCallBriefData.h"
#include "ProspectInfo.h"
#include "ReplyShows.h"
#include "StatusWebhook.h"
#include "Store.h"

// Loads an account's calling numbers, AI agents, dispositions and pre-call brief, and announces
// changes through signals. A list request takes a ticket from m_gate and goes out through send();
// its reply reaches the handler only while that ticket is current, so a newer request on the
// channel or reset() retires it. Further pages and fallbacks carry the ticket they began with.
// Handlers put replies through ReplyShows, which yields an error or the usable rows with a count
// of those left out. Account and token come from m_store unless the caller supplies its own.
DialerService::DialerService(GraphQLClient* gql, Store* store, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
    , m_store(store)
    , m_webhook(new StatusWebhook(gql, Endpoints::CallControl + Endpoints::SipDirectWebhookPath, this))
{
}

DialerService::~DialerService() = default;

// -- the tenant rule and the one place where late replies are dropped -------------------------

QString DialerService::effectiveToken() const
{
    // The token depends on tenantToken and the account id on tenantId, tested separately. The two
    // must be set and cleared together, or a request would name one account and carry the token of
    // another.
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

QString DialerService::effectiveClientId() const
{
    return m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
}

DialerService::Reply DialerService::gated(const RequestGate::Ticket& ticket, Reply handle)
{
    // Becomes null when the service is destroyed, so a reply arriving after that returns before it
    // touches m_gate or the handler.
    QPointer<DialerService> self(this);
    return [self, ticket, handle = std::move(handle)](const QJsonObject& data, const QString& error) {
        if (!self)
            return;
        // Checked when the reply arrives, not when the request is sent: with two loads in flight
        // on one channel, the older reply is dropped whichever comes first.
        if (!self->m_gate.isCurrent(ticket)) {
            qDebug().noquote() << "[Dialer] dropped a superseded" << RequestGate::name(ticket.channel)
                               << "reply";
            return;
        }
        handle(data, error);
    };
}

void DialerService::send(const RequestGate::Ticket& ticket, const QString& document,
    const QJsonObject& variables, const QString& token, Reply handle)
{
    m_gql->request(Endpoints::Orvix, document, variables, token, gated(ticket, std::move(handle)));
}

// -- load and reset ----------------------------------------------------------------------------

void DialerService::load(bool mapped)
{
    // Flags and errors change before the signals go out, so the screens see a load in progress and
    // not the previous failure. The old calling numbers stay in m_tokens until an answer replaces
    // them.
    m_loadingTokens = true;
    m_loadingAgents = true;
    m_tokensError.clear();
    m_agentsError.clear();
    emit tokensChanged();
    emit agentsChanged();

    // One ticket serves whichever route is taken below, including the REST fallback, so a later
    // load() cancels them all.
    const RequestGate::Ticket tokens = m_gate.supersede(RequestGate::Tokens);
    // An agent working in their own account, or one with a tenant token, reads the numbers by
    // account id. A mapped agent without a tenant token has to use the role-based list.
    if (!mapped || !m_store->tenantToken.isEmpty())
        fetchTokensDirect(tokens);
    else
        fetchTokensRbac(tokens);
    fetchAgents();
    fetchDispositions();
    refreshFollowUps();
}

void DialerService::reset()
{
    // Comes first so that replies still in flight are stale before the lists are emptied;
    // otherwise one could fill them again with the old session's data.
    m_gate.endSession();
    // An import of the session ends with it: nothing more of it reaches the screens, and its next
    // answer, if one is on its way, sends nothing further.
    for (ContactImport* import : findChildren<ContactImport*>(Qt::FindDirectChildrenOnly)) {
        import->disconnect(this);
        import->deleteLater();
    }
    emit importDropped();
    m_tokens.clear();
    m_tokensUnread = 0;
    m_agents.clear();
    m_agentsUnread = 0;
    m_contacts.clear();
    m_inboundNumbers.clear();
    m_inboundUnread = 0;
    m_loadingInbound = false;
    m_inboundError.clear();
    // Back to the state before the first load, so the emptied lists read as not loaded yet and not
    // as an account without numbers or agents.
    m_loadingTokens = true;
    m_loadingAgents = true;
    m_tokensError.clear();
    m_agentsError.clear();
    // The previous agent's catalogue, promises and brief must not show for the next one.
    m_dispositions.clear();
    m_dispositionsUnread = 0;
    m_followUps.clear();
    m_followUpRefusals.clear();
    m_inboundRefusals.clear();
    m_followUpsState.clear();
    m_followUpsUnread = 0;
    m_brief.clear();
    m_briefFailed = m_briefRetrying = false;
    // Sent after the fields above are cleared, so a slot that reads several properties does not
    // see half of the old session.
    emit tokensChanged();
    emit agentsChanged();
    emit contactsChanged();
    emit inboundNumbersChanged();
    emit dispositionsChanged();
    emit followUpsChanged();
    emit briefChanged();
}

// -- calling numbers ---------------------------------------------------------------------------

void DialerService::fetchTokensDirect(const RequestGate::Ticket& ticket)
{
    const QString clientId = effectiveClientId();
    send(ticket, DialerDocuments::GetTokens, { { QStringLiteral("client_id"), clientId } }, effectiveToken(),
        [this, clientId](const QJsonObject& data, const QString& replyError) {
            m_loadingTokens = false;
            const QString error = ReplyShows::check(u"GetTokens", data, replyError);
            if (!error.isEmpty()) {
                // The property holds the wording for the agent, while loadError carries the error
                // as it was checked.
                m_tokensError = ReplyShows::forAgent(error);
                emit loadError(error);
                emit tokensChanged();
                return;
            }
            m_tokensError.clear();
            // A calling number without its id cannot be called from: left out, and said.
            const ReplyShows::Rows rows = ReplyShows::rows(u"GetTokens", data, u"orvix_client_tokens");
            // Works on a copy in which only the token list is swapped for the rows that have ids.
            // The orvix_phone_numbers part stays, as fromDirectReply gets the whole reply.
            QJsonObject drawn = data;
            drawn.insert(QStringLiteral("orvix_client_tokens"), rows.rows);
            m_tokens = CallingToken::fromDirectReply(drawn);
            noteTokensUnread(rows.unread);
            qInfo().noquote() << "[Dialer] tokens loaded (direct):" << m_tokens.size() << "for account"
                              << logId(clientId);
            emit tokensChanged();
        });
}

void DialerService::fetchTokensRbac(const RequestGate::Ticket& ticket)
{
    const QString token = effectiveToken();
    send(ticket, DialerDocuments::RbacClientTokens, {}, token,
        [this, token, ticket](const QJsonObject& data, const QString& replyError) {
            // A list left out is none; without its result the answer is no answer.
            const QString error = ReplyShows::check(u"RbacClientTokens", data, replyError);
            if (!error.isEmpty()) {
                // Not shown as a failure yet: m_loadingTokens stays true and no signal goes out,
                // because the REST request may still bring the numbers.
                qWarning().noquote() << "[Dialer] rbac_client_tokens action failed —"
                                     << "falling back to the REST endpoint. err=" << logError(error);
                // Passes on the token of the first attempt, so both attempts ask as the same
                // account, and the same ticket, so a reset or newer load stops the fallback too.
                fetchTokensRbacRest(token, ticket);
                return;
            }
            m_loadingTokens = false;
            m_tokensError.clear();
            // The action nests its list under rbac_client_tokens, hence the dotted path; the REST
            // reply has tokens at its top level.
            applyRbacTokens(ReplyShows::rows(u"RbacClientTokens", data, u"rbac_client_tokens.tokens"));
            emit tokensChanged();
        });
}

void DialerService::fetchTokensRbacRest(const QString& token, const RequestGate::Ticket& ticket)
{
    // Goes straight to postJson, not through send(), so the reply has to be wrapped in gated()
    // here.
    m_gql->postJson(Endpoints::Campaign + Endpoints::RbacClientTokensPath, QJsonObject(), token,
        gated(ticket, [this](const QJsonObject& data, const QString& replyError) {
            m_loadingTokens = false;
            const QString error = ReplyShows::check(u"calling numbers, REST", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] rbac tokens REST fallback FAILED:" << logError(error);
                m_tokensError = ReplyShows::forAgent(error);
                emit loadError(error);
            } else {
                m_tokensError.clear();
                applyRbacTokens(ReplyShows::rows(u"calling numbers, REST", data, u"tokens"));
            }
            // Needed on success and failure alike, since the loading flag and the error text share
            // this signal.
            emit tokensChanged();
        }));
}

void DialerService::noteTokensUnread(int unread)
{
    // Stored even when 0, so a count from an earlier load does not linger.
    m_tokensUnread = unread;
    if (unread > 0)
        qWarning().noquote() << "[Dialer]" << unread << "calling number(s) without an id left out";
}

void DialerService::applyRbacTokens(const ReplyShows::Rows& rows)
{
    const QJsonArray& array = rows.rows;
    noteTokensUnread(rows.unread);
    m_tokens = CallingToken::fromRoleBased(array);
    // The field names only: a token's values include its phone number.
    if (!array.isEmpty())
        qInfo().noquote() << "[Dialer] rbac token fields:"
                          << array.first().toObject().keys().join(QLatin1Char(','));
    qInfo().noquote() << "[Dialer] rbac tokens loaded:" << m_tokens.size();
}

// -- AI agents ---------------------------------------------------------------------------------

void DialerService::fetchAgents()
{
    // Pages append to m_agents, so the list and its unread count must start empty.
    m_agents.clear();
    m_agentsUnread = 0;
    m_loadingAgents = true;
    m_agentsError.clear();
    // The new ticket ends a page chain still running; without it two chains would append to the
    // same list and agents would show twice.
    fetchAgentsPage(0, m_gate.supersede(RequestGate::Agents));
}

void DialerService::fetchAgentsPage(int offset, const RequestGate::Ticket& ticket)
{
    const QJsonObject variables { { QStringLiteral("client_id"), effectiveClientId() },
        { QStringLiteral("limit"), kAgentPageSize }, { QStringLiteral("offset"), offset } };
    send(ticket, DialerDocuments::GetAgents, variables, effectiveToken(),
        [this, offset, ticket](const QJsonObject& data, const QString& replyError) {
            // A further page of only agents without their id is counted, not a failed load.
            const QString error
                = ReplyShows::checkPage(u"GetAgents", data, replyError, u"orvix_agent", offset > 0);
            // Ends the chain. Agents from earlier pages stay in the list, with m_agentsError
            // telling that the load failed.
            if (!error.isEmpty()) {
                m_loadingAgents = false;
                m_agentsError = ReplyShows::forAgent(error);
                emit loadError(error);
                emit agentsChanged();
                return;
            }
            // An agent without its id cannot be transferred to: left out, and said.
            const ReplyShows::Rows page = ReplyShows::rows(u"GetAgents", data, u"orvix_agent");
            for (const QJsonValue& row : page.rows)
                m_agents.append(AgentEntry::fromRow(row.toObject()));
            if (page.unread > 0)
                qWarning().noquote() << "[Dialer]" << page.unread << "agent(s) without an id left out";
            // Added up across pages, unlike the other lists, which are read in one reply.
            m_agentsUnread += page.unread;
            // Rows left out count towards a full page: 198 kept and 2 without an id make 200, so
            // the next page is asked for at offset 200. Counting the kept rows alone would end the
            // load early. An account with exactly 200 agents costs one more request.
            if (page.rows.size() + page.unread == kAgentPageSize) {
                fetchAgentsPage(offset + kAgentPageSize, ticket);
                return;
            }
            m_loadingAgents = false;
            qInfo().noquote() << "[Dialer] agents loaded:" << m_agents.size();
            // Done once, after the last page, because the order by recency concerns the whole
            // list.
            applyRecentAgents();
            emit agentsChanged();
            // Sent after the list is on screen: if this request fails, the agents remain usable
            // without their coaching grade.
            fetchAgentCoaching(ticket);
        });
}

void DialerService::fetchAgentCoaching(const RequestGate::Ticket& ticket)
{
    send(ticket, DialerDocuments::AgentCoaching, { { QStringLiteral("client_id"), effectiveClientId() } },
        effectiveToken(), [this](const QJsonObject& data, const QString& replyError) {
            const QString error = ReplyShows::check(u"AgentCoaching", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] agent coaching fields unavailable:" << logError(error);
                return;
            }
            // Rows are merged into the agents already loaded. They do not replace the list, so a
            // failed or partial answer removes no agent.
            const QJsonArray rows = data.value(QStringLiteral("orvix_agent")).toArray();
            const int ready = AgentEntry::applyCoaching(m_agents, rows);
            qInfo().noquote() << "[Dialer] agent coaching graded:" << rows.size() << "agent(s)," << ready
                              << "ready for suggestions";
            applyRecentAgents();
            emit agentsChanged();
        });
}

void DialerService::applyRecentAgents()
{
    AgentEntry::applyRecency(m_agents, m_store->recentAgentsJson(), m_store->lastAgentId());
}

void DialerService::noteAgentUsed(const QString& agentId)
{
    // A call placed without an AI agent has a blank id and must leave the order as it is.
    if (agentId.trimmed().isEmpty())
        return;
    // Saved before applyRecentAgents(), which reads the recency back from the store; the other way
    // round the list would be sorted by the old record.
    m_store->setRecentAgentsJson(
        AgentEntry::notedUse(m_store->recentAgentsJson(), agentId, QDateTime::currentSecsSinceEpoch()));
    applyRecentAgents();
    emit agentsChanged();
}

// -- dispositions ------------------------------------------------------------------------------

void DialerService::fetchDispositions()
{
    // Taken before the check for an empty account id, so an earlier account's reply is dropped
    // even when nothing new is sent.
    const RequestGate::Ticket ticket = m_gate.supersede(RequestGate::Dispositions);
    m_dispositionsUnread = 0;
    const QString clientId = effectiveClientId();
    // The account's saved copy shows at once and stands in until the answer comes, or for good if
    // the fetch fails.
    const QVariantList cached = savedDispositions(clientId);
    if (!cached.isEmpty()) {
        m_dispositions = cached;
        emit dispositionsChanged();
    }
    // The built-in table is the last resort, used when nothing is saved for the account and
    // nothing is shown already.
    if (m_dispositions.isEmpty()) {
        m_dispositions = DispositionEntry::builtIn();
        emit dispositionsChanged();
    }
    if (clientId.isEmpty())
        return;
    send(ticket, DialerDocuments::GetDispositions, { { QStringLiteral("client_id"), clientId } },
        effectiveToken(), [this, clientId](const QJsonObject& data, const QString& replyError) {
            QVariantList catalogue;
            int unread = 0;
            // Reads into locals, so a failed reply leaves the entries on screen and their count
            // untouched.
            const QString error = takeDispositions(clientId, data, replyError, &catalogue, &unread);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] disposition catalog fetch failed, keeping"
                                     << m_dispositions.size() << "cached/default entries:" << logError(error);
                return;
            }
            m_dispositionsUnread = unread;
            m_dispositions = catalogue;
            emit dispositionsChanged();
        });
}

// Hands the catalogue to the caller and leaves m_dispositions alone. It takes no ticket, so a
// newer fetch or reset() does not make m_gate drop the reply.
void DialerService::readDispositions(const QString& account, const QString& token, DispositionsDone done)
{
    m_gql->request(Endpoints::Orvix, DialerDocuments::GetDispositions,
        { { QStringLiteral("client_id"), account } }, token,
        guardedBy(this, [this, account, done](const QJsonObject& data, const QString& replyError) {
            QVariantList catalogue;
            int leftOut = 0;
            const QString error = takeDispositions(account, data, replyError, &catalogue, &leftOut);
            if (!error.isEmpty())
                qWarning().noquote() << "[Dialer] disposition catalog of account" << logId(account)
                                     << "not read:" << logError(error);
            // Called on failure too, with an empty catalogue and the error text, so the caller
            // must look at the error before taking the list as empty.
            done(catalogue, error, leftOut);
        }));
}

// Shared by the session's own fetch and readDispositions(). On an error it returns before writing
// to catalogue or unread, so the caller's values stand.
QString DialerService::takeDispositions(const QString& account, const QJsonObject& data,
    const QString& replyError, QVariantList* catalogue, int* unread)
{
    const QString error = ReplyShows::check(u"GetDispositions", data, replyError);
    if (!error.isEmpty())
        return error;
    const ReplyShows::Rows read = ReplyShows::rows(u"GetDispositions", data, u"orvix_dispositions");
    // Counted as the picker offers them: entries and the sub-outcomes of those kept.
    int leftOut = read.unread;
    // Sub-outcomes are counted under kept entries alone: one entry without a key plus two such
    // children of kept entries gives 3, whatever the dropped entry had beneath it.
    for (const QJsonValue& row : read.rows)
        leftOut += DispositionEntry::leftOut(row.toObject().value(QStringLiteral("children")).toArray());
    if (leftOut > 0)
        qWarning().noquote() << "[Dialer] disposition catalog:" << leftOut << "entries without a key left out";
    if (unread)
        *unread = leftOut;
    const QJsonArray& rows = read.rows;
    // An empty list is a good answer, not an error: the caller gets the built-in table. It is not
    // saved, so it cannot later pass for the account's own catalogue.
    if (rows.isEmpty()) {
        qInfo().noquote() << "[Dialer] no disposition catalog configured — using defaults";
        *catalogue = DispositionEntry::builtIn();
        return {};
    }
    *catalogue = DispositionEntry::fromArray(rows);
    // Stores the backend's rows, not the converted entries, under the account they belong to;
    // savedDispositions() converts them when they are read back.
    m_store->setDispositionsCache(
        account, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    qInfo().noquote() << "[Dialer] disposition catalog loaded:" << catalogue->size() << "entries";
    return {};
}

QVariantList DialerService::savedDispositions(const QString& account) const
{
    return DispositionEntry::fromCache(m_store->dispositionsCache(account));
}

QString DialerService::defaultDispositionKey() const
{
    return DispositionEntry::defaultKey(m_dispositions);
}

// -- pre-call brief ----------------------------------------------------------------------------

void DialerService::requestBrief(const QString& phone, const QString& excludeCallId)
{
    // Uses the session's account and token, where requestCallBrief() takes those of the account
    // that owns the call.
    loadBrief(phone, excludeCallId, effectiveClientId(), effectiveToken());
}

void DialerService::requestCallBrief(
    const QString& phone, const QString& callId, const QString& owner, const QString& token)
{
    loadBrief(phone, callId, owner, token);
}

void DialerService::loadBrief(
    const QString& phone, const QString& excludeCallId, const QString& client, const QString& token)
{
    const QString key = PreCallBriefData::keyFor(phone);
    // Too few digits to identify a number, as when the agent is still typing or erasing. Retiring
    // the ticket keeps the answer for the previous number from appearing, and the signal goes out
    // only if a brief was there to clear.
    if (key.size() < PreCallBriefData::kKeyDigits) {
        m_gate.supersede(RequestGate::Brief);
        if (!m_brief.isEmpty()) {
            m_brief.clear();
            m_briefFailed = m_briefRetrying = false;
            emit briefChanged();
        }
        return;
    }
    // True for a settled brief of the same number and left-out call. One that is still loading
    // does not count, so asking again then sends a new request that supersedes it.
    const bool same = m_brief.value(QStringLiteral("phone")).toString() == key
        && m_brief.value(QStringLiteral("exclude")).toString() == excludeCallId
        && !m_brief.value(QStringLiteral("loading")).toBool();
    // A good brief, or a retry already on its way, needs no new request; a failure that has
    // settled goes on to be asked again.
    if (same && (!m_briefFailed || m_briefRetrying))
        return;

    // A call whose account gave no token: its customer's earlier calls could not be read.
    if (token.isEmpty()) {
        // Without this, an answer still in flight could overwrite the failure set below.
        m_gate.supersede(RequestGate::Brief);
        m_brief = PreCallBriefData::make(key, excludeCallId, false, {});
        m_briefFailed = true;
        m_briefRetrying = false;
        emit briefChanged();
        return;
    }
    if (same) {
        // A failed brief asked again: its failure stands until the answer, so the card stays.
        m_briefRetrying = true;
    } else {
        m_brief = PreCallBriefData::make(key, excludeCallId, true, {});
        m_briefFailed = m_briefRetrying = false;
    }
    // Announced before the request goes out, so the card shows the loading or retrying state while
    // it waits.
    emit briefChanged();

    // Built from the number as given, not from the key: the key tells whether two requests mean
    // the same number, while the variants are the spellings looked up in the calls.
    const QStringList variants = phoneLookupVariants(phone);
    const QJsonObject variables { { QStringLiteral("client"), client },
        { QStringLiteral("phones"), QJsonArray::fromStringList(variants) } };
    send(m_gate.supersede(RequestGate::Brief), DialerDocuments::PreCallBrief, variables, token,
        [this, key, excludeCallId](const QJsonObject& data, const QString& replyError) {
            const QString error = ReplyShows::check(u"PreCallBrief", data, replyError);
            QVariantList calls;
            // An earlier call without its id is never shown; the brief says how many there were.
            const ReplyShows::Rows rows = ReplyShows::rows(u"PreCallBrief", data, u"orvix_calls");
            if (!error.isEmpty())
                qWarning().noquote() << "[brief] load failed:" << logError(error);
            else
                calls = PreCallBriefData::callsFromRows(rows.rows, excludeCallId);
            // Keeps the key and the left-out call even after a failure, so the next loadBrief()
            // recognises the same question and can treat it as a retry. On an error the unread
            // count is 0, since no rows were taken from that reply.
            m_brief
                = PreCallBriefData::make(key, excludeCallId, false, calls, error.isEmpty() ? rows.unread : 0);
            // Set together with the new brief and before the signal, so an empty call list is not
            // taken for a customer who was never called.
            m_briefFailed = !error.isEmpty();
            m_briefRetrying = false;
            qInfo().noquote() << "[brief]" << logPhone(key) << "previous calls:" << calls.size();
            emit briefChanged();
        });
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "DialerService.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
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
#include "InboundNumber.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "PreCallBriefData.h"
#include "ProspectInfo.h"
#include "StatusWebhook.h"
#include "Store.h"

namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

int affectedRows(const QJsonObject& data, const QString& field, int missing)
{
    const QJsonValue rows = data.value(field).toObject().value(QStringLiteral("affected_rows"));
    return rows.isDouble() ? rows.toInt() : missing;
}
} // namespace

DialerService::DialerService(GraphQLClient* gql, Store* store, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
    , m_store(store)
    , m_webhook(
          new StatusWebhook(gql, Endpoints::CallControl + QStringLiteral("/orvix/sip-direct-webhook"), this))
{
}

DialerService::~DialerService() = default;

// -- the tenant rule and the one place where late replies are dropped -------------------------

QString DialerService::effectiveToken() const
{
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

QString DialerService::effectiveClientId() const
{
    return m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
}

DialerService::Reply DialerService::gated(const RequestGate::Ticket& ticket, Reply handle)
{
    QPointer<DialerService> self(this);
    return [self, ticket, handle = std::move(handle)](const QJsonObject& data, const QString& error) {
        if (!self)
            return;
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
    m_loadingTokens = true;
    m_loadingAgents = true;
    emit tokensChanged();
    emit agentsChanged();

    const RequestGate::Ticket tokens = m_gate.supersede(RequestGate::Tokens);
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
    m_gate.endSession();
    m_tokens.clear();
    m_agents.clear();
    m_contacts.clear();
    m_inboundNumbers.clear();
    m_loadingInbound = false;
    m_loadingTokens = true;
    m_loadingAgents = true;
    // The previous agent's catalogue, promises and brief must not show for the next one.
    m_dispositions.clear();
    m_followUps.clear();
    m_followUpsState.clear();
    m_brief.clear();
    m_briefFailed = false;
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
            const QString error = GraphQLClient::fieldError(data, QStringLiteral("orvix_phone_numbers"),
                GraphQLClient::fieldError(data, QStringLiteral("orvix_client_tokens"), replyError));
            if (!error.isEmpty()) {
                emit loadError(error);
                emit tokensChanged();
                return;
            }
            m_tokens = CallingToken::fromDirectReply(data);
            qInfo().noquote() << "[Dialer] tokens loaded (direct):" << m_tokens.size() << "for account"
                              << clientId.left(8);
            emit tokensChanged();
        });
}

void DialerService::fetchTokensRbac(const RequestGate::Ticket& ticket)
{
    const QString token = effectiveToken();
    send(ticket, DialerDocuments::RbacClientTokens, {}, token,
        [this, token, ticket](const QJsonObject& data, const QString& replyError) {
            const QString error
                = GraphQLClient::fieldError(data.value(QStringLiteral("rbac_client_tokens")).toObject(),
                    QStringLiteral("tokens"), replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] rbac_client_tokens action failed —"
                                     << "falling back to the REST endpoint. err=" << error;
                fetchTokensRbacRest(token, ticket);
                return;
            }
            m_loadingTokens = false;
            applyRbacTokens(data.value(QStringLiteral("rbac_client_tokens"))
                                .toObject()
                                .value(QStringLiteral("tokens"))
                                .toArray());
            emit tokensChanged();
        });
}

void DialerService::fetchTokensRbacRest(const QString& token, const RequestGate::Ticket& ticket)
{
    m_gql->postJson(Endpoints::Campaign + QStringLiteral("/rbac_client_tokens"), QJsonObject(), token,
        gated(ticket, [this](const QJsonObject& data, const QString& replyError) {
            m_loadingTokens = false;
            const QString error = GraphQLClient::fieldError(data, QStringLiteral("tokens"), replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] rbac tokens REST fallback FAILED:" << error;
                emit loadError(error);
            } else {
                applyRbacTokens(data.value(QStringLiteral("tokens")).toArray());
            }
            emit tokensChanged();
        }));
}

void DialerService::applyRbacTokens(const QJsonArray& array)
{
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
    m_agents.clear();
    m_loadingAgents = true;
    fetchAgentsPage(0, m_gate.supersede(RequestGate::Agents));
}

void DialerService::fetchAgentsPage(int offset, const RequestGate::Ticket& ticket)
{
    const QJsonObject variables { { QStringLiteral("client_id"), effectiveClientId() },
        { QStringLiteral("limit"), kAgentPageSize }, { QStringLiteral("offset"), offset } };
    send(ticket, DialerDocuments::GetAgents, variables, effectiveToken(),
        [this, offset, ticket](const QJsonObject& data, const QString& replyError) {
            const QString error = GraphQLClient::fieldError(data, QStringLiteral("orvix_agent"), replyError);
            if (!error.isEmpty()) {
                m_loadingAgents = false;
                emit loadError(error);
                emit agentsChanged();
                return;
            }
            const QJsonArray rows = data.value(QStringLiteral("orvix_agent")).toArray();
            for (const QJsonValue& row : rows)
                m_agents.append(AgentEntry::fromRow(row.toObject()));
            if (rows.size() == kAgentPageSize) {
                fetchAgentsPage(offset + kAgentPageSize, ticket);
                return;
            }
            m_loadingAgents = false;
            qInfo().noquote() << "[Dialer] agents loaded:" << m_agents.size();
            applyRecentAgents();
            emit agentsChanged();
            fetchAgentCoaching(ticket);
        });
}

void DialerService::fetchAgentCoaching(const RequestGate::Ticket& ticket)
{
    send(ticket, DialerDocuments::AgentCoaching, { { QStringLiteral("client_id"), effectiveClientId() } },
        effectiveToken(), [this](const QJsonObject& data, const QString& replyError) {
            const QString error = GraphQLClient::fieldError(data, QStringLiteral("orvix_agent"), replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] agent coaching fields unavailable:" << error;
                return;
            }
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
    if (agentId.trimmed().isEmpty())
        return;
    m_store->setRecentAgentsJson(
        AgentEntry::notedUse(m_store->recentAgentsJson(), agentId, QDateTime::currentSecsSinceEpoch()));
    applyRecentAgents();
    emit agentsChanged();
}

// -- dispositions ------------------------------------------------------------------------------

void DialerService::fetchDispositions()
{
    const RequestGate::Ticket ticket = m_gate.supersede(RequestGate::Dispositions);
    const QVariantList cached = DispositionEntry::fromCache(m_store->dispositionsCache());
    if (!cached.isEmpty()) {
        m_dispositions = cached;
        emit dispositionsChanged();
    }
    if (m_dispositions.isEmpty()) {
        m_dispositions = DispositionEntry::builtIn();
        emit dispositionsChanged();
    }
    const QString clientId = effectiveClientId();
    if (clientId.isEmpty())
        return;
    send(ticket, DialerDocuments::GetDispositions, { { QStringLiteral("client_id"), clientId } },
        effectiveToken(), [this](const QJsonObject& data, const QString& replyError) {
            const QString error
                = GraphQLClient::fieldError(data, QStringLiteral("orvix_dispositions"), replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] disposition catalog fetch failed, keeping"
                                     << m_dispositions.size() << "cached/default entries:" << error;
                return;
            }
            const QJsonArray rows = data.value(QStringLiteral("orvix_dispositions")).toArray();
            if (rows.isEmpty()) {
                qInfo().noquote() << "[Dialer] no disposition catalog configured — using defaults";
                m_dispositions = DispositionEntry::builtIn();
            } else {
                m_dispositions = DispositionEntry::fromArray(rows);
                m_store->setDispositionsCache(
                    QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
                qInfo().noquote() << "[Dialer] disposition catalog loaded:" << m_dispositions.size()
                                  << "entries";
            }
            emit dispositionsChanged();
        });
}

QString DialerService::defaultDispositionKey() const
{
    return DispositionEntry::defaultKey(m_dispositions);
}

// -- pre-call brief ----------------------------------------------------------------------------

void DialerService::requestBrief(const QString& phone, const QString& excludeCallId)
{
    const QString key = PreCallBriefData::keyFor(phone);
    if (key.size() < PreCallBriefData::kKeyDigits) {
        m_gate.supersede(RequestGate::Brief);
        if (!m_brief.isEmpty()) {
            m_brief.clear();
            m_briefFailed = false;
            emit briefChanged();
        }
        return;
    }
    // A failed brief is not current: asking again retries it.
    if (m_brief.value(QStringLiteral("phone")).toString() == key
        && m_brief.value(QStringLiteral("exclude")).toString() == excludeCallId
        && !m_brief.value(QStringLiteral("loading")).toBool() && !m_briefFailed)
        return;

    m_brief = PreCallBriefData::make(key, excludeCallId, true, {});
    m_briefFailed = false;
    emit briefChanged();

    const QStringList variants = phoneLookupVariants(phone);
    const QJsonObject variables { { QStringLiteral("client"), effectiveClientId() },
        { QStringLiteral("phones"), QJsonArray::fromStringList(variants) } };
    send(m_gate.supersede(RequestGate::Brief), DialerDocuments::PreCallBrief, variables, effectiveToken(),
        [this, key, excludeCallId](const QJsonObject& data, const QString& replyError) {
            const QString error = GraphQLClient::fieldError(data, QStringLiteral("orvix_calls"), replyError);
            QVariantList calls;
            if (!error.isEmpty())
                qWarning().noquote() << "[brief] load failed:" << error;
            else
                calls = PreCallBriefData::callsFromRows(
                    data.value(QStringLiteral("orvix_calls")).toArray(), excludeCallId);
            m_brief = PreCallBriefData::make(key, excludeCallId, false, calls);
            m_briefFailed = !error.isEmpty();
            qInfo().noquote() << "[brief]" << logPhone(key) << "previous calls:" << calls.size();
            emit briefChanged();
        });
}

// -- call creation -----------------------------------------------------------------------------

void DialerService::createDirectCall(
    const QString& number, const QString& tokenId, const QString& agentId, CreateCallDone done)
{
    const QJsonObject variables = CallCreation::variables(number, tokenId, agentId);
    const QString override = qEnvironmentVariable("ORVIX_CREATE_CALL_URL");
    if (!override.isEmpty()) {
        qInfo().noquote() << "[Dialer] creating call via" << override
                          << "(ORVIX_CREATE_CALL_URL — testing override)";
        const QJsonObject body { { QStringLiteral("input"),
            QJsonObject { { QStringLiteral("request"), variables } } } };
        m_gql->postJson(override, body, QString(), [done](const QJsonObject& reply, const QString& error) {
            const CallCreation::Outcome o = CallCreation::read(reply, error);
            done(o.callId, o.websocketUrl, o.error);
        });
        return;
    }
    const QString& document
        = agentId.isEmpty() ? DialerDocuments::MakeDirectCall : DialerDocuments::MakeDirectCallWithAgent;
    // Calls are placed as the agent, never with the session tenant's token.
    m_gql->request(Endpoints::Orvix, document, variables, m_store->authToken(),
        [done](const QJsonObject& data, const QString& error) {
            const CallCreation::Outcome o
                = CallCreation::read(data.value(QStringLiteral("OrvixCreateDirectCall")).toObject(), error);
            done(o.callId, o.websocketUrl, o.error);
        });
}

QString DialerService::normalizeWebsocketUrl(const QString& url, bool hasAgent)
{
    return CallCreation::normalizeWebsocketUrl(url, hasAgent);
}

// -- call status, summary, hang-up, merge, status report --------------------------------------

void DialerService::fetchCallStatus(const QString& callId, TextDone done, const QString& token)
{
    if (callId.isEmpty()) {
        done(QString(), QStringLiteral("no call id"));
        return;
    }
    m_gql->request(Endpoints::Orvix, DialerDocuments::CallStatus, { { QStringLiteral("call_id"), callId } },
        tokenOr(token), [done](const QJsonObject& data, const QString& replyError) {
            const QString error = GraphQLClient::fieldError(data, QStringLiteral("orvix_calls"), replyError);
            if (!error.isEmpty()) {
                done(QString(), error);
                return;
            }
            const QJsonArray rows = data.value(QStringLiteral("orvix_calls")).toArray();
            done(rows.isEmpty() ? QString()
                                : rows.first().toObject().value(QStringLiteral("call_status")).toString(),
                QString());
        });
}

void DialerService::fetchCallSummary(const QString& callId, TextDone done)
{
    if (callId.isEmpty()) {
        done(QString(), QStringLiteral("no call id"));
        return;
    }
    m_gql->request(Endpoints::Orvix, DialerDocuments::CallSummary, { { QStringLiteral("id"), callId } },
        effectiveToken(), [done](const QJsonObject& data, const QString& replyError) {
            const QString error
                = GraphQLClient::fieldError(data, QStringLiteral("orvix_calls_by_pk"), replyError);
            if (!error.isEmpty()) {
                done(QString(), error);
                return;
            }
            done(data.value(QStringLiteral("orvix_calls_by_pk"))
                     .toObject()
                     .value(QStringLiteral("summary"))
                     .toString(),
                QString());
        });
}

void DialerService::hangUpCall(const QString& callId, const QString& ownerId, const QString& ownerToken)
{
    if (callId.isEmpty())
        return;
    const bool ownerScoped
        = !ownerId.isEmpty() && !ownerToken.isEmpty() && ownerToken != m_store->authToken();
    const QJsonObject variables { { QStringLiteral("call_id"), callId },
        { QStringLiteral("client_id"), ownerScoped ? ownerId : m_store->userId() } };
    m_gql->request(Endpoints::Orvix, DialerDocuments::HangUpCall, variables,
        ownerScoped ? ownerToken : m_store->authToken(),
        [callId, ownerScoped](const QJsonObject& data, const QString& error) {
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] hangUpCall FAILED:" << error;
                return;
            }
            if (affectedRows(data, QStringLiteral("orvixCallHangUp"), -1) != 0) {
                qInfo().noquote() << "[Dialer] hangUpCall OK for" << callId << compact(data);
            } else {
                qWarning().noquote() << "[Dialer] hangUpCall affected 0 rows for" << callId
                                     << (ownerScoped ? "(owner-scoped)" : "(own tenant)")
                                     << "— the carrier leg was NOT ended:" << compact(data);
            }
        });
}

void DialerService::mergeIntoCall(
    const QString& callId, const QString& number, const QString& tokenId, MergeDone done)
{
    const QJsonObject body { { QStringLiteral("call_id"), callId }, { QStringLiteral("number"), number },
        { QStringLiteral("client_token_id"), tokenId } };
    qInfo().noquote() << "[Dialer] mergeIntoCall: adding" << logPhone(number) << "to call" << callId;
    m_gql->postJson(Endpoints::CallControl + QStringLiteral("/orvix/merge-into-call"), body,
        m_store->authToken(), [callId, number, done](const QJsonObject& reply, const QString& error) {
            // The service's texts may quote the number back.
            const auto masked = [&number](QString text) {
                return number.isEmpty() ? text : text.replace(number, logPhone(number));
            };
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] mergeIntoCall FAILED:" << masked(error);
                if (done)
                    done(false, error);
                return;
            }
            const QString rejected = reply.value(QStringLiteral("error")).toString();
            if (!rejected.isEmpty()) {
                qWarning().noquote() << "[Dialer] mergeIntoCall rejected:" << masked(rejected);
                if (done)
                    done(false, rejected);
                return;
            }
            qInfo().noquote() << "[Dialer] mergeIntoCall OK —" << logPhone(number) << "dialling into"
                              << callId;
            if (done)
                done(true, QString());
        });
}

void DialerService::reportCallUpdate(const QJsonObject& record)
{
    m_webhook->send(record);
}

// -- prospects and collected data --------------------------------------------------------------

void DialerService::fetchAgentSchema(const QString& agentId, SchemaDone done, const QString& token)
{
    if (agentId.isEmpty()) {
        done(QVariantList(), QString());
        return;
    }
    m_gql->request(Endpoints::Orvix, DialerDocuments::AgentSchema,
        { { QStringLiteral("agent_id"), agentId } }, tokenOr(token),
        [done](const QJsonObject& data, const QString& replyError) {
            const QString error
                = GraphQLClient::fieldError(data, QStringLiteral("orvix_agent_by_pk"), replyError);
            if (!error.isEmpty()) {
                done(QVariantList(), error);
                return;
            }
            const QVariantList fields
                = ProspectInfo::schemaFields(data.value(QStringLiteral("orvix_agent_by_pk"))
                                                 .toObject()
                                                 .value(QStringLiteral("data_collection")));
            qInfo().noquote() << "[Dialer] agent schema fields:" << fields.size();
            done(fields, QString());
        });
}

bool DialerService::saveCollectedData(const QString& callId, const QVariantList& pairs, SavedDone done)
{
    if (callId.isEmpty() || pairs.isEmpty())
        return false;
    const QJsonArray rows = ProspectInfo::collectedData(pairs);
    if (rows.isEmpty())
        return false;
    m_gql->request(Endpoints::Orvix, DialerDocuments::SaveCallData,
        { { QStringLiteral("call_id"), callId }, { QStringLiteral("data"), rows } }, effectiveToken(),
        [done](const QJsonObject&, const QString& error) {
            if (!error.isEmpty())
                qWarning().noquote() << "[Dialer] save_call_data backend FAILED (kept locally):" << error;
            else
                qInfo().noquote() << "[Dialer] save_call_data backend OK";
            if (done)
                done(error.isEmpty());
        });
    return true;
}

void DialerService::fetchProspect(const QString& callId, const QString& phone, ProspectDone done,
    const QString& ownerId, const QString& ownerToken)
{
    if (!done)
        return;
    const QStringList variants = phoneLookupVariants(phone);
    qInfo().noquote() << "[Dialer] fetchProspect input phone=" << logPhone(phone) << "->" << variants.size()
                      << "variant(s)";
    if (variants.isEmpty()) {
        qWarning().noquote() << "[Dialer] fetchProspect: no phone digits — cannot look up prospect";
        done(ProspectInfo::notFound());
        return;
    }
    const QString clientId = ownerId.isEmpty() ? effectiveClientId() : ownerId;
    qInfo().noquote() << "[Dialer] fetchProspect call=" << callId << "phone=" << logPhone(variants.first())
                      << "owner=" << clientId << "scoped=" << boolText(!ownerToken.isEmpty());
    const QJsonObject variables { { QStringLiteral("client_id"), clientId },
        { QStringLiteral("phones"), QJsonArray::fromStringList(variants) } };
    const QString first = variants.first();
    m_gql->request(Endpoints::Orvix, DialerDocuments::GetProspect, variables, tokenOr(ownerToken),
        [done, first](const QJsonObject& data, const QString& error) {
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] fetchProspect FAILED:" << error;
                done(ProspectInfo::notFound());
                return;
            }
            const QJsonArray rows = data.value(QStringLiteral("orvix_prospects")).toArray();
            if (rows.isEmpty()) {
                qInfo().noquote() << "[Dialer] no prospect for" << logPhone(first);
                done(ProspectInfo::notFound());
                return;
            }
            const QJsonObject row = rows.first().toObject();
            qInfo().noquote() << "[Dialer] prospect matched:" << logPhone(first);
            done(ProspectInfo::fromRow(row));
        });
}

void DialerService::resolveCustomerNumber(const QString& callId, const QString& token, NumberDone done)
{
    if (!done)
        return;
    if (callId.isEmpty()) {
        done(QString());
        return;
    }
    m_gql->request(Endpoints::Orvix, DialerDocuments::CallCustomer, { { QStringLiteral("id"), callId } },
        tokenOr(token), [done](const QJsonObject& data, const QString& error) {
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] resolveCustomerNumber FAILED:" << error;
                done(QString());
                return;
            }
            const QJsonObject call = data.value(QStringLiteral("orvix_calls_by_pk")).toObject();
            const bool outbound = call.value(QStringLiteral("type")).toString() == QLatin1String("outbound");
            QString number
                = call.value(outbound ? QStringLiteral("phone_to") : QStringLiteral("phone_from")).toString();
            int zeros = 0;
            while (zeros < number.size() && number.at(zeros) == QLatin1Char('0'))
                ++zeros;
            done(number.mid(zeros));
        });
}

void DialerService::updateProspectData(
    const QString& prospectId, const QVariantList& pairs, SavedDone done, const QString& token)
{
    if (prospectId.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    const QJsonObject variables { { QStringLiteral("id"), prospectId },
        { QStringLiteral("data"), ProspectInfo::prospectData(pairs) } };
    m_gql->request(Endpoints::Orvix, DialerDocuments::UpdateProspectData, variables, tokenOr(token),
        [done](const QJsonObject& data, const QString& error) {
            const QString id = data.value(QStringLiteral("update_orvix_prospects_by_pk"))
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toString();
            const bool ok = error.isEmpty() && !id.isEmpty();
            if (ok)
                qInfo().noquote() << "[Dialer] prospect data saved to orvix_prospects" << quoted(id);
            else
                qWarning().noquote() << "[Dialer] updateProspectData FAILED:" << error;
            if (done)
                done(ok);
        });
}

// -- follow-ups --------------------------------------------------------------------------------

int DialerService::followUpsDue() const
{
    return FollowUp::countDue(m_followUps, FollowUp::dueLimit());
}

void DialerService::refreshFollowUps()
{
    if (m_store->authToken().isEmpty())
        return;
    if (!m_followUpTimer) {
        m_followUpTimer = new QTimer(this);
        m_followUpTimer->setInterval(kFollowUpRefreshMs);
        connect(m_followUpTimer, &QTimer::timeout, this, &DialerService::refreshFollowUps);
        m_followUpTimer->start();
    }
    if (m_followUpsState.isEmpty()) {
        m_followUpsState = QStringLiteral("loading");
        emit followUpsChanged();
    }
    send(m_gate.supersede(RequestGate::FollowUps), DialerDocuments::FollowUps, {}, effectiveToken(),
        [this](const QJsonObject& data, const QString& replyError) {
            const QString error
                = GraphQLClient::fieldError(data, QStringLiteral("orvix_call_commitment"), replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[followups] load failed:" << quoted(error);
                m_followUpsState = QStringLiteral("error");
            } else {
                m_followUps = FollowUp::fromReply(data);
                m_followUpsState = QStringLiteral("ok");
                qInfo().noquote() << "[followups] open:" << m_followUps.size()
                                  << "due now:" << followUpsDue();
            }
            emit followUpsChanged();
        });
}

void DialerService::markFollowUpDone(const QString& id)
{
    int index = -1;
    for (int i = 0; i < m_followUps.size() && index < 0; ++i) {
        if (m_followUps.at(i).toMap().value(QStringLiteral("id")).toString() == id)
            index = i;
    }
    if (index < 0)
        return;
    const QVariant kept = m_followUps.takeAt(index);
    emit followUpsChanged();

    const QJsonObject variables { { QStringLiteral("id"), id },
        { QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate) } };
    send(m_gate.join(RequestGate::Session), DialerDocuments::FollowUpDone, variables, effectiveToken(),
        [this, kept](const QJsonObject& data, const QString& error) {
            const QJsonValue row = data.value(QStringLiteral("update_orvix_call_commitment_by_pk"));
            // A reply that does not name the row did not mark it.
            if (error.isEmpty() && !row.isNull() && !row.isUndefined()) {
                qInfo().noquote() << "[followups] marked done";
                return;
            }
            qWarning().noquote() << "[followups] mark done failed:" << quoted(error);
            m_followUps.prepend(kept);
            emit followUpsChanged();
        });
}

// -- contacts ----------------------------------------------------------------------------------

void DialerService::searchContacts(const QString& term)
{
    const RequestGate::Ticket ticket = m_gate.supersede(RequestGate::Contacts);
    const QString trimmed = term.trimmed();
    if (trimmed.size() < 2) {
        m_contacts.clear();
        emit contactsChanged();
        return;
    }
    const QJsonObject variables { { QStringLiteral("client_id"), effectiveClientId() },
        { QStringLiteral("search_term"), trimmed } };
    send(ticket, DialerDocuments::SearchContacts, variables, effectiveToken(),
        [this](const QJsonObject& data, const QString& error) {
            m_contacts.clear();
            if (error.isEmpty()) {
                const QJsonArray results = data.value(QStringLiteral("SearchContact"))
                                               .toObject()
                                               .value(QStringLiteral("results"))
                                               .toArray();
                for (const QJsonValue& v : results)
                    m_contacts.append(ContactMatch::fromResult(v.toObject()));
            }
            emit contactsChanged();
        });
}

void DialerService::importProspects(const QVariantList& rows)
{
    const QString clientId = effectiveClientId();
    if (clientId.isEmpty()) {
        emit importFinished(0, tr("Not signed in to an account yet."));
        return;
    }
    auto* import = new ContactImport(m_gql, clientId, effectiveToken(), rows, this);
    if (import->pending() == 0) {
        emit importCounted(0, import->skipped(), 0);
        emit importFinished(0, tr("No rows with a phone number were found in that file."));
        delete import;
        return;
    }
    qInfo().noquote() << "[Dialer] importing" << import->pending() << "contact(s)";
    connect(import, &ContactImport::finished, this,
        [this](int imported, int skipped, int failed, const QString& error) {
            qInfo().noquote() << "[Dialer] contact import inserted" << imported << "skipped" << skipped
                              << "failed" << failed;
            emit importCounted(imported, skipped, failed);
            emit importFinished(imported, error);
        });
    // The outcome belongs to the session that started the import.
    const RequestGate::Ticket ticket = m_gate.join(RequestGate::Session);
    import->start([this, ticket] { return m_gate.isCurrent(ticket); });
}

// -- inbound routing ---------------------------------------------------------------------------

void DialerService::loadInboundNumbers()
{
    const RequestGate::Ticket ticket = m_gate.supersede(RequestGate::Inbound);
    if (m_tokens.isEmpty()) {
        m_inboundNumbers.clear();
        m_loadingInbound = false; // a load this one replaces must not leave the flag up
        emit inboundNumbersChanged();
        return;
    }
    QJsonArray ids;
    QHash<QString, QString> names;
    for (const QVariant& v : std::as_const(m_tokens)) {
        const QVariantMap token = v.toMap();
        const QString id = token.value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            continue;
        ids.append(id);
        names.insert(id, token.value(QStringLiteral("name")).toString());
    }
    m_loadingInbound = true;
    emit inboundNumbersChanged();
    send(ticket, DialerDocuments::InboundNumbers, { { QStringLiteral("ids"), ids } }, effectiveToken(),
        [this, names](const QJsonObject& data, const QString& error) {
            m_loadingInbound = false;
            m_inboundNumbers.clear();
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] loadInboundNumbers FAILED:" << quoted(error);
            } else {
                const QString account = effectiveClientId();
                for (const QJsonValue& v : data.value(QStringLiteral("orvix_phone_numbers")).toArray()) {
                    const QJsonObject row = v.toObject();
                    if (row.value(QStringLiteral("assigned_to")).toString() == account)
                        m_inboundNumbers.append(InboundNumber::fromRow(row, names));
                }
                qInfo().noquote() << "[Dialer] inbound numbers:" << m_inboundNumbers.size();
            }
            emit inboundNumbersChanged();
        });
}

void DialerService::setInbound(const QString& phoneNumberId, bool enabled)
{
    if (phoneNumberId.isEmpty())
        return;
    for (QVariant& v : m_inboundNumbers) {
        QVariantMap number = v.toMap();
        if (number.value(QStringLiteral("id")).toString() == phoneNumberId) {
            number.insert(QStringLiteral("enabled"), enabled);
            v = number;
            break;
        }
    }
    emit inboundNumbersChanged();
    send(m_gate.join(RequestGate::Session),
        enabled ? DialerDocuments::EnableInbound : DialerDocuments::DisableInbound,
        { { QStringLiteral("id"), phoneNumberId } }, effectiveToken(),
        [this, enabled](const QJsonObject& data, const QString& error) {
            const int rows = affectedRows(data, QStringLiteral("update_orvix_phone_numbers"), 0);
            if (error.isEmpty() && rows != 0) {
                qInfo().noquote() << "[Dialer] setInbound OK enabled=" << boolText(enabled)
                                  << "rows=" << rows;
                return;
            }
            qWarning().noquote() << "[Dialer] setInbound" << boolText(enabled) << "FAILED rows=" << rows
                                 << "err=" << quoted(error);
            loadInboundNumbers();
        });
}

void DialerService::unassignInbound(const QString& phoneNumberId)
{
    if (phoneNumberId.isEmpty())
        return;
    send(m_gate.join(RequestGate::Session), DialerDocuments::UnassignInbound,
        { { QStringLiteral("id"), phoneNumberId } }, effectiveToken(),
        [this](const QJsonObject& data, const QString& error) {
            const int rows = affectedRows(data, QStringLiteral("update_orvix_phone_numbers"), 0);
            if (error.isEmpty() && rows != 0)
                qInfo().noquote() << "[Dialer] unassignInbound OK rows=" << rows;
            else
                qWarning().noquote() << "[Dialer] unassignInbound FAILED rows=" << rows
                                     << "err=" << quoted(error);
            loadInboundNumbers();
        });
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "ContactCsvMapper.h"
#include "RequestGate.h"
#include "WriteResult.h"

namespace ReplyShows {
struct Rows;
}

class GraphQLClient;
class QTimer;
class StatusWebhook;
class Store;

/// The dialer's backend data and the backend operations around a call: calling numbers, AI
/// agents, dispositions, the pre-call brief, follow-ups, contacts, inbound routing, and call
/// creation, status, hang-up, merge and reports. The screens read its properties; call control
/// and the application controller call its plain methods.
///
/// Requests on the account's data carry the effective token (the session tenant's token when
/// one is set, else the agent's own) and name the effective owner (the tenant id, else the
/// user id); call creation and merge always use the agent's own token. A reply to a superseded
/// list request, or one that arrives after reset(), is dropped, so lists never mix accounts.
/// GUI thread only: requests are issued there and every reply and timer arrives there.
class DialerService : public QObject
{
    Q_OBJECT
    /// The calling numbers ({"id", "name", "service", "is_spam"}), in the backend's order.
    Q_PROPERTY(QVariantList tokens READ tokens NOTIFY tokensChanged)
    /// The account's active AI agents with coaching grade and recency, most recently used first.
    Q_PROPERTY(QVariantList agents READ agents NOTIFY agentsChanged)
    /// Matches of the last contact search ({"name", "phone"}).
    Q_PROPERTY(QVariantList contacts READ contacts NOTIFY contactsChanged)
    /// A calling-number load has not settled yet (also before the first load).
    Q_PROPERTY(bool loadingTokens READ loadingTokens NOTIFY tokensChanged)
    /// An agent load has not settled yet (also before the first load).
    Q_PROPERTY(bool loadingAgents READ loadingAgents NOTIFY agentsChanged)
    /// Why the last calling-number load failed; empty after a good one and while one runs, so a
    /// failure is never shown as an account without numbers.
    Q_PROPERTY(QString tokensError READ tokensError NOTIFY tokensChanged)
    /// Why the last agent load failed; empty after a good one and while one runs.
    Q_PROPERTY(QString agentsError READ agentsError NOTIFY agentsChanged)
    /// Calling numbers the backend gave without their id: left out, and said.
    Q_PROPERTY(int tokensUnread READ tokensUnread NOTIFY tokensChanged)
    /// AI agents the backend gave without their id: left out, and said.
    Q_PROPERTY(int agentsUnread READ agentsUnread NOTIFY agentsChanged)
    /// The account's numbers with their inbound routing ({"id", "number", "enabled", "hasAgent", "mine",
    /// and "error" on a number whose switch or unassign the server did not confirm}).
    Q_PROPERTY(QVariantList inboundNumbers READ inboundNumbers NOTIFY inboundNumbersChanged)
    /// The inbound numbers are loading.
    Q_PROPERTY(bool loadingInbound READ loadingInbound NOTIFY inboundNumbersChanged)
    /// Why the last inbound numbers load failed; empty after a good one and while one runs, so
    /// a failure is never shown as an account without numbers.
    Q_PROPERTY(QString inboundError READ inboundError NOTIFY inboundNumbersChanged)
    /// Numbers of the list shown that the backend gave without their id: left out, and said.
    Q_PROPERTY(int inboundUnread READ inboundUnread NOTIFY inboundNumbersChanged)
    /// The disposition catalogue ({"key", "label", "color", "icon", "isDefault", "children"}).
    Q_PROPERTY(QVariantList dispositions READ dispositions NOTIFY dispositionsChanged)
    /// Outcomes of the catalogue shown that the backend gave without their key: left out, and said.
    Q_PROPERTY(int dispositionsUnread READ dispositionsUnread NOTIFY dispositionsChanged)
    /// The open follow-ups, earliest due first, undated last; a row whose "Mark done" was refused
    /// comes back on top with "error".
    Q_PROPERTY(QVariantList followUps READ followUps NOTIFY followUpsChanged)
    /// How many follow-ups are due before tomorrow, local time; computed on every read.
    Q_PROPERTY(int followUpsDue READ followUpsDue NOTIFY followUpsChanged)
    /// "" before the first load, then "loading", "ok" or "error".
    Q_PROPERTY(QString followUpsState READ followUpsState NOTIFY followUpsChanged)
    /// Rows of the last list read that could not be drawn (no id), left out of followUps.
    Q_PROPERTY(int followUpsUnread READ followUpsUnread NOTIFY followUpsChanged)
    /// Earlier calls with the number being dialled ({"phone", "exclude", "loading", "calls"}).
    Q_PROPERTY(QVariantMap brief READ brief NOTIFY briefChanged)
    /// The brief's last load failed: its empty call list does not mean "never called".
    Q_PROPERTY(bool briefFailed READ briefFailed NOTIFY briefChanged)
    /// The failed brief was asked for again and has not answered yet; briefFailed stands until then.
    Q_PROPERTY(bool briefRetrying READ briefRetrying NOTIFY briefChanged)

public:
    using CreateCallDone
        = std::function<void(const QString& callId, const QString& websocketUrl, const QString& error)>;
    using TextDone = std::function<void(const QString& text, const QString& error)>;
    using MergeDone = std::function<void(bool ok, const QString& error)>;
    using SchemaDone = std::function<void(const QVariantList& fields, const QString& error)>;
    using ProspectDone = std::function<void(const QVariantMap& prospect)>;
    using NumberDone = std::function<void(const QString& number)>;
    using WriteDone = std::function<void(const WriteResult& result)>;
    using TokenDone = std::function<void(const QString& token, const WriteResult& result)>;
    /// `ended`: the backend changed the call's row, or its status shows the call is over.
    using HangUpDone = std::function<void(bool ended)>;

    /// Agents are asked for in pages of this size.
    static constexpr int kAgentPageSize = 200;
    static constexpr int kFollowUpRefreshMs = 300000;

    DialerService(GraphQLClient* gql, Store* store, QObject* parent = nullptr);
    ~DialerService() override;

    /// The client its requests go through.
    GraphQLClient* client() const { return m_gql; }

    QVariantList tokens() const { return m_tokens; }
    QVariantList agents() const { return m_agents; }
    QVariantList contacts() const { return m_contacts; }
    bool loadingTokens() const { return m_loadingTokens; }
    bool loadingAgents() const { return m_loadingAgents; }
    QString tokensError() const { return m_tokensError; }
    QString agentsError() const { return m_agentsError; }
    int tokensUnread() const { return m_tokensUnread; }
    int agentsUnread() const { return m_agentsUnread; }
    QVariantList inboundNumbers() const { return m_inboundNumbers; }
    bool loadingInbound() const { return m_loadingInbound; }
    QString inboundError() const { return m_inboundError; }
    int inboundUnread() const { return m_inboundUnread; }
    QVariantList dispositions() const { return m_dispositions; }
    int dispositionsUnread() const { return m_dispositionsUnread; }
    QVariantList followUps() const { return m_followUps; }
    int followUpsDue() const;
    QString followUpsState() const { return m_followUpsState; }
    int followUpsUnread() const { return m_followUpsUnread; }
    QVariantMap brief() const { return m_brief; }
    bool briefFailed() const { return m_briefFailed; }
    bool briefRetrying() const { return m_briefRetrying; }

    /// Where an import goes: the account in effect, its token, and the session it is asked in.
    struct ImportTarget
    {
        QString clientId;
        QString token;
        RequestGate::Ticket ticket {};
    };

    /// Inserts the rows ({"name", "phone"}) whose phone the dialer takes as prospects of the
    /// account, in batches; importProgress() after each, then importCounted() and importFinished().
    Q_INVOKABLE void importProspects(const QVariantList& rows);
    /// Where rows asked for now go (an ImportTarget, opaque to QML): taken as the agent asks for a
    /// file, which is then read for a second or more.
    Q_INVOKABLE QVariant importTarget() const;
    /// The same as importProspects() for the rows FileIo::readContacts() read ("rows" of its
    /// result), handed over whole without passing through QML, to `target` (importTarget()): the
    /// account the agent asked in, even after a switch to another, and nowhere once that session
    /// has ended.
    Q_INVOKABLE void importContacts(const QVariant& contacts, const QVariant& target);
    /// Reloads the inbound routing of the loaded calling numbers' phone numbers.
    Q_INVOKABLE void loadInboundNumbers();
    /// Switches inbound ringing of one number on or off; the list shows the new value at once, and
    /// the number's "error" when the answer does not show it switched.
    Q_INVOKABLE void setInbound(const QString& phoneNumberId, bool enabled);
    /// Takes the AI agent off one number's inbound calls, then reloads the list (the number's
    /// "error" when the answer does not show it done).
    Q_INVOKABLE void unassignInbound(const QString& phoneNumberId);
    /// Searches the account's contacts; a term shorter than 2 characters clears the matches.
    Q_INVOKABLE void searchContacts(const QString& term);
    /// Records a call placed with this agent now (recency order of the agent list).
    Q_INVOKABLE void noteAgentUsed(const QString& agentId);
    /// Loads the open follow-ups; the first run with a signed-in agent starts the 5-minute refresh.
    Q_INVOKABLE void refreshFollowUps();
    /// Marks a follow-up done: it leaves the list at once and comes back (at the top, saying why in
    /// its "error") when the answer does not show it marked.
    Q_INVOKABLE void markFollowUpDone(const QString& id);
    /// Asks for the brief of a number (at least 10 digits), leaving out one call id.
    Q_INVOKABLE void requestBrief(const QString& phone, const QString& excludeCallId = QString());
    /// The brief of a call's customer, read in the account that owns the call with its token.
    void requestCallBrief(
        const QString& phone, const QString& callId, const QString& owner, const QString& token);

    /// Loads calling numbers, agents, dispositions and follow-ups for the session's account;
    /// `mapped` says the agent works as a member under an administrator's account.
    void load(bool mapped);
    /// Sign-out: forgets every list that holds the agent's data and drops replies in flight.
    void reset();
    /// Clears the agents and loads them again from the first page.
    void fetchAgents();
    /// The key of the catalogue's default disposition; empty when none is marked.
    QString defaultDispositionKey() const;
    using DispositionsDone
        = std::function<void(const QVariantList& catalogue, const QString& error, int leftOut)>;
    /// Reads `account`'s outcome catalogue with `token`: its entries, or the built-in table when
    /// it has none; entries read are kept as the agent's saved copy of that account's. `done`
    /// hears them, or why none could be read.
    void readDispositions(const QString& account, const QString& token, DispositionsDone done);
    /// The agent's saved copy of `account`'s catalogue; empty when none is kept.
    QVariantList savedDispositions(const QString& account) const;

    /// Creates an outbound call; `done` gets the call id and the bridge URL, or an error text. The
    /// request reaches the backend at most once: a connection lost under it is reported, not retried.
    void createDirectCall(
        const QString& number, const QString& tokenId, const QString& agentId, CreateCallDone done);
    /// The bridge URL as this client joins it (path fixed, role and media items forced).
    static QString normalizeWebsocketUrl(const QString& url, bool hasAgent);
    /// A call's requests below take `token` (the one its owner's account gives) when non-empty,
    /// else the effective token.
    void fetchCallSummary(const QString& callId, TextDone done, const QString& token = QString());
    void fetchCallStatus(const QString& callId, TextDone done, const QString& token = QString());
    /// Ends the carrier leg; owner-scoped when an owner id and a token other than the agent's own
    /// are given. An owner other than the agent's own without a token is not sent for: never
    /// under another account. `done`, when set, hears once whether the backend showed the call
    /// ended (nothing is sent, and it is not called, for an empty call id). A hang-up that changed
    /// no row reads the call's status with `statusToken` (empty: the hang-up's) to tell whether
    /// the call was over already.
    void hangUpCall(const QString& callId, const QString& ownerId, const QString& ownerToken,
        HangUpDone done = {}, const QString& statusToken = QString());
    void mergeIntoCall(
        const QString& callId, const QString& number, const QString& tokenId, MergeDone done = {});
    /// Sends a call-status report to the call-control service, retrying a failed send three times;
    /// a call's reports go one after the other, in the order given.
    void reportCallUpdate(const QJsonObject& record);
    void fetchAgentSchema(const QString& agentId, SchemaDone done, const QString& token = QString());
    /// Writes key/value pairs to a call's backend record. False when there was nothing to send (no
    /// call id, no pair with a key); otherwise `done` hears how the backend answered.
    /// `token` (an inbound call's owner token: only the owning account may write the call) is
    /// used when non-empty, else the effective token. `timeoutMs` above 0 bounds the wait for
    /// the answer.
    bool saveCollectedData(const QString& callId, const QVariantList& pairs, WriteDone done = {},
        const QString& token = QString(), int timeoutMs = 0);
    void fetchProspect(const QString& callId, const QString& phone, ProspectDone done,
        const QString& ownerId = QString(), const QString& ownerToken = QString());
    void resolveCustomerNumber(const QString& callId, const QString& token, NumberDone done);
    /// Replaces a prospect's stored fields; an answer without the prospect's id is a refusal.
    void updateProspectData(const QString& prospectId, const QVariantList& pairs, WriteDone done = {},
        const QString& token = QString(), int timeoutMs = 0);
    /// Asks, with the agent's own token, for a token that acts for `account`. `done` hears the
    /// token, or why none came: Refused when the backend says the agent may not act for it.
    void mintAccountToken(const QString& account, TokenDone done);

signals:
    void tokensChanged();
    void agentsChanged();
    void contactsChanged();
    void inboundNumbersChanged();
    void dispositionsChanged();
    void followUpsChanged();
    void briefChanged();
    /// `error` is empty when every batch went in, else the first failed batch's error.
    void importFinished(int inserted, const QString& error);
    /// Rows imported, rows skipped for want of a phone, rows of batches that failed, rows an
    /// earlier import of the same file had already put in (not added twice), and whether the
    /// backend took rows only as plain inserts (importing the file again adds them again).
    void importCounted(int imported, int skipped, int failed, int alreadyThere, bool plainInserts);
    /// The rows of the import's batches answered so far, of the rows it sends.
    void importProgress(int done, int total);
    /// reset() ended the session: the import running and any asked for end with it, and nothing
    /// more of them comes.
    void importDropped();
    void loadError(const QString& message);

private:
    using Reply = std::function<void(const QJsonObject& data, const QString& error)>;

    void importRows(const ContactRows& rows, const ImportTarget& target);
    QString effectiveToken() const;
    QString effectiveClientId() const;
    QString tokenOr(const QString& preferred) const
    {
        return preferred.isEmpty() ? effectiveToken() : preferred;
    }

    /// Sends a document to the main endpoint; the reply reaches `handle` only while this service
    /// lives and `ticket` is still current.
    void send(const RequestGate::Ticket& ticket, const QString& document, const QJsonObject& variables,
        const QString& token, Reply handle);
    Reply gated(const RequestGate::Ticket& ticket, Reply handle);

    void fetchTokensDirect(const RequestGate::Ticket& ticket);
    void fetchTokensRbac(const RequestGate::Ticket& ticket);
    void fetchTokensRbacRest(const QString& token, const RequestGate::Ticket& ticket);
    void applyRbacTokens(const ReplyShows::Rows& rows);
    void noteTokensUnread(int unread);
    void fetchAgentsPage(int offset, const RequestGate::Ticket& ticket);
    void fetchAgentCoaching(const RequestGate::Ticket& ticket);
    void applyRecentAgents();
    void fetchDispositions();
    /// A catalogue's reply read into `catalogue`; the error when it does not show one.
    QString takeDispositions(
        const QString& account, const QJsonObject& data, const QString& replyError, QVariantList* catalogue,
        int* unread = nullptr);
    void loadBrief(
        const QString& phone, const QString& excludeCallId, const QString& client, const QString& token);
    /// Reads the inbound numbers; a failure keeps the list when `keepOnFailure`.
    void fetchInbound(bool keepOnFailure);
    /// A switch (`enabled`: the row's state before it) or an unassign of an inbound number that
    /// did not go through: the row says `said`, and the list is read again.
    void refuseInbound(const QString& phoneNumberId, const QString& said, std::optional<bool> enabled);

    GraphQLClient* m_gql;
    Store* m_store;
    QVariantList m_tokens;
    QVariantList m_agents;
    QVariantList m_contacts;
    QVariantList m_inboundNumbers;
    QVariantList m_dispositions;
    int m_dispositionsUnread = 0;
    bool m_loadingTokens = true;
    bool m_loadingAgents = true;
    QString m_tokensError;
    QString m_agentsError;
    int m_tokensUnread = 0;
    int m_agentsUnread = 0;
    bool m_loadingInbound = false;
    QString m_inboundError;
    int m_inboundUnread = 0;
    QVariantList m_followUps;
    /// What the agent was told on a row, by its id, until the agent acts on it again.
    QHash<QString, QString> m_followUpRefusals;
    QHash<QString, QString> m_inboundRefusals;
    QVariantMap m_brief;
    bool m_briefFailed = false;
    bool m_briefRetrying = false;
    QString m_followUpsState;
    int m_followUpsUnread = 0;
    QTimer* m_followUpTimer = nullptr;
    StatusWebhook* m_webhook;
    RequestGate m_gate;
};

Q_DECLARE_METATYPE(DialerService::ImportTarget)

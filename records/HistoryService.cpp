// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HistoryService.h"

#include <QDebug>
#include <QJsonObject>

#include "DialerPermissions.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "HistoryCallsModel.h"
#include "HistoryDetail.h"
#include "HistoryIncompleteModel.h"
#include "HistoryNumberCalls.h"
#include "HistoryRows.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Each document is one text, as sent: the fields of a call's row are the ones HistoryRows reads.
const QString kGetCalls = QStringLiteral(
    "query GetCalls($client_id: uuid!, $limit: Int!, $offset: Int!) { orvix_calls(where: { client_id: { _eq: "
    "$client_id } }, order_by: [{ created_at: desc }, { id: desc }], limit: $limit, offset: $offset) "
    "{ id phone_from phone_to call_status type duration created_at agent_id client_id recording_url "
    "call_billing pulse_bill_duration hang_up_source agent { name } prospect { name phone data "
    "prospect_group { name } } } }");
// Takes no limit or offset because the list of ids is itself the page. Its fields must stay the
// same as those of kGetCalls, since the rows of both go into the same merge.
const QString kGetCallsByIds = QStringLiteral(
    "query GetCallsByIds($ids: [uuid!]!) { orvix_calls(where: { id: { _in: $ids } }, order_by: [{ created_at: "
    "desc }, { id: desc }]) "
    "{ id phone_from phone_to call_status type duration created_at agent_id client_id recording_url "
    "call_billing pulse_bill_duration hang_up_source agent { name } prospect { name phone data "
    "prospect_group { name } } } }");
} // namespace

// Members are initialised in the order the header declares them, so m_model must stay declared
// before m_incomplete, which is built on it. The helper objects are children of this service and
// are deleted with it.
HistoryService::HistoryService(GraphQLClient* client, Store* store, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_store(store)
    , m_model(new HistoryCallsModel(this))
    , m_incomplete(new HistoryIncompleteModel(m_model, this))
    , m_detail(new HistoryDetail(client, store, this))
    , m_numberCalls(new HistoryNumberCalls(client, store, this))
    , m_names(client, store)
{
    connect(m_detail, &HistoryDetail::changed, this, &HistoryService::detailChanged);
    connect(m_numberCalls, &HistoryNumberCalls::changed, this, &HistoryService::numberCallsChanged);
}

HistoryService::~HistoryService() = default;

QVariantList HistoryService::calls() const { return m_model->rows(); }
QString HistoryService::openCallId() const { return m_detail->openCallId(); }
QVariantList HistoryService::messages() const { return m_detail->messages(); }
QVariantList HistoryService::collectedData() const { return m_detail->collectedData(); }
QVariantMap HistoryService::prospect() const { return m_detail->prospect(); }
QVariantMap HistoryService::currentCall() const { return m_detail->currentCall(); }
QString HistoryService::callSummary() const { return m_detail->callSummary(); }
bool HistoryService::loadingDetail() const { return m_detail->loadingDetail(); }
QString HistoryService::detailError() const { return m_detail->detailError(); }
int HistoryService::detailUnread() const { return m_detail->unread(); }
QString HistoryService::numberCallsPhone() const { return m_numberCalls->phone(); }
QVariantList HistoryService::numberCalls() const { return m_numberCalls->rows(); }
bool HistoryService::loadingNumberCalls() const { return m_numberCalls->loading(); }
QString HistoryService::numberCallsError() const { return m_numberCalls->error(); }
bool HistoryService::numberCallsMore() const { return m_numberCalls->more(); }
int HistoryService::numberCallsUnread() const
{
    return m_numberCalls->unread();
}

// The tenant's token takes precedence over the account's own. owner() makes the same choice for
// the id but tests a different field, so tenantToken and tenantId have to be set and cleared
// together for a request to carry a matching pair.
QString HistoryService::token() const
{
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

QString HistoryService::owner() const
{
    return m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
}

void HistoryService::setPermissions(DialerPermissions* permissions)
{
    m_permissions = permissions;
    connect(permissions, &DialerPermissions::changed, this, [this] {
        // Nothing is decided until the permissions settle; a fetch asked for before then waits in
        // m_fetchDeferred.
        if (!m_permissions || !m_permissions->settled())
            return;
        const bool own = m_permissions->ownCallsOnly();
        // Reloads only for a held fetch or a changed scope. Other permission changes leave the
        // loaded pages alone, where a reload would send the list back to its first page.
        if (m_fetchDeferred || own != m_lastOwnCallsOnly) {
            m_fetchDeferred = false;
            m_lastOwnCallsOnly = own;
            reload();
        }
        // The scope decides whether the backend may be asked for a number's calls.
        if (!m_numberCalls->phone().isEmpty() && mayListAllCalls() != m_numberCallsAsked)
            loadCallsForNumber(m_numberCalls->phone());
    });
    connect(permissions, &DialerPermissions::callRecorded, this, [this] {
        // In own-calls scope the list is built from ids given by the permissions service, so a
        // newly recorded call can alter it.
        if (m_permissions && m_permissions->ownCallsOnly())
            reload();
    });
}

void HistoryService::refresh() { reload(); }

// Empties the merged pages but not the model, so the rows on screen stay until the new first page
// finishes. The clearing must precede fetchCalls, which takes its offset from m_merge.
void HistoryService::reload()
{
    if (m_store->userId().isEmpty())
        return;
    m_merge.clear();
    m_hasMore = true;
    fetchCalls(false);
}

void HistoryService::loadMore()
{
    // The loading flags keep two requests from asking for the same offset. After a failed page
    // m_hasMore is false, so only a reload asks again.
    if (m_hasMore && !m_loadingCalls && !m_loadingMore)
        fetchCalls(true);
}

void HistoryService::reset()
{
    // The counter moves on and is never set back to zero, since a restarted count could match a
    // reply still in flight from an earlier listing.
    ++m_generation;
    m_merge.clear();
    m_names.clear();
    m_model->clear();
    m_callsError.clear();
    m_loadingCalls = false;
    m_loadingMore = false;
    m_hasMore = true;
    m_ownOffset = 0;
    m_fetchDeferred = false;
    m_detail->clear();
    m_numberCalls->clear();
    // The signals go out last, so listeners reading the properties find everything already
    // cleared.
    emit numberCallsChanged();
    emit callsChanged();
    emit detailChanged();
}

void HistoryService::fetchCalls(bool more)
{
    if (m_store->userId().isEmpty())
        return;
    // Only the fact that a fetch was wanted is kept, not whether it was for a further page: once
    // settled, the permissions handler starts again from the first page.
    if (m_permissions && !m_permissions->settled()) {
        m_fetchDeferred = true;
        return;
    }
    if (!more)
        ++m_generation; // a new listing: pages of the previous one are stale from now on
    if (m_permissions && m_permissions->ownCallsOnly()) {
        fetchOwnCalls(more);
        return;
    }
    if (more) {
        m_loadingMore = true;
    } else {
        m_loadingCalls = true;
        m_callsError.clear();
    }
    emit callsChanged();
    const int generation = m_generation;
    const QJsonObject variables { { QStringLiteral("client_id"), owner() }, { QStringLiteral("limit"), kPageSize },
        { QStringLiteral("offset"), m_merge.serverPosition() } };
    // The reply may come after this object is gone, so the callback tests the guarded pointer
    // before it touches a member, the generation included.
    QPointer<HistoryService> self(this);
    m_client->request(Endpoints::Orvix, kGetCalls, variables, token(),
        [self, generation, more](const QJsonObject& data, const QString& replyError) {
            if (!self || generation != self->m_generation)
                return;
            // A further page of only rows that cannot be drawn is counted, not a failed read.
            const QString error = ReplyShows::checkPage(u"GetCalls", data, replyError, u"orvix_calls", more);
            if (!error.isEmpty()) {
                self->finishPage(more, error, false);
                return;
            }
            // A row without its id is never drawn; the page says how many there were.
            const ReplyShows::Rows page = ReplyShows::rows(u"GetCalls", data, u"orvix_calls");
            self->m_merge.append(page.rows, page.unread);
            // Unreadable rows count towards a full page: 13 rows and 2 unread make 15, so more may
            // follow, while 13 and 1 make 14 and end the list. A last page of exactly 15 costs one
            // further request that comes back empty.
            self->finishPage(more, QString(), page.rows.size() + page.unread >= kPageSize);
        });
}

// Loads a page in two steps: a page of the agent's own call ids from the permissions service, then
// the calls themselves through fetchCallsByIds. The loading flag stays set across both, which
// keeps loadMore() out in between.
void HistoryService::fetchOwnCalls(bool more)
{
    if (more) {
        m_loadingMore = true;
    } else {
        m_loadingCalls = true;
        m_callsError.clear();
        // Own-calls pages are counted in ids, separately from the merge's position, so this offset
        // needs its own restart.
        m_ownOffset = 0;
    }
    emit callsChanged();
    const int offset = m_ownOffset;
    const int generation = m_generation;
    QPointer<HistoryService> self(this);
    m_permissions->fetchMyCallIds(kPageSize, offset, QString(),
        [self, generation, offset, more](const QStringList& ids, int total, const QString& error) {
            if (!self || generation != self->m_generation)
                return;
            if (!error.isEmpty()) {
                self->finishPage(more, error, false);
                return;
            }
            // Advances by the ids received, not by the rows later read for them, so an id whose
            // call does not come back cannot shift the next page.
            self->m_ownOffset = offset + int(ids.size());
            // An empty page ends the list whatever the total says; the offset would not move, and
            // loadMore() would ask for the same page again.
            if (ids.isEmpty()) {
                self->finishPage(more, QString(), false);
                return;
            }
            // With offset 15, 10 ids and a total of 25, the test is 25 < 25, so this was the last
            // page.
            self->fetchCallsByIds(more, ids, offset + int(ids.size()) < total, generation);
        });
}

// Whether more follows is passed in from the id step, because the number of rows here may be
// smaller than the number of ids. The generation is passed in as well, so both steps belong to one
// listing.
void HistoryService::fetchCallsByIds(bool more, const QStringList& ids, bool hasMore, int generation)
{
    QPointer<HistoryService> self(this);
    m_client->request(Endpoints::Orvix, kGetCallsByIds,
        { { QStringLiteral("ids"), QJsonArray::fromStringList(ids) } }, token(),
        [self, generation, more, hasMore](const QJsonObject& data, const QString& replyError) {
            if (!self || generation != self->m_generation)
                return;
            const QString error
                = ReplyShows::checkPage(u"GetCallsByIds", data, replyError, u"orvix_calls", more);
            if (!error.isEmpty()) {
                self->finishPage(more, error, false);
                return;
            }
            const ReplyShows::Rows page = ReplyShows::rows(u"GetCallsByIds", data, u"orvix_calls");
            self->m_merge.append(page.rows, page.unread);
            self->finishPage(more, QString(), hasMore);
        });
}

// Every page that is not dropped as stale ends here, whether it was read or failed. A failure
// still rebuilds the list, so the local calls and the pages already merged remain visible.
void HistoryService::finishPage(bool more, const QString& error, bool hasMore)
{
    // Both flags are cleared, whichever page ended. When a new listing overtakes a further page,
    // that page's reply is dropped before it gets here, and m_loadingMore would otherwise stay set
    // and block loadMore().
    m_loadingCalls = false;
    m_loadingMore = false;
    if (!error.isEmpty()) {
        if (more)
            qWarning() << "[History] further page FAILED (the list is short):" << logError(error);
        else
            qWarning() << "[History] GetCalls FAILED (showing local only):" << logError(error);
        // A further page that fails leaves the list short as well: it must not pass for the
        // complete list, so it is reported like a failed first page (refresh() starts over).
        m_callsError = ReplyShows::forAgent(error);
        // Stops loadMore() from going on past the page that failed.
        m_hasMore = false;
    } else {
        m_hasMore = hasMore;
    }
    // Names already known are written in before the merge, so a page costs one rebuild.
    m_merge.applyNames(m_names.names());
    // Emits callsChanged, so the flags, the error and m_hasMore must be final before this call.
    rebuildCalls();
    resolveMissingNames();
}

// Merges the local log, read afresh each time, with the server rows. The model is updated first
// because the number's list is then given the model's new entries.
void HistoryService::rebuildCalls()
{
    const QVariantList log = m_store->accountCallLog();
    m_model->apply(m_merge.build(log));
    m_numberCalls->setHeld(m_model->entries());
    qInfo() << "[History] showing" << m_model->rowCount() << "calls (" << log.size() << "local +"
            << m_merge.serverRowCount() << "server)";
    emit callsChanged();
}

// Asks for names of the numbers that still have none and rebuilds only if at least one row gained
// a name. The rebuild does not start another look-up, so this cannot loop.
void HistoryService::resolveMissingNames()
{
    QPointer<HistoryService> self(this);
    m_names.lookUp(m_merge.unnamedNumbers(), [self] {
        if (self && self->m_merge.applyNames(self->m_names.names()) > 0)
            self->rebuildCalls();
    });
}

void HistoryService::openCall(const QString& callId)
{
    if (callId.isEmpty())
        return;
    // Stays empty when the id is not among the loaded rows; the detail is opened all the same.
    QVariantMap row;
    for (const HistoryCallsModel::Entry& e : m_model->entries()) {
        if (e.id == callId) {
            row = e.row;
            break;
        }
    }
    m_detail->open(callId, row);
}

QVariantList HistoryService::callsForNumber(const QString& phone) const
{
    return m_model->callsForNumber(phone);
}

// Without a permissions service there is no restriction; with one, the answer is no until it has
// settled on a scope wider than the agent's own calls.
bool HistoryService::mayListAllCalls() const
{
    return !m_permissions || (m_permissions->settled() && !m_permissions->ownCallsOnly());
}

void HistoryService::loadCallsForNumber(const QString& phone)
{
    // In own-calls scope the backend would list other agents' calls of the number.
    m_numberCallsAsked = mayListAllCalls();
    m_numberCalls->load(phone, m_numberCallsAsked, m_model->entries());
}

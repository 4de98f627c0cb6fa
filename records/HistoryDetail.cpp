// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HistoryDetail.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "HistoryRows.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// One query asks for all three parts of the detail, so they arrive or fail together and a single
// loading flag and error text cover them. Turns and values come oldest first, which is the order
// they are shown in. Only values of type "external" are asked for, and the summary sits on the
// call's own row.
const QString kGetCallDetail
    = QStringLiteral("query GetCallDetail($call_id: uuid!) { "
                     "orvix_call_message(where: { call_id: { _eq: $call_id } }, order_by: { created_at: asc "
                     "}) { content role created_at } "
                     "orvix_call_data(where: { call_id: { _eq: $call_id }, type: { _eq: \"external\" } }, "
                     "order_by: { created_at: asc }) { key value created_at } "
                     "orvix_calls(where: { id: { _eq: $call_id } }, limit: 1) { summary } }");
// Several contacts may match the forms of one number; descending created_at with limit 1 picks the
// newest.
const QString kGetProspect = QStringLiteral(
    "query GetProspect($client_id: uuid!, $phones: [String!]!) { orvix_prospects(where: { client_id: { _eq: "
    "$client_id }, phone: { _in: $phones } }, order_by: { created_at: desc }, limit: 1) { id name phone data "
    "prospect_group { name } } }");

// Size of the contact's "data" list. An empty contact, or one without that key, gives 0, because
// an absent key reads as an invalid QVariant and that converts to an empty list. open() takes 0 as
// the sign that the contact must be looked up.
int pairCount(const QVariantMap& prospect)
{
    return int(prospect.value(QStringLiteral("data")).toList().size());
}
} // namespace

HistoryDetail::HistoryDetail(GraphQLClient* client, Store* store, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_store(store)
{
}

// The tenant's token when one is set, otherwise the agent's own. It is read from the store for
// each request, so a change of tenant counts from the next request on.
QString HistoryDetail::token() const
{
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

// Emptying m_openCallId is what makes replies in flight stale, since both reply handlers compare
// it with the id they were sent for. No signal is emitted here; open() emits changed() once the
// new state is in place.
void HistoryDetail::clear()
{
    m_openCallId.clear();
    m_messages.clear();
    m_collectedData.clear();
    m_prospect.clear();
    m_currentCall.clear();
    m_callSummary.clear();
    m_loadingDetail = false;
    m_detailError.clear();
    m_unread = 0;
}

void HistoryDetail::open(const QString& callId, const QVariantMap& row)
{
    // An empty id leaves the call that is open now untouched.
    if (callId.isEmpty())
        return;
    // Everything of the previous call goes first, so no transcript, error or count of it can show
    // beside the new row. The id is set before either request is sent because the replies are
    // checked against it.
    clear();
    m_openCallId = callId;
    m_currentCall = row;
    const QString number = row.value(QStringLiteral("number")).toString();
    m_prospect = row.value(QStringLiteral("prospect")).toMap();
    qInfo() << "[History] openCall" << logId(callId) << "embedded prospect pairs=" << pairCount(m_prospect);
    // The test is on data pairs, not on the name: a row whose contact has a name but no pairs is
    // looked up too. Until that reply comes the embedded contact stays visible. The lookup is sent
    // for calls of the local log as well, as it runs before the log is searched.
    if (pairCount(m_prospect) == 0)
        fetchProspectFor(callId, number);

    // The local log is searched first, and the first record with this id ends the search without a
    // detail request.
    for (const QVariant& v : m_store->accountCallLog()) {
        const QVariantMap record = v.toMap();
        if (record.value(QStringLiteral("id")).toString() != callId)
            continue;
        // Log turns are brought into the "content" and "agent" form that fetchDetail() also
        // produces, so a reader of messages() can treat both sources alike. Only backend turns
        // carry a "role" besides.
        for (const QVariant& turn : record.value(QStringLiteral("transcript")).toList()) {
            const QVariantMap t = turn.toMap();
            m_messages.append(QVariantMap { { QStringLiteral("content"), t.value(QStringLiteral("content")).toString() },
                { QStringLiteral("agent"), t.value(QStringLiteral("agent")).toBool() } });
        }
        for (const QVariant& item : record.value(QStringLiteral("data")).toList()) {
            const QVariantMap d = item.toMap();
            m_collectedData.append(QVariantMap { { QStringLiteral("key"), d.value(QStringLiteral("key")).toString() },
                { QStringLiteral("value"), d.value(QStringLiteral("value")).toString() } });
        }
        // The detail is complete at this point. The summary stays empty, as clear() left it,
        // because only fetchDetail() fills it.
        m_loadingDetail = false;
        emit changed();
        return;
    }
    // Signalled before the request goes out, so the row and its contact show at once, with the
    // loading state beside them.
    m_loadingDetail = true;
    emit changed();
    fetchDetail(callId);
}

void HistoryDetail::fetchDetail(const QString& callId)
{
    // The reply may come after this object is destroyed; the QPointer is then null and the handler
    // returns before it touches a member.
    QPointer<HistoryDetail> self(this);
    m_client->request(Endpoints::Orvix, kGetCallDetail, { { QStringLiteral("call_id"), callId } }, token(),
        [self, callId](const QJsonObject& data, const QString& replyError) {
            // The id is compared, not a request number: opening the same call twice lets both
            // replies through.
            if (!self || self->m_openCallId != callId)
                return;
            // Cleared ahead of the error check, so loading ends for a failed reply too.
            self->m_loadingDetail = false;
            // Without one of them the call would show as one without transcript, data or summary.
            const QString error = ReplyShows::check(u"GetCallDetail", data, replyError);
            if (!error.isEmpty()) {
                qWarning() << "[History] call detail load failed:" << logError(error);
                self->m_detailError = ReplyShows::forAgent(error);
                emit self->changed();
                return;
            }
            // A turn without its words or a value without its name is never drawn; the page says
            // how many there were.
            const ReplyShows::Rows turns = ReplyShows::rows(u"GetCallDetail", data, u"orvix_call_message");
            const ReplyShows::Rows values = ReplyShows::rows(u"GetCallDetail", data, u"orvix_call_data");
            // Both kinds add up to one number: 2 turns and 1 value left out give 3.
            self->m_unread = turns.unread + values.unread;
            if (self->m_unread > 0)
                qWarning() << "[History] call detail" << logId(callId) << ":" << turns.unread << "turn(s) and"
                           << values.unread << "value(s) left out";
            QVariantList messages, collected;
            for (const QJsonValue& v : turns.rows) {
                const QJsonObject m = v.toObject();
                const QString role = textField(m, "role");
                // Only the exact roles "user" and "user_1" are the other party; every other role,
                // an empty one included, is marked as the agent's.
                messages.append(QVariantMap { { QStringLiteral("content"), textField(m, "content") },
                    { QStringLiteral("role"), role },
                    { QStringLiteral("agent"),
                        role != QLatin1String("user") && role != QLatin1String("user_1") } });
            }
            for (const QJsonValue& v : values.rows) {
                const QJsonObject d = v.toObject();
                collected.append(QVariantMap { { QStringLiteral("key"), textField(d, "key") },
                    { QStringLiteral("value"), textField(d, "value") } });
            }
            const QJsonArray calls = data.value(QStringLiteral("orvix_calls")).toArray();
            // The lists are replaced, not appended to, so a second reply for the same call does
            // not double the transcript.
            self->m_messages = messages;
            self->m_collectedData = collected;
            // The backend may return no row for this id, and first() must not be called on an
            // empty array.
            self->m_callSummary
                = calls.isEmpty() ? QString() : textField(calls.first().toObject(), "summary");
            // Counts and the id passed through logId() are logged, not the words of the call or
            // its values.
            qInfo() << "[History] call detail" << logId(callId) << "messages=" << messages.size()
                    << "summary=" << (self->m_callSummary.isEmpty() ? "none" : "yes")
                    << "collectedData=" << collected.size()
                    << "prospectPairs=" << pairCount(self->m_prospect);
            emit self->changed();
        });
}

// Looks the contact up by number and puts it in m_prospect. It runs independently of
// fetchDetail(): it leaves m_loadingDetail and m_detailError alone, and the two replies may come
// in either order.
void HistoryDetail::fetchProspectFor(const QString& callId, const QString& phone)
{
    if (phone.isEmpty())
        return;
    const QStringList phones = phoneLookupVariants(phone);
    // Without any lookup form the query could match nothing, so no request is made.
    if (phones.isEmpty())
        return;
    // The owner follows the same preference as token(): the tenant if there is one, else the user.
    const QString owner = m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
    QPointer<HistoryDetail> self(this);
    m_client->request(Endpoints::Orvix, kGetProspect,
        { { QStringLiteral("client_id"), owner },
            { QStringLiteral("phones"), QJsonArray::fromStringList(phones) } },
        token(), [self, callId](const QJsonObject& data, const QString& replyError) {
            if (!self || self->m_openCallId != callId)
                return;
            // The call's own row still names the number; only the contact's fields stay unread.
            const QString error = ReplyShows::check(u"GetProspect (history)", data, replyError);
            if (!error.isEmpty()) {
                qWarning() << "[History] contact lookup failed:" << logError(error);
                return;
            }
            const QJsonArray found
                = ReplyShows::rows(u"GetProspect (history)", data, u"orvix_prospects").rows;
            // No match keeps the contact that came with the row, which may still hold a name.
            if (found.isEmpty())
                return;
            // The found contact replaces the embedded one as a whole; fields of the two are not
            // mixed.
            self->m_prospect = prospectFromJson(found.first().toObject());
            qInfo() << "[History] prospect (phone fallback) pairs=" << pairCount(self->m_prospect);
            emit self->changed();
        });
}

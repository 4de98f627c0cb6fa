// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HistoryNumberCalls.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "HistoryNameCache.h"
#include "HistoryRows.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Matches the number on either side of the call, so inbound and outbound calls are both found. The
// order, newest first and then greater id, is that of HistoryCallsModel::before, so the limit cuts
// off the oldest calls.
const QString kGetCallsByPhone = QStringLiteral(
    "query GetCallsByPhone($client_id: uuid!, $phones: [String!]!, $limit: Int!) { "
    "orvix_calls(where: { "
    "client_id: { _eq: $client_id }, _or: [{ phone_to: { _in: $phones } }, { phone_from: { "
    "_in: $phones } }] "
    "}, order_by: [{ created_at: desc }, { id: desc }], limit: $limit) "
    "{ id phone_from phone_to call_status type duration created_at agent_id client_id "
    "recording_url call_billing pulse_bill_duration hang_up_source agent { name } prospect { "
    "name phone data prospect_group { name } } } }");

// The key is taken from the row's "number" by the same function as m_key, which makes the two
// comparable.
QString keyOfRow(const QVariantMap& row)
{
    return HistoryNameCache::keyOf(row.value(QStringLiteral("number")).toString());
}
} // namespace

HistoryNumberCalls::HistoryNumberCalls(GraphQLClient* client, Store* store, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_store(store)
{
}

// Raising the generation is what drops the reply in flight. Like the fields, the key is emptied,
// and setHeld() then does nothing until the next load(). No signal is emitted here.
void HistoryNumberCalls::clear()
{
    ++m_generation;
    m_phone.clear();
    m_key.clear();
    m_fetched.clear();
    m_held.clear();
    m_rows.clear();
    m_loading = false;
    m_error.clear();
    m_more = false;
    m_unread = 0;
}

// Starts from an empty state, shows the held calls at once and then asks the backend if there is
// something to ask for. The request is built from local copies, and its reply is tied to the
// generation clear() has just set.
void HistoryNumberCalls::load(
    const QString& phone, bool askBackend, const std::vector<HistoryCallsModel::Entry>& held)
{
    clear();
    m_phone = phone;
    m_key = HistoryNameCache::keyOf(phone);
    const QStringList phones = m_key.isEmpty() ? QStringList() : phoneLookupVariants(phone);
    const QString owner = m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
    // Decides both what loading() reports and whether a request is sent: without permission,
    // lookup forms or an owner the held rows are the final result.
    m_loading = askBackend && !phones.isEmpty() && !owner.isEmpty();
    if (!m_key.isEmpty())
        takeHeld(held);
    rebuild();
    // Listeners get the held rows together with the loading state before any reply can change
    // them.
    emit changed();
    if (!m_loading)
        return;

    const QString token = m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
    const QJsonObject variables { { QStringLiteral("client_id"), owner },
        { QStringLiteral("phones"), QJsonArray::fromStringList(phones) },
        { QStringLiteral("limit"), kLimit + 1 } };
    // A generation is compared rather than the phone, so loading the same number twice drops the
    // first reply as well.
    const int generation = m_generation;
    QPointer<HistoryNumberCalls> self(this);
    m_client->request(Endpoints::Orvix, kGetCallsByPhone, variables, token,
        [self, generation](const QJsonObject& data, const QString& replyError) {
            if (!self || generation != self->m_generation)
                return;
            self->m_loading = false;
            const QString error = ReplyShows::check(u"GetCallsByPhone", data, replyError);
            if (!error.isEmpty()) {
                qWarning() << "[History] calls of a number failed:" << logError(error);
                // The held rows stay in m_rows; a failed request only adds the error text.
                self->m_error = ReplyShows::forAgent(error);
                emit self->changed();
                return;
            }
            const QJsonArray all = data.value(QStringLiteral("orvix_calls")).toArray();
            // One more than shown is asked for, so a full list knows whether the backend has more.
            self->m_more = all.size() > kLimit;
            // A row without its id is never drawn; the contact's page says how many there were.
            const ReplyShows::Rows rows = ReplyShows::rows(u"GetCallsByPhone", data, u"orvix_calls");
            self->m_unread = rows.unread;
            if (rows.unread > 0)
                qWarning() << "[History] calls of a number:" << rows.unread
                           << "row(s) without an id left out";
            const QJsonArray& calls = rows.rows;
            // Stops at kLimit, so the extra row that answered the question of more calls is not
            // listed.
            for (qsizetype i = 0; i < std::min<qsizetype>(calls.size(), kLimit); ++i) {
                HistoryCallsModel::Entry e
                    = HistoryCallsModel::entry(HistoryRows::serverRow(calls.at(i).toObject()));
                // The query matches by lookup form on either side; this keeps only rows whose own
                // number has the key asked for.
                if (keyOfRow(e.row) == self->m_key)
                    self->m_fetched.push_back(std::move(e));
            }
            qInfo() << "[History] calls of a number:" << self->m_fetched.size()
                    << "fetched, more:" << self->m_more;
            self->rebuild();
            emit self->changed();
        });
}

void HistoryNumberCalls::setHeld(const std::vector<HistoryCallsModel::Entry>& held)
{
    if (m_key.isEmpty())
        return;
    takeHeld(held);
    // Compared by content, so a history change that doesn't touch this number causes no signal.
    const QVariantList before = m_rows;
    rebuild();
    if (m_rows != before)
        emit changed();
}

// m_key must be set first: load() assigns it before calling, and setHeld() returns early when it
// is empty.
void HistoryNumberCalls::takeHeld(const std::vector<HistoryCallsModel::Entry>& held)
{
    m_held.clear();
    for (const HistoryCallsModel::Entry& e : held) {
        if (keyOfRow(e.row) == m_key)
            m_held.push_back(e);
    }
}

// m_held and m_fetched are kept apart as inputs, so a change of the held history needs no new
// request. A held row comes first and hides a fetched one with its id; the stable sort then keeps
// held rows ahead where two compare equal.
void HistoryNumberCalls::rebuild()
{
    std::vector<HistoryCallsModel::Entry> all = m_held;
    QSet<QString> ids;
    for (const HistoryCallsModel::Entry& e : m_held)
        ids.insert(e.id);
    for (const HistoryCallsModel::Entry& e : m_fetched) {
        if (!ids.contains(e.id))
            all.push_back(e);
    }
    std::stable_sort(all.begin(), all.end(), HistoryCallsModel::before);
    m_rows.clear();
    for (const HistoryCallsModel::Entry& e : all)
        m_rows.append(e.row);
}

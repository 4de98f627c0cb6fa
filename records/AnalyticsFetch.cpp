// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AnalyticsFetch.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QtDebug>
#include <algorithm>

#include "CallTime.h"
#include "DialerPermissions.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "LogRedact.h"
#include "ReplyShows.h"

namespace {

// The id breaks ties of created_at, so offsets walk one fixed order.
const QString kCallsQuery = QStringLiteral(
    "query GetAnalyticsCalls($client_id: uuid!, $since: timestamptz!, $limit: Int!, $offset: Int!) {"
    " orvix_calls(where: { client_id: { _eq: $client_id }, created_at: { _gte: $since } },"
    " order_by: [{ created_at: desc }, { id: desc }], limit: $limit, offset: $offset)"
    " { id call_status type duration created_at } }");

// Takes no limit, since the caller bounds the id list, and no account, since the ids already
// choose the calls. The window still applies, so an id of an older call simply brings no row.
const QString kCallsByIdsQuery = QStringLiteral(
    "query GetAnalyticsCallsByIds($ids: [uuid!]!, $since: timestamptz!) {"
    " orvix_calls(where: { id: { _in: $ids }, created_at: { _gte: $since } },"
    " order_by: [{ created_at: desc }, { id: desc }])"
    " { id call_status type duration created_at } }");

// Two lists under one request, told apart by the aliases `agent` and `assist`. The ascending order
// is what lets `valuesByCall` keep the latest value by plain overwriting.
const QString kDispositionsQuery = QStringLiteral(
    "query GetDispositions($client_id: uuid!, $since: timestamptz!) {"
    " agent: orvix_call_data(where: { key: { _eq: \"disposition\" }, created_at: { _gte: $since },"
    " call: { client_id: { _eq: $client_id } } }, order_by: { created_at: asc }) { call_id value created_at }"
    " assist: orvix_call_data(where: { key: { _eq: \"disposition_code\" }, created_at: { _gte: $since },"
    " call: { client_id: { _eq: $client_id } } }, order_by: { created_at: asc }) { call_id value created_at } }");

const QString kOrvixCalls = QStringLiteral("orvix_calls");
const QString kId = QStringLiteral("id");

// Ascending by creation: a later value of the same call replaces an earlier one. An entry that
// names no call cannot be counted for one (counted in `unread`); one without a value recorded no
// new outcome, so it leaves the call's earlier one.
QHash<QString, QString> valuesByCall(const QJsonObject& data, const QString& list, int& unread)
{
    const ReplyShows::Rows entries = ReplyShows::rows(u"GetDispositions (statistics)", data, list);
    unread += entries.unread;
    QHash<QString, QString> out;
    for (const QJsonValue& v : entries.rows) {
        const QJsonObject e = v.toObject();
        // A null or non-string value is passed over. An empty string is still a string: it
        // replaces the earlier value, and the statistics then count no outcome for that call.
        const QJsonValue value = e.value(QStringLiteral("value"));
        if (value.isString())
            out.insert(e.value(QStringLiteral("call_id")).toString(), value.toString());
    }
    return out;
}

} // namespace

// The state of one fetch, handed from callback to callback by shared pointer, so it lives as long
// as a reply may still need it. A newer fetch gets its own Run, and late replies cannot mix their
// rows into it.
struct AnalyticsFetch::Run
{
    Request request;
    Done done;
    quint64 generation = 0;
    int cap = 0;
    int offset = 0; // server position of the next page
    QStringList ownIds;
    // Ids of the rows kept so far, across all pages and chunks.
    QSet<QString> seen;
    QList<QVariant> rows;
    bool truncated = false;
    bool outcomesFailed = false;
    int unread = 0;
    int outcomesUnread = 0;
};

AnalyticsFetch::AnalyticsFetch(GraphQLClient* client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
}

AnalyticsFetch::~AnalyticsFetch() = default;

bool AnalyticsFetch::current(const RunPtr& run) const
{
    // The numbers differ after a newer `start` or a `cancel`. The callback then returns at once,
    // so the superseded run's `done` is not called.
    if (run->generation == m_generation)
        return true;
    qInfo().noquote() << "[Analytics] dropped a reply of an older refresh";
    return false;
}

void AnalyticsFetch::start(const Request& request, Done done)
{
    auto run = std::make_shared<Run>();
    run->request = request;
    run->done = std::move(done);
    // Raised before the first request goes out, which makes every earlier run stale from here on.
    run->generation = ++m_generation;
    // A cap of zero or less is read as one call.
    run->cap = std::max(1, m_maxCalls);
    if (request.ownIds)
        collectOwnIds(run, 0);
    else
        fetchPage(run);
}

bool AnalyticsFetch::keep(const RunPtr& run, const QJsonArray& rows)
{
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        const QString id = row.value(kId).toString();
        // Offsets shift when a call is added between two pages, so a row can come twice. Repeats
        // are skipped before the cap is tested: one that arrives when the run is full does not
        // mark it as truncated.
        if (run->seen.contains(id))
            continue;
        if (run->rows.size() >= run->cap) {
            run->truncated = true;
            return false;
        }
        run->seen.insert(id);
        run->rows.append(row.toVariantMap());
    }
    return true;
}

void AnalyticsFetch::fetchPage(const RunPtr& run)
{
    // One row past the cap tells a cut read from one that ends exactly at the cap.
    const int limit = std::min(kPageSize, run->cap - int(run->rows.size()) + 1);
    const QJsonObject vars { { QStringLiteral("client_id"), run->request.ownerId },
        { QStringLiteral("since"), run->request.since }, { QStringLiteral("limit"), limit },
        { QStringLiteral("offset"), run->offset } };
    // The reply may arrive after this object is gone; the guarded pointer is then null and the
    // callback leaves without touching it.
    QPointer<AnalyticsFetch> self(this);
    m_client->request(Endpoints::Orvix, kCallsQuery, vars, run->request.token,
        [self, run, limit](const QJsonObject& data, const QString& replyError) {
            if (!self || !self->current(run))
                return;
            // A further page of only calls that cannot be read is counted, not a failed read.
            const QString error
                = ReplyShows::checkPage(u"GetAnalyticsCalls", data, replyError, kOrvixCalls, run->offset > 0);
            if (!error.isEmpty()) {
                self->finish(run, error);
                return;
            }
            // A call without its id is not counted; the page says how many there were.
            const ReplyShows::Rows page = ReplyShows::rows(u"GetAnalyticsCalls", data, kOrvixCalls);
            const int received = int(page.rows.size()) + page.unread;
            // The offset counts rows as the server does, unreadable ones included: a page of 1000
            // with 3 unread adds 997 rows but moves the offset by 1000. Counting only the kept
            // rows would read some again.
            run->offset += received;
            run->unread += page.unread;
            // A page shorter than asked for is the last one. With a cap of 20000 and 20 full pages
            // read, the limit is 1: a new row coming back makes `keep` report the cut, and none
            // coming back ends the read as complete.
            if (self->keep(run, page.rows) && received >= limit)
                self->fetchPage(run);
            else
                self->fetchDispositions(run);
        });
}

void AnalyticsFetch::collectOwnIds(const RunPtr& run, int offset)
{
    QPointer<AnalyticsFetch> self(this);
    run->request.ownIds->fetchMyCallIds(kPageSize, offset, run->request.since,
        [self, run, offset](const QStringList& ids, int total, const QString& error) {
            if (!self || !self->current(run))
                return;
            if (!error.isEmpty()) {
                self->finish(run, error);
                return;
            }
            run->ownIds.append(ids);
            const int next = offset + int(ids.size());
            if (run->ownIds.size() >= run->cap) {
                // Exactly as many ids as the cap is a complete read unless the server has more.
                // With a cap of 1500, two full pages give 2000 ids: the run is marked truncated
                // and the first 1500 stay.
                run->truncated = run->ownIds.size() > run->cap || next < total;
                run->ownIds = run->ownIds.mid(0, run->cap);
            } else if (ids.size() == kPageSize && next < total) {
                self->collectOwnIds(run, next);
                return;
            }
            // Leaves each id in one chunk only, so no call is asked for twice.
            run->ownIds.removeDuplicates();
            // An agent without calls is a valid, empty result: it ends here without an error and
            // without further requests.
            if (run->ownIds.isEmpty())
                self->finish(run);
            else
                self->fetchByIds(run, 0);
        });
}

void AnalyticsFetch::fetchByIds(const RunPtr& run, int from)
{
    // Chunks keep each request's id list to a bounded size.
    QJsonArray ids;
    // `mid` stops at the end of the list, so 2300 ids go out as 1000, 1000 and 300.
    for (const QString& id : run->ownIds.mid(from, kPageSize))
        ids.append(id);
    const QJsonObject vars { { QStringLiteral("ids"), ids }, { QStringLiteral("since"), run->request.since } };
    QPointer<AnalyticsFetch> self(this);
    m_client->request(Endpoints::Orvix, kCallsByIdsQuery, vars, run->request.token,
        [self, run, from, next = from + kPageSize](const QJsonObject& data, const QString& replyError) {
            if (!self || !self->current(run))
                return;
            const QString error
                = ReplyShows::checkPage(u"GetAnalyticsCallsByIds", data, replyError, kOrvixCalls, from > 0);
            if (!error.isEmpty()) {
                self->finish(run, error);
                return;
            }
            const ReplyShows::Rows page = ReplyShows::rows(u"GetAnalyticsCallsByIds", data, kOrvixCalls);
            run->unread += page.unread;
            // The result needs no check: the ids were cut to the cap beforehand and repeats are
            // dropped, so the rows of these ids cannot pass it.
            self->keep(run, page.rows);
            // Chunks go one after another, each sent from the reply to the one before.
            if (next < run->ownIds.size())
                self->fetchByIds(run, next);
            else
                self->fetchDispositions(run);
        });
}

// The last step of both read paths. It sorts the rows before asking for the outcomes, so they are
// in order even when that request fails.
void AnalyticsFetch::fetchDispositions(const RunPtr& run)
{
    // Ties of created_at come back in any order; the id keeps the list the same on every read.
    struct Key
    {
        // Parsed once per row here rather than in each comparison of the sort.
        qint64 ms;
        QString id;
        qsizetype index;
    };
    std::vector<Key> order;
    order.reserve(size_t(run->rows.size()));
    for (qsizetype i = 0; i < run->rows.size(); ++i) {
        const QVariantMap row = run->rows.at(i).toMap();
        order.push_back({ CallTime::msSinceEpoch(row.value(QStringLiteral("created_at")).toString()), row.value(kId).toString(), i });
    }
    std::sort(order.begin(), order.end(), [](const Key& a, const Key& b) {
        return a.ms != b.ms ? a.ms > b.ms : a.id > b.id;
    });
    QList<QVariant> sorted;
    sorted.reserve(run->rows.size());
    for (const auto& o : order)
        sorted.append(run->rows.at(o.index));
    // Needed above all for the own-calls path, where each chunk arrives sorted but the chunks do
    // not follow one another in time.
    run->rows = std::move(sorted);

    const QJsonObject vars { { QStringLiteral("client_id"), run->request.ownerId },
        { QStringLiteral("since"), run->request.since } };
    QPointer<AnalyticsFetch> self(this);
    m_client->request(Endpoints::Orvix, kDispositionsQuery, vars, run->request.token,
        [self, run](const QJsonObject& data, const QString& replyError) {
            if (!self || !self->current(run))
                return;
            // A reply without either list is no more "none recorded" than an error is.
            const QString error = ReplyShows::check(u"GetDispositions (statistics)", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Analytics] disposition fetch failed:" << logError(error);
                // Not an error of the whole fetch: the calls are still good, so they are delivered
                // with this flag and without outcomes.
                run->outcomesFailed = true;
                self->finish(run);
                return;
            }
            const QHash<QString, QString> agent
                = valuesByCall(data, QStringLiteral("agent"), run->outcomesUnread);
            const QHash<QString, QString> assist
                = valuesByCall(data, QStringLiteral("assist"), run->outcomesUnread);
            // Walks the rows, not the values: the reply covers the whole account, and in the
            // own-calls scope a value of a call that was not read finds no row and is ignored.
            for (QVariant& v : run->rows) {
                QVariantMap row = v.toMap();
                const QString id = row.value(kId).toString();
                const auto a = agent.constFind(id);
                const auto o = assist.constFind(id);
                // A call with neither value keeps its row as it is; the absent keys later read as
                // empty text and enter no tally.
                if (a == agent.cend() && o == assist.cend())
                    continue;
                if (a != agent.cend())
                    row.insert(QStringLiteral("disposition"), *a);
                if (o != assist.cend())
                    row.insert(QStringLiteral("outcome"), *o);
                // `toMap` gave a copy, so the changed map has to be stored back into the list.
                v = row;
            }
            self->finish(run);
        });
}

// The common end of a run, reached on success, on failure and when there is nothing to read. With
// an error the reply carries only that text: rows of earlier pages are left out, so a partial read
// cannot pass for a full one.
void AnalyticsFetch::finish(const RunPtr& run, const QString& error)
{
    Reply reply;
    if (error.isEmpty()) {
        reply.rows = std::move(run->rows);
        reply.truncated = run->truncated;
        reply.outcomesFailed = run->outcomesFailed;
        reply.unread = run->unread;
        reply.outcomesUnread = run->outcomesUnread;
        if (run->unread > 0)
            qWarning().noquote() << "[Analytics]" << run->unread << "call row(s) without an id not counted";
        if (run->outcomesUnread > 0)
            qWarning().noquote() << "[Analytics]" << run->outcomesUnread
                                 << "outcome(s) without a call id not counted";
    } else {
        reply.error = error;
    }
    // Held by this call rather than by the run, so the callback stays alive while it executes,
    // even if it starts another fetch.
    const Done done = std::move(run->done);
    // Calling an empty `std::function` would throw.
    if (done)
        done(reply);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AnalyticsService.h"

#include <QDateTime>

#include "AnalyticsComputation.h"
#include "AnalyticsFetch.h"
#include "DialerPermissions.h"
#include "ReplyShows.h"
#include "Store.h"

AnalyticsService::AnalyticsService(GraphQLClient* client, Store* store, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_store(store)
    , m_fetch(new AnalyticsFetch(client, this))
    , m_today([] { return QDate::currentDate(); })
{
}

void AnalyticsService::setRange(const QString& range)
{
    if (range == m_range)
        return;
    m_range = range;
    emit rangeChanged();
    refresh();
}

void AnalyticsService::setPermissions(DialerPermissions* permissions)
{
    m_permissions = permissions;
    if (!permissions)
        return;
    connect(permissions, &DialerPermissions::changed, this, [this] {
        if (m_deferred && m_permissions && m_permissions->settled()) {
            m_deferred = false;
            refresh();
        }
    });
}

void AnalyticsService::refresh()
{
    QString owner = scopeUserId;
    if (owner.isEmpty())
        owner = m_store->tenantId;
    if (owner.isEmpty())
        owner = m_store->userId();
    if (owner.isEmpty())
        return;
    if (m_permissions && !m_permissions->settled()) {
        m_deferred = true;
        return;
    }

    // One date for the whole refresh: the window asked for and the buckets counted into agree
    // even when the replies arrive after midnight.
    const QDate today = m_today();
    const QString range = m_range;
    const QDateTime since(AnalyticsComputation::windowStart(range, today), QTime(0, 0));

    AnalyticsFetch::Request request;
    request.ownerId = owner;
    request.token = m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
    request.since = since.toUTC().toString(Qt::ISODate);
    if (m_permissions && m_permissions->ownCallsOnly())
        request.ownIds = m_permissions;
    // What the figures count: a figure held from another scope is no figure of this one.
    const QString scope = owner + QLatin1Char('|')
        + (request.ownIds ? QStringLiteral("own") : QStringLiteral("all")) + QLatin1Char('|') + range;

    m_loading = true;
    m_error.clear();
    emit changed();
    m_fetch->start(request, [this, today, scope, range](const AnalyticsFetch::Reply& reply) {
        if (!reply.error.isEmpty()) {
            // The last figures stay beside the error only while they answer the same question;
            // without them the empty figures must not read as a window without calls.
            if (m_figuresScope != scope) {
                clearFigures();
                m_callsFailed = true;
            }
            m_loading = false;
            m_error = ReplyShows::forAgent(reply.error);
            emit changed();
            return;
        }
        m_truncated = reply.truncated;
        m_callsUnread = reply.unread;
        recompute(reply.rows, today, range, scope, reply.outcomesFailed, reply.outcomesUnread);
    });
}

void AnalyticsService::recompute(const QList<QVariant>& rows, const QDate& today, const QString& range,
    const QString& scope, bool outcomesFailed, int outcomesUnread)
{
    const AnalyticsComputation::Result r = AnalyticsComputation::compute(rows, range, today);
    m_totalCalls = r.totalCalls;
    m_inboundCalls = r.inboundCalls;
    m_outboundCalls = r.outboundCalls;
    m_connectedCalls = r.connectedCalls;
    m_missedCalls = r.missedCalls;
    m_totalDurationSec = r.totalDurationSec;
    m_seriesPeak = r.seriesPeak;
    m_series = r.series;
    // The outcomes held were read with the figures held, so they share their scope.
    const bool sameScope = m_figuresScope == scope;
    m_figuresScope = scope;
    // Rows without their dispositions would count no transfer and no outcome: those zeros would
    // read as measured, so the last figures read stay until a load reads them again, as long as
    // they were read for this range and account; others would pass for this one's.
    m_outcomesFailed = outcomesFailed;
    m_callsFailed = false;
    if (!outcomesFailed) {
        m_transferredCalls = r.transferredCalls;
        m_dispositions = r.dispositions;
        m_outcomes = r.outcomes;
        m_outcomesUnread = outcomesUnread;
    } else if (!sameScope) {
        clearOutcomes();
    }
    m_loading = false;
    emit changed();
}

void AnalyticsService::reset()
{
    // Replies of the refresh in flight belong to the previous session.
    m_fetch->cancel();
    m_deferred = false;
    clearFigures();
    m_error.clear();
    m_loading = false;
    emit changed();
}

void AnalyticsService::clearFigures()
{
    m_totalCalls = m_inboundCalls = m_outboundCalls = m_connectedCalls = 0;
    m_missedCalls = m_totalDurationSec = m_seriesPeak = 0;
    m_series.clear();
    m_truncated = false;
    m_callsUnread = 0;
    m_outcomesFailed = false;
    m_callsFailed = false;
    m_figuresScope.clear();
    clearOutcomes();
}

void AnalyticsService::clearOutcomes()
{
    m_transferredCalls = 0;
    m_dispositions.clear();
    m_outcomes.clear();
    m_outcomesUnread = 0;
}

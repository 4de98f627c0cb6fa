// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>

class AnalyticsFetch;
class DialerPermissions;
class GraphQLClient;
class Store;

/// Call statistics of the account for "week" (seven local days ending today) or "month" (twelve
/// weeks ending today), published to QML as "analytics". A refresh takes "today" once and both
/// the window it asks for and the buckets it counts into follow from that one date. It waits for
/// the permissions to settle, then follows their own-calls scope. GUI thread only.
class AnalyticsService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString range READ range WRITE setRange NOTIFY rangeChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool truncated READ truncated NOTIFY changed)
    /// The last load could not read the dispositions: `transferredCalls`, `dispositions` and
    /// `outcomes` are still those of an earlier load of the same range and account (or empty),
    /// not zeros of this one.
    Q_PROPERTY(bool outcomesFailed READ outcomesFailed NOTIFY changed)
    /// The last load could not read the calls and nothing read for its range and account was
    /// held: every figure is empty, which counts nothing. It stays while the next load runs.
    Q_PROPERTY(bool callsFailed READ callsFailed NOTIFY changed)
    /// Calls of the last load the backend gave without their id: not counted in any figure.
    Q_PROPERTY(int callsUnread READ callsUnread NOTIFY changed)
    /// Disposition values behind `dispositions`, `outcomes` and `transferredCalls` the backend gave
    /// without their call: in none of them.
    Q_PROPERTY(int outcomesUnread READ outcomesUnread NOTIFY changed)
    Q_PROPERTY(int totalCalls READ totalCalls NOTIFY changed)
    Q_PROPERTY(int inboundCalls READ inboundCalls NOTIFY changed)
    Q_PROPERTY(int outboundCalls READ outboundCalls NOTIFY changed)
    Q_PROPERTY(int connectedCalls READ connectedCalls NOTIFY changed)
    Q_PROPERTY(int missedCalls READ missedCalls NOTIFY changed)
    Q_PROPERTY(int transferredCalls READ transferredCalls NOTIFY changed)
    Q_PROPERTY(int totalDurationSec READ totalDurationSec NOTIFY changed)
    Q_PROPERTY(int seriesPeak READ seriesPeak NOTIFY changed)
    Q_PROPERTY(int avgDurationSec READ avgDurationSec NOTIFY changed)
    Q_PROPERTY(QVariantList series READ series NOTIFY changed)
    Q_PROPERTY(QVariantList dispositions READ dispositions NOTIFY changed)
    Q_PROPERTY(QVariantList outcomes READ outcomes NOTIFY changed)
public:
    AnalyticsService(GraphQLClient* client, Store* store, QObject* parent = nullptr);

    /// The account reported on; written by the start-up wiring when availability settles.
    QString scopeUserId;

    QString range() const { return m_range; }
    void setRange(const QString& range);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool truncated() const { return m_truncated; }
    bool outcomesFailed() const { return m_outcomesFailed; }
    bool callsFailed() const { return m_callsFailed; }
    int callsUnread() const { return m_callsUnread; }
    int outcomesUnread() const { return m_outcomesUnread; }
    int totalCalls() const { return m_totalCalls; }
    int inboundCalls() const { return m_inboundCalls; }
    int outboundCalls() const { return m_outboundCalls; }
    int connectedCalls() const { return m_connectedCalls; }
    int missedCalls() const { return m_missedCalls; }
    int transferredCalls() const { return m_transferredCalls; }
    int totalDurationSec() const { return m_totalDurationSec; }
    int seriesPeak() const { return m_seriesPeak; }
    int avgDurationSec() const { return m_connectedCalls < 1 ? 0 : m_totalDurationSec / m_connectedCalls; }
    QVariantList series() const { return m_series; }
    QVariantList dispositions() const { return m_dispositions; }
    QVariantList outcomes() const { return m_outcomes; }

    Q_INVOKABLE void refresh();
    /// Empties the results and drops the refresh in flight (sign-in, sign-out).
    void reset();
    /// A refresh asked for while these are unsettled runs once they settle.
    void setPermissions(DialerPermissions* permissions);

    /// Where "today" comes from (the local date by default); tests pin it.
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }
    /// The fetch, for tests that lower its cap.
    AnalyticsFetch* fetch() const { return m_fetch; }

signals:
    void rangeChanged();
    void changed();

private:
    /// With `outcomesFailed` the rows carry no dispositions: the outcome figures are kept if
    /// they were read for the same `scope`, else cleared.
    void recompute(const QList<QVariant>& rows, const QDate& today, const QString& range,
        const QString& scope, bool outcomesFailed, int outcomesUnread);
    void clearFigures();
    void clearOutcomes();

    GraphQLClient* m_client;
    Store* m_store;
    AnalyticsFetch* m_fetch;
    QPointer<DialerPermissions> m_permissions;
    std::function<QDate()> m_today;
    QString m_range = QStringLiteral("week");
    bool m_loading = false;
    QString m_error;
    bool m_deferred = false;
    bool m_truncated = false;
    bool m_outcomesFailed = false;
    bool m_callsFailed = false;
    int m_callsUnread = 0;
    int m_totalCalls = 0;
    int m_inboundCalls = 0;
    int m_outboundCalls = 0;
    int m_connectedCalls = 0;
    int m_missedCalls = 0;
    int m_transferredCalls = 0;
    int m_outcomesUnread = 0;
    int m_totalDurationSec = 0;
    int m_seriesPeak = 0;
    QVariantList m_series;
    QVariantList m_dispositions;
    QVariantList m_outcomes;
    /// Owner, own-calls scope and range the totals and the outcome figures were read for.
    QString m_figuresScope;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "HistoryMerge.h"
#include "HistoryNameCache.h"

class DialerPermissions;
class GraphQLClient;
class HistoryCallsModel;
class HistoryIncompleteModel;
class HistoryDetail;
class HistoryNumberCalls;
class Store;

/// The agent's call history: the local calls made under the current account merged with the
/// account's calls read page by page (or, in own-calls scope, the agent's own call ids and then
/// those calls), newest first by instant; and the detail of one opened call. `callsError` says
/// that the backend's calls could not all be read (a first or a further page failed), so the
/// list shown is short; refresh() starts over.
///
/// Every page request carries the generation of its listing; a first-page load and reset() start
/// a new one, and replies of an older generation are dropped, so a late page never lands in
/// another listing or reaches the next agent. GUI thread only; replies arrive as callbacks of the
/// GraphQL client and the permissions service on that thread.
class HistoryService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)
    Q_PROPERTY(bool loadingCalls READ loadingCalls NOTIFY callsChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY callsChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY callsChanged)
    /// Why the last page could not be read; empty unless it failed. Cleared by the next first page.
    Q_PROPERTY(QString callsError READ callsError NOTIFY callsChanged)
    /// Rows of the backend's list that could not be drawn (no id): left out, and said.
    Q_PROPERTY(int callsUnread READ callsUnread NOTIFY callsChanged)
    Q_PROPERTY(QString openCallId READ openCallId NOTIFY detailChanged)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY detailChanged)
    Q_PROPERTY(QVariantList collectedData READ collectedData NOTIFY detailChanged)
    Q_PROPERTY(QVariantMap prospect READ prospect NOTIFY detailChanged)
    Q_PROPERTY(QVariantMap currentCall READ currentCall NOTIFY detailChanged)
    Q_PROPERTY(QString callSummary READ callSummary NOTIFY detailChanged)
    Q_PROPERTY(bool loadingDetail READ loadingDetail NOTIFY detailChanged)
    /// Why the open call's detail could not be fetched; empty while none failed. Opening a call
    /// (the same one again is the retry) clears it.
    Q_PROPERTY(QString detailError READ detailError NOTIFY detailChanged)
    /// Transcript turns and collected values of the open call that could not be read: left out.
    Q_PROPERTY(int detailUnread READ detailUnread NOTIFY detailChanged)
    /// The number whose calls `numberCalls` lists (as given to loadCallsForNumber).
    Q_PROPERTY(QString numberCallsPhone READ numberCallsPhone NOTIFY numberCallsChanged)
    /// The calls of that number, newest first: the backend's and the held rows of the number.
    Q_PROPERTY(QVariantList numberCalls READ numberCalls NOTIFY numberCallsChanged)
    /// The backend is being asked for the calls of that number.
    Q_PROPERTY(bool loadingNumberCalls READ loadingNumberCalls NOTIFY numberCallsChanged)
    /// Why the backend could not give them; empty unless the latest ask failed.
    Q_PROPERTY(QString numberCallsError READ numberCallsError NOTIFY numberCallsChanged)
    /// The backend holds more calls of that number than `numberCalls` lists.
    Q_PROPERTY(bool numberCallsMore READ numberCallsMore NOTIFY numberCallsChanged)
    /// Calls of that number the backend gave without their id: left out, and said.
    Q_PROPERTY(int numberCallsUnread READ numberCallsUnread NOTIFY numberCallsChanged)
    /// The same rows as `calls`, as a list model that signals row by row.
    Q_PROPERTY(HistoryCallsModel* callsModel READ callsModel CONSTANT)
    /// The rows of `callsModel` that are not finished with, following it row by row.
    Q_PROPERTY(HistoryIncompleteModel* incompleteModel READ incompleteModel CONSTANT)

public:
    static constexpr int kPageSize = 15;

    HistoryService(GraphQLClient* client, Store* store, QObject* parent = nullptr);
    ~HistoryService() override;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void openCall(const QString& callId);
    /// The loaded rows of one person's number (matched on its last ten digits), newest first.
    Q_INVOKABLE QVariantList callsForNumber(const QString& phone) const;
    /// Lists the calls of one number in `numberCalls`: the held rows at once, then the backend's
    /// (not asked in own-calls scope, nor before the permissions settle, where only the held rows
    /// may be shown). An empty phone lists nothing.
    Q_INVOKABLE void loadCallsForNumber(const QString& phone);

    /// Attaches the permissions service (once, at start-up); loads wait for it to settle.
    void setPermissions(DialerPermissions* permissions);
    /// Back to the constructed state (sign-in, sign-out); replies in flight are dropped.
    void reset();

    QVariantList calls() const;
    bool loadingCalls() const { return m_loadingCalls; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    QString callsError() const { return m_callsError; }
    int callsUnread() const { return m_merge.unread(); }
    QString openCallId() const;
    QVariantList messages() const;
    QVariantList collectedData() const;
    QVariantMap prospect() const;
    QVariantMap currentCall() const;
    QString callSummary() const;
    bool loadingDetail() const;
    QString detailError() const;
    int detailUnread() const;
    HistoryCallsModel* callsModel() const { return m_model; }
    HistoryIncompleteModel* incompleteModel() const { return m_incomplete; }
    QString numberCallsPhone() const;
    QVariantList numberCalls() const;
    bool loadingNumberCalls() const;
    QString numberCallsError() const;
    bool numberCallsMore() const;
    int numberCallsUnread() const;

signals:
    void callsChanged();
    void detailChanged();
    void numberCallsChanged();

private:
    void reload();
    void fetchCalls(bool more);
    void fetchOwnCalls(bool more);
    void fetchCallsByIds(bool more, const QStringList& ids, bool hasMore, int generation);
    void finishPage(bool more, const QString& error, bool hasMore);
    void rebuildCalls();
    void resolveMissingNames();
    QString token() const;
    QString owner() const;
    bool mayListAllCalls() const;

    GraphQLClient* m_client;
    Store* m_store;
    QPointer<DialerPermissions> m_permissions;
    HistoryCallsModel* m_model;
    HistoryIncompleteModel* m_incomplete;
    HistoryDetail* m_detail;
    HistoryNumberCalls* m_numberCalls;
    HistoryMerge m_merge;
    HistoryNameCache m_names;
    bool m_loadingCalls = false;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    QString m_callsError;
    int m_ownOffset = 0;
    int m_generation = 0;
    bool m_fetchDeferred = false;
    bool m_lastOwnCallsOnly = false;
    bool m_numberCallsAsked
        = false; // the number's calls were loaded in a scope that lets the backend list them
};

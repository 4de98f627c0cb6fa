// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class DialerPermissions;
class GraphQLClient;

/// Reads the call rows of a statistics window: the account's calls page by page (or, in the
/// own-calls scope, the agent's own call ids and then those calls), then the disposition values
/// recorded on them, merged into the rows as "disposition" and "outcome". Reads stop at a hard cap
/// and say so. Each start() supersedes the fetch in flight: replies of an older generation are
/// dropped. GUI thread only; replies arrive as GraphQLClient callbacks on the event loop.
class AnalyticsFetch : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QString ownerId;
        QString token;
        /// Window start, UTC ISO text with "Z".
        QString since;
        /// Set in the own-calls scope: the ids come from here.
        DialerPermissions* ownIds = nullptr;
    };
    struct Reply
    {
        /// Newest first by instant, the id (descending) breaking ties; no id twice.
        QList<QVariant> rows;
        /// The cap cut the read: older calls of the window were left out.
        bool truncated = false;
        /// The disposition values could not be read: the rows carry none, which says nothing.
        bool outcomesFailed = false;
        /// Calls the backend gave without their id: not counted.
        int unread = 0;
        /// Disposition values the backend gave without their call: not counted.
        int outcomesUnread = 0;
        QString error;
    };
    using Done = std::function<void(const Reply&)>;

    static constexpr int kPageSize = 1000;
    static constexpr int kMaxCalls = 20000;

    explicit AnalyticsFetch(GraphQLClient* client, QObject* parent = nullptr);
    ~AnalyticsFetch() override;

    /// Supersedes any fetch in flight; `done` runs once, unless superseded or cancelled first.
    void start(const Request& request, Done done);
    /// Drops the fetch in flight.
    void cancel() { ++m_generation; }
    quint64 generation() const { return m_generation; }
    /// Lowers (or restores) the cap; tests reach it without thousands of rows.
    void setMaxCalls(int cap) { m_maxCalls = cap; }
    int maxCalls() const { return m_maxCalls; }

private:
    struct Run;
    using RunPtr = std::shared_ptr<Run>;

    bool current(const RunPtr& run) const;
    void fetchPage(const RunPtr& run);
    void collectOwnIds(const RunPtr& run, int offset);
    void fetchByIds(const RunPtr& run, int from);
    /// Adds rows not seen before; false once the cap has cut the read.
    bool keep(const RunPtr& run, const QJsonArray& rows);
    void fetchDispositions(const RunPtr& run);
    void finish(const RunPtr& run, const QString& error = {});

    GraphQLClient* m_client;
    quint64 m_generation = 0;
    int m_maxCalls = kMaxCalls;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class GraphQLClient;
class Store;

/// One opened call of the history: its row, contact, transcript, collected data and summary.
/// A call of the local log is read from the log; any other from the backend, the summary with
/// it. A reply for a call that is no longer the open one is dropped. GUI thread only.
class HistoryDetail : public QObject
{
    Q_OBJECT
public:
    HistoryDetail(GraphQLClient* client, Store* store, QObject* parent = nullptr);

    /// Opens `callId`; `row` is its row of the list as it is now (empty when not listed).
    void open(const QString& callId, const QVariantMap& row);
    /// Nothing open; replies in flight become stale.
    void clear();

    QString openCallId() const { return m_openCallId; }
    QVariantList messages() const { return m_messages; }
    QVariantList collectedData() const { return m_collectedData; }
    QVariantMap prospect() const { return m_prospect; }
    QVariantMap currentCall() const { return m_currentCall; }
    QString callSummary() const { return m_callSummary; }
    bool loadingDetail() const { return m_loadingDetail; }
    /// The failed fetch's error text; empty unless the latest fetch of the open call failed.
    QString detailError() const { return m_detailError; }
    /// Transcript turns and collected values the backend gave that could not be drawn: left out.
    int unread() const { return m_unread; }

signals:
    void changed();

private:
    void fetchDetail(const QString& callId);
    void fetchProspectFor(const QString& callId, const QString& phone);
    QString token() const;

    GraphQLClient* m_client;
    Store* m_store;
    QString m_openCallId;
    QVariantList m_messages;
    QVariantList m_collectedData;
    QVariantMap m_prospect;
    QVariantMap m_currentCall;
    QString m_callSummary;
    bool m_loadingDetail = false;
    QString m_detailError;
    int m_unread = 0;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <vector>

#include "HistoryCallsModel.h"

class GraphQLClient;
class Store;

/// The calls of one number, for a contact's detail: the backend's calls whose other party has one
/// of the number's lookup forms (newest first, at most kLimit), together with the rows of the
/// held history that have the same number (a held row wins over a fetched one of the same id).
/// A number is the same when HistoryNameCache::keyOf gives the same key, so a +44 number never
/// lists an Indian one that ends in the same ten digits.
///
/// Every load takes a new generation; a reply of an older one (another number asked since, or
/// clear()) is dropped. GUI thread only; replies arrive as callbacks of the GraphQL client.
class HistoryNumberCalls : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLimit = 100;

    HistoryNumberCalls(GraphQLClient* client, Store* store, QObject* parent = nullptr);

    /// Shows the calls of `phone`: at once those of `held`, then, when `askBackend`, those the
    /// backend has. An empty phone, or one of fewer than ten digits, lists nothing.
    void load(const QString& phone, bool askBackend, const std::vector<HistoryCallsModel::Entry>& held);
    /// The held history changed: the rows are formed again from it and what was fetched.
    void setHeld(const std::vector<HistoryCallsModel::Entry>& held);
    /// No number; the reply in flight becomes stale.
    void clear();

    QString phone() const { return m_phone; }
    QVariantList rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    /// The backend holds more calls of the number than were fetched.
    bool more() const { return m_more; }
    /// Calls the backend gave without their id: left out.
    int unread() const { return m_unread; }

signals:
    void changed();

private:
    void takeHeld(const std::vector<HistoryCallsModel::Entry>& held);
    void rebuild();

    GraphQLClient* m_client;
    Store* m_store;
    int m_generation = 0;
    QString m_phone;
    QString m_key;
    std::vector<HistoryCallsModel::Entry> m_held; // the held rows of this number
    std::vector<HistoryCallsModel::Entry> m_fetched;
    QVariantList m_rows;
    bool m_loading = false;
    QString m_error;
    bool m_more = false;
    int m_unread = 0;
};

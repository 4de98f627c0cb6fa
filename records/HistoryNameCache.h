// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class GraphQLClient;
class Store;

/// Contact names of the account by number. A number is looked up under the forms
/// phoneLookupVariants gives for all its digits, and a contact's number answers it only when it
/// has the same key, so a foreign number never takes the name of an Indian one that ends in the
/// same ten digits. Both answers are kept (a name, or none), and a key is asked for once: a key
/// in flight or answered is not sent again until clear(). Lookups go out in chunks of at most
/// kMaxPhones phone forms. GUI thread only.
class HistoryNameCache
{
public:
    static constexpr int kMaxPhones = 100;

    HistoryNameCache(GraphQLClient* client, Store* store);

    /// The key two spellings of one number share: its digits without leading zeros, with "91"
    /// in front of a ten-digit national number. Two numbers have the same key exactly when their
    /// lookup forms overlap. Empty for a number with fewer than ten digits.
    static QString keyOf(const QString& number);

    /// Names known so far by key (keys without a contact are not in it).
    const QHash<QString, QString>& names() const { return m_names; }
    /// Asks the backend for the numbers whose key is not yet known or in flight; `found` runs
    /// once per reply that brought at least one new name.
    void lookUp(const QStringList& numbers, const std::function<void()>& found);
    /// Forgets every answer and drops the lookups in flight (another agent or account).
    void clear();

private:
    void send(const QStringList& keys, const QStringList& phones, const std::function<void()>& found);

    GraphQLClient* m_client;
    Store* m_store;
    QHash<QString, QString> m_names;
    QSet<QString> m_asked; // in flight or answered (with or without a name)
    int m_generation = 0;
    std::shared_ptr<char> m_alive = std::make_shared<char>(); // replies after destruction are dropped
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <vector>

#include "HistoryCallsModel.h"

/// The server side of one listing of the history and its merge with the local call log.
/// Server rows are kept once per id; the server position counts every row the backend returned
/// for this listing, so the next page starts where the backend's list stopped, not at the number
/// of rows kept. GUI thread only.
class HistoryMerge
{
public:
    /// Starts a new listing.
    void clear();
    /// Appends a page of backend calls, and counts `unread` rows of it that could not be drawn
    /// (the backend's position moves past them); returns how many new ids it brought.
    int append(const QJsonArray& calls, int unread = 0);
    /// Rows received from the backend for this listing, repeats and unread ones included.
    int serverPosition() const { return m_position; }
    /// Rows of this listing that could not be drawn.
    int unread() const { return m_unread; }
    int serverRowCount() const { return int(m_rows.size()); }

    /// The local records (newest first, as the log keeps them) and the server rows, the local
    /// row winning over a server row of the same id, in history order.
    std::vector<HistoryCallsModel::Entry> build(const QVariantList& callLog) const;

    /// The numbers of server rows still without a contact name, one per name key.
    QStringList unnamedNumbers() const;
    /// Writes the names found (by HistoryNameCache::keyOf) into the unnamed server rows; returns
    /// how many rows changed.
    int applyNames(const QHash<QString, QString>& names);

private:
    std::vector<HistoryCallsModel::Entry> m_rows;
    QSet<QString> m_ids;
    int m_unread = 0;
    int m_position = 0;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HistoryIncompleteModel.h"

#include "HistoryCallsModel.h"

// Filters the source's calls by status and turns the proxy's own row signals into countChanged().
// They are connected on the proxy, not the source, so the count is read after filtering.
HistoryIncompleteModel::HistoryIncompleteModel(QAbstractItemModel* source, QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(this, signal, this, &HistoryIncompleteModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &HistoryIncompleteModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &HistoryIncompleteModel::countChanged);
}

// Compares the whole text, ignoring case: "Completed" matches, "completed early" does not. An
// empty status is not complete, so filterAcceptsRow() keeps its row.
bool HistoryIncompleteModel::isComplete(const QString& status)
{
    return status.compare(QLatin1String("completed"), Qt::CaseInsensitive) == 0
        || status.compare(QLatin1String("done"), Qt::CaseInsensitive) == 0;
}

bool HistoryIncompleteModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return !isComplete(index.data(HistoryCallsModel::StatusRole).toString());
}

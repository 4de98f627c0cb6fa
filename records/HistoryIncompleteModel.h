// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QSortFilterProxyModel>

/// The call history's "incomplete" view: the rows of the history list model whose status is
/// neither "completed" nor "done" (in any case), in history order. It follows its source row by
/// row, so switching a view to it costs only the view's own delegates. GUI thread only.
class HistoryIncompleteModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit HistoryIncompleteModel(QAbstractItemModel* source, QObject* parent = nullptr);

    int count() const { return rowCount(); }
    /// Whether a call with this status is finished with.
    static bool isComplete(const QString& status);

signals:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

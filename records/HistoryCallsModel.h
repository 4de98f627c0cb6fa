// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

/// The merged call history as a list model, newest first. A new list is applied as the rows
/// removed, inserted and changed between the two, never as a reset, so a view keeps its scroll
/// position and delegates while pages arrive. GUI thread only.
class HistoryCallsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    /// One row with its keys read once: the instant of "createdAt", the id and the last ten
    /// digits of "number".
    struct Entry
    {
        QVariantMap row;
        qint64 ms;
        QString id;
        QString numberKey;
    };
    static Entry entry(const QVariantMap& row);
    /// History order: later instant first, then greater id; rows without a readable instant last.
    static bool before(const Entry& a, const Entry& b);

    enum Role {
        RecordRole = Qt::UserRole + 1, // the whole row
        IdRole,
        NumberRole,
        TypeRole,
        OutboundRole,
        StatusRole,
        DurationRole,
        CreatedAtRole,
        AgentNameRole,
        ProspectNameRole,
        DisplayLabelRole,
        LocalRole,
    };

    explicit HistoryCallsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Makes the model show `sorted` (in history order), signalling only the rows that differ.
    void apply(std::vector<Entry> sorted);
    void clear();
    /// The rows as one list, kept up to date by apply().
    const QVariantList& rows() const { return m_list; }
    const std::vector<Entry>& entries() const { return m_entries; }
    /// The rows whose number has the same last ten digits as `phone` (none for fewer digits).
    QVariantList callsForNumber(const QString& phone) const;

signals:
    void countChanged();

private:
    std::vector<Entry> m_entries;
    QVariantList m_list;
};

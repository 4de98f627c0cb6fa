// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HistoryCallsModel.h"

#include "CallTime.h"
#include "HistoryRows.h"

HistoryCallsModel::HistoryCallsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

HistoryCallsModel::Entry HistoryCallsModel::entry(const QVariantMap& row)
{
    // The instant, the id and the number key are worked out once here, so that sorting and lookups
    // do not parse the row again. A createdAt that does not parse becomes kInvalid and sorts last.
    return { row, CallTime::msSinceEpoch(row.value(QStringLiteral("createdAt")).toString()),
        row.value(QStringLiteral("id")).toString(), lastTenDigits(row.value(QStringLiteral("number")).toString()) };
}

QVariantList HistoryCallsModel::callsForNumber(const QString& phone) const
{
    const QString key = lastTenDigits(phone);
    QVariantList out;
    // Without this check an empty or short number would match each entry whose own key is the same
    // short text.
    if (key.size() < 10)
        return out;
    for (const Entry& e : m_entries) {
        if (e.numberKey == key)
            out.append(e.row);
    }
    return out;
}

bool HistoryCallsModel::before(const Entry& a, const Entry& b)
{
    // Newest first, with unreadable times after all readable ones. Equal instants are ordered by
    // id as text, descending, so "9" comes before "10". When both are equal neither entry is
    // before the other, which apply() takes to mean the same call.
    if (a.ms != b.ms) {
        if (a.ms == CallTime::kInvalid)
            return false;
        if (b.ms == CallTime::kInvalid)
            return true;
        return a.ms > b.ms;
    }
    return a.id > b.id;
}

int HistoryCallsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant HistoryCallsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_entries.size()))
        return {};
    const QVariantMap& row = m_entries[size_t(index.row())].row;
    switch (role) {
    case RecordRole: return row;
    case IdRole: return row.value(QStringLiteral("id"));
    case NumberRole: return row.value(QStringLiteral("number"));
    case TypeRole: return row.value(QStringLiteral("type"));
    case OutboundRole: return row.value(QStringLiteral("outbound"));
    case StatusRole: return row.value(QStringLiteral("status"));
    case DurationRole: return row.value(QStringLiteral("duration"));
    case CreatedAtRole: return row.value(QStringLiteral("createdAt"));
    case AgentNameRole: return row.value(QStringLiteral("agentName"));
    case ProspectNameRole: return row.value(QStringLiteral("prospectName"));
    case DisplayLabelRole: return row.value(QStringLiteral("displayLabel"));
    // A row without this key reads as false, so a delegate gets a bool and not an undefined value.
    case LocalRole: return row.value(QStringLiteral("local"), false);
    default: return {};
    }
}

QHash<int, QByteArray> HistoryCallsModel::roleNames() const
{
    // No role is named after a context object ("call", "history"…): in a delegate it would hide it.
    return { { RecordRole, "record" }, { IdRole, "callId" }, { NumberRole, "number" }, { TypeRole, "type" },
        { OutboundRole, "outbound" }, { StatusRole, "status" }, { DurationRole, "duration" },
        { CreatedAtRole, "createdAt" }, { AgentNameRole, "agentName" }, { ProspectNameRole, "prospectName" },
        { DisplayLabelRole, "displayLabel" }, { LocalRole, "local" } };
}

void HistoryCallsModel::apply(std::vector<Entry> sorted)
{
    const int before0 = int(m_entries.size());
    // Both lists are in history order, so one walk pairs equal keys and finds what is new or gone.
    size_t i = 0, j = 0;
    // Precondition: sorted is ordered by before(), as m_entries is. Going from A, C, D to A, B, D,
    // the walk keeps A, inserts B at row 1, removes C from row 2 and keeps D.
    while (i < m_entries.size() || j < sorted.size()) {
        // The new list is used up, so the rest of the old one is gone. The loop condition
        // guarantees that at least one row is left to remove.
        if (j == sorted.size()) {
            beginRemoveRows({}, int(i), int(m_entries.size()) - 1);
            m_entries.erase(m_entries.begin() + long(i), m_entries.end());
            endRemoveRows();
            break;
        }
        if (i < m_entries.size() && !before(m_entries[i], sorted[j]) && !before(sorted[j], m_entries[i])) {
            // An unchanged row sends no signal, so its delegate is not updated for nothing. A
            // changed one is replaced in place and keeps its row number.
            if (!(m_entries[i].row == sorted[j].row)) {
                m_entries[i] = std::move(sorted[j]);
                const QModelIndex at = index(int(i));
                emit dataChanged(at, at);
            }
            ++i;
            ++j;
            continue;
        }
        if (i < m_entries.size() && before(m_entries[i], sorted[j])) {
            // Neighbouring rows that are gone leave in one removal. i stays where it is, because
            // the next kept row moves into that place.
            size_t end = i + 1;
            while (end < m_entries.size() && before(m_entries[end], sorted[j]))
                ++end;
            beginRemoveRows({}, int(i), int(end) - 1);
            m_entries.erase(m_entries.begin() + long(i), m_entries.begin() + long(end));
            endRemoveRows();
            continue;
        }
        // Here sorted[j] belongs before m_entries[i], or the old list has ended. The run grows
        // while that holds; the test for the end of the old list comes first, so m_entries[i] is
        // not read past it.
        size_t end = j + 1;
        while (end < sorted.size() && (i == m_entries.size() || before(sorted[end], m_entries[i])))
            ++end;
        // With i at 2 and a run of three entries, the rows announced are 2 to 4.
        beginInsertRows({}, int(i), int(i + (end - j)) - 1);
        m_entries.insert(m_entries.begin() + long(i), std::make_move_iterator(sorted.begin() + long(j)),
            std::make_move_iterator(sorted.begin() + long(end)));
        endInsertRows();
        // i steps over the inserted rows to the old entry it stood at, and j over the entries just
        // moved from, which must not be read again.
        i += end - j;
        j = end;
    }
    // The plain list is rebuilt even when the count is unchanged, since a row may have been
    // replaced in place.
    m_list.clear();
    m_list.reserve(qsizetype(m_entries.size()));
    for (const Entry& e : m_entries)
        m_list.append(e.row);
    if (int(m_entries.size()) != before0)
        emit countChanged();
}

void HistoryCallsModel::clear()
{
    // An empty list would announce rows 0 to -1, which is no valid range, and a countChanged()
    // without a change.
    if (m_entries.empty())
        return;
    beginRemoveRows({}, 0, int(m_entries.size()) - 1);
    m_entries.clear();
    m_list.clear();
    endRemoveRows();
    emit countChanged();
}

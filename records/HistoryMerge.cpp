// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HistoryMerge.h"

#include <QDebug>
#include <QJsonObject>
#include <algorithm>

#include "HistoryNameCache.h"
#include "HistoryRows.h"

// Gathers backend pages into m_rows, one row per id, and joins them with the local log on demand.
// m_ids mirrors the ids in m_rows and must be changed together with it. Names are filled in
// afterwards: unnamedNumbers() says what to look up and applyNames() writes the answers. build()
// works on copies, so it can be repeated after each page or batch of names.
void HistoryMerge::clear()
{
    m_rows.clear();
    m_ids.clear();
    m_position = 0;
    m_unread = 0;
}

int HistoryMerge::append(const QJsonArray& calls, int unread)
{
    // Unread rows are not in `calls`, so they are added here and the others one by one below. With
    // 48 readable calls, 3 of them repeats, and 2 unread, the position moves by 50 and 45 is
    // returned.
    m_position += unread;
    m_unread += unread;
    if (unread > 0)
        qWarning() << "[History]" << unread << "call row(s) without an id left out";
    int added = 0;
    for (const QJsonValue& call : calls) {
        ++m_position;
        HistoryCallsModel::Entry e = HistoryCallsModel::entry(HistoryRows::serverRow(call.toObject()));
        if (m_ids.contains(e.id))
            continue;
        // The id is stored before the entry is moved from, as it can't be relied on afterwards.
        m_ids.insert(e.id);
        m_rows.push_back(std::move(e));
        ++added;
    }
    return added;
}

std::vector<HistoryCallsModel::Entry> HistoryMerge::build(const QVariantList& callLog) const
{
    std::vector<HistoryCallsModel::Entry> out;
    out.reserve(size_t(callLog.size()) + m_rows.size());
    QSet<QString> local;
    for (const QVariant& record : callLog) {
        HistoryCallsModel::Entry e = HistoryCallsModel::entry(HistoryRows::localRow(record.toMap()));
        local.insert(e.id);
        out.push_back(std::move(e));
    }
    for (const HistoryCallsModel::Entry& e : m_rows) {
        if (!local.contains(e.id))
            out.push_back(e);
    }
    // Stable, so rows that compare equal keep the order built above, local ones first.
    std::stable_sort(out.begin(), out.end(), HistoryCallsModel::before);
    return out;
}

QStringList HistoryMerge::unnamedNumbers() const
{
    QStringList numbers;
    QSet<QString> taken;
    for (const HistoryCallsModel::Entry& e : m_rows) {
        if (!e.row.value(QStringLiteral("prospectName")).toString().isEmpty())
            continue;
        const QString number = e.row.value(QStringLiteral("number")).toString();
        const QString key = HistoryNameCache::keyOf(number);
        // The first spelling met stands for its key; numbers too short for a key are passed over.
        if (key.isEmpty() || taken.contains(key))
            continue;
        taken.insert(key);
        numbers << number;
    }
    return numbers;
}

int HistoryMerge::applyNames(const QHash<QString, QString>& names)
{
    int changed = 0;
    if (names.isEmpty())
        return changed;
    for (HistoryCallsModel::Entry& e : m_rows) {
        if (!e.row.value(QStringLiteral("prospectName")).toString().isEmpty())
            continue;
        const auto it
            = names.constFind(HistoryNameCache::keyOf(e.row.value(QStringLiteral("number")).toString()));
        if (it == names.constEnd() || it.value().isEmpty())
            continue;
        // Neither the sort instant nor the id depends on the name, so the entry's other fields
        // stay valid.
        e.row.insert(QStringLiteral("prospectName"), it.value());
        ++changed;
    }
    return changed;
}

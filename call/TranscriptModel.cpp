// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TranscriptModel.h"

#include <algorithm>

namespace {

// Turns recognised segments into list rows, joining what one side says in quick succession. A
// final segment extends the last final row or becomes a row itself; an interim one shows as that
// row's tail or as a pending last row until the next segment takes its place. addSegment() makes
// that choice and signals each change to the views, while lines() and finalLines() copy rows out
// as maps.
const QString kYou = QStringLiteral("You");
const QString kCaller = QStringLiteral("Caller");

} // namespace

TranscriptModel::TranscriptModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int TranscriptModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TranscriptModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case SpeakerRole:
        return row.agent ? kYou : kCaller;
    case Qt::DisplayRole:
    case TextRole:
        return row.text;
    case AgentRole:
        return row.agent;
    case InterimRole:
        return row.interim;
    case TailRole:
        return row.tail;
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    return { { SpeakerRole, "speaker" }, { TextRole, "text" }, { AgentRole, "agent" },
        { InterimRole, "interim" }, { TailRole, "tail" } };
}

// At most one interim row exists and it is the last, so the search ends within two rows however
// long the call.
int TranscriptModel::lastFinal() const
{
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!m_rows.at(i).interim)
            return i;
    }
    return -1;
}

bool TranscriptModel::continuesTurn(bool agent, qint64 nowMs) const
{
    const int f = lastFinal();
    // A zero time means no final segment has come since the last clear().
    if (f < 0 || m_lastLineAt == 0)
        return false;
    // The gap runs from the last final segment, as interim text does not move m_lastLineAt. A
    // segment 11999 ms later still continues the turn; at 12000 ms it starts a new one.
    return m_rows.at(f).agent == agent && nowMs - m_lastLineAt < kTurnGapMs;
}

void TranscriptModel::changed(int row)
{
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

void TranscriptModel::addSegment(bool agent, bool isFinal, const QString& text, qint64 nowMs)
{
    // Taken before any row changes. The index stays valid throughout, because the only row that
    // can be removed lies after it.
    const int f = lastFinal();
    const bool hasInterimRow = !m_rows.empty() && m_rows.back().interim;
    const bool continues = continuesTurn(agent, nowMs);
    const int countBefore = int(m_rows.size());

    // Only one interim text is kept, whoever spoke it: drop the one shown elsewhere.
    if (f >= 0 && !m_rows.at(f).tail.isEmpty() && !(continues && !isFinal)) {
        // An interim segment that continues the turn is left out here, since it overwrites the
        // tail below and signals the row then.
        m_rows[f].tail.clear();
        changed(f);
    }
    auto dropInterimRow = [&] {
        if (!hasInterimRow)
            return;
        const int last = int(m_rows.size()) - 1;
        beginRemoveRows(QModelIndex(), last, last);
        m_rows.pop_back();
        endRemoveRows();
    };

    // A final "hello" at 1000 ms and an interim "the" at 2000 from the same side show "hello" with
    // the tail "the"; a final "there" at 3000 clears the tail and makes the text "hello there".
    if (continues) {
        // A pending row can stand here when the other side's interim text came in between; it
        // goes, as only one interim text is kept.
        dropInterimRow();
        if (isFinal)
            m_rows[f].text += QLatin1Char(' ') + text;
        else
            m_rows[f].tail = text;
        changed(f);
    } else if (hasInterimRow) {
        // The pending row becomes this segment's row: only the last row changes.
        Row& last = m_rows.back();
        // The tail needs no reset, because only final rows are given one and this row was interim.
        last.agent = agent;
        last.interim = !isFinal;
        last.text = text;
        changed(int(m_rows.size()) - 1);
    } else {
        const int at = int(m_rows.size());
        beginInsertRows(QModelIndex(), at, at);
        m_rows.push_back(Row { agent, !isFinal, text, QString() });
        endInsertRows();
    }
    if (isFinal)
        m_lastLineAt = nowMs;
    if (int(m_rows.size()) != countBefore)
        emit countChanged();
}

void TranscriptModel::clear()
{
    m_lastLineAt = 0;
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    emit countChanged();
}

QVariantMap TranscriptModel::toMap(const Row& row)
{
    QVariantMap map { { QStringLiteral("speaker"), row.agent ? kYou : kCaller },
        { QStringLiteral("text"), row.text }, { QStringLiteral("agent"), row.agent },
        { QStringLiteral("interim"), row.interim } };
    if (!row.tail.isEmpty())
        map.insert(QStringLiteral("tail"), row.tail);
    return map;
}

QVariantList TranscriptModel::lines() const
{
    QVariantList out;
    out.reserve(m_rows.size());
    for (const Row& row : m_rows)
        out << toMap(row);
    return out;
}

QVariantList TranscriptModel::finalLines(int maxBytes) const
{
    QVariantList newestFirst;
    qsizetype left = maxBytes;
    // Walks from the newest row back. With 10 bytes and texts of 5, 4 and 3 bytes, oldest first,
    // the 3 and the 4 are taken, leaving 3, and the 5 ends the copy.
    for (auto it = m_rows.crbegin(); it != m_rows.crend() && left > 0; ++it) {
        if (it->interim)
            continue;
        Row row = *it;
        row.tail.clear();
        qsizetype size = row.text.toUtf8().size();
        if (size > left) {
            // Only the newest line can be cut; older ones that do not fit end the copy.
            if (!newestFirst.isEmpty())
                break;
            QByteArray bytes = row.text.toUtf8().left(left);
            // Back off to the start of a UTF-8 sequence so no character is split.
            qsizetype end = bytes.size();
            // A last byte below 0x80 is a whole character and needs no check. Otherwise the lead
            // byte tells how long the sequence should be: "aé" cut to 2 bytes ends in 0xC3, which
            // needs 2 bytes but has 1, so the cut moves back to "a".
            if (end > 0 && (uchar(bytes.at(end - 1)) & 0x80)) {
                qsizetype lead = end - 1;
                while (lead > 0 && (uchar(bytes.at(lead)) & 0xC0) == 0x80)
                    --lead;
                const uchar c = uchar(bytes.at(lead));
                const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (end - lead < need)
                    end = lead;
            }
            bytes.truncate(end);
            row.text = QString::fromUtf8(bytes);
            size = bytes.size();
        }
        left -= size;
        newestFirst << toMap(row);
    }
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

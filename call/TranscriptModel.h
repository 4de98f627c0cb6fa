// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <deque>

#include <QAbstractListModel>
#include <QVariantList>

/// The live transcript of one call as the in-call chat shows it: one row per speaker turn.
/// Rows are only ever appended; a new segment touches at most the last row, so a long call costs
/// the same per segment as a short one. The last row may be the pending interim line of its own
/// ("interim" true), or the last final row may carry the interim text as its "tail".
/// GUI thread only.
class TranscriptModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { SpeakerRole = Qt::UserRole + 1, TextRole, AgentRole, InterimRole, TailRole };

    /// A turn goes on while the same side speaks again within this long.
    static constexpr qint64 kTurnGapMs = 12000;

    explicit TranscriptModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    /// Adds one recognised segment (text already trimmed and non-empty) at `nowMs`.
    void addSegment(bool agent, bool isFinal, const QString& text, qint64 nowMs);
    void clear();

    /// Every row as the transcript line maps ({"speaker", "text", "agent", "interim"[, "tail"]}).
    Q_INVOKABLE QVariantList lines() const;
    /// The final lines, newest kept, whose texts together stay within `maxBytes` of UTF-8.
    QVariantList finalLines(int maxBytes) const;

signals:
    void countChanged();

private:
    struct Row
    {
        bool agent = false;
        bool interim = false;
        QString text;
        QString tail;
    };
    bool continuesTurn(bool agent, qint64 nowMs) const;
    int lastFinal() const;
    void changed(int row);
    static QVariantMap toMap(const Row& row);

    // Chunked storage: a long call's transcript grows without ever copying the whole list.
    std::deque<Row> m_rows;
    qint64 m_lastLineAt = 0;
};

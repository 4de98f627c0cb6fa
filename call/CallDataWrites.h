// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QMap>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

/// What the call controller knows of the writes of one call's collected data, disposition and
/// customer record: which write (as the outbox numbers them) carries the latest state, and what
/// the backend has answered. The outbox keeps each write until it is stored; this only decides
/// what the board, the disposition and the prospect show, and what filing still has to write.
/// Kept by the call controller (GUI thread only).
struct CallDataWrites
{
    /// Bumped when a call starts and on reset: a schema reply of another call is dropped.
    quint64 generation = 0;
    /// The call these writes are for; kept after filing until the next call or a reset, so the
    /// filed call's answers still reach its wrap-up state.
    QString callId;
    /// Bumped by every change of the board's values; a save confirms the revision it carried.
    quint64 boardRevision = 0;
    /// The outbox's number of the board's latest write, and the board revision it carried.
    quint64 boardWrite = 0;
    quint64 boardWriteRevision = 0;
    /// The board's latest write awaits its first answer.
    bool boardInFlight = false;
    /// The pairs of each board write that may still be stored, by its number.
    QMap<quint64, QVariantList> boardPairs;
    /// What the record holds of the board: key → the value it stored last.
    QVariantMap boardStored;
    /// The disposition pairs of the latest write, and its number (0: none was made this call).
    QVariantList dispositionSent;
    quint64 dispositionWrite = 0;
    /// The number of the latest write of the customer's record.
    quint64 prospectWrite = 0;
    /// The call was placed but came without its id: nothing of it can be filed or hung up on the
    /// backend.
    bool withoutId = false;

    /// The board write `write` carried `pairs`.
    void boardSubmitted(quint64 write, const QVariantList& pairs) { boardPairs.insert(write, pairs); }

    /// The backend answered board write `write`; a write it stored has its pairs on the record.
    void boardAnswered(quint64 write, bool stored, bool final)
    {
        if (stored) {
            for (const QVariant& pair : boardPairs.value(write)) {
                const QVariantMap map = pair.toMap();
                boardStored.insert(
                    map.value(QStringLiteral("key")).toString(), map.value(QStringLiteral("value")));
            }
        }
        // An older write the outbox replaced is not tried again.
        if (stored || final || write != boardWrite)
            boardPairs.remove(write);
    }

    /// The outbox may still send the latest board write.
    bool boardPending() const { return boardPairs.contains(boardWrite); }

    /// The record holds a value under `key`, or may yet: a board write that may still be stored
    /// carries one. A value the agent has cleared since is then written empty.
    bool mayHold(const QString& key) const
    {
        if (!boardStored.value(key).toString().isEmpty())
            return true;
        for (const QVariantList& pairs : boardPairs) {
            for (const QVariant& pair : pairs) {
                const QVariantMap map = pair.toMap();
                if (map.value(QStringLiteral("key")).toString() == key
                    && !map.value(QStringLiteral("value")).toString().isEmpty())
                    return true;
            }
        }
        return false;
    }

    /// What a board write must carry for the record to hold `pairs` as they are: each value the
    /// record does not hold, and each the write on its way would change. A newer write replaces
    /// that one, so it carries all of them; empty when the record holds them, or when the write
    /// awaiting its first answer carries just these (one waiting to go again goes now instead).
    QVariantList unstored(const QVariantList& pairs) const
    {
        const QVariantList pending = boardPairs.value(boardWrite);
        QVariantMap onItsWay;
        for (const QVariant& pair : pending)
            onItsWay.insert(pair.toMap().value(QStringLiteral("key")).toString(),
                pair.toMap().value(QStringLiteral("value")));
        QVariantList out;
        for (const QVariant& pair : pairs) {
            const QVariantMap map = pair.toMap();
            const QString key = map.value(QStringLiteral("key")).toString();
            const QVariant value = map.value(QStringLiteral("value"));
            if (!boardStored.contains(key) || boardStored.value(key) != value
                || (onItsWay.contains(key) && onItsWay.value(key) != value))
                out << pair;
        }
        return boardInFlight && boardPending() && out == pending ? QVariantList() : out;
    }

    void startCall()
    {
        const quint64 next = generation + 1;
        *this = CallDataWrites();
        generation = next;
    }
};

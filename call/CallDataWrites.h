// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QVariantList>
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
    /// The disposition pairs of the latest write, and its number.
    QVariantList dispositionSent;
    quint64 dispositionWrite = 0;
    /// The latest disposition write awaits its first answer.
    bool dispositionInFlight = false;
    /// A disposition write of this call was stored: the record holds a "disposition" key.
    bool dispositionStored = false;
    /// The number of the latest write of the customer's record.
    quint64 prospectWrite = 0;

    void startCall()
    {
        const quint64 next = generation + 1;
        *this = CallDataWrites();
        generation = next;
    }
};

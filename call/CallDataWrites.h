// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

/// What of one call's collected data and disposition the backend has confirmed. Both are written
/// as the agent works; whatever the backend has not confirmed when the call is filed goes once
/// more then, and what it already holds does not go twice. Kept by the call controller (GUI
/// thread only).
struct CallDataWrites
{
    /// One write to a call's record as it went out: a failed one goes again exactly so.
    struct Write
    {
        quint64 generation = 0;
        bool disposition = false;
        quint64 revision = 0; // the board's, for a board save
        QString callId;
        QVariantList pairs;
        QString token; // the call owner's, empty for the agent's own
    };

    /// Bumped when a call starts and on reset: schema and save replies of another call are dropped
    /// (only a filed call's last chance below outlives it).
    quint64 generation = 0;
    /// Bumped by every change of the board's values; a save confirms the revision it carried.
    quint64 boardRevision = 0;
    bool boardInFlight = false;
    quint64 boardInFlightRevision = 0;
    /// The call was filed: the board's save at filing, or the one in flight then, goes again if
    /// it fails.
    bool boardResendOnFailure = false;
    /// The disposition pairs of the last write that went out, in flight or confirmed.
    QVariantList dispositionSent;
    bool dispositionInFlight = false;
    /// A disposition write of this call was confirmed: the record holds a "disposition" key.
    bool dispositionStored = false;
    /// The call was filed while its final disposition was in flight: it goes again if that fails.
    bool dispositionResendOnFailure = false;
    /// Writes of earlier calls that were filed counting on them and still in flight when the
    /// next call started (kept across startCall()): each goes once more if it fails.
    QList<Write> filedInFlight;

    void startCall()
    {
        const quint64 next = generation + 1;
        QList<Write> filed = filedInFlight;
        if (boardResendOnFailure && boardInFlight)
            filed << Write { generation, false, boardInFlightRevision, {}, {}, {} };
        if (dispositionResendOnFailure && dispositionInFlight)
            filed << Write { generation, true, 0, {}, dispositionSent, {} };
        *this = CallDataWrites();
        generation = next;
        filedInFlight = filed;
    }

    /// Whether `reply`, of an earlier call, is one that call was filed counting on; taken out of
    /// the list, so that it goes again at most once.
    bool takeFiled(const Write& reply)
    {
        for (int i = 0; i < filedInFlight.size(); ++i) {
            const Write& w = filedInFlight.at(i);
            if (w.generation == reply.generation && w.disposition == reply.disposition
                && (w.disposition ? w.pairs == reply.pairs : w.revision == reply.revision)) {
                filedInFlight.removeAt(i);
                return true;
            }
        }
        return false;
    }
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QVariantList>
#include <QtGlobal>

/// What of one call's collected data and disposition the backend has confirmed. Both are written
/// as the agent works; whatever the backend has not confirmed when the call is filed goes once
/// more then, and what it already holds does not go twice. Kept by the call controller (GUI
/// thread only).
struct CallDataWrites
{
    /// Bumped when a call starts and on reset: schema and save replies of another call are dropped.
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

    void startCall()
    {
        const quint64 next = generation + 1;
        *this = CallDataWrites();
        generation = next;
    }
};

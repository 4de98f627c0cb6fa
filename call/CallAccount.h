// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// Whose a call is. The account it is made under is the one worked under when it starts or is
/// answered (its local record names it); the account that owns it is the one an inbound call's
/// offer names, else that same account. Every request of the call acts for the owner, whatever
/// the session works in later (CallTokens gives their tokens). Kept by the call controller (GUI
/// thread only).
struct CallAccount
{
    /// The account the call is made under.
    QString id;
    /// The account that owns an inbound call, as its offer named it; empty when it named none.
    QString ownerClientId;

    /// The account every request of the call acts for.
    QString owner() const { return ownerClientId.isEmpty() ? id : ownerClientId; }
};

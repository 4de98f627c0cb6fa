// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// Whose name a call's requests go in. The account the call is made under is the one worked
/// under when it starts or is answered, with the token the session held for it then; the call's
/// polls and writes go with that account, whatever the session works in later. Kept by the call
/// controller (GUI thread only).
struct CallAccount
{
    /// The account the call is made under.
    QString id;
    /// The session's token for that account at the start; empty for the own account.
    QString token;
    /// The client account that owns an inbound call, and its token, when the offer named them.
    QString ownerClientId;
    QString ownerToken;
};

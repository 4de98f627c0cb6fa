// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QVariantList>

/// The outcomes a call is filed with: the catalogue of the account that owns it, read with that
/// account's token. Until it is read, and when it cannot be, the agent's saved copy of that
/// account's catalogue, else the built-in table; never another account's. Kept by the call
/// controller (GUI thread only).
struct CallOutcomes
{
    /// Where `list` came from.
    enum Source { Read, Saved, Standard };

    QVariantList list;
    Source source = Standard;
    /// The owner's catalogue could not be read: the saved copy or the built-in table stands.
    bool unread = false;
    /// Entries of the read catalogue left out for want of their key.
    int leftOut = 0;
    /// A read is on its way.
    bool reading = false;
    /// Try again asked for it; `unread` stands until the answer.
    bool retrying = false;
};

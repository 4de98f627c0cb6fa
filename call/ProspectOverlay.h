// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <QVariantList>

#include "CallDataOutbox.h"

/// The edits of a customer's record that the agent's earlier calls kept unsent
/// (CallDataOutbox::keptEdits), laid over the record a later call reads: what that call read,
/// the calls whose edits it shows, and the fields that show one the backend has not stored. A
/// state of the record the call writes carries what it read and showed, so that the outbox
/// settles those edits with it. Kept by the call controller (GUI thread only).
class ProspectOverlay
{
public:
    /// The record to show: `read` with `kept` laid over it.
    QVariantList lay(const QVariantList& read, const CallDataOutbox::KeptEdits& kept);
    /// Brings unsaved() in line with `keptChanges` (the kept edits as they are now) and `record`
    /// (as the call shows it now); true when it changed.
    bool mark(const QVariantList& record, const QVariantList& keptChanges);
    /// A state of the record that the call writes.
    void stamp(CallDataOutbox::Write& write) const;
    void clear();

    const QVariantList& read() const { return m_read; }
    /// Keys of the fields that show an earlier call's edit not stored yet; the agent's own edits
    /// of this call show on the Save button instead.
    QStringList unsaved() const { return m_unsaved; }

private:
    QVariantList m_read;
    QStringList m_shown;
    QStringList m_unsaved;
};

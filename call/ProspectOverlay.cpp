// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ProspectOverlay.h"

#include <QDebug>
#include <QVariantMap>

#include "RecordEdits.h"

// Lays kept edits over a freshly read record and remembers both the rows read and the calls the
// edits came from. lay() has to run first: mark() compares against those rows, and stamp() copies
// both lists into an outgoing write.
QVariantList ProspectOverlay::lay(const QVariantList& read, const CallDataOutbox::KeptEdits& kept)
{
    m_read = read;
    m_shown = kept.calls;
    if (!kept.calls.isEmpty())
        qInfo().noquote() << "[Call] the customer's record shows" << kept.changes.size()
                          << "unsent edit(s) of earlier calls";
    return RecordEdits::apply(read, kept.changes);
}

// A field is marked while it holds a kept edit that what was read does not.
bool ProspectOverlay::mark(const QVariantList& record, const QVariantList& keptChanges)
{
    QStringList unsaved;
    for (const QVariant& row : record) {
        const QVariantMap map = row.toMap();
        const QString key = map.value(QStringLiteral("key")).toString();
        const QVariantMap change = RecordEdits::changeOf(keptChanges, key);
        // With city=A read and city=B kept, a row showing B is marked; a row changed to C is not,
        // nor is B once the read itself gives B. A kept removal does not mark a row, because the
        // row's presence means the removal does not hold.
        if (!change.isEmpty() && RecordEdits::holds({ map }, { change })
            && !RecordEdits::holds(m_read, { change }))
            unsaved << key;
    }
    if (unsaved == m_unsaved)
        return false;
    m_unsaved = unsaved;
    return true;
}

void ProspectOverlay::stamp(CallDataOutbox::Write& write) const
{
    write.read = m_read;
    write.shown = m_shown;
}

void ProspectOverlay::clear()
{
    m_read.clear();
    m_shown.clear();
    m_unsaved.clear();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The disposition the agent tags the call with, written to the call's backend record as it
// changes; its final state reaches the record exactly once.
#include <QDebug>

#include "CallController.h"
#include "CallDataOutbox.h"
#include "DialerService.h"
#include "DispositionEntry.h"
#include "LogRedact.h"
#include "TypedDrafts.h"

void CallController::setDisposition(const QString& key)
{
    if (key == m_disposition.key)
        return;
    m_disposition.key = key;
    m_disposition.sub.clear();
    emit dispositionChanged();
    // No disposition is the agent's latest word: an earlier choice still waiting goes no more.
    if (key.isEmpty() && !m_callId.isEmpty())
        m_outbox->withdraw(m_callId, CallDataOutbox::Disposition);
    persistDisposition();
}

void CallController::setDispositionSub(const QString& key)
{
    if (key == m_disposition.sub || m_disposition.key.isEmpty())
        return;
    m_disposition.sub = key;
    emit dispositionChanged();
    persistDisposition();
}

void CallController::setDispositionNote(const QString& note)
{
    m_drafts->noteHandedOver();
    const QString trimmed = note.trimmed();
    if (trimmed == m_disposition.note)
        return;
    m_disposition.note = trimmed;
    emit dispositionChanged();
    if (!m_disposition.key.isEmpty())
        persistDisposition();
}

void CallController::persistDisposition()
{
    if (!m_disposition.key.isEmpty())
        writeDisposition();
}

void CallController::writeDisposition()
{
    if (m_callId.isEmpty() || !m_dialer || m_answeredElsewhere || m_audioTest)
        return;
    const QVariantList pairs = m_disposition.pairs();
    const quint64 write = submitWrite(writeOf(CallDataOutbox::Disposition, pairs));
    if (write == 0)
        return;
    m_dataWrites.dispositionSent = pairs;
    m_dataWrites.dispositionWrite = write;
}

// At filing: with nothing picked the catalogue's default, as the chip shows it, also over a
// choice written earlier and cleared since; then the final state once more unless it went last.
void CallController::settleDisposition()
{
    if (m_callId.isEmpty() || !m_dialer || m_answeredElsewhere || m_audioTest)
        return;
    if (m_disposition.key.isEmpty()) {
        const QString key = DispositionEntry::defaultKey(m_outcomes.list);
        if (!key.isEmpty()) {
            qInfo().noquote() << "[Call] no disposition tagged — applying default" << logToken(key);
            m_disposition.key = key;
            emit dispositionChanged();
            writeDisposition();
        } else if (m_dataWrites.dispositionWrite != 0) {
            // No default to put over it: the record is cleared as the screen is.
            qInfo().noquote()
                << "[Call] disposition cleared after it was written — clearing it on the record";
            writeDisposition();
        }
    } else if (m_dataWrites.dispositionSent != m_disposition.pairs()) {
        writeDisposition(); // set before the call had an id
    }
}

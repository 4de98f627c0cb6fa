// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The disposition the agent tags the call with, written to the call's backend record as it
// changes; its final state reaches the record exactly once.
#include <QDebug>

#include "CallController.h"
#include "CallDataOutbox.h"
#include "DialerService.h"

void CallController::setDisposition(const QString& key)
{
    if (key == m_disposition)
        return;
    m_disposition = key;
    m_dispositionSub.clear();
    emit dispositionChanged();
    // No disposition is the agent's latest word: an earlier choice still waiting goes no more.
    if (key.isEmpty() && !m_callId.isEmpty())
        m_outbox->withdraw(m_callId, CallDataOutbox::Disposition);
    persistDisposition();
}

void CallController::setDispositionSub(const QString& key)
{
    if (key == m_dispositionSub || m_disposition.isEmpty())
        return;
    m_dispositionSub = key;
    emit dispositionChanged();
    persistDisposition();
}

void CallController::setDispositionNote(const QString& note)
{
    const QString trimmed = note.trimmed();
    if (trimmed == m_dispositionNote)
        return;
    m_dispositionNote = trimmed;
    emit dispositionChanged();
    if (!m_disposition.isEmpty())
        persistDisposition();
}

QVariantList CallController::dispositionPairs() const
{
    QVariantList pairs { QVariantMap { { QStringLiteral("key"), QStringLiteral("disposition") },
        { QStringLiteral("value"), m_disposition } } };
    if (!m_dispositionSub.isEmpty())
        pairs << QVariantMap { { QStringLiteral("key"), QStringLiteral("disposition_sub") },
            { QStringLiteral("value"), m_dispositionSub } };
    if (!m_dispositionNote.isEmpty())
        pairs << QVariantMap { { QStringLiteral("key"), QStringLiteral("disposition_note") },
            { QStringLiteral("value"), m_dispositionNote } };
    return pairs;
}

void CallController::persistDisposition()
{
    if (m_callId.isEmpty() || m_disposition.isEmpty() || !m_dialer || m_answeredElsewhere || m_audioTest)
        return;
    const QVariantList pairs = dispositionPairs();
    const quint64 write = submitWrite(CallDataOutbox::Disposition, pairs);
    if (write == 0)
        return;
    m_dataWrites.dispositionSent = pairs;
    m_dataWrites.dispositionWrite = write;
    m_dataWrites.dispositionInFlight = true;
}

// At filing: the default when the agent chose nothing and the record holds no disposition yet,
// then the final state once more unless the record has it or it is on its way.
void CallController::settleDisposition()
{
    if (m_callId.isEmpty() || !m_dialer || m_answeredElsewhere || m_audioTest)
        return;
    if (m_disposition.isEmpty()) {
        if (m_dataWrites.dispositionStored || m_dataWrites.dispositionInFlight) {
            qInfo().noquote() << "[Call] disposition cleared after it was written — no default applied";
            return;
        }
        const QString key = m_dialer->defaultDispositionKey();
        if (key.isEmpty())
            return;
        qInfo().noquote() << "[Call] no disposition tagged — applying default" << key;
        m_disposition = key;
        emit dispositionChanged();
        persistDisposition();
    } else if (m_dataWrites.dispositionSent != dispositionPairs()) {
        persistDisposition(); // set before the call had an id
    }
}

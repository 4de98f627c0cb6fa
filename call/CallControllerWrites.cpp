// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The writes of the current call's board, disposition and customer record go through the
// outbox, which keeps each until the backend stores it; its answers come back here to what the
// call shows.
#include <QDebug>

#include "CallController.h"
#include "CallDataOutbox.h"
#include "Store.h"

// Has to run before setUpDrafts(), which hands m_outbox on. Without a store the path is empty, and
// the outbox then reads no file at its start.
void CallController::setUpOutbox()
{
    m_outbox = new CallDataOutbox(m_dialer, m_tokens, m_store, CallDataOutbox::pathFor(m_store), this);
    connect(m_outbox, &CallDataOutbox::answered, this, &CallController::onWriteAnswered);
    connect(m_outbox, &CallDataOutbox::superseded, this, &CallController::onWriteSuperseded);
    connect(m_outbox, &CallDataOutbox::callsChanged, this, &CallController::unsavedCallsChanged);
    connect(m_outbox, &CallDataOutbox::unreadFileChanged, this, &CallController::unreadWritesFileChanged);
}

// Once the call's own id is gone, the id of the last submitted write stands in, so late edits
// still reach that call. Without a store or any id the write comes back with an empty callId,
// which submitWrite() answers with 0.
CallDataOutbox::Write CallController::writeOf(int kind, const QVariantList& pairs) const
{
    CallDataOutbox::Write write;
    const QString callId = m_callId.isEmpty() ? m_dataWrites.callId : m_callId;
    if (!m_store || callId.isEmpty())
        return write;
    write.callId = callId;
    write.kind = CallDataOutbox::Kind(kind);
    write.pairs = pairs;
    // The outbox sends a write only while this user is signed in, and with a token for this
    // account.
    write.user = m_store->userId();
    write.account = m_account.owner();
    return write;
}

// Gives the revision by which the answer is matched later; 0 means that nothing was taken.
quint64 CallController::submitWrite(const CallDataOutbox::Write& write)
{
    if (write.callId.isEmpty())
        return 0;
    // Set before submit(), which may send at once: onWriteAnswered() ignores answers whose call id
    // differs from this one.
    m_dataWrites.callId = write.callId;
    return m_outbox->submit(write);
}

void CallController::onWriteAnswered(
    const QString& callId, int kind, quint64 revision, const WriteResult& result)
{
    // An earlier call's edit of the record on screen may be stored now.
    if (kind == CallDataOutbox::Prospect && markUnsentEdits())
        emit prospectChanged();
    // Another call's: the outbox goes on with it, nothing of this call changes.
    if (callId.isEmpty() || callId != m_dataWrites.callId)
        return;
    const bool stored = result.stored();
    switch (kind) {
    case CallDataOutbox::Data: {
        m_dataWrites.boardAnswered(revision, stored, result.outcome == WriteResult::Refused);
        // An answer to an older board write is noted above, but only the newest one ends the wait.
        if (revision == m_dataWrites.boardWrite) {
            m_dataWrites.boardInFlight = false;
            // A board changed after it was handed over stays unsaved, even though that write was
            // stored.
            if (stored && m_dataWrites.boardWriteRevision == m_dataWrites.boardRevision)
                m_dataSaved = true;
            emit dataFieldsChanged();
        }
        emit dataSaveFinished(stored);
        break;
    }
    case CallDataOutbox::Prospect:
        if (revision != m_dataWrites.prospectWrite)
            break;
        // "failed" need not be final: a write without an answer is tried again under the same
        // revision, and a later success turns this into "saved".
        m_prospect.saveStatus = stored ? QStringLiteral("saved") : QStringLiteral("failed");
        emit prospectChanged();
        qInfo().noquote() << "[Call] prospect data save" << (stored ? "OK" : "FAILED");
        break;
    default:
        break;
    }
}

// The record on screen is not what is stored: its Save offers itself again.
void CallController::onWriteSuperseded(const QString& callId, int kind, quint64 revision)
{
    if (kind == CallDataOutbox::Prospect && markUnsentEdits())
        emit prospectChanged();
    // Only the newest record write of this call counts; an older one says nothing about what is
    // shown.
    if (kind != CallDataOutbox::Prospect || callId.isEmpty() || callId != m_dataWrites.callId
        || revision != m_dataWrites.prospectWrite)
        return;
    m_prospect.saveStatus.clear();
    emit prospectChanged();
}

QVariantMap CallController::unsavedCalls() const
{
    return m_outbox->calls();
}

// False also for a call the outbox does not list, and for one whose only write was refused: that
// one has an error but no longer waits.
bool CallController::notSavedYet() const
{
    const QString callId = m_callId.isEmpty() ? m_dataWrites.callId : m_callId;
    return !callId.isEmpty()
        && m_outbox->calls().value(callId).toMap().value(QStringLiteral("waiting")).toBool();
}

QString CallController::saveError() const
{
    const QString callId = m_callId.isEmpty() ? m_dataWrites.callId : m_callId;
    // With no id there is no outbox entry to ask, so the reason comes from the call's own state.
    if (callId.isEmpty()) {
        return m_dataWrites.withoutId
            ? tr("This call came without its id, so what is noted on it cannot be saved.")
            : QString();
    }
    return m_outbox->calls().value(callId).toMap().value(QStringLiteral("error")).toString();
}

// True when a write of this call was dropped because a newer edit of the same customer's record
// had been stored.
bool CallController::recordSuperseded() const
{
    const QString callId = m_callId.isEmpty() ? m_dataWrites.callId : m_callId;
    return !callId.isEmpty()
        && m_outbox->calls().value(callId).toMap().value(QStringLiteral("superseded")).toBool();
}

QString CallController::unreadWritesFile() const
{
    return m_outbox->unreadFile();
}

void CallController::dismissUnreadWrites()
{
    m_outbox->dismissUnreadFile();
}

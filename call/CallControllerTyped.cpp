// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the agent is still typing into the call's editors: kept on disk a moment after the last
// key, with what filing would write, so that a crash loses at most that moment; taken as written
// when the call is filed, which a quit or a sign-out does too.
#include <QDebug>
#include <QTimer>
#include <optional>
#include <utility>

#include "CallController.h"
#include "CallDataOutbox.h"
#include "DialerService.h"

namespace {

// The value of the first row with `key`, if there is one.
std::optional<QString> firstValue(const QVariantList& rows, const QString& key)
{
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        if (map.value(QStringLiteral("key")).toString() == key)
            return map.value(QStringLiteral("value")).toString();
    }
    return std::nullopt;
}

} // namespace

void CallController::setUpDrafts()
{
    m_draftTimer = new QTimer(this);
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(kKeepTypedMs);
    connect(m_draftTimer, &QTimer::timeout, this, &CallController::keepDrafts);
    // A change handed over may leave less (or more) for filing to write.
    connect(this, &CallController::dispositionChanged, this, &CallController::keepDraftsSoon);
    connect(this, &CallController::dataFieldsChanged, this, &CallController::keepDraftsSoon);
}

void CallController::typeDispositionNote(const QString& text)
{
    m_typed.hasNote = true;
    m_typed.note = text;
    keepDraftsSoon();
}

void CallController::typeDataValue(const QString& key, const QString& text)
{
    m_typed.values.insert(key, text);
    keepDraftsSoon();
}

void CallController::typeProspectField(const QString& key, const QString& text)
{
    m_typed.record.insert(key.trimmed(), text);
}

// Not pushed back by every key: a long stretch of typing is kept once a second too.
void CallController::keepDraftsSoon()
{
    if (!m_callId.isEmpty() && !m_finalized && !m_draftTimer->isActive())
        m_draftTimer->start();
}

// Only what the outbox does not have yet: an outcome chosen or a board saved is there already.
void CallController::keepDrafts()
{
    if (m_callId.isEmpty() || m_finalized || !m_dialer || m_answeredElsewhere || m_audioTest)
        return;
    const QString note = m_typed.hasNote ? m_typed.note.trimmed() : m_dispositionNote;
    const QVariantList sent = m_dataWrites.dispositionSent;
    const QString sentNote
        = sent.size() == 3 ? sent.at(2).toMap().value(QStringLiteral("value")).toString() : QString();
    const QString key = m_disposition.isEmpty() ? m_dialer->defaultDispositionKey() : m_disposition;
    if (note != sentNote && (!key.isEmpty() || m_dataWrites.dispositionWrite != 0))
        m_outbox->keepDraft(
            writeOf(CallDataOutbox::Disposition, dispositionPairs(key, m_dispositionSub, note)));
    else
        m_outbox->dropDraft(m_callId, CallDataOutbox::Disposition);

    const QVariantList board = m_dataWrites.unstored(pairsToWrite(m_typed.values));
    if (board.isEmpty()
        || (m_dataWrites.boardPending() && board == m_dataWrites.boardPairs.value(m_dataWrites.boardWrite)))
        m_outbox->dropDraft(m_callId, CallDataOutbox::Data);
    else
        m_outbox->keepDraft(writeOf(CallDataOutbox::Data, board));
}

void CallController::takeTypedText()
{
    const TypedText typed = std::exchange(m_typed, TypedText());
    if (typed.isEmpty())
        return;
    qInfo().noquote() << "[Call] taking what the agent was still typing before filing";
    if (typed.hasNote)
        setDispositionNote(typed.note);
    // Only a value that differs: an untouched one stays as the board or the record has it.
    for (auto it = typed.values.cbegin(); it != typed.values.cend(); ++it) {
        const std::optional<QString> shown = firstValue(m_dataFields, it.key());
        if (shown && *shown != it.value())
            setDataValue(it.key(), it.value());
    }
    for (auto it = typed.record.cbegin(); it != typed.record.cend(); ++it) {
        const std::optional<QString> shown = firstValue(m_prospectData, it.key());
        if (shown && *shown != it.value())
            setProspectField(it.key(), it.value());
    }
}

// The call is filed or let go: its drafts are not needed for a next start.
void CallController::forgetTyped()
{
    m_draftTimer->stop();
    m_typed = TypedText();
    if (m_callId.isEmpty())
        return;
    m_outbox->dropDraft(m_callId, CallDataOutbox::Disposition);
    m_outbox->dropDraft(m_callId, CallDataOutbox::Data);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the agent is still typing into the call's editors: kept on disk a moment after the last
// key, with what filing would write, so that a crash loses at most that moment; taken as written
// when the call is filed, which a quit or a sign-out does too.
#include <QDateTime>
#include <QDebug>

#include "CallController.h"
#include "CallDataOutbox.h"
#include "DialerService.h"
#include "DispositionEntry.h"
#include "RecordEdits.h"
#include "TypedDrafts.h"

void CallController::setUpDrafts()
{
    m_drafts = new TypedDrafts(m_outbox, this);
    connect(m_drafts, &TypedDrafts::due, this, &CallController::keepDrafts);
    // A change handed over may leave less (or more) for filing to write.
    connect(this, &CallController::dispositionChanged, this, &CallController::keepDraftsSoon);
    connect(this, &CallController::dataFieldsChanged, this, &CallController::keepDraftsSoon);
    connect(this, &CallController::prospectChanged, this, &CallController::keepDraftsSoon);
}

void CallController::typeDispositionNote(const QString& text)
{
    m_drafts->typeNote(text);
    keepDraftsSoon();
}

void CallController::typeDataValue(const QString& key, const QString& text)
{
    m_drafts->typeValue(key, text);
    keepDraftsSoon();
}

// Taken into the customer's record at filing, which saves an edit the agent did not save.
void CallController::typeProspectField(const QString& key, const QString& text)
{
    m_drafts->typeRecordField(key, text);
    keepDraftsSoon();
}

void CallController::keepDraftsSoon()
{
    if (!m_callId.isEmpty() && !m_ending.finalized)
        m_drafts->keepSoon();
}

// Only what the outbox does not have yet: an outcome chosen or a board saved is there already.
void CallController::keepDrafts()
{
    if (m_callId.isEmpty() || m_ending.finalized || !m_dialer || m_answeredElsewhere || m_audioTest)
        return;
    const TypedText& typed = m_drafts->typed();
    const QString note = typed.hasNote ? typed.note.trimmed() : m_disposition.note;
    const QVariantList sent = m_dataWrites.dispositionSent;
    const QString sentNote
        = sent.size() == 3 ? sent.at(2).toMap().value(QStringLiteral("value")).toString() : QString();
    // The default filing would take: the call owner's, not the session account's.
    const QString key
        = m_disposition.key.isEmpty() ? DispositionEntry::defaultKey(m_outcomes.list) : m_disposition.key;
    const bool noteToKeep = note != sentNote && (!key.isEmpty() || m_dataWrites.dispositionWrite != 0);
    const QVariantList board = m_dataWrites.unstored(pairsToWrite(typed.values));
    const bool boardSent
        = m_dataWrites.boardPending() && board == m_dataWrites.boardPairs.value(m_dataWrites.boardWrite);
    QVariantList record;
    // A record's draft without fields is a state of its own; one that names no record is none.
    CallDataOutbox::Write recordDraft
        = recordEdited(typed.record, &record) ? recordWrite(record) : writeOf(CallDataOutbox::Prospect, {});
    recordDraft.editedAtMs = QDateTime::currentMSecsSinceEpoch();
    m_drafts->keep({ writeOf(CallDataOutbox::Disposition,
                         noteToKeep ? CallDisposition::pairs(key, m_disposition.sub, note) : QVariantList()),
        writeOf(CallDataOutbox::Data, boardSent ? QVariantList() : board), recordDraft });
}

bool CallController::recordEdited(const QMap<QString, QString>& typed, QVariantList* rows) const
{
    if (m_prospect.id.isEmpty())
        return false;
    // As filing takes them: a field typed in and then removed stays removed.
    QVariantList changes;
    for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
        if (!RecordEdits::changeOf(m_prospect.data, it.key()).isEmpty())
            changes << QVariantMap { { QStringLiteral("key"), it.key() },
                { QStringLiteral("value"), it.value() } };
    }
    *rows = RecordEdits::apply(m_prospect.data, changes);
    return *rows != m_prospect.settled;
}

// Filing is the agent's word that the call is done: an edit of the customer's record they made and
// did not save is saved with it, as the note and the board are.
void CallController::saveRecordAtFiling()
{
    QVariantList rows;
    if (m_answeredElsewhere || m_audioTest || !recordEdited({}, &rows))
        return;
    qInfo().noquote() << "[Call] filing saves the customer's record, edited and not saved";
    saveProspectData();
}

void CallController::takeTypedText()
{
    const TypedText typed = m_drafts->take();
    if (typed.isEmpty())
        return;
    qInfo().noquote() << "[Call] taking what the agent was still typing before filing";
    if (typed.hasNote)
        setDispositionNote(typed.note);
    // Only a value that differs: an untouched one stays as the board or the record has it.
    const auto differs = [](const QVariantList& rows, const QString& key, const QString& typed) {
        const QVariantMap row = RecordEdits::changeOf(rows, key);
        return !row.isEmpty() && row.value(QStringLiteral("value")).toString() != typed;
    };
    for (auto it = typed.values.cbegin(); it != typed.values.cend(); ++it) {
        if (differs(m_dataFields, it.key(), it.value()))
            setDataValue(it.key(), it.value());
    }
    for (auto it = typed.record.cbegin(); it != typed.record.cend(); ++it) {
        if (differs(m_prospect.data, it.key(), it.value()))
            setProspectField(it.key(), it.value());
    }
}

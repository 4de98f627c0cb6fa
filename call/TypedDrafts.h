// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>

#include "CallDataOutbox.h"
#include "TypedText.h"

class QTimer;

/// What the agent is still typing into the call's editors, and the call's drafts of it on disk:
/// a moment after a key, due() asks the call for what filing would write now, which keep() puts
/// in the outbox's file only (CallDataOutbox::keepDrafts), for the next start should this run end
/// before the call is filed. Filing takes the typed text, then forgets the drafts. Kept by the
/// call controller (GUI thread only).
class TypedDrafts : public QObject
{
    Q_OBJECT
public:
    /// How long after the agent's last key what they are typing is kept on disk.
    static constexpr int kKeepMs = 1000;

    explicit TypedDrafts(CallDataOutbox* outbox, QObject* parent = nullptr);

    const TypedText& typed() const { return m_typed; }
    void typeNote(const QString& text);
    void typeValue(const QString& key, const QString& text);
    void typeRecordField(const QString& key, const QString& text);
    /// An editor's editing finished: what it held is handed over, nothing is typed there now.
    void noteHandedOver() { m_typed.hasNote = false; }
    void valueHandedOver(const QString& key) { m_typed.values.remove(key); }
    void recordFieldHandedOver(const QString& key) { m_typed.record.remove(key); }
    /// Takes what is typed, leaving nothing typed.
    TypedText take();

    /// due() a moment from now, unless it is coming already: a long stretch of typing is kept
    /// once a moment too, not put off by every key.
    void keepSoon();
    /// Keeps each of `drafts` as its call's draft of its kind; one without pairs (for a customer's
    /// record, one that names no record) drops that draft.
    void keep(const QList<CallDataOutbox::Write>& drafts);
    /// The call is filed or let go: nothing is typed any more, and its drafts are not needed for
    /// a next start.
    void forget(const QString& callId);

signals:
    /// What filing would write may differ from the drafts kept.
    void due();

private:
    CallDataOutbox* m_outbox;
    TypedText m_typed;
    QTimer* m_timer;
};

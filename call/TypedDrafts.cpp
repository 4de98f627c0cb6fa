// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TypedDrafts.h"

#include <QTimer>
#include <utility>

// Gathers text as it is typed, to be collected by take(), which leaves the store empty. keepSoon()
// arms a one-shot timer that leads to due(), and keep() passes finished drafts to the outbox.
// forget() stops the timer and drops the typed text.
TypedDrafts::TypedDrafts(CallDataOutbox* outbox, QObject* parent)
    : QObject(parent)
    , m_outbox(outbox)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kKeepMs);
    connect(m_timer, &QTimer::timeout, this, &TypedDrafts::due);
}

void TypedDrafts::typeNote(const QString& text)
{
    m_typed.hasNote = true;
    m_typed.note = text;
}

void TypedDrafts::typeValue(const QString& key, const QString& text)
{
    m_typed.values.insert(key, text);
}

void TypedDrafts::typeRecordField(const QString& key, const QString& text)
{
    // Trimmed so that "city" and "city " share one entry, the later text replacing the earlier.
    m_typed.record.insert(key.trimmed(), text);
}

TypedText TypedDrafts::take()
{
    return std::exchange(m_typed, TypedText());
}

void TypedDrafts::keepSoon()
{
    // A running timer is not restarted, so steady typing cannot keep putting the save off.
    if (!m_timer->isActive())
        m_timer->start();
}

void TypedDrafts::keep(const QList<CallDataOutbox::Write>& drafts)
{
    m_outbox->keepDrafts(drafts);
}

void TypedDrafts::forget(const QString& callId)
{
    m_timer->stop();
    m_typed = TypedText();
    if (callId.isEmpty())
        return;
    // A write names a single kind, so each of the three kinds gets its own, with nothing but the
    // call and the kind set.
    CallDataOutbox::Write none;
    none.callId = callId;
    none.kind = CallDataOutbox::Disposition;
    CallDataOutbox::Write noData = none;
    noData.kind = CallDataOutbox::Data;
    CallDataOutbox::Write noRecord = none;
    noRecord.kind = CallDataOutbox::Prospect;
    m_outbox->keepDrafts({ none, noData, noRecord });
}

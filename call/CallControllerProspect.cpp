// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The prospect of the current call: the lookup by the customer's number (resolved from the call
// record for inbound calls that came without one), the agent's edits and their write-back.
#include <algorithm>

#include "CallController.h"
#include "CallDataOutbox.h"
#include "DialerService.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "TypedDrafts.h"

void CallController::fetchProspect()
{
    if (m_callId.isEmpty())
        return;
    const QString callId = m_callId;
    const QString ownerClientId = m_ownerClientId;
    const QString ownerToken = m_ownerToken;
    if (m_direction != QLatin1String("inbound") || ownerToken.isEmpty() || !isUnknownNumber(m_number)) {
        lookUpProspect(callId, ownerClientId, ownerToken);
        return;
    }
    m_dialer->resolveCustomerNumber(
        callId, ownerToken, guardedBy(this, [this, callId, ownerClientId, ownerToken](const QString& number) {
            if (callId != m_callId)
                return;
            if (!number.isEmpty()) {
                qInfo().noquote() << "[Call] caller of" << logId(callId)
                                  << "resolved from the call record:" << logPhone(number);
                m_number = number;
                emit infoChanged();
                m_dialer->requestBrief(number, callId);
            }
            lookUpProspect(callId, ownerClientId, ownerToken);
        }));
}

void CallController::lookUpProspect(
    const QString& callId, const QString& ownerClientId, const QString& ownerToken)
{
    if (callId != m_callId || isUnknownNumber(m_number))
        return;
    m_dialer->fetchProspect(callId, m_number,
        guardedBy(this, [this, callId](const QVariantMap& prospect) { onProspectReply(callId, prospect); }),
        ownerClientId, ownerToken);
}

void CallController::onProspectReply(const QString& callId, const QVariantMap& prospect)
{
    // A slow lookup must not put one customer's record on the next call.
    if (callId != m_callId || !prospect.value(QStringLiteral("found")).toBool())
        return;
    m_prospectName = prospect.value(QStringLiteral("name")).toString();
    m_prospectPhone = prospect.value(QStringLiteral("phone")).toString();
    m_prospectGroup = prospect.value(QStringLiteral("group")).toString();
    m_prospectId = prospect.value(QStringLiteral("id")).toString();
    // Edits of this record that earlier calls kept unsent show on top of what was read, so that
    // a save from this call carries them rather than superseding them unseen.
    const QVariantList read = prospect.value(QStringLiteral("data")).toList();
    m_prospectData = m_overlay.lay(read, m_outbox->keptEdits(recordWrite({}), read));
    m_hasProspect = true;
    markUnsentEdits();
    emit prospectChanged();
    if (m_agentId.isEmpty())
        seedFieldsFromProspect();
}

// The save status is the call's too: a status left by the previous call would claim a save the
// agent never made on this one.
void CallController::clearProspect()
{
    if (!m_hasProspect && m_prospectName.isEmpty() && m_prospectId.isEmpty() && m_prospectData.isEmpty()
        && m_prospectSaveStatus.isEmpty())
        return;
    m_prospectName.clear();
    m_prospectPhone.clear();
    m_prospectGroup.clear();
    m_prospectId.clear();
    m_prospectData.clear();
    m_overlay.clear();
    m_hasProspect = false;
    m_prospectSaveStatus.clear();
    emit prospectChanged();
}

void CallController::setProspectField(const QString& key, const QString& value)
{
    const QString k = key.trimmed();
    m_drafts->recordFieldHandedOver(k);
    if (k.isEmpty())
        return;
    auto row = std::find_if(m_prospectData.begin(), m_prospectData.end(),
        [&k](const QVariant& r) { return r.toMap().value(QStringLiteral("key")).toString() == k; });
    if (row != m_prospectData.end()) {
        QVariantMap map = row->toMap();
        map.insert(QStringLiteral("value"), value);
        *row = map;
    } else {
        m_prospectData.append(
            QVariantMap { { QStringLiteral("key"), k }, { QStringLiteral("value"), value } });
        m_hasProspect = true;
    }
    m_prospectSaveStatus.clear();
    markUnsentEdits();
    emit prospectChanged();
}

void CallController::removeProspectField(const QString& key)
{
    auto row = std::find_if(m_prospectData.begin(), m_prospectData.end(),
        [&key](const QVariant& r) { return r.toMap().value(QStringLiteral("key")).toString() == key; });
    if (row == m_prospectData.end())
        return;
    m_prospectData.erase(row);
    m_prospectSaveStatus.clear();
    markUnsentEdits();
    emit prospectChanged();
}

void CallController::saveProspectData()
{
    if (m_prospectId.isEmpty()) {
        qWarning().noquote() << "[Call] saveProspectData: no prospect id — nothing to update";
        m_prospectSaveStatus = QStringLiteral("failed");
        emit prospectChanged();
        return;
    }
    const quint64 write = submitWrite(recordWrite(m_prospectData));
    if (write == 0) {
        qWarning().noquote() << "[Call] saveProspectData: no call to file it under — nothing sent";
        m_prospectSaveStatus = QStringLiteral("failed");
        emit prospectChanged();
        return;
    }
    // The answer reaches this status while the call is the one on hand, also once it is filed.
    m_dataWrites.prospectWrite = write;
    m_prospectSaveStatus = QStringLiteral("saving");
    emit prospectChanged();
}

CallDataOutbox::Write CallController::recordWrite(const QVariantList& pairs) const
{
    CallDataOutbox::Write record = writeOf(CallDataOutbox::Prospect, pairs);
    record.target = m_prospectId;
    m_overlay.stamp(record);
    return record;
}

bool CallController::markUnsentEdits()
{
    const QVariantList changes = m_prospectId.isEmpty()
        ? QVariantList()
        : m_outbox->keptEdits(recordWrite({}), m_overlay.read()).changes;
    return m_overlay.mark(m_prospectData, changes);
}

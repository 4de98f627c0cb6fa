// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The prospect of the current call: the lookup by the customer's number (resolved from the call
// record for inbound calls that came without one), the agent's edits and their write-back.
#include <algorithm>

#include "CallController.h"
#include "CallDataOutbox.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "DialerService.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "TypedDrafts.h"

void CallController::fetchProspect()
{
    if (m_callId.isEmpty())
        return;
    const QString callId = m_callId;
    // The caller's number is asked of the call record only for a call whose offer named its
    // account: without one nothing says whose record it is.
    if (m_direction != QLatin1String("inbound") || m_account.ownerClientId.isEmpty()
        || !isUnknownNumber(m_number)) {
        lookUpProspect(callId);
        return;
    }
    m_tokens->withToken(DialerDocuments::CallCustomer, m_account.owner(),
        guardedBy(this, [this, callId](const QString& token) {
            if (callId != m_callId)
                return;
            if (token.isEmpty()) {
                prospectUnread(callId, tr("No access to the account this call belongs to right now."));
                return;
            }
            m_dialer->resolveCustomerNumber(
                callId, token, guardedBy(this, [this, callId](const QString& number) {
                    if (callId != m_callId)
                        return;
                    if (!number.isEmpty()) {
                        qInfo().noquote() << "[Call] caller of" << logId(callId)
                                          << "resolved from the call record:" << logPhone(number);
                        m_number = number;
                        emit infoChanged();
                        requestCallBrief(number);
                    }
                    lookUpProspect(callId);
                }));
        }));
}

void CallController::lookUpProspect(const QString& callId)
{
    if (callId != m_callId || isUnknownNumber(m_number)) {
        if (callId == m_callId && m_prospect.retrying) {
            m_prospect.retrying = false;
            emit prospectChanged();
        }
        return;
    }
    const QString owner = m_account.owner();
    m_tokens->withToken(
        DialerDocuments::GetProspect, owner, guardedBy(this, [this, callId, owner](const QString& token) {
            if (callId != m_callId || isUnknownNumber(m_number))
                return;
            if (token.isEmpty()) {
                prospectUnread(callId, tr("No access to the account this call belongs to right now."));
                return;
            }
            m_dialer->fetchProspect(callId, m_number,
                guardedBy(
                    this, [this, callId](const QVariantMap& prospect) { onProspectReply(callId, prospect); }),
                owner, token);
        }));
}

void CallController::requestCallBrief(const QString& number)
{
    const QString callId = m_callId;
    const QString owner = m_account.owner();
    m_tokens->withToken(DialerDocuments::PreCallBrief, owner,
        guardedBy(this, [this, number, callId, owner](const QString& token) {
            if (callId == m_callId)
                m_dialer->requestCallBrief(number, callId, owner, token);
        }));
}

// A token of the call's account came after a read of the call found none, or went with one the
// backend no longer took: what the call could not read is read now.
void CallController::readAgain(const QString& account)
{
    if (m_callId.isEmpty() || account != m_account.owner())
        return;
    if (!m_prospect.readError.isEmpty())
        fetchProspect();
    if (!m_dataFieldsError.isEmpty())
        loadDataSchema();
    if (m_dialer->briefFailed() && !isUnknownNumber(m_number))
        requestCallBrief(m_number);
    // In the wrap-up the outcomes on show change only at the agent's Try again.
    if (m_outcomes.unread && !m_outcomes.reading && m_state != QLatin1String("completed"))
        readOutcomes();
}

void CallController::prospectUnread(const QString& callId, const QString& why)
{
    if (callId != m_callId)
        return;
    qWarning().noquote() << "[Call] the customer's record of" << logId(callId)
                         << "could not be read: no token of the account that owns the call";
    m_prospect.readError = why;
    m_prospect.retrying = false;
    emit prospectChanged();
}

void CallController::onProspectReply(const QString& callId, const QVariantMap& prospect)
{
    // A slow lookup must not put one customer's record on the next call.
    if (callId != m_callId)
        return;
    const QString error = prospect.value(QStringLiteral("error")).toString();
    if (error != m_prospect.readError || m_prospect.retrying) {
        m_prospect.readError = error;
        m_prospect.retrying = false;
        emit prospectChanged();
    }
    if (!prospect.value(QStringLiteral("found")).toBool())
        return;
    m_prospect.name = prospect.value(QStringLiteral("name")).toString();
    m_prospect.phone = prospect.value(QStringLiteral("phone")).toString();
    m_prospect.group = prospect.value(QStringLiteral("group")).toString();
    m_prospect.id = prospect.value(QStringLiteral("id")).toString();
    m_prospect.readError.clear();
    // Edits of this record that earlier calls kept unsent show on top of what was read, so that
    // a save from this call carries them rather than superseding them unseen.
    const QVariantList read = prospect.value(QStringLiteral("data")).toList();
    m_prospect.data = m_overlay.lay(read, m_outbox->keptEdits(recordWrite({}), read));
    m_prospect.settled = m_prospect.data;
    m_prospect.present = true;
    markUnsentEdits();
    emit prospectChanged();
    if (m_agentId.isEmpty())
        seedFieldsFromProspect();
}

// The save status is the call's too: a status left by the previous call would claim a save the
// agent never made on this one.
void CallController::clearProspect()
{
    if (!m_prospect.present && m_prospect.name.isEmpty() && m_prospect.id.isEmpty()
        && m_prospect.data.isEmpty() && m_prospect.saveStatus.isEmpty() && m_prospect.readError.isEmpty()
        && !m_prospect.retrying)
        return;
    m_prospect.name.clear();
    m_prospect.phone.clear();
    m_prospect.group.clear();
    m_prospect.id.clear();
    m_prospect.data.clear();
    m_prospect.settled.clear();
    m_overlay.clear();
    m_prospect.present = false;
    m_prospect.saveStatus.clear();
    m_prospect.readError.clear();
    m_prospect.retrying = false;
    emit prospectChanged();
}

void CallController::retryProspect()
{
    // The failure stands until the answer: the card does not flash "no record" meanwhile.
    if (m_prospect.readError.isEmpty() || m_prospect.retrying || m_callId.isEmpty())
        return;
    m_prospect.retrying = true;
    emit prospectChanged();
    fetchProspect();
}

void CallController::retryBrief()
{
    if (!isUnknownNumber(m_number))
        requestCallBrief(m_number);
}

void CallController::setProspectField(const QString& key, const QString& value)
{
    const QString k = key.trimmed();
    m_drafts->recordFieldHandedOver(k);
    if (k.isEmpty())
        return;
    auto row = std::find_if(m_prospect.data.begin(), m_prospect.data.end(),
        [&k](const QVariant& r) { return r.toMap().value(QStringLiteral("key")).toString() == k; });
    if (row != m_prospect.data.end()) {
        QVariantMap map = row->toMap();
        map.insert(QStringLiteral("value"), value);
        *row = map;
    } else {
        m_prospect.data.append(
            QVariantMap { { QStringLiteral("key"), k }, { QStringLiteral("value"), value } });
        m_prospect.present = true;
    }
    m_prospect.saveStatus.clear();
    markUnsentEdits();
    emit prospectChanged();
}

void CallController::removeProspectField(const QString& key)
{
    auto row = std::find_if(m_prospect.data.begin(), m_prospect.data.end(),
        [&key](const QVariant& r) { return r.toMap().value(QStringLiteral("key")).toString() == key; });
    if (row == m_prospect.data.end())
        return;
    m_prospect.data.erase(row);
    m_prospect.saveStatus.clear();
    markUnsentEdits();
    emit prospectChanged();
}

void CallController::saveProspectData()
{
    if (m_prospect.id.isEmpty()) {
        qWarning().noquote() << "[Call] saveProspectData: no prospect id — nothing to update";
        m_prospect.saveStatus = QStringLiteral("failed");
        emit prospectChanged();
        return;
    }
    const quint64 write = submitWrite(recordWrite(m_prospect.data));
    if (write == 0) {
        qWarning().noquote() << "[Call] saveProspectData: no call to file it under — nothing sent";
        m_prospect.saveStatus = QStringLiteral("failed");
        emit prospectChanged();
        return;
    }
    // The answer reaches this status while the call is the one on hand, also once it is filed.
    m_dataWrites.prospectWrite = write;
    m_prospect.settled = m_prospect.data;
    m_prospect.saveStatus = QStringLiteral("saving");
    emit prospectChanged();
}

CallDataOutbox::Write CallController::recordWrite(const QVariantList& pairs) const
{
    CallDataOutbox::Write record = writeOf(CallDataOutbox::Prospect, pairs);
    record.target = m_prospect.id;
    m_overlay.stamp(record);
    return record;
}

bool CallController::markUnsentEdits()
{
    const QVariantList changes = m_prospect.id.isEmpty()
        ? QVariantList()
        : m_outbox->keptEdits(recordWrite({}), m_overlay.read()).changes;
    return m_overlay.mark(m_prospect.data, changes);
}

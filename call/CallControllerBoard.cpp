// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The data-collection board of the current call: its rows from the AI agent's schema or the
// customer's stored record, the agent's edits, auto-fill from the assist's suggestions, and the
// saves to the call's backend record.
#include <QDebug>

#include "AssistState.h"
#include "CallController.h"
#include "CallDataOutbox.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "DialerService.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "TypedDrafts.h"

namespace {

const QString kKey = QStringLiteral("key");
const QString kValue = QStringLiteral("value");
const QString kAuto = QStringLiteral("auto");
const QString kCustom = QStringLiteral("custom");

int firstRowWithKey(const QVariantList& rows, const QString& key)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).toMap().value(kKey).toString() == key)
            return i;
    }
    return -1;
}

QVariantList customRows(const QVariantList& rows)
{
    QVariantList out;
    for (const QVariant& row : rows) {
        if (row.toMap().value(kCustom).toBool())
            out << row;
    }
    return out;
}

} // namespace

void CallController::loadDataSchema()
{
    if (m_agentId.isEmpty()) {
        seedFieldsFromProspect();
        return;
    }
    m_dataFieldsReading = true;
    emit dataFieldsChanged();
    const quint64 generation = m_dataWrites.generation;
    const QString agentId = m_agentId;
    m_tokens->withToken(DialerDocuments::AgentSchema, m_account.owner(),
        guardedBy(this, [this, generation, agentId](const QString& token) {
            // The call id is still empty at dial: the generation tells this call's reply apart.
            if (generation != m_dataWrites.generation)
                return;
            if (token.isEmpty()) {
                onSchemaReply({}, QStringLiteral("no token of the call's account"));
                return;
            }
            m_dialer->fetchAgentSchema(agentId,
                guardedBy(this,
                    [this, generation](const QVariantList& rows, const QString& error) {
                        if (generation != m_dataWrites.generation)
                            return;
                        onSchemaReply(rows, error);
                    }),
                token);
        }));
}

void CallController::onSchemaReply(const QVariantList& rows, const QString& error)
{
    m_dataFieldsReading = false;
    if (!error.isEmpty()) {
        qWarning().noquote() << "[Call] agent schema load failed:" << logError(error);
        // The board says so until read: an agent's fields unread are not an agent without any.
        m_dataFieldsError = error;
        emit dataFieldsChanged();
        return;
    }
    m_dataFieldsError.clear();
    QVariantList board;
    for (const QVariant& schemaRow : rows) {
        QVariantMap row = schemaRow.toMap();
        row.insert(kValue, QString());
        row.insert(kCustom, false);
        const QString key = row.value(kKey).toString();
        for (const QVariant& current : std::as_const(m_dataFields)) {
            const QVariantMap map = current.toMap();
            if (map.value(kKey).toString() != key)
                continue;
            row.insert(kValue, map.value(kValue));
            row.insert(kAuto, map.value(kAuto));
        }
        board << row;
    }
    board << customRows(m_dataFields);
    m_dataFields = board;
    emit dataFieldsChanged();
    // Suggestions that arrived before their row existed.
    const QVariantMap suggested = m_assist->suggestedFields();
    for (auto it = suggested.cbegin(); it != suggested.cend(); ++it)
        applyAutoFill(it.key(), it.value().toString());
}

void CallController::retryDataFields()
{
    // The failure stands until the answer: the board does not say "no fields" meanwhile.
    if (m_dataFieldsError.isEmpty() || m_dataFieldsReading || m_agentId.isEmpty())
        return;
    loadDataSchema();
}

void CallController::seedFieldsFromProspect()
{
    QVariantList board;
    for (const QVariant& stored : std::as_const(m_prospect.data)) {
        const QVariantMap map = stored.toMap();
        const QString key = map.value(kKey).toString();
        if (key.isEmpty())
            continue;
        QVariantMap row { { kKey, key }, { QStringLiteral("type"), QString() },
            { QStringLiteral("description"), QString() }, { kValue, map.value(kValue).toString() },
            { kCustom, false } };
        for (const QVariant& current : std::as_const(m_dataFields)) {
            const QVariantMap c = current.toMap();
            if (c.value(kKey).toString() == key)
                row.insert(kValue, c.value(kValue));
        }
        board << row;
    }
    board << customRows(m_dataFields);
    m_dataFields = board;
    emit dataFieldsChanged();
}

// Every edit of a value makes the board unsaved and outdates a save in flight.
void CallController::markBoardChanged()
{
    ++m_dataWrites.boardRevision;
    m_dataSaved = false;
}

void CallController::setDataValue(const QString& key, const QString& value)
{
    m_drafts->valueHandedOver(key);
    const int i = firstRowWithKey(m_dataFields, key);
    if (i < 0)
        return;
    QVariantMap row = m_dataFields.at(i).toMap();
    row.insert(kValue, value);
    row.insert(kAuto, false);
    m_dataFields[i] = row;
    markBoardChanged();
    emit dataFieldsChanged();
}

void CallController::addDataField(const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty() || firstRowWithKey(m_dataFields, trimmed) >= 0)
        return;
    m_dataFields << QVariantMap { { kKey, trimmed }, { QStringLiteral("type"), QStringLiteral("string") },
        { QStringLiteral("description"), QString() }, { kValue, QString() }, { kCustom, true } };
    markBoardChanged();
    emit dataFieldsChanged();
}

void CallController::removeDataField(const QString& key)
{
    const int i = firstRowWithKey(m_dataFields, key);
    if (i < 0)
        return;
    m_dataFields.removeAt(i);
    emit dataFieldsChanged();
}

QVariantList CallController::collectedPairs() const
{
    QVariantList pairs;
    for (const QVariant& field : m_dataFields) {
        const QVariantMap map = field.toMap();
        const QString value = map.value(kValue).toString();
        if (!value.trimmed().isEmpty())
            pairs << QVariantMap { { kKey, map.value(kKey) }, { kValue, value } };
    }
    return pairs;
}

// The collected pairs, and each field the agent emptied whose earlier value the record holds or
// may yet: written empty, so the record's latest row of each key is what the board shows.
QVariantList CallController::pairsToWrite(const QMap<QString, QString>& typed) const
{
    QVariantList pairs;
    for (const QVariant& field : m_dataFields) {
        const QVariantMap map = field.toMap();
        const QString key = map.value(kKey).toString();
        const QString value = typed.value(key, map.value(kValue).toString());
        if (!value.trimmed().isEmpty())
            pairs << QVariantMap { { kKey, key }, { kValue, value } };
        else if (m_dataWrites.mayHold(key))
            pairs << QVariantMap { { kKey, key }, { kValue, QString() } };
    }
    return pairs;
}

bool CallController::saveCollectedData()
{
    if (m_callId.isEmpty() || !m_dialer || m_answeredElsewhere || m_audioTest)
        return false;
    // A second press while the same values are on their way sends nothing more.
    if (m_dataWrites.boardInFlight && m_dataWrites.boardWriteRevision == m_dataWrites.boardRevision)
        return true;
    const QVariantList pairs = pairsToWrite();
    if (pairs.isEmpty())
        return false;
    if (!sendUnstored(pairs))
        return false;
    emit dataFieldsChanged();
    return true;
}

// Values the record holds, or that a write on its way carries, are not sent again: each would be
// stored twice.
bool CallController::sendUnstored(const QVariantList& pairs)
{
    const QVariantList unsaved = m_dataWrites.unstored(pairs);
    if (!unsaved.isEmpty())
        return sendBoard(unsaved);
    if (m_dataWrites.boardPending())
        m_dataWrites.boardWriteRevision = m_dataWrites.boardRevision;
    else
        m_dataSaved = true;
    return true;
}

bool CallController::sendBoard(const QVariantList& pairs)
{
    const quint64 write = submitWrite(writeOf(CallDataOutbox::Data, pairs));
    if (write == 0)
        return false;
    m_dataWrites.boardWrite = write;
    m_dataWrites.boardWriteRevision = m_dataWrites.boardRevision;
    m_dataWrites.boardInFlight = true;
    m_dataWrites.boardSubmitted(write, pairs);
    return true;
}

// The end-of-call save: what the record does not hold and the outbox does not have goes now.
// A write the outbox has is its own to send until stored, or was refused and would be again.
void CallController::saveBoardAtFiling(const QVariantList& pairs)
{
    if (m_dataSaved || pairs.isEmpty() || !m_dialer || m_answeredElsewhere)
        return;
    if (m_dataWrites.boardWrite == 0 || m_dataWrites.boardWriteRevision != m_dataWrites.boardRevision)
        sendUnstored(pairs);
}

void CallController::applyAutoFill(const QString& key, const QString& text)
{
    if (key.isEmpty() || text.isEmpty())
        return;
    if (m_assist->rejectedFields().value(key).toString().compare(text, Qt::CaseInsensitive) == 0)
        return;
    const int i = firstRowWithKey(m_dataFields, key);
    if (i < 0)
        return;
    QVariantMap row = m_dataFields.at(i).toMap();
    const QString current = row.value(kValue).toString();
    // Only auto-fill's own, unconfirmed value may be replaced: a value the agent typed or
    // confirmed, or one from the customer's record, stays (the suggestion shows beside it).
    const bool ownValue = row.value(kAuto).toBool()
        && current.compare(m_autoFilledValues.value(key).toString(), Qt::CaseInsensitive) == 0;
    if (!current.isEmpty() && !ownValue)
        return;
    if (current.compare(text, Qt::CaseInsensitive) == 0)
        return;
    row.insert(kValue, text);
    row.insert(kAuto, true);
    m_dataFields[i] = row;
    m_autoFilledValues.insert(key, text);
    markBoardChanged();
    qInfo().noquote() << "[assist] auto-filled" << logToken(key) << "=" << logLength(text);
    emit dataFieldsChanged();
    emit fieldAutoFilled(key);
}

void CallController::clearAutoFill(const QString& key)
{
    const int i = firstRowWithKey(m_dataFields, key);
    if (i < 0)
        return;
    QVariantMap row = m_dataFields.at(i).toMap();
    const QString old = row.value(kValue).toString();
    m_assist->settleField(key, false, old);
    row.insert(kValue, QString());
    row.insert(kAuto, false);
    m_dataFields[i] = row;
    m_autoFilledValues.remove(key);
    markBoardChanged();
    qInfo().noquote() << "[assist] auto-fill cleared" << logToken(key) << "(was" << logLength(old) << ")";
    emit dataFieldsChanged();
}

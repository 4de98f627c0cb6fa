// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The agent's work lists: follow-ups, contacts and their import, inbound routing of the account's
// numbers.
#include "DialerService.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QTimer>
#include <utility>

#include "ContactImport.h"
#include "ContactMatch.h"
#include "DialerDocuments.h"
#include "DialerReplies.h"
#include "FollowUp.h"
#include "GraphQLClient.h"
#include "InboundNumber.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "Store.h"

using namespace DialerReplies;

// -- follow-ups --------------------------------------------------------------------------------

int DialerService::followUpsDue() const
{
    return FollowUp::countDue(m_followUps, FollowUp::dueLimit());
}

void DialerService::refreshFollowUps()
{
    if (m_store->authToken().isEmpty())
        return;
    if (!m_followUpTimer) {
        m_followUpTimer = new QTimer(this);
        m_followUpTimer->setInterval(kFollowUpRefreshMs);
        connect(m_followUpTimer, &QTimer::timeout, this, &DialerService::refreshFollowUps);
        m_followUpTimer->start();
    }
    if (m_followUpsState.isEmpty()) {
        m_followUpsState = QStringLiteral("loading");
        emit followUpsChanged();
    }
    send(m_gate.supersede(RequestGate::FollowUps), DialerDocuments::FollowUps, {}, effectiveToken(),
        [this](const QJsonObject& data, const QString& replyError) {
            const QString error
                = GraphQLClient::fieldError(data, QStringLiteral("orvix_call_commitment"), replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[followups] load failed:" << quoted(logError(error));
                m_followUpsState = QStringLiteral("error");
            } else {
                m_followUps = FollowUp::fromReply(data);
                m_followUpsState = QStringLiteral("ok");
                qInfo().noquote() << "[followups] open:" << m_followUps.size()
                                  << "due now:" << followUpsDue();
            }
            emit followUpsChanged();
        });
}

void DialerService::markFollowUpDone(const QString& id)
{
    int index = -1;
    for (int i = 0; i < m_followUps.size() && index < 0; ++i) {
        if (m_followUps.at(i).toMap().value(QStringLiteral("id")).toString() == id)
            index = i;
    }
    if (index < 0)
        return;
    const QVariant kept = m_followUps.takeAt(index);
    emit followUpsChanged();

    const QJsonObject variables { { QStringLiteral("id"), id },
        { QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate) } };
    send(m_gate.join(RequestGate::Session), DialerDocuments::FollowUpDone, variables, effectiveToken(),
        [this, kept](const QJsonObject& data, const QString& error) {
            const QJsonValue row = data.value(QStringLiteral("update_orvix_call_commitment_by_pk"));
            // A reply that does not name the row did not mark it.
            if (error.isEmpty() && !row.isNull() && !row.isUndefined()) {
                qInfo().noquote() << "[followups] marked done";
                return;
            }
            qWarning().noquote() << "[followups] mark done failed:" << quoted(logError(error));
            m_followUps.prepend(kept);
            emit followUpsChanged();
        });
}

// -- contacts ----------------------------------------------------------------------------------

void DialerService::searchContacts(const QString& term)
{
    const RequestGate::Ticket ticket = m_gate.supersede(RequestGate::Contacts);
    const QString trimmed = term.trimmed();
    if (trimmed.size() < 2) {
        m_contacts.clear();
        emit contactsChanged();
        return;
    }
    const QJsonObject variables { { QStringLiteral("client_id"), effectiveClientId() },
        { QStringLiteral("search_term"), trimmed } };
    send(ticket, DialerDocuments::SearchContacts, variables, effectiveToken(),
        [this](const QJsonObject& data, const QString& error) {
            m_contacts.clear();
            if (error.isEmpty()) {
                const QJsonArray results = data.value(QStringLiteral("SearchContact"))
                                               .toObject()
                                               .value(QStringLiteral("results"))
                                               .toArray();
                for (const QJsonValue& v : results)
                    m_contacts.append(ContactMatch::fromResult(v.toObject()));
            }
            emit contactsChanged();
        });
}

void DialerService::importProspects(const QVariantList& rows)
{
    const QString clientId = effectiveClientId();
    if (clientId.isEmpty()) {
        emit importFinished(0, tr("Not signed in to an account yet."));
        return;
    }
    auto* import = new ContactImport(m_gql, clientId, effectiveToken(), rows, this);
    if (import->pending() == 0) {
        emit importCounted(0, import->skipped(), 0, 0, false);
        emit importFinished(0, tr("No rows with a phone number were found in that file."));
        delete import;
        return;
    }
    qInfo().noquote() << "[Dialer] importing" << import->pending() << "contact(s)";
    connect(import, &ContactImport::finished, this,
        [this](int imported, int skipped, int failed, int alreadyThere, const QString& error,
            bool plainInserts) {
            qInfo().noquote() << "[Dialer] contact import inserted" << imported << "skipped" << skipped
                              << "failed" << failed << "already there" << alreadyThere << "plain inserts"
                              << plainInserts;
            emit importCounted(imported, skipped, failed, alreadyThere, plainInserts);
            emit importFinished(imported, error);
        });
    // The outcome belongs to the session that started the import.
    const RequestGate::Ticket ticket = m_gate.join(RequestGate::Session);
    import->start([this, ticket] { return m_gate.isCurrent(ticket); });
}

// -- inbound routing ---------------------------------------------------------------------------

void DialerService::loadInboundNumbers()
{
    const RequestGate::Ticket ticket = m_gate.supersede(RequestGate::Inbound);
    m_inboundError.clear();
    if (m_tokens.isEmpty()) {
        m_inboundNumbers.clear();
        m_loadingInbound = false; // a load this one replaces must not leave the flag up
        emit inboundNumbersChanged();
        return;
    }
    QJsonArray ids;
    QHash<QString, QString> names;
    for (const QVariant& v : std::as_const(m_tokens)) {
        const QVariantMap token = v.toMap();
        const QString id = token.value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            continue;
        ids.append(id);
        names.insert(id, token.value(QStringLiteral("name")).toString());
    }
    m_loadingInbound = true;
    emit inboundNumbersChanged();
    send(ticket, DialerDocuments::InboundNumbers, { { QStringLiteral("ids"), ids } }, effectiveToken(),
        [this, names](const QJsonObject& data, const QString& replyError) {
            m_loadingInbound = false;
            m_inboundNumbers.clear();
            const QString error
                = GraphQLClient::fieldError(data, QStringLiteral("orvix_phone_numbers"), replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] loadInboundNumbers FAILED:" << quoted(logError(error));
                m_inboundError = error;
            } else {
                const QString account = effectiveClientId();
                for (const QJsonValue& v : data.value(QStringLiteral("orvix_phone_numbers")).toArray()) {
                    const QJsonObject row = v.toObject();
                    if (row.value(QStringLiteral("assigned_to")).toString() == account)
                        m_inboundNumbers.append(InboundNumber::fromRow(row, names));
                }
                qInfo().noquote() << "[Dialer] inbound numbers:" << m_inboundNumbers.size();
            }
            emit inboundNumbersChanged();
        });
}

void DialerService::setInbound(const QString& phoneNumberId, bool enabled)
{
    if (phoneNumberId.isEmpty())
        return;
    for (QVariant& v : m_inboundNumbers) {
        QVariantMap number = v.toMap();
        if (number.value(QStringLiteral("id")).toString() == phoneNumberId) {
            number.insert(QStringLiteral("enabled"), enabled);
            v = number;
            break;
        }
    }
    emit inboundNumbersChanged();
    send(m_gate.join(RequestGate::Session),
        enabled ? DialerDocuments::EnableInbound : DialerDocuments::DisableInbound,
        { { QStringLiteral("id"), phoneNumberId } }, effectiveToken(),
        [this, enabled](const QJsonObject& data, const QString& error) {
            const int rows = affectedRows(data, QStringLiteral("update_orvix_phone_numbers"), 0);
            if (error.isEmpty() && rows != 0) {
                qInfo().noquote() << "[Dialer] setInbound OK enabled=" << boolText(enabled)
                                  << "rows=" << rows;
                return;
            }
            qWarning().noquote() << "[Dialer] setInbound" << boolText(enabled) << "FAILED rows=" << rows
                                 << "err=" << quoted(logError(error));
            loadInboundNumbers();
        });
}

void DialerService::unassignInbound(const QString& phoneNumberId)
{
    if (phoneNumberId.isEmpty())
        return;
    send(m_gate.join(RequestGate::Session), DialerDocuments::UnassignInbound,
        { { QStringLiteral("id"), phoneNumberId } }, effectiveToken(),
        [this](const QJsonObject& data, const QString& error) {
            const int rows = affectedRows(data, QStringLiteral("update_orvix_phone_numbers"), 0);
            if (error.isEmpty() && rows != 0)
                qInfo().noquote() << "[Dialer] unassignInbound OK rows=" << rows;
            else
                qWarning().noquote() << "[Dialer] unassignInbound FAILED rows=" << rows
                                     << "err=" << quoted(logError(error));
            loadInboundNumbers();
        });
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The agent's work lists: follow-ups, contacts and their import, inbound routing of the account's
// numbers.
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
#include "DialerService.h"
#include "FollowUp.h"
#include "GraphQLClient.h"
#include "InboundNumber.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "ReplyShows.h"
#include "Store.h"

using namespace DialerReplies;

// -- follow-ups --------------------------------------------------------------------------------

int DialerService::followUpsDue() const
{
    // The limit is worked out anew on each call, so the count moves on when the local day changes,
    // even if the list has not been loaded again.
    return FollowUp::countDue(m_followUps, FollowUp::dueLimit());
}

// Loads the open follow-ups and, on the first call with a token, starts the timer that calls this
// again. Without a token it returns before the timer exists, so polling waits for a later call
// made with one.
void DialerService::refreshFollowUps()
{
    if (m_store->authToken().isEmpty())
        return;
    // Made once. Later calls, the timer's own included, find it running and leave its interval
    // alone.
    if (!m_followUpTimer) {
        m_followUpTimer = new QTimer(this);
        m_followUpTimer->setInterval(kFollowUpRefreshMs);
        connect(m_followUpTimer, &QTimer::timeout, this, &DialerService::refreshFollowUps);
        m_followUpTimer->start();
    }
    // Only the first load shows "loading". Later refreshes keep the last state, and with it the
    // rows on show, until their reply arrives.
    if (m_followUpsState.isEmpty()) {
        m_followUpsState = QStringLiteral("loading");
        emit followUpsChanged();
    }
    send(m_gate.supersede(RequestGate::FollowUps), DialerDocuments::FollowUps, {}, effectiveToken(),
        [this](const QJsonObject& data, const QString& replyError) {
            const QString error = ReplyShows::check(u"FollowUps", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[followups] load failed:" << quoted(logError(error));
                // Only the state changes here: the rows of the last good load stay in m_followUps.
                m_followUpsState = QStringLiteral("error");
            } else {
                // The new rows come from the server, which knows nothing of refusals kept here.
                // Without this step the next refresh would wipe the message off a row that could
                // not be marked done.
                m_followUps = FollowUp::withRefusals(
                    FollowUp::fromReply(data, &m_followUpsUnread), m_followUpRefusals);
                if (m_followUpsUnread > 0)
                    qWarning().noquote()
                        << "[followups]" << m_followUpsUnread << "row(s) without an id left out";
                m_followUpsState = QStringLiteral("ok");
                qInfo().noquote() << "[followups] open:" << m_followUps.size()
                                  << "due now:" << followUpsDue();
            }
            emit followUpsChanged();
        });
}

// Takes the row off the list before the server has answered and puts it back if the mark is
// refused. An id that is not in the list sends nothing.
void DialerService::markFollowUpDone(const QString& id)
{
    int index = -1;
    for (int i = 0; i < m_followUps.size() && index < 0; ++i) {
        if (m_followUps.at(i).toMap().value(QStringLiteral("id")).toString() == id)
            index = i;
    }
    if (index < 0)
        return;
    // The copy travels with the request so that the row can be restored as it was. Its old message
    // and the stored refusal go first, since this is a new try.
    QVariantMap kept = m_followUps.takeAt(index).toMap();
    kept.remove(QStringLiteral("error"));
    m_followUpRefusals.remove(id);
    emit followUpsChanged();

    const QJsonObject variables { { QStringLiteral("id"), id },
        { QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate) } };
    // Joins the session's ticket instead of superseding one, so marking several rows in quick
    // succession does not make one request replace another.
    send(m_gate.join(RequestGate::Session), DialerDocuments::FollowUpDone, variables, effectiveToken(),
        [this, id, kept](const QJsonObject& data, const QString& replyError) {
            // A reply that does not name the row did not mark it.
            const QString error = ReplyShows::check(u"FollowUpDone", data, replyError);
            if (error.isEmpty()) {
                qInfo().noquote() << "[followups] marked done";
                return;
            }
            qWarning().noquote() << "[followups] mark done failed:" << quoted(logError(error));
            // Back on top, saying on the row that it was not marked; why goes to the log.
            const QString said = tr("Couldn't mark this done — the server did not accept it.");
            // Kept by id as well as on the row, because a refresh rebuilds the rows and takes the
            // message from here.
            m_followUpRefusals.insert(id, said);
            QVariantMap row = kept;
            row.insert(QStringLiteral("error"), said);
            m_followUps.prepend(row);
            emit followUpsChanged();
        });
}

// -- contacts ----------------------------------------------------------------------------------

void DialerService::searchContacts(const QString& term)
{
    // The ticket is taken before the length test, so a term cut down to nothing also replaces a
    // search still in flight. Otherwise its late reply could fill the list just emptied.
    const RequestGate::Ticket ticket = m_gate.supersede(RequestGate::Contacts);
    const QString trimmed = term.trimmed();
    // Length counts after trimming: " a " is one character and only clears the suggestions, while
    // "al" is searched for.
    if (trimmed.size() < 2) {
        m_contacts.clear();
        emit contactsChanged();
        return;
    }
    const QJsonObject variables { { QStringLiteral("client_id"), effectiveClientId() },
        { QStringLiteral("search_term"), trimmed } };
    send(ticket, DialerDocuments::SearchContacts, variables, effectiveToken(),
        [this](const QJsonObject& data, const QString& replyError) {
            // Cleared when the reply comes and not when the search is sent, so the earlier
            // suggestions stay up while the agent types on.
            m_contacts.clear();
            // The suggestions are a help to typing: a failed search only offers none.
            const QString error = ReplyShows::check(u"SearchContacts", data, replyError);
            if (error.isEmpty()) {
                for (const QJsonValue& v : ReplyShows::at(data, u"SearchContact.results").toArray())
                    m_contacts.append(ContactMatch::fromResult(v.toObject()));
            } else {
                qWarning().noquote() << "[Dialer] contact search failed:" << logError(error);
            }
            emit contactsChanged();
        });
}

void DialerService::importProspects(const QVariantList& rows)
{
    importRows(ContactImport::rowsOf(rows), importTarget().value<ImportTarget>());
}

// Fixes account, token and session ticket at one moment. A caller can hold the value while it
// reads a file and hand it to importContacts(), so the rows go to the account that was current
// when the target was taken.
QVariant DialerService::importTarget() const
{
    return QVariant::fromValue(
        ImportTarget { effectiveClientId(), effectiveToken(), m_gate.join(RequestGate::Session) });
}

void DialerService::importContacts(const QVariant& contacts, const QVariant& target)
{
    // A QVariant that holds anything but an ImportTarget, an empty one included, means the account
    // that is current now.
    const ImportTarget to = target.metaType() == QMetaType::fromType<ImportTarget>()
        ? target.value<ImportTarget>()
        : importTarget().value<ImportTarget>();
    // Rows already in ContactRows form are used as they are; other values are first read as a list
    // and converted.
    if (contacts.metaType() == QMetaType::fromType<ContactRows>())
        importRows(contacts.value<ContactRows>(), to);
    else
        importRows(ContactImport::rowsOf(contacts.toList()), to);
}

// Both import entry points end here. The target, not the service's present account, decides where
// the rows go and whose session the outcome belongs to.
void DialerService::importRows(const ContactRows& rows, const ImportTarget& target)
{
    // This ends with importFinished so that the page gets an answer; the ended session below
    // returns without a signal.
    if (target.clientId.isEmpty()) {
        emit importFinished(0, tr("Not signed in to an account yet."));
        return;
    }
    // Rows read for a session that has ended go to no account (reset() told the page so).
    if (!m_gate.isCurrent(target.ticket)) {
        qInfo("[Dialer] contact import dropped: asked for in a session that has ended");
        return;
    }
    auto* import = new ContactImport(m_gql, target.clientId, target.token, rows, this);
    // The signals are connected before start(), so that nothing emitted while it runs is missed.
    connect(import, &ContactImport::prepared, this, [](int pending, int skipped) {
        qInfo().noquote() << "[Dialer] importing" << pending << "contact(s), skipped" << skipped;
    });
    connect(import, &ContactImport::progress, this, &DialerService::importProgress);
    connect(import, &ContactImport::finished, this,
        [this, import](int imported, int skipped, int failed, int alreadyThere, const QString& error,
            bool plainInserts) {
            // Nothing was left to insert. The page gets zero counts with the number skipped, and a
            // plain message in place of whatever `error` holds.
            if (import->pending() == 0) {
                emit importCounted(0, skipped, 0, 0, false);
                emit importFinished(0, tr("No rows with a phone number were found in that file."));
                return;
            }
            qInfo().noquote() << "[Dialer] contact import inserted" << imported << "skipped" << skipped
                              << "failed" << failed << "already there" << alreadyThere << "plain inserts"
                              << plainInserts;
            // The counts go out before importFinished, as in the branch above, so a listener
            // already has them when it hears that the import is over.
            emit importCounted(imported, skipped, failed, alreadyThere, plainInserts);
            // The import logged what its answer lacked; the agent reads it plainly.
            emit importFinished(imported, ReplyShows::forAgent(error));
        });
    // The outcome belongs to the session that started the import.
    import->start([this, ticket = target.ticket] { return m_gate.isCurrent(ticket);
});
}

// -- inbound routing ---------------------------------------------------------------------------

void DialerService::loadInboundNumbers()
{
    // A plain load: if it fails, the list is emptied and m_inboundError says why.
    fetchInbound(false);
}

// Asks for the routing of the loaded calling numbers and rebuilds m_inboundNumbers from the
// answer. `keepOnFailure` decides whether a failed load leaves the present rows standing;
// refuseInbound() needs that for the message it has just put on one.
void DialerService::fetchInbound(bool keepOnFailure)
{
    const RequestGate::Ticket ticket = m_gate.supersede(RequestGate::Inbound);
    m_inboundError.clear();
    // With no calling numbers there are no ids to ask about, so the list is emptied without a
    // request. The ticket taken above still replaces an earlier load.
    if (m_tokens.isEmpty()) {
        m_inboundNumbers.clear();
        m_inboundUnread = 0;
        m_loadingInbound = false; // a load this one replaces must not leave the flag up
        emit inboundNumbersChanged();
        return;
    }
    QJsonArray ids;
    // The names travel with the request, so the reply is labelled from the same numbers whose ids
    // were sent, even if m_tokens changes in between.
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
        [this, names, keepOnFailure](const QJsonObject& data, const QString& replyError) {
            m_loadingInbound = false;
            const QString error = ReplyShows::check(u"InboundNumbers", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] loadInboundNumbers FAILED:" << quoted(logError(error));
                m_inboundError = ReplyShows::forAgent(error);
                // After a refused write its row keeps saying so, as the list was.
                if (!keepOnFailure) {
                    m_inboundNumbers.clear();
                    m_inboundUnread = 0;
                }
            } else {
                m_inboundNumbers.clear();
                const QString account = effectiveClientId();
                // A number without its id can be neither shown as whose it is nor switched: left
                // out, and said.
                const ReplyShows::Rows rows
                    = ReplyShows::rows(u"InboundNumbers", data, u"orvix_phone_numbers");
                m_inboundUnread = rows.unread;
                if (rows.unread > 0)
                    qWarning().noquote()
                        << "[Dialer] inbound numbers:" << rows.unread << "row(s) without an id left out";
                for (const QJsonValue& v : rows.rows) {
                    const QJsonObject row = v.toObject();
                    // The query goes by calling number, not by account, so rows assigned elsewhere
                    // can come back and are passed over. The account is read when the reply
                    // arrives.
                    if (row.value(QStringLiteral("assigned_to")).toString() != account)
                        continue;
                    QVariantMap number = InboundNumber::fromRow(row, names);
                    const QString refused
                        = m_inboundRefusals.value(number.value(QStringLiteral("id")).toString());
                    // As with follow-ups, the server's row carries no refusal, so the stored
                    // message is put back on each rebuild.
                    if (!refused.isEmpty())
                        number.insert(QStringLiteral("error"), refused);
                    m_inboundNumbers.append(number);
                }
                qInfo().noquote() << "[Dialer] inbound numbers:" << m_inboundNumbers.size();
            }
            emit inboundNumbersChanged();
        });
}

// Shows the new setting at once and then sends the write. An accepted write needs no reload, as
// the row already shows it; a refused one is turned back by refuseInbound().
void DialerService::setInbound(const QString& phoneNumberId, bool enabled)
{
    if (phoneNumberId.isEmpty())
        return;
    m_inboundRefusals.remove(phoneNumberId);
    // toMap() gives a copy, so the changed map has to be assigned back through the reference for
    // the list to change.
    for (QVariant& v : m_inboundNumbers) {
        QVariantMap number = v.toMap();
        if (number.value(QStringLiteral("id")).toString() == phoneNumberId) {
            number.insert(QStringLiteral("enabled"), enabled);
            number.remove(QStringLiteral("error"));
            v = number;
            break;
        }
    }
    emit inboundNumbersChanged();
    send(m_gate.join(RequestGate::Session),
        enabled ? DialerDocuments::EnableInbound : DialerDocuments::DisableInbound,
        { { QStringLiteral("id"), phoneNumberId } }, effectiveToken(),
        [this, enabled, phoneNumberId](const QJsonObject& data, const QString& replyError) {
            // The row count is for the log only; the reply check below decides whether the write
            // went through.
            const int rows = affectedRows(data, QStringLiteral("update_orvix_phone_numbers"), 0);
            const QString error
                = ReplyShows::check(enabled ? u"EnableInbound" : u"DisableInbound", data, replyError);
            if (error.isEmpty()) {
                qInfo().noquote() << "[Dialer] setInbound OK enabled=" << boolText(enabled)
                                  << "rows=" << rows;
                return;
            }
            qWarning().noquote() << "[Dialer] setInbound" << boolText(enabled) << "FAILED rows=" << rows
                                 << "err=" << quoted(logError(error));
            // The value handed back is the opposite of what was asked: a refused switch to on puts
            // `enabled` back to false.
            refuseInbound(phoneNumberId,
                enabled ? tr("Couldn't switch incoming calls on — the server did not accept it.")
                        : tr("Couldn't switch incoming calls off — the server did not accept it."),
                !enabled);
        });
}

// Unlike setInbound(), this changes nothing on the row beforehand: the list is loaded again once
// the server has accepted.
void DialerService::unassignInbound(const QString& phoneNumberId)
{
    if (phoneNumberId.isEmpty())
        return;
    m_inboundRefusals.remove(phoneNumberId);
    send(m_gate.join(RequestGate::Session), DialerDocuments::UnassignInbound,
        { { QStringLiteral("id"), phoneNumberId } }, effectiveToken(),
        [this, phoneNumberId](const QJsonObject& data, const QString& replyError) {
            const int rows = affectedRows(data, QStringLiteral("update_orvix_phone_numbers"), 0);
            const QString error = ReplyShows::check(u"UnassignInbound", data, replyError);
            if (error.isEmpty()) {
                qInfo().noquote() << "[Dialer] unassignInbound OK rows=" << rows;
                loadInboundNumbers();
                return;
            }
            qWarning().noquote() << "[Dialer] unassignInbound FAILED rows=" << rows
                                 << "err=" << quoted(logError(error));
            // No value for `enabled`: taking the agent off did not touch the switch on the row, so
            // there is nothing to turn back.
            refuseInbound(phoneNumberId,
                tr("Couldn't take the AI agent off this number — the server did not accept it."),
                std::nullopt);
        });
}

// Shared ending of a refused inbound write: stores the message, puts it on the row with the
// earlier switch setting if one is given, then reads the list again.
void DialerService::refuseInbound(
    const QString& phoneNumberId, const QString& said, std::optional<bool> enabled)
{
    // Has to be stored before fetchInbound(), whose reply rebuilds the rows and looks the message
    // up by id.
    m_inboundRefusals.insert(phoneNumberId, said);
    // Said on the row at once, as it was before the write; the list read again shows the rest.
    for (QVariant& v : m_inboundNumbers) {
        QVariantMap number = v.toMap();
        if (number.value(QStringLiteral("id")).toString() != phoneNumberId)
            continue;
        if (enabled)
            number.insert(QStringLiteral("enabled"), *enabled);
        number.insert(QStringLiteral("error"), said);
        v = number;
    }
    emit inboundNumbersChanged();
    // Passing true keeps the rows, and the message just set, if this load fails as well.
    fetchInbound(true);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Around one call: its creation, status, summary, hang-up, merge and status report, the
// customer's stored record and the collected data.
#include <QDebug>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "CallCreation.h"
#include "CallStatusWords.h"
#include "DialerDocuments.h"
#include "DialerReplies.h"
#include "DialerService.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "ProspectInfo.h"
#include "ReplyShows.h"
#include "StatusWebhook.h"
#include "Store.h"

using namespace DialerReplies;

namespace {

// What a SaveCallData answer shows: stored only when its rows, each with its id, hold every key
// sent. An answer without them (no data, no rows, rows for some keys only) proves nothing.
WriteResult::Shows savedRowsShown(const QJsonObject& data, const QJsonArray& sent)
{
    // A missing key gives an undefined value, not an array, so a failed or empty answer ends at
    // the next test and is never read as "zero rows, all stored".
    const QJsonValue rows = data.value(QStringLiteral("orvix_save_call_data"));
    if (!rows.isArray())
        return WriteResult::Shows::Nothing;
    // A set, because only the presence of a key matters: row order, repeated rows and additional
    // keys change nothing.
    QSet<QString> keys;
    for (const QJsonValue& row : rows.toArray()) {
        // The id may be a JSON number or a string. toString() gives an empty string for a number,
        // so numbers need their own test; without it, rows with numeric ids would be thrown away.
        const QJsonValue id = row[QStringLiteral("id")];
        const bool hasId = id.isDouble() || !id.toString().isEmpty();
        if (hasId && row[QStringLiteral("key")].isString())
            keys.insert(row[QStringLiteral("key")].toString());
    }
    // One sent key without a row spoils the whole answer. With "name" and "email" sent and only a
    // "name" row back, the loop stops at "email" and the result is Nothing. Only keys are
    // compared, not the stored values. An empty list would pass as Stored, but saveCollectedData
    // returns before sending one.
    for (const QJsonValue& pair : sent) {
        if (!keys.contains(pair[QStringLiteral("key")].toString()))
            return WriteResult::Shows::Nothing;
    }
    return WriteResult::Shows::Stored;
}

// What an UpdateProspectData answer shows: the record's id when it stored it; an explicit null
// when there is no such record for the token; anything else proves nothing.
WriteResult::Shows recordShown(const QJsonObject& data, const QString& prospectId)
{
    const QJsonValue row = data.value(QStringLiteral("update_orvix_prospects_by_pk"));
    // isNull() is true only for an explicit JSON null. A missing field is undefined, so it falls
    // through to the id test below and gives Nothing; the two must stay apart, since NoRecord is a
    // definite answer and a missing field is not.
    if (row.isNull())
        return WriteResult::Shows::NoRecord;
    const QString id = row[QStringLiteral("id")].toString();
    // Ids that differ only in letter case count as the same record. The test for an empty id keeps
    // an answer without one from matching an empty prospectId.
    return !id.isEmpty() && id.compare(prospectId, Qt::CaseInsensitive) == 0 ? WriteResult::Shows::Stored
                                                                             : WriteResult::Shows::Nothing;
}

} // namespace

// -- call creation -----------------------------------------------------------------------------

void DialerService::createDirectCall(
    const QString& number, const QString& tokenId, const QString& agentId, CreateCallDone done)
{
    const QString refused = CallCreation::numberError(number);
    if (!refused.isEmpty()) {
        qWarning().noquote() << "[Dialer] call not created: the number" << logPhone(number)
                             << "is no phone number";
        // The refusal is delivered from the event loop, so done runs after this method has
        // returned and the caller can finish its own set-up first. With this as the timer's
        // context, the callback is dropped if the service is destroyed before then.
        QTimer::singleShot(0, this, [done, refused] { done(QString(), QString(), refused); });
        return;
    }
    // Built once and used by both routes below, which differ only in how they wrap it.
    const QJsonObject variables = CallCreation::variables(number, tokenId, agentId);
    const QString override = qEnvironmentVariable("ORVIX_CREATE_CALL_URL");
    if (!override.isEmpty()) {
        qInfo().noquote() << "[Dialer] creating call via" << override
                          << "(ORVIX_CREATE_CALL_URL — testing override)";
        // This route takes the variables nested under input.request, while the GraphQL route takes
        // them as they are. The post below is given an empty token, not the session's.
        const QJsonObject body { { QStringLiteral("input"),
            QJsonObject { { QStringLiteral("request"), variables } } } };
        m_gql->postJson(
            override, body, QString(),
            [done](const QJsonObject& reply, const QString& error) {
                // Here the reply itself is the result object. The GraphQL route has to take it out
                // of "OrvixCreateDirectCall" first, so the same reader serves both.
                const CallCreation::Outcome o = CallCreation::read(reply, error);
                done(o.callId, o.websocketUrl, o.error);
            },
            GraphQLClient::Resend::Never);
        return;
    }
    const QString& document
        = agentId.isEmpty() ? DialerDocuments::MakeDirectCall : DialerDocuments::MakeDirectCallWithAgent;
    // Calls are placed as the agent, never with the session tenant's token. A create sent twice
    // rings the customer twice, so a lost answer is an error, never a second send.
    m_gql->request(
        Endpoints::Orvix, document, variables, m_store->authToken(),
        [done](const QJsonObject& data, const QString& error) {
            // If the field is missing or null, toObject() gives an empty object. It is handed over
            // together with the error, so CallCreation::read decides the outcome in every case and
            // done is called exactly once per callback.
            const CallCreation::Outcome o
                = CallCreation::read(data.value(QStringLiteral("OrvixCreateDirectCall")).toObject(), error);
            done(o.callId, o.websocketUrl, o.error);
        },
        GraphQLClient::Resend::Never);
}

QString DialerService::normalizeWebsocketUrl(const QString& url, bool hasAgent)
{
    return CallCreation::normalizeWebsocketUrl(url, hasAgent);
}

// -- call status, summary, hang-up, merge, status report --------------------------------------

void DialerService::fetchCallStatus(const QString& callId, TextDone done, const QString& token)
{
    // Without an id, done is called before this method returns, so a caller must have its state
    // ready before calling.
    if (callId.isEmpty()) {
        done(QString(), QStringLiteral("no call id"));
        return;
    }
    m_gql->request(Endpoints::Orvix, DialerDocuments::CallStatus, { { QStringLiteral("call_id"), callId } },
        tokenOr(token), [done](const QJsonObject& data, const QString& replyError) {
            const QString error = ReplyShows::check(u"CallStatus", data, replyError);
            if (!error.isEmpty()) {
                done(QString(), error);
                return;
            }
            // No row is not an error: done then gets an empty status and an empty error. Callers
            // tell a failed lookup from an unknown call by the error text, not by the status.
            const QJsonArray rows = data.value(QStringLiteral("orvix_calls")).toArray();
            done(rows.isEmpty() ? QString()
                                : rows.first().toObject().value(QStringLiteral("call_status")).toString(),
                QString());
        });
}

// Works like fetchCallStatus, but looks the call up by its primary key, so the answer holds one
// object or null instead of a list. An empty summary with an empty error is a valid result.
void DialerService::fetchCallSummary(const QString& callId, TextDone done, const QString& token)
{
    if (callId.isEmpty()) {
        done(QString(), QStringLiteral("no call id"));
        return;
    }
    m_gql->request(Endpoints::Orvix, DialerDocuments::CallSummary, { { QStringLiteral("id"), callId } },
        tokenOr(token), [done](const QJsonObject& data, const QString& replyError) {
            // A call not there, or one without a summary, has an empty summary.
            const QString error = ReplyShows::check(u"CallSummary", data, replyError);
            if (!error.isEmpty()) {
                done(QString(), error);
                return;
            }
            done(data.value(QStringLiteral("orvix_calls_by_pk"))
                     .toObject()
                     .value(QStringLiteral("summary"))
                     .toString(),
                QString());
        });
}

// Reports through done whether the call is over, not merely whether this request ended it. The
// hang-up is sent first; if its answer does not show a changed row, the call's status is fetched
// and a terminal status also counts as ended. Any doubt, such as a failed request or a failed
// status lookup, is reported as false.
void DialerService::hangUpCall(
    const QString& callId, const QString& ownerId, const QString& ownerToken, HangUpDone done,
    const QString& statusToken)
{
    // Nothing is sent and done is not called for an empty id.
    if (callId.isEmpty())
        return;
    // Lets the branches below report without testing for an empty callback each time. It holds its
    // own copy of done, so it can outlive this method.
    const auto tell = [done](bool ended) {
        if (done)
            done(ended);
    };
    // Without the owner's token the request would fall back to this session's id and token, which
    // are not those of the account that owns the call. It is refused here instead, and as in
    // createDirectCall the answer comes from the event loop.
    if (!ownerId.isEmpty() && ownerId != m_store->userId() && ownerToken.isEmpty()) {
        qWarning().noquote() << "[Dialer] hangUpCall: no token of the account that owns" << logId(callId)
                             << "— not sent";
        QTimer::singleShot(0, this, [tell] { tell(false); });
        return;
    }
    // Only a token that differs from the session's makes the request owner-scoped. If the owner's
    // token is the session's own, the session's user id is sent, whatever ownerId says.
    const bool ownerScoped
        = !ownerId.isEmpty() && !ownerToken.isEmpty() && ownerToken != m_store->authToken();
    // The client id here and the token below are chosen by the same flag, so the id sent always
    // goes with the token it is sent under. Change one only together with the other.
    const QJsonObject variables { { QStringLiteral("call_id"), callId },
        { QStringLiteral("client_id"), ownerScoped ? ownerId : m_store->userId() } };
    const QString token = ownerScoped ? ownerToken : m_store->authToken();
    // The answer may arrive after the service is gone, so a QPointer travels with this and is
    // tested before the status lookup, the one step that needs the object. That lookup uses the
    // caller's statusToken, or the token of the hang-up itself if none was given.
    m_gql->request(Endpoints::Orvix, DialerDocuments::HangUpCall, variables, token,
        [this, alive = QPointer<DialerService>(this), callId, ownerScoped, tell,
            statusToken = statusToken.isEmpty() ? token : statusToken](
            const QJsonObject& data, const QString& error) {
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] hangUpCall FAILED:" << logError(error);
                tell(false);
                return;
            }
            // An answer without the mutation's result (an empty body, data null, the result null)
            // does not show the call ended: it is checked as one that changed no row.
            const QString field = QStringLiteral("orvixCallHangUp");
            const bool answered = data.value(field).isObject();
            // Only a count of 0 means that nothing changed. The fallback of -1 is not 0, so a
            // result object for which affectedRows returns it is taken as a hang-up that worked.
            if (answered && affectedRows(data, field, -1) != 0) {
                qInfo().noquote() << "[Dialer] hangUpCall OK for" << logId(callId)
                                  << logJson(data, CallStatusWords::known());
                tell(true);
                return;
            }
            const char* scope = ownerScoped ? "(owner-scoped)" : "(own tenant)";
            const QString reply = logJson(data, CallStatusWords::known());
            const QString what = answered ? QStringLiteral("affected 0 rows")
                                          : QStringLiteral("answered without its result");
            // Holds copies of all it needs and does not touch the service, so it can run after the
            // service is destroyed as well as from the later status callback.
            const auto notEnded = [callId, scope, reply, what, tell] {
                qWarning().noquote() << "[Dialer] hangUpCall" << what << "for" << logId(callId) << scope
                                     << "— the carrier leg was NOT ended:" << reply;
                tell(false);
            };
            // Without the service the status cannot be looked up, so the call is reported as not
            // ended.
            if (!alive) {
                notEnded();
                return;
            }
            // No row changes either when the call was already over (the bridge passed on the
            // agent's hang-up first, or the far end left): only its status row tells.
            fetchCallStatus(
                callId,
                [callId, scope, reply, what, notEnded, tell](
                    const QString& status, const QString& statusError) {
                    // The error is tested first because a failed lookup comes with an empty
                    // status, which says nothing about the call.
                    if (!statusError.isEmpty() || !CallStatusWords::isTerminal(status)) {
                        notEnded();
                        return;
                    }
                    qInfo().noquote()
                        << "[Dialer] hangUpCall" << what << "for" << logId(callId) << scope
                        << QStringLiteral("— the call had already ended (%1):").arg(status) << reply;
                    // The caller wanted the call over and it is, so this is reported like a
                    // hang-up that worked, although no row changed.
                    tell(true);
                },
                statusToken);
        });
}

// Asks the call control service to dial another number into a running call. This is a plain JSON
// post, not a GraphQL request, so its reply is checked as a whole. A true result means the request
// was accepted, not that the party has answered.
void DialerService::mergeIntoCall(
    const QString& callId, const QString& number, const QString& tokenId, MergeDone done)
{
    const QJsonObject body { { QStringLiteral("call_id"), callId }, { QStringLiteral("number"), number },
        { QStringLiteral("client_token_id"), tokenId } };
    qInfo().noquote() << "[Dialer] mergeIntoCall: adding" << logPhone(number) << "to call" << logId(callId);
    m_gql->postJson(Endpoints::CallControl + Endpoints::MergeIntoCallPath, body, m_store->authToken(),
        [callId, number, done](const QJsonObject& reply, const QString& error) {
            // The service's texts and its reply bodies may quote the number or the party back.
            const auto masked = [&number](QString text) {
                // QString::replace with an empty search text would insert the replacement around
                // every character, so an empty number skips it. The text is taken by value, and
                // the masked copy goes to the log only; done is not given it.
                return logError(number.isEmpty() ? text : text.replace(number, logPhone(number)));
            };
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] mergeIntoCall FAILED:" << masked(error);
                if (done)
                    done(false, error);
                return;
            }
            // Any answer without an error is the party being dialled in (an empty one, a list);
            // only the service's own error, or a "success" that says no, refuses it.
            const QString rejected = ReplyShows::check(u"merge-into-call", reply);
            if (!rejected.isEmpty()) {
                qWarning().noquote() << "[Dialer] mergeIntoCall rejected:" << masked(rejected);
                // A text that isOwnText recognises is swapped for a translated sentence fit to
                // show the user; any other text is passed on as it came.
                if (done)
                    done(false,
                        isOwnText(rejected)
                            ? QObject::tr("The call service did not add the number to the call.")
                            : rejected);
                return;
            }
            qInfo().noquote() << "[Dialer] mergeIntoCall OK —" << logPhone(number) << "dialling into"
                              << logId(callId);
            if (done)
                done(true, QString());
        },
        // Sent twice, the party would be rung twice.
        GraphQLClient::Resend::Never);
}

// Takes no callback and returns nothing, so the caller does not learn from here whether the report
// arrived.
void DialerService::reportCallUpdate(const QJsonObject& record)
{
    m_webhook->send(record);
}

// -- prospects and collected data --------------------------------------------------------------

void DialerService::fetchAgentSchema(const QString& agentId, SchemaDone done, const QString& token)
{
    // No agent means no fields to collect, which is a normal case: done gets an empty list and no
    // error, before this method returns. The call lookups above treat an empty id as an error
    // instead.
    if (agentId.isEmpty()) {
        done(QVariantList(), QString());
        return;
    }
    m_gql->request(Endpoints::Orvix, DialerDocuments::AgentSchema,
        { { QStringLiteral("agent_id"), agentId } }, tokenOr(token),
        [done](const QJsonObject& data, const QString& replyError) {
            // An agent that is not there, or one without a schema, has no fields.
            const QString error = ReplyShows::check(u"AgentSchema", data, replyError);
            if (!error.isEmpty()) {
                done(QVariantList(), error);
                return;
            }
            // When the agent is null or missing, schemaFields is handed an undefined value, so it
            // has to cope with one.
            const QVariantList fields
                = ProspectInfo::schemaFields(data.value(QStringLiteral("orvix_agent_by_pk"))
                                                 .toObject()
                                                 .value(QStringLiteral("data_collection")));
            qInfo().noquote() << "[Dialer] agent schema fields:" << fields.size();
            done(fields, QString());
        });
}

// The return value tells whether a request was sent. On true the outcome comes later through done;
// on false nothing was sent and done is not called, so a caller waiting for done must check it.
bool DialerService::saveCollectedData(
    const QString& callId, const QVariantList& pairs, WriteDone done, const QString& token, int timeoutMs)
{
    if (callId.isEmpty() || pairs.isEmpty())
        return false;
    // Tested again after the conversion, because pairs that are not empty may still yield no rows,
    // and savedRowsShown would take an empty list as stored.
    const QJsonArray rows = ProspectInfo::collectedData(pairs);
    if (rows.isEmpty())
        return false;
    // requestWithStatus is used instead of request because WriteResult and the log need the HTTP
    // status and error code as well as the data. The rows are captured so that the answer is
    // compared with exactly what was sent.
    m_gql->requestWithStatus(
        Endpoints::Orvix, DialerDocuments::SaveCallData,
        { { QStringLiteral("call_id"), callId }, { QStringLiteral("data"), rows } }, tokenOr(token),
        [done, rows](const GraphQLClient::Result& r) {
            const WriteResult result = WriteResult::of(r, savedRowsShown(r.data, rows));
            // The three branches only choose the log line: stored, an error from the request, or
            // an answer without an error that does not prove the save. The last is a failure too,
            // and done gets the same result whichever is logged.
            if (result.stored())
                qInfo().noquote() << "[Dialer] save_call_data backend OK";
            else if (!r.error.isEmpty())
                qWarning().noquote() << "[Dialer] save_call_data backend FAILED (kept locally):"
                                     << logFailure(r.error, r.httpStatus, r.errorCode);
            else
                qWarning().noquote() << "[Dialer] save_call_data backend FAILED (kept locally): the answer"
                                     << "shows no stored rows for what was sent"
                                     << logFailure({}, r.httpStatus);
            if (done)
                done(result);
        },
        GraphQLClient::Resend::Allowed, timeoutMs);
    return true;
}

// Looks up the customer's record by phone number within one client's records; callId serves the
// log only. done gets one of three outcomes: the record, notFound when there is none, or failed
// with the error. Keep the last two apart, since a failed lookup does not show that the customer
// is unknown.
void DialerService::fetchProspect(const QString& callId, const QString& phone, ProspectDone done,
    const QString& ownerId, const QString& ownerToken)
{
    // The answer is the only purpose of this lookup, so without a callback nothing is sent.
    if (!done)
        return;
    // One number can be stored in several spellings. All variants go out in a single query as a
    // list, so there is no retry per spelling.
    const QStringList variants = phoneLookupVariants(phone);
    qInfo().noquote() << "[Dialer] fetchProspect input phone=" << logPhone(phone) << "->" << variants.size()
                      << "variant(s)";
    if (variants.isEmpty()) {
        qWarning().noquote() << "[Dialer] fetchProspect: no phone digits — cannot look up prospect";
        done(ProspectInfo::notFound());
        return;
    }
    // The id and the token are defaulted separately: the token goes through tokenOr below. A
    // caller acting for another account should therefore pass both.
    const QString clientId = ownerId.isEmpty() ? effectiveClientId() : ownerId;
    qInfo().noquote() << "[Dialer] fetchProspect call=" << logId(callId)
                      << "phone=" << logPhone(variants.first()) << "owner=" << logId(clientId)
                      << "scoped=" << boolText(!ownerToken.isEmpty());
    const QJsonObject variables { { QStringLiteral("client_id"), clientId },
        { QStringLiteral("phones"), QJsonArray::fromStringList(variants) } };
    // Kept for the log lines only. The record may have matched through another variant, so
    // "prospect matched" names the number looked up, not necessarily the spelling stored.
    const QString first = variants.first();
    m_gql->request(Endpoints::Orvix, DialerDocuments::GetProspect, variables, tokenOr(ownerToken),
        [done, first](const QJsonObject& data, const QString& replyError) {
            // A row without its id is no record that can be shown or saved; only such rows is no answer.
            const QString error = ReplyShows::check(u"GetProspect", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] fetchProspect FAILED:" << logError(error);
                done(ProspectInfo::failed(error));
                return;
            }
            const QJsonArray rows = ReplyShows::rows(u"GetProspect", data, u"orvix_prospects").rows;
            if (rows.isEmpty()) {
                qInfo().noquote() << "[Dialer] no prospect for" << logPhone(first);
                done(ProspectInfo::notFound());
                return;
            }
            // Several records can match the variants; the first in the answer's order is used and
            // the rest are ignored.
            const QJsonObject row = rows.first().toObject();
            qInfo().noquote() << "[Dialer] prospect matched:" << logPhone(first);
            done(ProspectInfo::fromRow(row));
        });
}

// Finds the customer's number from the stored call. done gets only a text, so an empty id, a
// failed request, a missing call and a call without a number all arrive as an empty string; the
// failed request alone is logged.
void DialerService::resolveCustomerNumber(const QString& callId, const QString& token, NumberDone done)
{
    if (!done)
        return;
    if (callId.isEmpty()) {
        done(QString());
        return;
    }
    m_gql->request(Endpoints::Orvix, DialerDocuments::CallCustomer, { { QStringLiteral("id"), callId } },
        tokenOr(token), [done](const QJsonObject& data, const QString& replyError) {
            // A call not there has no customer's number.
            const QString error = ReplyShows::check(u"CallCustomer", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Dialer] resolveCustomerNumber FAILED:" << logError(error);
                done(QString());
                return;
            }
            const QJsonObject call = data.value(QStringLiteral("orvix_calls_by_pk")).toObject();
            // The customer is the called party on an outbound call and the caller otherwise. A
            // missing or unknown type is therefore read as inbound and gives phone_from.
            const bool outbound = call.value(QStringLiteral("type")).toString() == QLatin1String("outbound");
            QString number
                = call.value(outbound ? QStringLiteral("phone_to") : QStringLiteral("phone_from")).toString();
            // Strips all leading zeros: "00441234" has two, so mid(2) gives "441234". A number
            // that starts with "+" is left as it is, and one made only of zeros becomes empty. The
            // size test must come before at(), which may not be called past the end.
            int zeros = 0;
            while (zeros < number.size() && number.at(zeros) == QLatin1Char('0'))
                ++zeros;
            done(number.mid(zeros));
        });
}

// Writes the collected pairs to the customer's stored record. Unlike saveCollectedData it returns
// nothing, so each outcome, the refusal below included, is told through done if one was given.
void DialerService::updateProspectData(
    const QString& prospectId, const QVariantList& pairs, WriteDone done, const QString& token, int timeoutMs)
{
    // The refusal is reported at once, before this method returns, and no request is made.
    if (prospectId.isEmpty()) {
        if (done)
            done({ WriteResult::Refused, QStringLiteral("No stored customer record to update."), 0, {} });
        return;
    }
    const QJsonObject variables { { QStringLiteral("id"), prospectId },
        { QStringLiteral("data"), ProspectInfo::prospectData(pairs) } };
    m_gql->requestWithStatus(
        Endpoints::Orvix, DialerDocuments::UpdateProspectData, variables, tokenOr(token),
        [done, prospectId](const GraphQLClient::Result& r) {
            // Kept in a variable of its own because the log below needs it to tell a record that
            // does not exist from an answer that proves nothing; the result is built from the same
            // value.
            const WriteResult::Shows shows = recordShown(r.data, prospectId);
            const WriteResult result = WriteResult::of(r, shows);
            // The request's error is tested before the answer's content, since after a failed
            // request a missing record id says nothing about the record.
            if (result.stored())
                qInfo().noquote() << "[Dialer] prospect data saved to orvix_prospects" << quoted(logId(prospectId));
            else if (!r.error.isEmpty())
                qWarning().noquote() << "[Dialer] updateProspectData FAILED:"
                                     << logFailure(r.error, r.httpStatus, r.errorCode);
            else
                qWarning().noquote() << "[Dialer] updateProspectData FAILED:"
                                     << (shows == WriteResult::Shows::NoRecord
                                                ? "no such record"
                                                : "the answer shows no record id")
                                     << logFailure({}, r.httpStatus);
            if (done)
                done(result);
        },
        GraphQLClient::Resend::Allowed, timeoutMs);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "DialerPermissions.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// The roles the client knows, the first one an agent holds naming them.
const QStringList kRoles { QStringLiteral("admin"), QStringLiteral("manager"), QStringLiteral("supervisor"),
    QStringLiteral("agent") };
const QString kDialerMyPermissions = QStringLiteral(
    "query DialerMyPermissions { dialer_me_permissions { member_user_id account_admin_id role_codes grants } "
    "dialer_my_accounts { accounts { account_admin_id name role_codes is_own is_default } } }");
const QString kDialerRecordCall = QStringLiteral(
    "mutation DialerRecordCall($call_id: uuid!) { dialer_record_call(call_id: $call_id) { recorded } }");
const QString kDialerMyCallIds = QStringLiteral(
    "query DialerMyCallIds($limit: Int, $offset: Int, $since: String) { dialer_my_calls(limit: "
    "$limit, offset: $offset, since: $since) { total calls { call_id } } }");

const QString kUnmask = QStringLiteral("calls.pii.unmask");
// Unlike the unmask grant, this one is judged by its scope: the exact text "own" limits the call
// lists.
const QString kCallsView = QStringLiteral("calls.view");

// Goes through QVariant because QJsonValue::toString() gives an empty text for a number: [7,
// "agent"] becomes "7", "agent".
QStringList textsOf(const QJsonArray& array)
{
    QStringList out;
    for (const QJsonValue& v : array)
        out.append(v.toVariant().toString());
    return out;
}
} // namespace

DialerPermissions::DialerPermissions(GraphQLClient* graphql, Store* store, QObject* parent)
    : QObject(parent)
    , m_graphql(graphql)
    , m_store(store)
    , m_settleTimer(new QTimer(this))
{
    m_settleTimer->setObjectName(QStringLiteral("permissionsSettle"));
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(kSettleTimeoutMs);
    connect(m_settleTimer, &QTimer::timeout, this, &DialerPermissions::onSettleTimeout);
    m_settleTimer->start();
}

bool DialerPermissions::masked() const
{
    if (!m_loaded)
        return true;
    // The role list is also empty before the first load, so this test means something only after
    // m_loaded; swapped, the two would show full numbers until the answer came.
    if (m_roleCodes.isEmpty())
        return false;
    return !m_grants.contains(kUnmask);
}

bool DialerPermissions::ownCallsOnly() const
{
    if (!m_loaded)
        return true;
    return hasRole() && scopeOf(kCallsView) == QLatin1String("own");
}

// Unlike masked() it does not consult m_loaded: with the roles cleared by a reset it answers true
// for every key.
bool DialerPermissions::can(const QString& key) const
{
    return m_roleCodes.isEmpty() || m_grants.contains(key);
}

// QHash::value() gives an empty text for a missing key, the same as for a grant stored without a
// scope; m_grants.contains() tells them apart.
QString DialerPermissions::scopeOf(const QString& key) const
{
    return m_grants.value(key);
}

QString DialerPermissions::maskPhone(const QString& text) const
{
    return masked() ? maskPhoneNumber(text) : text;
}

namespace {

// One number on its own: its digits decide the masked form.
QString maskWholeNumber(const QList<char32_t>& chars, const QString& text)
{
    QList<char32_t> digits;
    for (const char32_t c : chars) {
        if (QChar::isDigit(c))
            digits.append(c);
    }
    const qsizetype count = digits.size();
    // This early return also guarantees the three digits read at the end.
    if (count <= 6)
        return text;
    if (count > 10) {
        // Everything before the last ten digits stays readable: 919876543210 has 12 digits, so
        // "91" is kept and the result is "+91 XXX-XXX-XXXX".
        const QString country = QString::fromUcs4(digits.constData(), count - 10);
        return QStringLiteral("+%1 XXX-XXX-XXXX").arg(country);
    }
    // The three leading digits stay and the rest has a fixed shape, so 5551234 and 5559876543 both
    // give "(555) XXX-XXXX".
    return QStringLiteral("(%1) XXX-XXXX").arg(QString::fromUcs4(digits.constData(), 3));
}

bool isNumberJoiner(char32_t c)
{
    return c == U' ' || c == U'-' || c == U'.' || c == U'(' || c == U')';
}

} // namespace

// A first pass looks for a letter. Without one the whole text is a single number, and no sign
// between the digits splits it: "98765/43210" gives "(987) XXX-XXXX".
QString DialerPermissions::maskPhoneNumber(const QString& text)
{
    QList<char32_t> chars;
    bool hasLetter = false;
    for (const char32_t c : text.toUcs4()) {
        chars.append(c);
        hasLetter = hasLetter || QChar::isLetter(c);
    }
    if (!hasLetter)
        return maskWholeNumber(chars, text);

    // Text with words ("98765 43210 ext 2"): each run of digits and the signs that join them is
    // a number of its own, masked when it holds seven digits or more; the words stay.
    QString out;
    qsizetype i = 0;
    const qsizetype n = chars.size();
    while (i < n) {
        // A plus or bracket belongs to a number only when a digit follows directly, so the bracket
        // in "(home)" is copied as text.
        const bool opens = (chars[i] == U'+' || chars[i] == U'(') && i + 1 < n && QChar::isDigit(chars[i + 1]);
        if (!QChar::isDigit(chars[i]) && !opens) {
            out += QString::fromUcs4(&chars[i], 1);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        // When a sign opens the run, the digit known to follow it is the last one so far, which
        // keeps end beyond i and the loop moving.
        qsizetype lastDigit = QChar::isDigit(chars[i]) ? i : i + 1;
        while (end < n && (QChar::isDigit(chars[end]) || isNumberJoiner(chars[end]))) {
            if (QChar::isDigit(chars[end]))
                lastDigit = end;
            ++end;
        }
        // Gives back the joiners after the last digit, so the blank before a word survives. In
        // "98765 43210 ext 2" the scan stops at index 12, end falls back to 11, and the result is
        // "(987) XXX-XXXX ext 2".
        end = lastDigit + 1;
        const QList<char32_t> run = chars.mid(i, end - i);
        out += maskWholeNumber(run, QString::fromUcs4(run.constData(), run.size()));
        i = end;
    }
    return out;
}

// kRoles sets the rank, not the order of the codes: "agent", "manager" gives "Manager". The match
// is case-sensitive.
QString DialerPermissions::roleLabelFor(const QStringList& codes)
{
    if (codes.isEmpty())
        return QString();
    QString role = codes.first();
    for (const QString& preferred : kRoles) {
        if (codes.contains(preferred)) {
            role = preferred;
            break;
        }
    }
    if (!role.isEmpty())
        role[0] = role.at(0).toUpper();
    return role;
}

// The tenant token wins when there is one. The Store is read anew on each call, so a switch
// affects later requests, not those already sent.
QString DialerPermissions::effectiveToken() const
{
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

void DialerPermissions::reset()
{
    // Makes any fetch() reply still on its way stale, so it cannot bring back the roles cleared
    // below.
    ++m_generation;
    m_settled = false;
    m_loaded = false;
    m_roleCodes.clear();
    m_grants.clear();
    m_accountRoles.clear();
    m_dispositionEnabled = true;
    m_settleTimer->start();
    emit changed();
}

void DialerPermissions::fetch()
{
    // The lambda keeps this number; a later fetch() or reset() raises the counter and so disowns
    // the reply. Only the newest load can change the state.
    const quint64 generation = ++m_generation;
    m_settleTimer->start();
    m_graphql->request(Endpoints::Orvix, kDialerMyPermissions, QJsonObject(), effectiveToken(),
        guardedBy(this, [this, generation](const QJsonObject& data, const QString& replyError) {
            // Leaves before the timer is touched, because by now it is timing the newer load or
            // the reset.
            if (generation != m_generation)
                return;
            // Without the role the reply would read as "no role": every number unmasked.
            const QString error = ReplyShows::check(u"DialerMyPermissions", data, replyError);
            m_settleTimer->stop();
            // Settled means answered, not loaded: a failed first load leaves m_loaded false, so
            // numbers stay masked.
            m_settled = true;
            // Fail closed: without an answer the last known role stands, and with none known
            // numbers stay masked and call lists limited.
            if (!error.isEmpty()) {
                qWarning().noquote() << "[DialerPerms] fetch failed, keeping the last known permissions:"
                                     << logError(error);
                emit changed();
                return;
            }
            const QJsonObject me = data.value(QStringLiteral("dialer_me_permissions")).toObject();
            m_roleCodes = textsOf(me.value(QStringLiteral("role_codes")).toArray());
            m_grants.clear();
            const QJsonObject grants = me.value(QStringLiteral("grants")).toObject();
            for (auto it = grants.begin(); it != grants.end(); ++it)
                m_grants.insert(it.key(), it.value().toObject().value(QStringLiteral("scope")).toString());
            m_accountRoles.clear();
            const QJsonArray accounts = data.value(QStringLiteral("dialer_my_accounts"))
                                            .toObject()
                                            .value(QStringLiteral("accounts"))
                                            .toArray();
            for (const QJsonValue& value : accounts) {
                const QJsonObject account = value.toObject();
                const QString label
                    = roleLabelFor(textsOf(account.value(QStringLiteral("role_codes")).toArray()));
                m_accountRoles.insert(
                    account.value(QStringLiteral("account_admin_id")).toVariant().toString(), label);
                if (account.value(QStringLiteral("is_own")).toBool())
                    m_accountRoles.insert(QString(), label);
            }
            // Set once the roles and grants are in place, since the log line and the listeners of
            // changed() may read masked() right after.
            m_loaded = true;
            qInfo().noquote() << "[DialerPerms] role=" << logKnown(roleLabel(), kRoles)
                              << "grants=" << m_grants.size() << "masked=" << (masked() ? "true" : "false")
                              << "ownCallsOnly=" << (ownCallsOnly() ? "true" : "false");
            emit changed();
        }));
}

void DialerPermissions::onSettleTimeout()
{
    if (m_settled)
        return;
    qWarning("[DialerPerms] no role after 30s — numbers stay masked until the permissions load");
    m_settled = true;
    emit changed();
}

// -- call registration ------------------------------------------------------------------------------

void DialerPermissions::recordCall(const QString& callId)
{
    if (callId.isEmpty())
        return;
    // The call belongs to the session it was placed in: its retries keep that token, so a
    // sign-out (or another agent's sign-in) meanwhile cannot register it for someone else.
    recordAttempt(callId, 0, effectiveToken());
}

// Each try waits its own delay, counted from the failure before it: none, then 2 s, then 8 s.
// attempt indexes kRecordDelaysMs and must stay within 0 to 2.
void DialerPermissions::recordAttempt(const QString& callId, int attempt, const QString& token)
{
    // With this as context the timer does not fire once the object is gone; even a zero delay runs
    // from the event loop, after recordCall() has returned.
    QTimer::singleShot(kRecordDelaysMs[attempt], this, [this, callId, attempt, token] {
        m_graphql->request(Endpoints::Orvix, kDialerRecordCall, { { QStringLiteral("call_id"), callId } },
            token,
            guardedBy(
                this, [this, callId, attempt, token](const QJsonObject& data, const QString& replyError) {
                    // Its answer is not looked into: only a "recorded" that says no sends it again.
                    const QString error = ReplyShows::check(u"DialerRecordCall", data, replyError);
                    if (error.isEmpty()) {
                        emit callRecorded(callId);
                        return;
                    }
                    qInfo().noquote() << "[DialerPerms] call not recorded yet (try" << attempt + 1
                                      << "):" << logId(callId) << logError(error);
                    if (attempt < 2) {
                        recordAttempt(callId, attempt + 1, token);
                        return;
                    }
                    qWarning().noquote()
                        << "[DialerPerms] could not record call" << logId(callId) << ":" << logError(error);
                }));
    });
}

void DialerPermissions::fetchMyCallIds(int limit, int offset, const QString& since, CallIdsCallback done)
{
    QJsonObject vars { { QStringLiteral("limit"), limit }, { QStringLiteral("offset"), offset } };
    if (!since.isEmpty())
        vars.insert(QStringLiteral("since"), since);
    // The lambda captures only the callback, and no generation is checked: a reply arriving after
    // a reset() still reaches done.
    m_graphql->request(Endpoints::Orvix, kDialerMyCallIds, vars, effectiveToken(),
        [done = std::move(done)](const QJsonObject& data, const QString& replyError) {
            const QString error = ReplyShows::check(u"DialerMyCallIds", data, replyError);
            if (!error.isEmpty()) {
                done({}, 0, error);
                return;
            }
            const QJsonObject page = data.value(QStringLiteral("dialer_my_calls")).toObject();
            QStringList ids;
            for (const QJsonValue& call : page.value(QStringLiteral("calls")).toArray()) {
                const QString id = call.toObject().value(QStringLiteral("call_id")).toString();
                // Rows without an id are skipped, so ids can be shorter than the page; total is
                // the backend's own count, 0 when it is missing.
                if (!id.isEmpty())
                    ids.append(id);
            }
            done(ids, page.value(QStringLiteral("total")).toInt(0), QString());
        });
}

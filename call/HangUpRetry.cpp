// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HangUpRetry.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>

#include "CallStatusWords.h"
#include "DialerService.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "Store.h"

namespace {

constexpr QFileDevice::Permissions kHangUpFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The back-off is measured on the monotonic clock: a change of the wall clock neither holds nor
// hurries it.
qint64 hangUpClockMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

QString HangUpRetry::pathFor(Store* store)
{
    return store ? store->privateDir() + QStringLiteral("/hang-ups.json") : QString();
}

HangUpRetry::HangUpRetry(DialerService* dialer, Store* store, const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_dialer(dialer)
    , m_store(store)
    , m_path(filePath)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HangUpRetry::process);
    load();
    if (!m_entries.isEmpty())
        QTimer::singleShot(0, this, &HangUpRetry::process);
}

void HangUpRetry::setRetryDelays(int firstMs, int capMs)
{
    m_delays = RetryDelays(firstMs, capMs);
}

int HangUpRetry::indexOf(const QString& callId) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).call.callId == callId)
            return i;
    }
    return -1;
}

void HangUpRetry::hangUp(const Call& call)
{
    if (!m_dialer || call.callId.isEmpty() || indexOf(call.callId) >= 0)
        return;
    Entry entry;
    entry.call = call;
    m_entries << entry;
    save();
    step(m_entries.last());
}

bool HangUpRetry::pending(const QString& callId) const
{
    return !callId.isEmpty() && indexOf(callId) >= 0;
}

bool HangUpRetry::unconfirmed(const QString& callId) const
{
    const int i = callId.isEmpty() ? -1 : indexOf(callId);
    return i >= 0 && m_entries.at(i).failures > 0;
}

// The hang-up itself goes at once, without the status read before it: the credentials may be
// gone by the time that read is answered.
void HangUpRetry::tryNow()
{
    const QString user = m_store ? m_store->userId() : QString();
    QStringList now;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (!entry.inFlight && !user.isEmpty() && entry.call.user == user)
            now << entry.call.callId;
    }
    for (const QString& callId : std::as_const(now)) {
        m_entries[indexOf(callId)].inFlight = true;
        send(callId);
    }
}

void HangUpRetry::pause()
{
    m_paused = true;
    m_timer->stop();
    for (Entry& entry : m_entries) {
        entry.call.ownerToken.clear();
        entry.call.accountToken.clear();
    }
}

void HangUpRetry::resume()
{
    m_paused = false;
    process();
}

void HangUpRetry::step(Entry& entry)
{
    entry.inFlight = true;
    const QString callId = entry.call.callId;
    if (entry.failures == 0) {
        send(callId);
        return;
    }
    // The status row is the owner's to read: each token that may act for it is tried in turn.
    QStringList tokens;
    for (const QString& token :
        { entry.call.ownerToken, entry.call.accountToken, m_store ? m_store->authToken() : QString() }) {
        if (!token.isEmpty() && !tokens.contains(token))
            tokens << token;
    }
    readStatus(callId, tokens, 0);
}

void HangUpRetry::readStatus(const QString& callId, const QStringList& tokens, int index)
{
    if (index >= tokens.size()) {
        send(callId);
        return;
    }
    m_dialer->fetchCallStatus(callId,
        guardedBy(this,
            [this, callId, tokens, index](const QString& status, const QString& error) {
                const int i = indexOf(callId);
                if (i < 0)
                    return;
                // What was on its way when the session ended goes no further.
                if (m_paused) {
                    m_entries[i].inFlight = false;
                    return;
                }
                if (!error.isEmpty() || status.isEmpty())
                    readStatus(callId, tokens, index + 1);
                else if (CallStatusWords::isTerminal(status))
                    settle(callId, "its status says it is over");
                else
                    send(callId);
            }),
        tokens.at(index));
}

// A kept hang-up of another account's call lost its owner's token with the run it was made in:
// the agent's own token asks for one, and without it the hang-up goes in the agent's own name.
void HangUpRetry::send(const QString& callId)
{
    const Call call = m_entries.at(indexOf(callId)).call;
    if (call.ownerId.isEmpty() || call.ownerId == call.user || !call.ownerToken.isEmpty()) {
        sendWith(callId, call.ownerToken);
        return;
    }
    m_dialer->mintAccountToken(
        call.ownerId, guardedBy(this, [this, callId](const QString& token, const WriteResult&) {
            const int i = indexOf(callId);
            if (i < 0)
                return;
            m_entries[i].call.ownerToken = token;
            sendWith(callId, token);
        }));
}

void HangUpRetry::sendWith(const QString& callId, const QString& ownerToken)
{
    const Call& call = m_entries.at(indexOf(callId)).call;
    m_dialer->hangUpCall(callId, call.ownerId, ownerToken,
        guardedBy(this, [this, callId](bool ended) { onAnswered(callId, ended); }));
}

void HangUpRetry::onAnswered(const QString& callId, bool ended)
{
    const int i = indexOf(callId);
    if (i < 0)
        return;
    if (ended) {
        settle(callId, "the backend ended it");
        return;
    }
    Entry& entry = m_entries[i];
    entry.inFlight = false;
    const int delay = m_delays.delayAfter(++entry.failures);
    entry.dueAtMs = hangUpClockMs() + delay;
    qWarning().noquote() << "[Call] the backend has not confirmed the hang-up of" << logId(callId)
                         << "— the customer's line may still be up; asking again in" << delay << "ms";
    if (entry.failures == 1)
        emit unconfirmedChanged(callId);
    process();
}

void HangUpRetry::settle(const QString& callId, const char* how)
{
    const int i = indexOf(callId);
    if (i < 0)
        return;
    const bool wasUnconfirmed = m_entries.at(i).failures > 0;
    m_entries.removeAt(i);
    save();
    if (wasUnconfirmed) {
        qInfo().noquote() << "[Call] hang-up of" << logId(callId) << "confirmed:" << how;
        emit unconfirmedChanged(callId);
    }
    process();
}

// Goes only for the agent signed in, while their session is on; the timer wakes for the next due.
void HangUpRetry::process()
{
    const QString user = m_store ? m_store->userId() : QString();
    if (m_paused || !m_dialer || user.isEmpty() || m_store->authToken().isEmpty()) {
        m_timer->stop();
        return;
    }
    const qint64 now = hangUpClockMs();
    qint64 next = -1;
    QStringList due;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.inFlight || entry.call.user != user)
            continue;
        if (entry.dueAtMs <= now)
            due << entry.call.callId;
        else
            next = next < 0 ? entry.dueAtMs : std::min(next, entry.dueAtMs);
    }
    for (const QString& callId : std::as_const(due)) {
        const int i = indexOf(callId);
        if (i >= 0 && !m_entries.at(i).inFlight)
            step(m_entries[i]);
    }
    if (next >= 0)
        m_timer->start(int(std::max<qint64>(0, next - now)));
    else
        m_timer->stop();
}

// Read back, a hang-up is one the backend never confirmed: its next try reads the status first.
void HangUpRetry::load()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        qWarning().noquote() << "[Call] kept hang-ups could not be read; the file is written anew";
        return;
    }
    for (const QJsonValue& value : doc.object().value(QStringLiteral("hang_ups")).toArray()) {
        const QJsonObject o = value.toObject();
        Entry entry;
        entry.call.callId = o.value(QStringLiteral("call_id")).toString();
        entry.call.user = o.value(QStringLiteral("user")).toString();
        entry.call.ownerId = o.value(QStringLiteral("owner_id")).toString();
        entry.failures = 1;
        if (!entry.call.callId.isEmpty() && !entry.call.user.isEmpty() && indexOf(entry.call.callId) < 0)
            m_entries << entry;
    }
    if (!m_entries.isEmpty())
        qInfo().noquote() << "[Call]" << m_entries.size() << "unconfirmed hang-up(s) kept from the last run";
}

void HangUpRetry::save() const
{
    if (m_path.isEmpty())
        return;
    QJsonArray calls;
    for (const Entry& entry : m_entries) {
        calls.append(QJsonObject { { QStringLiteral("call_id"), entry.call.callId },
            { QStringLiteral("user"), entry.call.user },
            { QStringLiteral("owner_id"), entry.call.ownerId } });
    }
    const QString dir = QFileInfo(m_path).absolutePath();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, kHangUpFileMode | QFileDevice::ExeOwner);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "[Call] unconfirmed hang-ups could not be kept:" << file.errorString();
        return;
    }
    file.setPermissions(kHangUpFileMode);
    file.write(
        QJsonDocument(QJsonObject { { QStringLiteral("hang_ups"), calls } }).toJson(QJsonDocument::Compact));
    if (!file.commit())
        qWarning().noquote() << "[Call] unconfirmed hang-ups could not be kept:" << file.errorString();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallDataOutbox.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "DialerService.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "Store.h"

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const char* const kKindNames[] = { "data", "disposition", "prospect" };

QString kindName(int kind)
{
    return QString::fromLatin1(kKindNames[std::clamp(kind, 0, 2)]);
}

int kindOf(const QString& name)
{
    for (int k = 0; k < 3; ++k) {
        if (name == QLatin1String(kKindNames[k]))
            return k;
    }
    return -1;
}

// What a log line may say of a write: its call, its kind and its keys, never a value.
QString describe(const CallDataOutbox::Write& w)
{
    QStringList keys;
    for (const QVariant& pair : w.pairs)
        keys << pair.toMap().value(QStringLiteral("key")).toString();
    return QStringLiteral("%1 of %2 (%3)").arg(kindName(w.kind), w.callId, keys.join(QLatin1String(", ")));
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The complete objects at the head of the array that follows "key": in a text that does not
// parse (cut short, or damaged further on): what can still be read of a damaged file.
QJsonArray leadingObjects(const QByteArray& text, const QByteArray& key)
{
    QJsonArray found;
    // The file is written compact: the key and its array's bracket stand together.
    const QByteArray opening = '"' + key + "\":[";
    int at = text.indexOf(opening);
    if (at < 0)
        return found;
    at += opening.size();
    while (at < text.size()) {
        const char c = text.at(at);
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',') {
            ++at;
            continue;
        }
        if (c != '{')
            break;
        int depth = 0;
        bool inString = false;
        int end = -1;
        for (int i = at; i < text.size() && end < 0; ++i) {
            const char d = text.at(i);
            if (inString) {
                if (d == '\\')
                    ++i;
                else if (d == '"')
                    inString = false;
            } else if (d == '"') {
                inString = true;
            } else if (d == '{') {
                ++depth;
            } else if (d == '}' && --depth == 0) {
                end = i;
            }
        }
        if (end < 0)
            break;
        const QJsonDocument doc = QJsonDocument::fromJson(text.mid(at, end - at + 1));
        if (!doc.isObject())
            break;
        found.append(doc.object());
        at = end + 1;
    }
    return found;
}

// Read once: the end-to-end runs shorten the first back-off.
int firstRetryFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ORVIX_WRITE_RETRY_MS", &ok);
    return ok && ms > 0 ? ms : CallDataOutbox::kFirstRetryMs;
}

} // namespace

CallDataOutbox::CallDataOutbox(DialerService* dialer, Store* store, const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_dialer(dialer)
    , m_store(store)
    , m_path(filePath)
    , m_retryTimer(new QTimer(this))
{
    static const int firstRetryMs = firstRetryFromEnvironment();
    m_firstRetryMs = firstRetryMs;
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] { process(); });
    load();
    publish();
    if (!m_entries.isEmpty())
        QTimer::singleShot(0, this, [this] { resume(); });
}

QString CallDataOutbox::pathFor(Store* store)
{
    return store ? store->privateDir() + QStringLiteral("/call-writes.json") : QString();
}

void CallDataOutbox::setRetryDelays(int firstMs, int capMs)
{
    m_firstRetryMs = firstMs;
    m_retryCapMs = capMs;
}

int CallDataOutbox::indexOf(const QString& callId, int kind) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).write.callId == callId && m_entries.at(i).write.kind == kind)
            return i;
    }
    return -1;
}

quint64 CallDataOutbox::submit(const Write& write)
{
    // A customer record without fields is a state of its own; an empty call write is nothing.
    if (write.callId.isEmpty() || write.user.isEmpty() || (write.pairs.isEmpty() && write.kind != Prospect))
        return 0;
    Entry entry;
    entry.write = write;
    entry.revision = ++m_revision;
    const int i = indexOf(write.callId, write.kind);
    if (i >= 0) {
        // A try of the older state still on its way is answered for that state alone.
        entry.sending = 0;
        m_entries[i] = entry;
    } else {
        m_entries << entry;
    }
    // A newer state of a refused write may well be taken.
    m_refusals.erase(std::remove_if(m_refusals.begin(), m_refusals.end(),
                         [&](const Refusal& r) { return r.callId == write.callId && r.kind == write.kind; }),
        m_refusals.end());
    save();
    Entry& kept = m_entries[indexOf(write.callId, write.kind)];
    if (!tokenFor(kept.write).isEmpty())
        send(kept);
    publish();
    return entry.revision;
}

void CallDataOutbox::withdraw(const QString& callId, Kind kind)
{
    const int i = indexOf(callId, kind);
    if (i < 0)
        return;
    m_entries.removeAt(i);
    save();
    publish();
}

void CallDataOutbox::flush(const QString& callId)
{
    for (Entry& entry : m_entries) {
        if (entry.write.callId == callId && entry.sending == 0)
            entry.dueAtMs = 0;
    }
    process();
}

bool CallDataOutbox::pending(const QString& callId, Kind kind) const
{
    return indexOf(callId, kind) >= 0;
}

void CallDataOutbox::resume()
{
    const int blocked = process();
    if (blocked == 0)
        return;
    qInfo().noquote() << "[Call]" << blocked << "unconfirmed write(s) wait for the session they were made in";
    mintMissingTokens();
}

void CallDataOutbox::forgetTokens()
{
    for (Entry& entry : m_entries)
        entry.write.ownerToken.clear();
    m_accountTokens.clear();
    m_notMember.clear();
    m_mintFailures.clear();
    publish();
}

void CallDataOutbox::hold()
{
    m_held = true;
    // Nothing read back has gone yet: the event loop has not run since the file was read.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [](const Entry& e) { return e.restored && e.sending == 0; }),
        m_entries.end());
    m_refusals.clear();
    publish();
}

void CallDataOutbox::release()
{
    if (!m_held)
        return;
    m_held = false;
    // A write made here is newer than the file's of the same call and kind, which load() skips.
    load();
    save();
    publish();
    resume();
}

// A kept write of another account's call whose token went with the session it was made in: the
// agent's own token asks for one that acts for that account, as during the call.
void CallDataOutbox::mintMissingTokens()
{
    if (!m_store)
        return;
    const QString user = m_store->userId();
    for (const Entry& entry : std::as_const(m_entries)) {
        const QString account = entry.write.account;
        const QString key = user + u'/' + account;
        if (entry.write.user != user || account.isEmpty() || m_minting.contains(key)
            || !tokenFor(entry.write).isEmpty())
            continue;
        m_minting.insert(key);
        m_dialer->mintAccountToken(account,
            guardedBy(this, [this, user, account, key](const QString& token, const WriteResult& result) {
                m_minting.remove(key);
                if (!m_store || m_store->userId() != user) // signed out meanwhile
                    return;
                if (!token.isEmpty()) {
                    m_accountTokens.insert(key, token);
                    m_notMember.remove(key);
                    m_mintFailures.remove(key);
                    process();
                    return;
                }
                if (result.outcome == WriteResult::Refused) {
                    // Kept all the same: the agent may be made a member again.
                    qWarning().noquote() << "[Call] unconfirmed writes of account" << account
                                         << "wait: the agent may no longer act for it";
                    m_notMember.insert(key);
                    publish();
                    return;
                }
                // No answer: asked again later, or the writes would wait for the next sign-in.
                const int delay = retryDelayMs(++m_mintFailures[key]);
                qWarning().noquote() << "[Call] no token for account" << account << "— asking again in" << delay
                                     << "ms";
                QTimer::singleShot(delay, this, [this] { mintMissingTokens(); });
            }));
    }
}

QString CallDataOutbox::tokenFor(const Write& write) const
{
    if (!m_store || write.user.isEmpty() || write.user != m_store->userId())
        return {};
    if (!write.ownerToken.isEmpty())
        return write.ownerToken;
    // The session's token, only while the session acts for the write's account; the agent's own
    // account may also be written with the agent's own token.
    const QString owner = m_store->tenantId.isEmpty() ? write.user : m_store->tenantId;
    if (write.account == owner && !m_store->tenantToken.isEmpty())
        return m_store->tenantToken;
    if (write.account == write.user)
        return m_store->authToken();
    // Another account's: a token minted for it, while the agent may act for it.
    return m_accountTokens.value(write.user + u'/' + write.account);
}

void CallDataOutbox::send(Entry& entry)
{
    const QString token = tokenFor(entry.write);
    entry.sending = entry.revision;
    entry.sentAtMs = nowMs();
    const Write write = entry.write;
    const quint64 revision = entry.revision;
    auto done = guardedBy(
        this, [this, write, revision](const WriteResult& result) { onAnswered(write, revision, result); });
    bool sent = true;
    if (write.kind == Prospect)
        m_dialer->updateProspectData(write.target, write.pairs, done, token, m_attemptTimeoutMs);
    else
        sent = m_dialer->saveCollectedData(write.callId, write.pairs, done, token, m_attemptTimeoutMs);
    if (!sent) { // nothing in it the backend could take
        m_entries.removeAt(indexOf(write.callId, write.kind));
        save();
        return;
    }
    // A try that takes long shows its call as waiting.
    QTimer::singleShot(kSlowMs, this, &CallDataOutbox::publish);
}

void CallDataOutbox::onAnswered(const Write& write, quint64 revision, const WriteResult& result)
{
    const int i = indexOf(write.callId, write.kind);
    // Withdrawn, or replaced by a newer state meanwhile: the answer is that state's alone.
    if (i >= 0 && m_entries.at(i).revision == revision) {
        Entry& entry = m_entries[i];
        entry.sending = 0;
        bool tokenRefused = false;
        if (result.outcome == WriteResult::Stored) {
            m_entries.removeAt(i);
            save();
        } else if (result.outcome == WriteResult::Refused) {
            qWarning().noquote() << "[Call] write refused, kept as the call's error:" << describe(write)
                                 << "—" << logFailure(result.error, result.httpStatus, result.code);
            m_entries.removeAt(i);
            m_refusals.prepend({ write.callId, write.kind, write.user, result.error });
            while (m_refusals.size() > kMaxRefusals)
                m_refusals.removeLast();
            save();
        } else {
            // A token the backend no longer takes is asked for anew.
            tokenRefused = WriteResult::isSessionError(result.error)
                && (!write.ownerToken.isEmpty()
                    || m_accountTokens.remove(write.user + u'/' + write.account) > 0);
            if (tokenRefused)
                entry.write.ownerToken.clear();
            ++entry.failures;
            const int delay = retryDelayMs(entry.failures);
            entry.dueAtMs = nowMs() + delay;
            qWarning().noquote() << "[Call] write not stored:" << describe(write) << "— trying again in"
                                 << delay << "ms";
        }
        process();
        if (tokenRefused)
            mintMissingTokens();
        publish();
    }
    emit answered(write.callId, write.kind, revision, result);
}

int CallDataOutbox::retryDelayMs(int failures) const
{
    qint64 delay = m_firstRetryMs;
    for (int n = 1; n < failures && delay < m_retryCapMs; ++n)
        delay *= 2;
    return int(std::min<qint64>(delay, m_retryCapMs));
}

// Sends what is due and may go under the session now; the timer wakes for the next one due.
int CallDataOutbox::process()
{
    const qint64 now = nowMs();
    qint64 next = -1;
    int blocked = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (entry.sending != 0)
            continue;
        if (tokenFor(entry.write).isEmpty()) {
            ++blocked;
            continue;
        }
        if (entry.dueAtMs <= now) {
            const int before = m_entries.size();
            send(entry);
            if (m_entries.size() < before)
                --i;
            continue;
        }
        next = next < 0 ? entry.dueAtMs : std::min(next, entry.dueAtMs);
    }
    if (next >= 0)
        m_retryTimer->start(int(std::max<qint64>(0, next - now)));
    else
        m_retryTimer->stop();
    publish();
    return blocked;
}

void CallDataOutbox::publish()
{
    QVariantMap calls;
    const QString user = m_store ? m_store->userId() : QString();
    const qint64 now = nowMs();
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.write.user != user)
            continue;
        const bool waiting
            = entry.sending == 0 || entry.failures > 0 || entry.restored || now - entry.sentAtMs >= kSlowMs;
        if (!waiting)
            continue;
        QVariantMap state = calls.value(entry.write.callId).toMap();
        state.insert(QStringLiteral("waiting"), true);
        if (m_notMember.contains(user + u'/' + entry.write.account))
            state.insert(QStringLiteral("error"),
                tr("you are no longer a member of the account this call belongs to; it is kept and sent once "
                   "you are again"));
        calls.insert(entry.write.callId, state);
    }
    for (const Refusal& refusal : std::as_const(m_refusals)) {
        if (refusal.user != user)
            continue;
        QVariantMap state = calls.value(refusal.callId).toMap();
        if (!state.contains(QStringLiteral("waiting")))
            state.insert(QStringLiteral("waiting"), false);
        if (!state.contains(QStringLiteral("error")))
            state.insert(QStringLiteral("error"), refusal.error);
        calls.insert(refusal.callId, state);
    }
    if (calls == m_published)
        return;
    m_published = calls;
    emit callsChanged();
}

// -- the file ------------------------------------------------------------------------------------

void CallDataOutbox::load()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.exists())
        return;
    bool damaged = !file.open(QIODevice::ReadOnly);
    const QByteArray raw = damaged ? QByteArray() : file.readAll();
    file.close();
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &parsed);
    QJsonArray writes;
    QJsonArray refused;
    if (parsed.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonValue w = doc.object().value(QStringLiteral("writes"));
        const QJsonValue r = doc.object().value(QStringLiteral("refused"));
        damaged = damaged || !(w.isArray() || w.isUndefined()) || !(r.isArray() || r.isUndefined());
        writes = w.toArray();
        refused = r.toArray();
    } else {
        damaged = true;
        writes = leadingObjects(raw, "writes");
        refused = leadingObjects(raw, "refused");
    }
    for (const QJsonValue& v : std::as_const(writes))
        damaged = !readWrite(v) || damaged;
    for (const QJsonValue& v : std::as_const(refused))
        damaged = !readRefusal(v) || damaged;
    if (damaged)
        setAside();
    if (!m_entries.isEmpty())
        qInfo().noquote() << "[Call]" << m_entries.size() << "unconfirmed write(s) kept from the last run";
}

bool CallDataOutbox::readWrite(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const int kind = kindOf(o.value(QStringLiteral("kind")).toString());
    Entry entry;
    entry.write.callId = o.value(QStringLiteral("call_id")).toString();
    entry.write.kind = Kind(kind);
    entry.write.target = o.value(QStringLiteral("target")).toString();
    entry.write.pairs = o.value(QStringLiteral("pairs")).toArray().toVariantList();
    entry.write.user = o.value(QStringLiteral("user")).toString();
    entry.write.account = o.value(QStringLiteral("account")).toString();
    if (kind < 0 || entry.write.callId.isEmpty() || entry.write.user.isEmpty()
        || (entry.write.pairs.isEmpty() && kind != Prospect))
        return false;
    if (indexOf(entry.write.callId, kind) >= 0)
        return true;
    entry.revision = ++m_revision;
    entry.restored = true;
    m_entries << entry;
    return true;
}

bool CallDataOutbox::readRefusal(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const int kind = kindOf(o.value(QStringLiteral("kind")).toString());
    const QString callId = o.value(QStringLiteral("call_id")).toString();
    if (kind < 0 || callId.isEmpty())
        return false;
    m_refusals << Refusal { callId, kind, o.value(QStringLiteral("user")).toString(),
        o.value(QStringLiteral("error")).toString() };
    return true;
}

// A file that cannot be read whole goes aside under a new name, never over another file, so that
// nothing in it is lost to the next save; what could be read of it is written anew.
void CallDataOutbox::setAside()
{
    const QFileInfo info(m_path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
        + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString target
            = stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".json");
        // rename() takes no name that is there already.
        if (QFileInfo::exists(target) || !QFile::rename(m_path, target))
            continue;
        QFile::setPermissions(target, kOwnerFile);
        m_unreadFile = target;
        qWarning().noquote() << "[Call] unsent call data could not be read; the file is kept as" << target
                             << "and" << m_entries.size() << "readable write(s) go on";
        save();
        emit unreadFileChanged();
        return;
    }
    // Not moved: left as it is, and nothing is written over it in this run.
    qWarning().noquote() << "[Call] unsent call data could not be read, nor moved aside:" << m_path
                         << "— it is left as it is and unconfirmed writes are not kept on disk";
    m_unreadFile = m_path;
    m_path.clear();
    emit unreadFileChanged();
}

void CallDataOutbox::dismissUnreadFile()
{
    if (m_unreadFile.isEmpty())
        return;
    m_unreadFile.clear();
    emit unreadFileChanged();
}

void CallDataOutbox::save() const
{
    if (m_path.isEmpty() || m_held)
        return;
    QJsonArray writes;
    for (const Entry& entry : m_entries) {
        const Write& w = entry.write;
        writes.append(QJsonObject { { QStringLiteral("call_id"), w.callId },
            { QStringLiteral("kind"), kindName(w.kind) }, { QStringLiteral("target"), w.target },
            { QStringLiteral("pairs"), QJsonArray::fromVariantList(w.pairs) },
            { QStringLiteral("user"), w.user }, { QStringLiteral("account"), w.account } });
    }
    QJsonArray refused;
    for (const Refusal& r : m_refusals) {
        refused.append(QJsonObject { { QStringLiteral("call_id"), r.callId },
            { QStringLiteral("kind"), kindName(r.kind) }, { QStringLiteral("user"), r.user },
            { QStringLiteral("error"), r.error } });
    }
    const QString dir = QFileInfo(m_path).absolutePath();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, kOwnerFile | QFileDevice::ExeOwner);
    // Written whole to a new file that then replaces the old one: a crash leaves either.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "[Call] unconfirmed writes could not be kept:" << file.errorString();
        return;
    }
    file.setPermissions(kOwnerFile);
    file.write(QJsonDocument(
        QJsonObject { { QStringLiteral("writes"), writes }, { QStringLiteral("refused"), refused } })
                   .toJson(QJsonDocument::Compact));
    if (!file.commit())
        qWarning().noquote() << "[Call] unconfirmed writes could not be kept:" << file.errorString();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallDataOutbox.h"

#include <QDateTime>
#include <QDebug>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "CallTokens.h"
#include "DialerDocuments.h"
#include "DialerService.h"
#include "Guarded.h"
#include "KeptFile.h"
#include "LogRedact.h"
#include "RecordEdits.h"
#include "Store.h"

namespace {

// What a log line may say of a write: its call, its kind and its keys, never a value.
QString describe(const CallDataOutbox::Write& w)
{
    QStringList keys;
    for (const QVariant& pair : w.pairs)
        keys << logToken(pair.toMap().value(QStringLiteral("key")).toString());
    return QStringLiteral("%1 of %2 (%3)")
        .arg(CallDataOutbox::kindName(w.kind), logId(w.callId), keys.join(QLatin1String(", ")));
}

} // namespace

CallDataOutbox::CallDataOutbox(
    DialerService* dialer, CallTokens* tokens, Store* store, const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_dialer(dialer)
    , m_tokens(tokens)
    , m_store(store)
    , m_path(filePath)
    , m_retryTimer(new QTimer(this))
    , m_slowTimer(new QTimer(this))
{
    // Read once: the end-to-end runs shorten the first back-off.
    static const RetryDelays retryDelays
        = RetryDelays::fromEnvironment("ORVIX_WRITE_RETRY_MS", kFirstRetryMs, kRetryCapMs);
    m_retryDelays = retryDelays;
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] { process(); });
    m_slowTimer->setSingleShot(true);
    m_slowTimer->setTimerType(Qt::PreciseTimer);
    connect(m_slowTimer, &QTimer::timeout, this, &CallDataOutbox::publish);
    // A token that came for an account, asked here or by a call of it, lets its writes go.
    connect(m_tokens, &CallTokens::tokenCame, this, [this] { process(); });
    // Before the event loop runs: the read is bounded, and what it keeps is known from the start.
    if (!m_path.isEmpty())
        load(KeptFile::read(m_path));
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
    m_retryDelays = RetryDelays(firstMs, capMs);
}

QString CallDataOutbox::lineOf(const Write& write)
{
    if (write.kind == Prospect)
        return kindName(Prospect) + u'/' + write.target;
    return write.callId + u'/' + kindName(write.kind);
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
    if (write.kind == Prospect && write.editedAtMs == 0)
        entry.write.editedAtMs = QDateTime::currentMSecsSinceEpoch();
    entry.revision = ++m_revision;
    const int i = indexOf(write.callId, write.kind);
    if (i >= 0) {
        m_entries[i] = entry;
    } else {
        m_entries << entry;
    }
    // The draft of this call and kind is older than what the agent settled on.
    m_drafts.erase(std::remove_if(m_drafts.begin(), m_drafts.end(),
                       [&](const Write& d) { return d.callId == write.callId && d.kind == write.kind; }),
        m_drafts.end());
    // A newer state of a refused write may well be taken.
    m_refusals.erase(std::remove_if(m_refusals.begin(), m_refusals.end(),
                         [&](const Refusal& r) { return r.callId == write.callId && r.kind == write.kind; }),
        m_refusals.end());
    // The call's newer state of the record is its latest word now.
    if (write.kind == Prospect) {
        m_superseded.erase(std::remove_if(m_superseded.begin(), m_superseded.end(),
                               [&](const Superseded& n) { return n.callId == write.callId; }),
            m_superseded.end());
    }
    save();
    // Sent beside a try still on its way, it could be stored first and the older state last.
    Entry& kept = m_entries[indexOf(write.callId, write.kind)];
    if (tokenFor(kept.write).isEmpty())
        askMissingTokens();
    else if (tryOf(kept).revision == 0)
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
        if (entry.write.callId == callId)
            entry.dueAtMs = 0;
    }
    process();
}

bool CallDataOutbox::pending(const QString& callId, Kind kind) const
{
    return indexOf(callId, kind) >= 0;
}

CallDataOutbox::KeptEdits CallDataOutbox::keptEdits(const Write& call, const QVariantList& read) const
{
    QList<const Entry*> kept;
    for (const Entry& entry : m_entries) {
        const Write& w = entry.write;
        if (w.kind == Prospect && w.target == call.target && w.callId != call.callId && w.user == call.user
            && w.account == call.account)
            kept << &entry;
    }
    std::stable_sort(kept.begin(), kept.end(),
        [](const Entry* a, const Entry* b) { return a->write.editedAtMs < b->write.editedAtMs; });
    KeptEdits edits;
    for (const Entry* entry : std::as_const(kept)) {
        edits.changes = RecordEdits::merge(edits.changes, editsOf(entry->write, read));
        edits.calls << entry->write.callId;
    }
    return edits;
}

void CallDataOutbox::keepDrafts(const QList<Write>& drafts)
{
    bool changed = false;
    for (const Write& write : drafts) {
        const auto same = [&](const Write& d) { return d.callId == write.callId && d.kind == write.kind; };
        const auto kept = std::find_if(m_drafts.begin(), m_drafts.end(), same);
        // A customer's record without fields is a state of its own: only one that names no
        // record is none.
        if (write.kind == Prospect ? write.target.isEmpty() : write.pairs.isEmpty()) {
            if (kept == m_drafts.end())
                continue;
            m_drafts.erase(kept);
        } else if (write.callId.isEmpty() || write.user.isEmpty()) {
            continue;
        } else if (kept == m_drafts.end()) {
            m_drafts << write;
        } else if (kept->pairs != write.pairs) {
            *kept = write;
        } else {
            continue;
        }
        changed = true;
    }
    if (changed)
        save();
}

void CallDataOutbox::resume()
{
    const int blocked = process();
    if (blocked == 0)
        return;
    qInfo().noquote() << "[Call]" << blocked << "unconfirmed write(s) wait for the session they were made in";
    askMissingTokens();
}

void CallDataOutbox::forgetTokens()
{
    m_tokens->forget();
    m_askFailures.clear();
    publish();
}

void CallDataOutbox::hold()
{
    m_held = true;
    // Nothing read back has gone yet: the event loop has not run since the file was read.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [this](const Entry& e) { return e.restored && tryOf(e).revision != e.revision; }),
        m_entries.end());
    m_refusals.clear();
    m_superseded.clear();
    publish();
}

void CallDataOutbox::release()
{
    if (!m_held || m_releasing)
        return;
    const auto take = [this](const KeptFile::Contents& kept) {
        m_releasing = false;
        m_held = false;
        // A write made here is newer than the file's of the same call and kind, which load() skips.
        load(kept);
        save();
        publish();
        resume();
    };
    if (m_path.isEmpty())
        return take(KeptFile::Contents());
    // Read off the window's thread; held until then, so nothing is written over what it left.
    m_releasing = true;
    KeptFile::readLater(m_path, this, take);
}

// A kept write of an account the session holds no token for (another account's call, kept
// from an earlier session, or one whose token could not be had during the call): a token for
// that account is asked for with the agent's own, again with the back-off until one comes.
void CallDataOutbox::askMissingTokens()
{
    if (!m_store)
        return;
    const QString user = m_store->userId();
    for (const Entry& entry : std::as_const(m_entries)) {
        const QString account = entry.write.account;
        const QString key = user + u'/' + account;
        if (entry.write.user != user || account.isEmpty() || m_asking.contains(key)
            || !tokenFor(entry.write).isEmpty())
            continue;
        m_asking.insert(key);
        m_tokens->ask(account,
            guardedBy(this, [this, user, account, key](const QString& token, const WriteResult& result) {
                m_asking.remove(key);
                if (!m_store || m_store->userId() != user) // signed out meanwhile
                    return;
                if (!token.isEmpty()) {
                    m_askFailures.remove(key);
                    process();
                    return;
                }
                answerHeld(account, result);
                if (result.outcome == WriteResult::Refused) {
                    // Kept all the same: the agent may be made a member again.
                    qWarning().noquote() << "[Call] unconfirmed writes of account" << logId(account)
                                         << "wait: the agent may no longer act for it";
                    publish();
                    return;
                }
                // No answer: asked again later, or the writes would wait for the next sign-in.
                const int delay = m_retryDelays.delayAfter(++m_askFailures[key]);
                qWarning().noquote() << "[Call] no token for account" << logId(account) << "— asking again in"
                                     << delay << "ms";
                QTimer::singleShot(delay, this, [this] { askMissingTokens(); });
            }));
    }
}

// A write kept for want of a token is not on its way: its call hears that it was not stored,
// once, and it waits as a write the backend did not answer.
void CallDataOutbox::answerHeld(const QString& account, const WriteResult& why)
{
    const QString user = m_store->userId();
    QList<Entry> held;
    for (Entry& entry : m_entries) {
        if (entry.write.user != user || entry.write.account != account || entry.failures > 0
            || tryOf(entry).revision != 0)
            continue;
        ++entry.failures;
        held << entry;
    }
    if (held.isEmpty())
        return;
    publish();
    const WriteResult result { WriteResult::NotAnswered,
        why.error.isEmpty() ? QStringLiteral("No token of the account this call belongs to.") : why.error,
        why.httpStatus, why.code };
    for (const Entry& entry : std::as_const(held))
        emit answered(entry.write.callId, entry.write.kind, entry.revision, result);
}

QString CallDataOutbox::tokenFor(const Write& write) const
{
    if (!m_store || write.user.isEmpty() || write.user != m_store->userId())
        return {};
    return m_tokens->known(
        write.kind == Prospect ? DialerDocuments::UpdateProspectData : DialerDocuments::SaveCallData,
        write.account);
}

void CallDataOutbox::send(Entry& entry)
{
    const QString token = tokenFor(entry.write);
    const Write write = entry.write;
    const quint64 revision = entry.revision;
    auto done = guardedBy(
        this, [this, write, revision](const WriteResult& result) { onAnswered(write, revision, result); });
    // Marked before it goes: an answer may come at once.
    const QString key = lineOf(write);
    m_tries.insert(key, { revision, KeptFile::monotonicMs() });
    bool sent = true;
    if (write.kind == Prospect)
        m_dialer->updateProspectData(write.target, write.pairs, done, token, m_attemptTimeoutMs);
    else
        sent = m_dialer->saveCollectedData(write.callId, write.pairs, done, token, m_attemptTimeoutMs);
    if (!sent) { // nothing in it the backend could take
        m_tries.remove(key);
        m_entries.removeAt(indexOf(write.callId, write.kind));
        save();
    }
}

void CallDataOutbox::onAnswered(const Write& write, quint64 revision, const WriteResult& result)
{
    const QString key = lineOf(write);
    if (m_tries.value(key).revision == revision)
        m_tries.remove(key);
    // The record holds this state now, whatever was kept meanwhile: older ones go no more.
    if (write.kind == Prospect && result.outcome == WriteResult::Stored) {
        m_storedEdits.insert(write.target, std::max(m_storedEdits.value(write.target, -1), write.editedAtMs));
        settleShown(write, result);
    }
    // A token the backend no longer takes is let go by CallTokens, which asks for a new one: its
    // arrival lets this write, or a newer state that waited, go again.
    const int i = indexOf(write.callId, write.kind);
    // Withdrawn, or replaced by a newer state meanwhile: the answer is that state's alone, and
    // the newer one goes now.
    if (i >= 0 && m_entries.at(i).revision == revision) {
        Entry& entry = m_entries[i];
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
            ++entry.failures;
            const int delay = m_retryDelays.delayAfter(entry.failures);
            entry.dueAtMs = KeptFile::monotonicMs() + delay;
            qWarning().noquote() << "[Call] write not stored:" << describe(write) << "— trying again in"
                                 << delay << "ms";
        }
    }
    process();
    publish();
    emit answered(write.callId, write.kind, revision, result);
}

void CallDataOutbox::settleShown(const Write& stored, const WriteResult& result)
{
    QList<Entry> settled;
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry& entry = m_entries.at(i);
        const Write& w = entry.write;
        if (w.kind != Prospect || w.target != stored.target || w.callId == stored.callId
            || w.user != stored.user || w.account != stored.account || !stored.shown.contains(w.callId)
            || tryOf(entry).revision == entry.revision
            || !RecordEdits::holds(stored.pairs, editsOf(w, stored.read)))
            continue;
        settled.prepend(entry);
        m_entries.removeAt(i);
    }
    if (settled.isEmpty())
        return;
    save();
    for (const Entry& entry : std::as_const(settled)) {
        qInfo().noquote() << "[Call] stored with a later call's state of the record:"
                          << describe(entry.write);
        emit answered(entry.write.callId, Prospect, entry.revision, result);
    }
}

QVariantList CallDataOutbox::editsOf(const Write& kept, const QVariantList& read)
{
    return kept.read.isEmpty() ? RecordEdits::changedValues(read, kept.pairs)
                               : RecordEdits::between(kept.read, kept.pairs);
}

bool CallDataOutbox::isSuperseded(const Write& write) const
{
    return write.kind == Prospect && m_storedEdits.contains(write.target)
        && m_storedEdits.value(write.target) > write.editedAtMs;
}

// A write whose own try is on its way is left to its answer.
void CallDataOutbox::dropSuperseded()
{
    QList<Entry> dropped;
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry& entry = m_entries.at(i);
        if (!isSuperseded(entry.write) || tryOf(entry).revision == entry.revision)
            continue;
        dropped.prepend(entry);
        m_entries.removeAt(i);
    }
    if (dropped.isEmpty())
        return;
    for (const Entry& entry : std::as_const(dropped)) {
        qInfo().noquote() << "[Call] not sent:" << describe(entry.write)
                          << "— a newer edit of that customer's record is stored";
        m_superseded.prepend({ entry.write.callId, entry.write.user });
    }
    while (m_superseded.size() > kMaxRefusals)
        m_superseded.removeLast();
    save();
    for (const Entry& entry : std::as_const(dropped))
        emit superseded(entry.write.callId, entry.write.kind, entry.revision);
}

// Sends what is due and may go under the session now; the timer wakes for the next one due.
int CallDataOutbox::process()
{
    dropSuperseded();
    const qint64 now = KeptFile::monotonicMs();
    qint64 next = -1;
    int blocked = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (tryOf(entry).revision != 0)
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
    const qint64 now = KeptFile::monotonicMs();
    qint64 nextSlow = -1;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.write.user != user)
            continue;
        // A newer state behind a slow try waits as long as that try.
        const Try onItsWay = tryOf(entry);
        const bool waiting = onItsWay.revision == 0 || entry.failures > 0 || entry.restored
            || now - onItsWay.sentAtMs >= kSlowMs;
        if (!waiting) {
            const qint64 slowAt = onItsWay.sentAtMs + kSlowMs;
            nextSlow = nextSlow < 0 ? slowAt : std::min(nextSlow, slowAt);
            continue;
        }
        QVariantMap state = calls.value(entry.write.callId).toMap();
        state.insert(QStringLiteral("waiting"), true);
        if (m_tokens->notMember(entry.write.account))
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
    for (const Superseded& note : std::as_const(m_superseded)) {
        if (note.user != user)
            continue;
        QVariantMap state = calls.value(note.callId).toMap();
        if (!state.contains(QStringLiteral("waiting")))
            state.insert(QStringLiteral("waiting"), false);
        state.insert(QStringLiteral("superseded"), true);
        calls.insert(note.callId, state);
    }
    if (nextSlow >= 0)
        m_slowTimer->start(int(std::max<qint64>(0, nextSlow - now)));
    else
        m_slowTimer->stop();
    if (calls == m_published)
        return;
    m_published = calls;
    emit callsChanged();
}

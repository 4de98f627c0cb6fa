// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The outbox's file: the kept writes, refusals and superseded writes, when the newest stored
// state of each customer's record still kept older was made, and the drafts of calls in hand;
// read at start and, off the window's thread, on release; written whole after every change; a
// file that cannot be read whole is set aside. A file of an earlier version, without the later lists or the
// writes' stamps, reads as it is.
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

#include "CallDataOutbox.h"
#include "KeptFile.h"

namespace {

const char* const kKindNames[] = { "data", "disposition", "prospect" };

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

QJsonObject writeObject(const CallDataOutbox::Write& w)
{
    QJsonObject o { { QStringLiteral("call_id"), w.callId },
        { QStringLiteral("kind"), CallDataOutbox::kindName(w.kind) }, { QStringLiteral("target"), w.target },
        { QStringLiteral("pairs"), QJsonArray::fromVariantList(w.pairs) }, { QStringLiteral("user"), w.user },
        { QStringLiteral("account"), w.account }, { QStringLiteral("edited_at"), w.editedAtMs } };
    if (!w.read.isEmpty())
        o.insert(QStringLiteral("read"), QJsonArray::fromVariantList(w.read));
    if (!w.shown.isEmpty())
        o.insert(QStringLiteral("shown"), QJsonArray::fromStringList(w.shown));
    return o;
}

} // namespace

QString CallDataOutbox::kindName(int kind)
{
    return QString::fromLatin1(kKindNames[std::clamp(kind, 0, 2)]);
}

int CallDataOutbox::kindOf(const QString& name)
{
    for (int k = 0; k < 3; ++k) {
        if (name == QLatin1String(kKindNames[k]))
            return k;
    }
    return -1;
}

// Each entry is looked at once, its call and kind found by key: a file of many reads in a moment.
void CallDataOutbox::load(const KeptFile::Contents& kept)
{
    if (kept.state == KeptFile::Contents::Missing)
        return;
    bool damaged = kept.state == KeptFile::Contents::Damaged;
    const bool whole = !damaged && kept.parsed.error == QJsonParseError::NoError && kept.json.isObject();
    const QByteArray lists[] = { "writes", "refused", "superseded", "stored", "drafts" };
    QJsonArray read[5];
    for (int i = 0; i < 5; ++i) {
        if (whole) {
            const QJsonValue v = kept.json.object().value(QString::fromLatin1(lists[i]));
            damaged = damaged || !(v.isArray() || v.isUndefined());
            read[i] = v.toArray();
        } else {
            damaged = true;
            read[i] = leadingObjects(kept.bytes, lists[i]);
        }
    }
    QHash<QString, int> at;
    for (int i = 0; i < m_entries.size(); ++i)
        at.insert(entryKey(m_entries.at(i).write.callId, m_entries.at(i).write.kind), i);
    for (const QJsonValue& v : std::as_const(read[0]))
        damaged = !readWrite(v, at) || damaged;
    for (const QJsonValue& v : std::as_const(read[1]))
        damaged = !readRefusal(v) || damaged;
    for (const QJsonValue& v : std::as_const(read[2]))
        damaged = !readSuperseded(v) || damaged;
    for (const QJsonValue& v : std::as_const(read[3]))
        damaged = !readStoredStamp(v) || damaged;
    QSet<QString> ownDrafts;
    for (const Write& own : std::as_const(m_drafts))
        ownDrafts.insert(entryKey(own.callId, own.kind));
    for (const QJsonValue& v : std::as_const(read[4]))
        damaged = !readDraft(v, at, ownDrafts) || damaged;
    if (damaged)
        setAside();
    if (!m_entries.isEmpty())
        qInfo().noquote() << "[Call]" << m_entries.size() << "unconfirmed write(s) kept from the last run";
}

QString CallDataOutbox::entryKey(const QString& callId, int kind)
{
    return callId + QLatin1Char('/') + QString::number(kind);
}

bool CallDataOutbox::parseWrite(const QJsonValue& value, Write& w)
{
    const QJsonObject o = value.toObject();
    const int kind = kindOf(o.value(QStringLiteral("kind")).toString());
    w.callId = o.value(QStringLiteral("call_id")).toString();
    w.kind = Kind(std::max(kind, 0));
    w.target = o.value(QStringLiteral("target")).toString();
    w.pairs = o.value(QStringLiteral("pairs")).toArray().toVariantList();
    w.user = o.value(QStringLiteral("user")).toString();
    w.account = o.value(QStringLiteral("account")).toString();
    w.editedAtMs = o.value(QStringLiteral("edited_at")).toInteger();
    w.read = o.value(QStringLiteral("read")).toArray().toVariantList();
    for (const QJsonValue& call : o.value(QStringLiteral("shown")).toArray())
        w.shown << call.toString();
    return kind >= 0 && !w.callId.isEmpty() && !w.user.isEmpty() && (!w.pairs.isEmpty() || kind == Prospect);
}

bool CallDataOutbox::readWrite(const QJsonValue& value, QHash<QString, int>& at)
{
    Entry entry;
    if (!parseWrite(value, entry.write))
        return false;
    const QString key = entryKey(entry.write.callId, entry.write.kind);
    if (at.contains(key))
        return true;
    entry.revision = ++m_revision;
    entry.restored = true;
    at.insert(key, int(m_entries.size()));
    m_entries << entry;
    return true;
}

// A draft the last run kept goes in place of the write it was newer than; one of this run's
// calls (read again on release) is this run's to keep.
bool CallDataOutbox::readDraft(
    const QJsonValue& value, QHash<QString, int>& at, const QSet<QString>& ownDrafts)
{
    Write draft;
    if (!parseWrite(value, draft))
        return false;
    const QString key = entryKey(draft.callId, draft.kind);
    if (ownDrafts.contains(key))
        return true;
    Entry entry;
    entry.write = draft;
    entry.revision = ++m_revision;
    entry.restored = true;
    const int i = at.value(key, -1);
    if (i < 0) {
        at.insert(key, int(m_entries.size()));
        m_entries << entry;
    } else if (m_entries.at(i).restored) {
        m_entries[i] = entry;
    }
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

bool CallDataOutbox::readSuperseded(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const QString callId = o.value(QStringLiteral("call_id")).toString();
    if (callId.isEmpty())
        return false;
    m_superseded << Superseded { callId, o.value(QStringLiteral("user")).toString() };
    return true;
}

bool CallDataOutbox::readStoredStamp(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const QString target = o.value(QStringLiteral("target")).toString();
    if (target.isEmpty() || !o.value(QStringLiteral("edited_at")).isDouble())
        return false;
    const qint64 at = o.value(QStringLiteral("edited_at")).toInteger();
    m_storedEdits.insert(target, std::max(m_storedEdits.value(target, -1), at));
    return true;
}

// A file that cannot be read whole goes aside under a new name, never over another file, so that
// nothing in it is lost to the next save; what could be read of it is written anew.
void CallDataOutbox::setAside()
{
    const QString target = KeptFile::setAside(m_path);
    if (!target.isEmpty()) {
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
    for (const Entry& entry : m_entries)
        writes.append(writeObject(entry.write));
    QJsonArray drafts;
    for (const Write& draft : m_drafts)
        drafts.append(writeObject(draft));
    QJsonArray refused;
    for (const Refusal& r : m_refusals) {
        refused.append(QJsonObject { { QStringLiteral("call_id"), r.callId },
            { QStringLiteral("kind"), kindName(r.kind) }, { QStringLiteral("user"), r.user },
            { QStringLiteral("error"), r.error } });
    }
    QJsonArray superseded;
    for (const Superseded& n : m_superseded) {
        superseded.append(
            QJsonObject { { QStringLiteral("call_id"), n.callId }, { QStringLiteral("user"), n.user } });
    }
    // Only what a kept write may still be older than: any later state is newer.
    QJsonArray stored;
    for (auto it = m_storedEdits.cbegin(); it != m_storedEdits.cend(); ++it) {
        const bool needed = std::any_of(m_entries.cbegin(), m_entries.cend(),
            [&](const Entry& e) { return e.write.kind == Prospect && e.write.target == it.key(); });
        if (needed) {
            stored.append(QJsonObject {
                { QStringLiteral("target"), it.key() }, { QStringLiteral("edited_at"), it.value() } });
        }
    }
    // Written whole to a new file that then replaces the old one: a crash leaves either.
    const QString error = KeptFile::write(m_path,
        QJsonDocument(
            QJsonObject { { QStringLiteral("writes"), writes }, { QStringLiteral("refused"), refused },
                { QStringLiteral("superseded"), superseded }, { QStringLiteral("stored"), stored },
                { QStringLiteral("drafts"), drafts } })
            .toJson(QJsonDocument::Compact));
    if (!error.isEmpty())
        qWarning().noquote() << "[Call] unconfirmed writes could not be kept:" << error;
}

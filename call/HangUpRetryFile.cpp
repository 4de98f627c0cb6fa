// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The kept hang-ups' file: read at start and, off the window's thread, on release; written whole
// after every change; a file that cannot be read whole is moved aside. Tokens are never written.
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

#include "HangUpRetry.h"
#include "KeptFile.h"

namespace {

// When a hang-up was first asked for, as kept; false for a time no clock gives (before the epoch,
// past the give-up limit from now, or no whole number), which would hold it for good or end it
// at once, and whose age could not even be reckoned.
bool madeAtOf(const QJsonValue& value, qint64 now, qint64* madeAt)
{
    const double at = value.toDouble(-1);
    if (!value.isDouble() || at < 0 || at > double(now + HangUpRetry::kGiveUpMs) || at != std::floor(at))
        return false;
    *madeAt = qint64(at);
    return true;
}

} // namespace

// Read back, a hang-up is one the backend never confirmed: its next try reads the status first.
// Each entry is looked at once: a file of many reads in a moment.
void HangUpRetry::load(const KeptFile::Contents& kept)
{
    if (kept.state == KeptFile::Contents::Missing)
        return;
    const QJsonValue list = kept.json.object().value(QStringLiteral("hang_ups"));
    bool damaged = kept.state == KeptFile::Contents::Damaged || !kept.json.isObject() || !list.isArray();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QSet<QString> known;
    for (const Entry& entry : std::as_const(m_entries))
        known.insert(entry.call.callId);
    int read = 0;
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject o = value.toObject();
        Entry entry;
        entry.call.callId = o.value(QStringLiteral("call_id")).toString();
        entry.call.user = o.value(QStringLiteral("user")).toString();
        entry.call.ownerId = o.value(QStringLiteral("owner_id")).toString();
        entry.call.placed = o.value(QStringLiteral("placed")).toBool();
        const QJsonValue madeAt = o.value(QStringLiteral("made_at"));
        // A file without the time reads as asked for now; one with a time no clock gives too,
        // and the file is set aside.
        entry.madeAtMs = now;
        if (!madeAt.isUndefined() && !madeAtOf(madeAt, now, &entry.madeAtMs))
            damaged = true;
        entry.failures = 1;
        entry.restored = true;
        entry.givenUp = o.value(QStringLiteral("given_up")).toBool();
        if (entry.call.callId.isEmpty() || entry.call.user.isEmpty()) {
            damaged = true;
            continue;
        }
        if (!known.contains(entry.call.callId)) {
            known.insert(entry.call.callId);
            m_entries << entry;
            ++read;
        }
    }
    if (read > 0)
        qInfo().noquote() << "[Call]" << read << "unconfirmed hang-up(s) kept from the last run";
    if (damaged)
        setAside();
}

// Under a new name, never over another file, so that nothing in it is lost to the next save.
void HangUpRetry::setAside()
{
    const QString target = KeptFile::setAside(m_path);
    if (!target.isEmpty()) {
        qWarning().noquote() << "[Call] kept hang-ups could not be read; the file is kept as" << target
                             << "and" << m_entries.size() << "readable hang-up(s) go on";
        save();
        return;
    }
    // Not moved: left as it is, and nothing is written over it in this run.
    qWarning().noquote() << "[Call] kept hang-ups could not be read, nor moved aside:" << m_path
                         << "— it is left as it is and unconfirmed hang-ups are not kept on disk";
    m_path.clear();
}

void HangUpRetry::save() const
{
    if (m_path.isEmpty() || m_held)
        return;
    QJsonArray calls;
    for (const Entry& entry : m_entries) {
        QJsonObject call { { QStringLiteral("call_id"), entry.call.callId },
            { QStringLiteral("user"), entry.call.user }, { QStringLiteral("owner_id"), entry.call.ownerId },
            { QStringLiteral("made_at"), entry.madeAtMs } };
        // Written only when set: a file without it reads as before.
        if (entry.call.placed)
            call.insert(QStringLiteral("placed"), true);
        if (entry.givenUp)
            call.insert(QStringLiteral("given_up"), true);
        calls.append(call);
    }
    const QString error = KeptFile::write(m_path,
        QJsonDocument(QJsonObject { { QStringLiteral("hang_ups"), calls } }).toJson(QJsonDocument::Compact));
    if (!error.isEmpty())
        qWarning().noquote() << "[Call] unconfirmed hang-ups could not be kept:" << error;
}

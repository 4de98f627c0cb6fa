// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The kept hang-ups' file: read at start and on release, written whole after every change; a file
// that cannot be read whole is moved aside. Tokens are never written.
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "HangUpRetry.h"
#include "KeptFile.h"

namespace {

constexpr QFileDevice::Permissions kHangUpFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// Read back, a hang-up is one the backend never confirmed: its next try reads the status first.
void HangUpRetry::load()
{
    if (m_path.isEmpty())
        return;
    bool found = false;
    bool damaged = false;
    const QByteArray raw = KeptFile::read(m_path, &found, &damaged);
    if (!found)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(raw);
    const QJsonValue list = doc.object().value(QStringLiteral("hang_ups"));
    damaged = damaged || !doc.isObject() || !list.isArray();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int read = 0;
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject o = value.toObject();
        Entry entry;
        entry.call.callId = o.value(QStringLiteral("call_id")).toString();
        entry.call.user = o.value(QStringLiteral("user")).toString();
        entry.call.ownerId = o.value(QStringLiteral("owner_id")).toString();
        entry.call.placed = o.value(QStringLiteral("placed")).toBool();
        const QJsonValue madeAt = o.value(QStringLiteral("made_at"));
        entry.madeAtMs = madeAt.isDouble() ? madeAt.toInteger() : now;
        entry.failures = 1;
        entry.restored = true;
        entry.givenUp = o.value(QStringLiteral("given_up")).toBool();
        if (entry.call.callId.isEmpty() || entry.call.user.isEmpty()) {
            damaged = true;
            continue;
        }
        if (indexOf(entry.call.callId) < 0) {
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
    const QString target = KeptFile::setAside(m_path, kHangUpFileMode);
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

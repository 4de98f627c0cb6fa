// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CallDataOutbox.h"
#include "CallTestSupport.h"

/// What the tests of the kept call-data writes share: what the backend stored, the faults a
/// write meets, the kept file, and a controller started again as after a restart.
namespace OutboxTest {
using namespace CallTest;

/// Calls of the agent's own account in the sandbox's fixtures.
inline const QString kCallA = QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432");
inline const QString kCallB = QStringLiteral("9970609e-9ca7-579e-af22-aea88b55eae3");
/// Another agent of the same desktop, never signed in here.
inline const QString kOtherAgent = QStringLiteral("7d1e0c55-2b9a-4f61-8e3c-0a9b6c4d2e71");

/// What the backend stored for a call: "key=value" rows, in the order stored.
inline QStringList stored(const QString& callId)
{
    QStringList rows;
    const QJsonObject data = sandbox().admin("GET", QStringLiteral("calls/data?call_id=") + callId);
    for (const QJsonValue& row : data.value(QStringLiteral("data")).toArray())
        rows << row[QStringLiteral("key")].toString() + u'=' + row[QStringLiteral("value")].toString();
    return rows;
}

/// The value of the latest row the backend stored for a call under `key`; "<none>" without one.
inline QString storedLatest(const QString& callId, const QString& key)
{
    QString value = QStringLiteral("<none>");
    for (const QString& row : stored(callId)) {
        if (row.startsWith(key + u'='))
            value = row.mid(key.size() + 1);
    }
    return value;
}

inline QJsonObject faultFor(const QString& kind)
{
    if (kind == QLatin1String("stall"))
        return { { "stall", true } };
    if (kind == QLatin1String("drop"))
        return { { "drop", true } };
    if (kind == QLatin1String("503"))
        return { { "error", "database unavailable" }, { "status", 503 } };
    if (kind == QLatin1String("unreachable")) // the backend's own answer, about itself
        return { { "error", "database query failed: could not connect to server (timeout)" } };
    if (kind == QLatin1String("file")) // the database's own failure, quoting the system's words
        return { { "error", "could not access file \"$libdir/plpgsql\": Permission denied" } };
    return { { "error", "call not found" } };
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A board write of another call, stored as "probe=p".
inline CallDataOutbox::Write probeWrite()
{
    CallDataOutbox::Write probe;
    probe.callId = kCallA;
    probe.kind = CallDataOutbox::Data;
    probe.pairs = { QVariantMap { { "key", "probe" }, { "value", "p" } } };
    probe.user = probe.account = kAgentId;
    return probe;
}

/// A case whose writes are tried again quickly, and whose client can be started again.
class OutboxCase : public CallCase
{
protected:
    static constexpr int kRetryMs = 300;
    static constexpr int kRetryCapMs = 1200;

    void shortenRetries()
    {
        call().outbox()->setRetryDelays(kRetryMs, kRetryCapMs);
        call().outbox()->setAttemptTimeout(1500);
    }
    /// The process ends and starts again: a new controller reads what the last one kept.
    void restartClient()
    {
        tearDownCall();
        m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
        m_call = std::make_unique<CallController>(m_dialer.get(), store());
        shortenRetries();
    }
    QVariantMap unsaved(const QString& callId) { return call().unsavedCalls().value(callId).toMap(); }
};

} // namespace OutboxTest

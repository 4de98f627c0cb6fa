// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallRecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>

namespace {

// Turns the gathered facts of one call into JSON: two status reports for the backend and one entry
// for the local call log. The methods are const and read the fields as they stand, so the caller
// fills in the times and the outcome first. The reports carry local times through localTime,
// whereas the log entry is stamped in UTC. This helper reduces the log entry's collected and
// prospect rows to plain key and value strings.
QJsonArray pairs(const QVariantList& rows)
{
    QJsonArray out;
    for (const QVariant& row : rows) {
        // A row that is not a map, or lacks a key, still gives a pair, with empty strings in it.
        const QVariantMap map = row.toMap();
        out.append(QJsonObject { { QStringLiteral("key"), map.value(QStringLiteral("key")).toString() },
            { QStringLiteral("value"), map.value(QStringLiteral("value")).toString() } });
    }
    return out;
}

} // namespace

QString CallRecord::localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonObject CallRecord::answeredReport(qint64 nowMs) const
{
    const QString now = localTime(nowMs);
    // An empty agentId is sent as JSON null, so the key is present either way.
    return {
        { QStringLiteral("CallStatus"), QStringLiteral("in-progress") },
        { QStringLiteral("Direction"), QStringLiteral("outbound") },
        { QStringLiteral("Duration"), 0 },
        { QStringLiteral("StartTime"), now },
        { QStringLiteral("EndTime"), now },
        { QStringLiteral("agent_id"), agentId.isEmpty() ? QJsonValue() : QJsonValue(agentId) },
        { QStringLiteral("call_id"), callId },
        { QStringLiteral("env"), QStringLiteral("prod") },
        { QStringLiteral("HangupSource"), QStringLiteral("user") },
    };
}

QJsonObject CallRecord::closingReport(const QString& source) const
{
    return {
        { QStringLiteral("CallStatus"), QStringLiteral("completed") },
        { QStringLiteral("Direction"), QStringLiteral("outbound") },
        { QStringLiteral("Duration"), static_cast<qint64>((endedAtMs - answeredAtMs) / 1000) },
        { QStringLiteral("StartTime"), localTime(answeredAtMs) },
        { QStringLiteral("EndTime"), localTime(endedAtMs) },
        { QStringLiteral("agent_id"), agentId.isEmpty() ? QJsonValue() : QJsonValue(agentId) },
        { QStringLiteral("call_id"), callId },
        { QStringLiteral("env"), QStringLiteral("prod") },
        { QStringLiteral("HangupSource"), source },
    };
}

QJsonObject CallRecord::logEntry(qint64 nowMs) const
{
    const bool answered = answeredAtMs > 0;
    const qint64 end = endedAtMs != 0 ? endedAtMs : nowMs;
    QString status = finalStatus;
    // Without a fixed status, an unanswered call is "no-answer" whatever finishReason says; an
    // "error" counts as "failed" only after an answer.
    if (status.isEmpty()) {
        if (answered)
            status = finishReason == QLatin1String("error") ? QStringLiteral("failed")
                                                            : QStringLiteral("completed");
        else
            status = QStringLiteral("no-answer");
    }
    QJsonArray lines;
    for (const QVariant& row : transcript) {
        const QVariantMap map = row.toMap();
        // The row's "text" is stored as "content", and its other keys are left out.
        lines.append(QJsonObject { { QStringLiteral("agent"), map.value(QStringLiteral("agent")).toBool() },
            { QStringLiteral("content"), map.value(QStringLiteral("text")).toString() } });
    }
    // Answered at 10,000 ms and ended at 75,900 ms gives a duration of 65. An unanswered call has
    // duration 0 and is dated by its end, as it has no answer time.
    QJsonObject entry {
        { QStringLiteral("id"), callId },
        { QStringLiteral("number"), number },
        { QStringLiteral("type"), direction },
        { QStringLiteral("status"), status },
        { QStringLiteral("duration"), answered ? static_cast<qint64>((end - answeredAtMs) / 1000) : 0 },
        { QStringLiteral("createdAt"),
            QDateTime::fromMSecsSinceEpoch(answered ? answeredAtMs : end, Qt::UTC)
                .toString(Qt::ISODateWithMs) },
        { QStringLiteral("agentName"), agentName },
        { QStringLiteral("transcript"), lines },
        { QStringLiteral("data"), pairs(data) },
    };
    // Account and prospect are left out altogether when not set, rather than written empty.
    if (!account.isEmpty())
        entry.insert(QStringLiteral("account"), account);
    if (hasProspect) {
        entry.insert(QStringLiteral("prospect"),
            QJsonObject { { QStringLiteral("name"), prospectName },
                { QStringLiteral("phone"), prospectPhone }, { QStringLiteral("group"), prospectGroup },
                { QStringLiteral("data"), pairs(prospectData) } });
    }
    return entry;
}

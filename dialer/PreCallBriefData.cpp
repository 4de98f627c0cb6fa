// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "PreCallBriefData.h"

#include <QHash>
#include <QJsonObject>

#include "PhoneLookup.h"

// Turns a phone number and the rows of a backend reply into the map of a pre-call brief. The key
// keeps only the last ten digits, so "+91 98765 43210" and "09876543210" both give 9876543210.
// Rows are first cut down to a short list of calls, which the map then carries beside the key and
// the loading flag. No state is kept between calls.
QString PreCallBriefData::keyFor(const QString& phone)
{
    return phoneDigits(phone).right(kKeyDigits);
}

QVariantMap PreCallBriefData::make(
    const QString& key, const QString& exclude, bool loading, const QVariantList& calls, int unread)
{
    return { { QStringLiteral("phone"), key }, { QStringLiteral("exclude"), exclude },
        { QStringLiteral("loading"), loading }, { QStringLiteral("calls"), calls },
        { QStringLiteral("unread"), unread } };
}

QVariantList PreCallBriefData::callsFromRows(const QJsonArray& rows, const QString& exclude)
{
    static const QHash<QString, QString> dataKeys {
        { QStringLiteral("disposition"), QStringLiteral("disposition") },
        { QStringLiteral("disposition_sub"), QStringLiteral("dispositionSub") },
        { QStringLiteral("disposition_note"), QStringLiteral("note") },
    };
    QVariantList calls;
    for (const QJsonValue& v : rows) {
        // Counts the calls kept, not the rows read, so four rows with the excluded one among them
        // still give three.
        if (calls.size() >= kMaxCalls)
            break;
        const QJsonObject row = v.toObject();
        const QString id = row.value(QStringLiteral("id")).toString();
        if (id == exclude)
            continue;
        QVariantMap call { { QStringLiteral("id"), id },
            { QStringLiteral("at"), row.value(QStringLiteral("created_at")).toString() },
            { QStringLiteral("status"), row.value(QStringLiteral("call_status")).toString() },
            { QStringLiteral("summary"), row.value(QStringLiteral("summary")).toString() } };
        for (const QJsonValue& d : row.value(QStringLiteral("call_data")).toArray()) {
            const QJsonObject item = d.toObject();
            // A key missing from the table gives an empty name and is skipped; a repeated one
            // keeps its last value.
            const QString key = dataKeys.value(item.value(QStringLiteral("key")).toString());
            if (!key.isEmpty())
                call.insert(key, item.value(QStringLiteral("value")).toString());
        }
        calls.append(call);
    }
    return calls;
}

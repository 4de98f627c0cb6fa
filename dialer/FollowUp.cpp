// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "FollowUp.h"

#include <QJsonArray>

#include "ReplyShows.h"

// Each row is copied whole under the server's own key names, which countDue() and withRefusals()
// then read.
QVariantList FollowUp::fromReply(const QJsonObject& data, int* unread)
{
    const ReplyShows::Rows rows = ReplyShows::rows(u"FollowUps", data, u"orvix_call_commitment");
    if (unread)
        *unread = rows.unread;
    QVariantList list;
    for (const QJsonValue& row : rows.rows)
        list.append(row.toObject().toVariantMap());
    return list;
}

// Works on copies and keeps the order; a row without a refusal passes through unchanged.
QVariantList FollowUp::withRefusals(const QVariantList& followUps, const QHash<QString, QString>& refusals)
{
    QVariantList out;
    for (const QVariant& v : followUps) {
        QVariantMap row = v.toMap();
        const QString refused = refusals.value(row.value(QStringLiteral("id")).toString());
        if (!refused.isEmpty())
            row.insert(QStringLiteral("error"), refused);
        out.append(row);
    }
    return out;
}

// At any time on 5 March this gives the start of 6 March.
QDateTime FollowUp::dueLimit()
{
    // startOfDay() also finds the day's first moment where a time-zone change skips midnight.
    return QDate::currentDate().addDays(1).startOfDay();
}

int FollowUp::countDue(const QVariantList& followUps, const QDateTime& limit)
{
    int due = 0;
    for (const QVariant& v : followUps) {
        const QVariant dueAt = v.toMap().value(QStringLiteral("due_at"));
        const QString text = dueAt.isNull() ? QString() : dueAt.toString();
        if (text.isEmpty())
            continue;
        const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
        // The limit itself is excluded: a follow-up due at 23:59 today counts, one due exactly
        // when tomorrow starts does not. Times are turned to local time first, to match
        // dueLimit().
        if (when.isValid() && when.toLocalTime() < limit)
            ++due;
    }
    return due;
}

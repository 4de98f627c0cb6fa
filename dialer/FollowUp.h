// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QVariantList>

/// An open follow-up, the backend's row as it came: {"id", "text", "due_at" (ISO 8601 or null),
/// "phone", "call_id" (or null), "created_at"}, and "error" on a row whose "Mark done" was refused.
namespace FollowUp {
/// The rows of a FollowUps answer that can be drawn (each with its id); `unread` counts the others.
QVariantList fromReply(const QJsonObject& data, int* unread = nullptr);
/// The rows, each whose id `refusals` names saying why it was not marked done ("error").
QVariantList withRefusals(const QVariantList& followUps, const QHash<QString, QString>& refusals);
/// Tomorrow at the first moment of the day, local time: what is due before it counts as due.
QDateTime dueLimit();
/// How many follow-ups fall due before `limit` (overdue ones included; undated or unreadable
/// due times never count).
int countDue(const QVariantList& followUps, const QDateTime& limit);
} // namespace FollowUp

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>

/// A calling number the agent dials from: {"id", "name", "service", "is_spam"}.
namespace CallingToken {
QVariantMap make(const QString& id, const QString& name, const QString& service, bool isSpam);
/// The list of the direct query's reply: the account's active calling numbers in reply order,
/// each flagged by the last phone-number row that names it.
QVariantList fromDirectReply(const QJsonObject& data);
/// The list of a role-based reply's array, in order.
QVariantList fromRoleBased(const QJsonArray& tokens);
} // namespace CallingToken

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QVariantMap>

/// One of the account's numbers with its inbound routing: {"id", "number", "enabled",
/// "hasAgent", "mine"}.
namespace InboundNumber {
/// `tokenNames` maps the loaded calling numbers' ids to their names; a number is shown by its
/// calling number's name when it has one, else by its "did" with a leading "+".
QVariantMap fromRow(const QJsonObject& row, const QHash<QString, QString>& tokenNames);
} // namespace InboundNumber

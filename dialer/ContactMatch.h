// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QVariantMap>

/// A contact search match: {"name" (never empty), "phone"}.
namespace ContactMatch {
/// Reads one element of the search action's results, whichever contact source it came from.
QVariantMap fromResult(const QJsonObject& result);
} // namespace ContactMatch

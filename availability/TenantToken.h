// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <optional>

/// When to renew a bearer token minted for an administrator's account, read from the token's own
/// "exp" claim (the token is only read, never verified).
namespace TenantToken {

/// Renew this long before the token expires...
constexpr int kRenewBeforeMs = 300000;
/// ...but never sooner than 1 minute nor later than 23 hours from now.
constexpr int kSoonestMs = 360000 - kRenewBeforeMs;
constexpr int kLatestMs = 83100000 - kRenewBeforeMs;
/// When the expiry cannot be read.
constexpr int kUnknownExpiryMs = 43200000;

/// The token's "exp" as milliseconds since the epoch (UTC), as TokenExpiry reads it.
std::optional<qint64> expiryMs(const QString& token);
/// How long from `nowMs` until the token should be renewed.
int renewalDelayMs(const QString& token, qint64 nowMs);

} // namespace TenantToken

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TenantToken.h"

#include <QtGlobal>

#include "TokenExpiry.h"

// Turns a token's expiry into a bounded delay before it should be renewed.
std::optional<qint64> TenantToken::expiryMs(const QString& token)
{
    return TokenExpiry::expiryMs(token);
}

int TenantToken::renewalDelayMs(const QString& token, qint64 nowMs)
{
    const std::optional<qint64> expiry = expiryMs(token);
    if (!expiry)
        return kUnknownExpiryMs;
    const qint64 soonest = kSoonestMs + kRenewBeforeMs;
    const qint64 latest = kLatestMs + kRenewBeforeMs;
    // Clamping first keeps the int cast in range: one hour left gives 3300000, an expired token
    // 60000.
    const qint64 untilExpiry = qBound(soonest, *expiry - nowMs, latest);
    return int(untilExpiry - kRenewBeforeMs);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <optional>

/// When a bearer token was issued and when it expires, read from its own "iat" and "exp" claims
/// (the token is only read, never verified).
namespace TokenExpiry {

/// The token's "exp" as milliseconds since the epoch (UTC); none when the payload is missing,
/// not Base64url, not a JSON object, or "exp" is not a number.
std::optional<qint64> expiryMs(const QString& token);
/// The token's "iat", read as "exp" is.
std::optional<qint64> issuedMs(const QString& token);

} // namespace TokenExpiry

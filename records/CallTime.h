// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>

/// Instants of the call records. The backend writes timestamps with any number of fractional
/// digits and an offset ("Z", "+05:30", "+0000" or none, which is UTC); the local call log writes
/// UTC with milliseconds. Text comparison of those mixes them up, so lists order by the instant.
namespace CallTime {

/// Milliseconds since the epoch of an ISO 8601 date-time, or `kInvalid` when it does not parse.
/// Fractions beyond milliseconds are cut, not rounded.
qint64 msSinceEpoch(const QString& text);

constexpr qint64 kInvalid = std::numeric_limits<qint64>::min();

} // namespace CallTime

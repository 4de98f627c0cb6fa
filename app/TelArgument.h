// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

/// The number carried by the first "tel:" argument (any letter case): percent-decoded, cut at
/// its first ";" (parameters such as "ext=" or "isub=" never join the number) and reduced to
/// digits, "+", "*" and "#". A local number whose "phone-context" is a number prefix ("+44") gets
/// that prefix in place of its trunk zero; a global number, a service code, a number starting
/// with "00" and any other context are left as written. Empty when there is no such argument or
/// nothing survives.
QString telNumberFromArguments(const QStringList& arguments);

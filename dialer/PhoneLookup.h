// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>

/// The decimal digits of a number as typed or stored, in order: ASCII digits and other Unicode
/// decimal digits, the latter kept as they are (not turned into ASCII). Works on UTF-16 units.
QString phoneDigits(const QString& phone);

/// The spellings under which the backend may have stored a number: the digits without leading
/// zeros, the same with "+", then for an Indian national number the forms with "91" and "+91"
/// (or, for a number already carrying "91", the bare ten digits). No form twice; empty when the
/// number has no digit other than zeros.
QStringList phoneLookupVariants(const QString& phone);

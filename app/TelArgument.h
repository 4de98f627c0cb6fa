// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

/// The number carried by the first "tel:" argument (any letter case), percent-decoded and reduced
/// to digits, "+", "*" and "#"; empty when there is none.
QString telNumberFromArguments(const QStringList& arguments);

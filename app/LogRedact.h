// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// A phone number as a log line may show it: "…" and its last four digits ("…0199"). Nothing
/// else of the text is kept, so a number never reaches the log file in full; an empty text stays
/// empty. Customer names are not logged at all.
QString logPhone(const QString& number);

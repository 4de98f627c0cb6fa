// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// The backend's words for a call's status row.
namespace CallStatusWords {

/// True when the status, lower-cased (nothing trimmed), says the call is over.
bool isTerminal(const QString& status);

} // namespace CallStatusWords

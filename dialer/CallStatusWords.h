// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>

/// The backend's words for a call's status row.
namespace CallStatusWords {

/// True when the status, lower-cased (nothing trimmed), says the call is over.
bool isTerminal(const QString& status);
/// Every status word this client knows, lower-case: the live ones ("initiated", "ringing",
/// "in-progress") and the terminal ones.
QStringList known();

} // namespace CallStatusWords

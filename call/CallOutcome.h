// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>

/// The words a call ends with: which backend statuses and bridge events are terminal, the final
/// status a hang-up source gives, and the label the agent reads.
namespace CallOutcome {

/// True when the status, lower-cased (nothing trimmed), is one of the backend's terminal words.
bool isTerminalStatus(const QString& status);
/// True for a bridge event name that ends the call (compared exactly).
bool isTerminalEvent(const QString& event);
/// True for the bridge's status report events ("status", "callStatus", "call_status").
bool isStatusEvent(const QString& event);
/// The words of these sets, for a log line to show: the terminal and status event names and the
/// backend's status words.
QStringList words();
/// The final status of a call finished by `source` when no caller fixed one: an end the bridge or
/// the backend reported. An end the client decides because its media failed has its own word.
QString finalStatusFor(const QString& source, bool answered);
/// The final status of a call whose media dropped or went silent after it had come up.
inline constexpr char kConnectionLost[] = "connection-lost";
/// The final status of a call whose media never came up.
inline constexpr char kAudioFailed[] = "audio-failed";
/// The readable label of a final (or backend) status; empty for an empty status.
QString endReasonFor(const QString& status);

} // namespace CallOutcome

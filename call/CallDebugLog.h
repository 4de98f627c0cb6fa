// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// The call set-up trace "dialer_debug.log" beside the executable, kept apart from the log and
/// written only when CCDBG is set (read once, at the first line). The file is created readable
/// by its owner only; a line that cannot be written is dropped. Callers redact what they write as
/// for the log (LogRedact.h); control characters are written as escapes, as in the log.
namespace CallDebugLog {

void write(const QString& message);
/// The file's path.
QString path();

} // namespace CallDebugLog

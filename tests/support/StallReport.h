// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "StallWatch.h"

/// What a test makes of StallWatch's stalls: their frames named (addr2line, on the test's thread),
/// and the text a failing check shows.
namespace StallReport {
/// Each "<module>+0x<offset>" as "function (file:line)", or as it was when it cannot be named.
/// The first frame is the interrupted instruction; the others are return addresses.
QStringList named(const QStringList& frames);
/// Every stall with its named frames, one after the other; empty without any.
QString text(const QList<StallWatch::Stall>& stalls);
/// Some named frame of `stall` is in `function` (its name as addr2line writes it, or a part).
bool inFunction(const StallWatch::Stall& stall, const QString& function);
} // namespace StallReport

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The "tel:" argument of the command line.
#include <QStringList>

#include "FuzzSupport.h"
#include "TelArgument.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString number = telNumberFromArguments(
        { QStringLiteral("orvix-dialer"), QStringLiteral("tel:") + Fuzz::text(data, size) });
    // Only dial characters come out.
    for (const QChar c : number)
        Fuzz::require(c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('*') || c == QLatin1Char('#'));
    return 0;
}

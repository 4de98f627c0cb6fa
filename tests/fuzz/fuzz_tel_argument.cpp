// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The "tel:" argument of the command line.
#include <QStringList>

#include "FuzzSupport.h"
#include "TelArgument.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TelArgument tel = TelArgument::fromArguments(
        { QStringLiteral("orvix-dialer"), QStringLiteral("tel:") + Fuzz::text(data, size) });
    Fuzz::require(tel.present);
    // A number or a refusal: digits with at most a "+" in front, never anything picked from
    // around them.
    for (qsizetype i = 0; i < tel.number.size(); ++i) {
        const QChar c = tel.number.at(i);
        Fuzz::require(c.isDigit() || (c == QLatin1Char('+') && i == 0));
    }
    Fuzz::require(tel.refused() == tel.number.isEmpty());
    return 0;
}

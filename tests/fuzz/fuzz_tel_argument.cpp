// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The "tel:" argument of the command line, and the same text handed over by a later start.
#include <QStringList>

#include "FuzzSupport.h"
#include "PhoneDigits.h"
#include "TelArgument.h"

ORVIX_FUZZ_QUIET

namespace {
// A number the dialer can take, or nothing: ASCII digits with at most a "+" in front, not zeros
// alone nor more zeros in front than a prefix has, and no more digits than the dialer keeps.
void requireWholeNumber(const QString& number)
{
    if (number.isEmpty())
        return;
    const bool global = number.startsWith(QLatin1Char('+'));
    qsizetype zeros = 0;
    bool leading = true;
    for (qsizetype i = global ? 1 : 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        Fuzz::require(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        leading = leading && c == QLatin1Char('0');
        zeros += leading ? 1 : 0;
    }
    const qsizetype digits = number.size() - (global ? 1 : 0);
    Fuzz::require(zeros < digits);
    Fuzz::require(global || zeros <= 2);
    Fuzz::require((global ? digits : digits - zeros) <= PhoneDigits::kMaxDigits);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    const TelArgument tel
        = TelArgument::fromArguments({ QStringLiteral("orvix-dialer"), QStringLiteral("tel:") + text });
    Fuzz::require(tel.present);
    requireWholeNumber(tel.number);
    Fuzz::require(tel.refused() == tel.number.isEmpty());
    requireWholeNumber(TelArgument::wholeNumber(text));
    return 0;
}

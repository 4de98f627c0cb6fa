// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Text bound for the log: URL credentials and queries, ICE passwords and customer numbers.
#include "FuzzSupport.h"
#include "LogRedact.h"
#include "LogRedaction.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    // Whatever comes before them, secrets planted after a blank never reach the log.
    const QString planted = text
        + QStringLiteral(" wss://agent:SECRETpw@bridge.example/ws?token=SECRETq a=ice-pwd:SECRETice"
                         " turn:user:SECRETturn@relay.example");
    const QString out = LogRedaction::withoutIcePasswords(LogRedaction::withoutUrlQueries(planted));
    if (!text.contains(QLatin1String("SECRET")))
        Fuzz::require(!out.contains(QLatin1String("SECRET")));

    int digits = 0;
    for (const QChar c : logPhone(text))
        digits += c.isDigit();
    Fuzz::require(digits <= 4);

    // A failure's code shows as it came, one word short of a phone number, or as its length.
    const QString code = logCode(text);
    int codeDigits = 0;
    bool blank = false;
    for (const QChar c : text) {
        codeDigits += c.isDigit();
        blank = blank || c.isSpace();
    }
    Fuzz::require(code == logLength(text) || (code == text && codeDigits < 7 && !blank && text.size() <= 64));
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "PhoneLookup.h"

QString phoneDigits(const QString& phone)
{
    QString digits;
    digits.reserve(phone.size());
    for (const QChar c : phone) {
        // Decimal digits of other scripts are kept too, as they are and not turned into 0 to 9.
        const bool ascii = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (ascii || (c.unicode() > 127 && c.category() == QChar::Number_DecimalDigit))
            digits.append(c);
    }
    return digits;
}

// Leading zeros go first. 09000000000 becomes 9000000000, which gives that, +9000000000,
// 919000000000 and +919000000000. Starting from 919000000000 gives three forms: itself, the same
// with a plus, and 9000000000.
QStringList phoneLookupVariants(const QString& phone)
{
    QString digits = phoneDigits(phone);
    int zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    digits.remove(0, zeros);
    // No digits, or nothing but zeros, leaves nothing to look up.
    if (digits.isEmpty())
        return {};

    QStringList variants { digits, QLatin1Char('+') + digits };
    QString national;
    if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
        national = digits.mid(2);
    else if (digits.size() == 10)
        national = digits;
    if (!national.isEmpty()) {
        for (const QString& form :
            { QLatin1String("91") + national, QLatin1String("+91") + national, national }) {
            if (!variants.contains(form))
                variants.append(form);
        }
    }
    return variants;
}

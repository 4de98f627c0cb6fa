// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TelArgument.h"

#include <QUrl>

QString telNumberFromArguments(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (!arg.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            continue;
        const QString decoded = QUrl::fromPercentEncoding(arg.mid(4).toUtf8());
        QString number;
        for (const QChar c : decoded) {
            const bool asciiDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const bool otherDigit = c.unicode() > 0x7f && c.category() == QChar::Number_DecimalDigit;
            if (asciiDigit || otherDigit || c == QLatin1Char('+') || c == QLatin1Char('*')
                || c == QLatin1Char('#'))
                number += c;
        }
        return number;
    }
    return QString();
}

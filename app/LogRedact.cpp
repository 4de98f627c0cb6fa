// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogRedact.h"

QString logPhone(const QString& number)
{
    if (number.isEmpty())
        return QString();
    QString digits;
    for (const QChar c : number) {
        if (c.isDigit())
            digits += c;
    }
    return QStringLiteral("…") + digits.right(4);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TelArgument.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
bool isDialChar(QChar c)
{
    const bool asciiDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool otherDigit = c.unicode() > 0x7f && c.category() == QChar::Number_DecimalDigit;
    return asciiDigit || otherDigit || c == QLatin1Char('+') || c == QLatin1Char('*')
        || c == QLatin1Char('#');
}

QString dialChars(QStringView text)
{
    QString kept;
    for (const QChar c : text) {
        if (isDialChar(c))
            kept += c;
    }
    return kept;
}

// The "+" and digits of a "phone-context" that names a number prefix (a country or area code);
// empty for a domain name or anything else.
QString contextPrefix(const QStringList& parameters)
{
    static const QRegularExpression prefix(QStringLiteral("^\\+[0-9().-]*[0-9][0-9().-]*$"));
    for (const QString& p : parameters) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq < 0 || p.left(eq).trimmed().compare(QLatin1String("phone-context"), Qt::CaseInsensitive) != 0)
            continue;
        const QString value = p.mid(eq + 1).trimmed();
        return prefix.match(value).hasMatch() ? dialChars(value) : QString();
    }
    return QString();
}

QString numberOf(const QString& uri)
{
    // Percent-decoded first, so an encoded ";" ends the number too.
    const QString decoded = QUrl::fromPercentEncoding(uri.mid(4).toUtf8());
    QStringList parts = decoded.split(QLatin1Char(';'));
    const QString number = dialChars(parts.takeFirst());
    if (number.startsWith(QLatin1Char('+')) || number.isEmpty())
        return number;

    // A local number with a number-prefix context: the prefix is its country (and area) code, put
    // in front once a trunk zero is gone, as a national number is read everywhere else. A service
    // code ("*", "#"), a number of zeros only, and one that starts with an international access
    // code ("00", it carries its own country code) are left as written.
    const QString prefix = contextPrefix(parts);
    if (prefix.isEmpty() || number.contains(QLatin1Char('*')) || number.contains(QLatin1Char('#'))
        || number.contains(QLatin1Char('+')))
        return number;
    qsizetype zeros = 0;
    while (zeros < number.size() && number.at(zeros) == QLatin1Char('0'))
        ++zeros;
    if (zeros > 1 || zeros == number.size())
        return number;
    return prefix + number.mid(zeros);
}
} // namespace

QString telNumberFromArguments(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (arg.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            return numberOf(arg);
    }
    return QString();
}

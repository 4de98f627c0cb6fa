// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TelArgument.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
bool isDigit(QChar c)
{
    const bool asciiDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool otherDigit = c.unicode() > 0x7f && c.category() == QChar::Number_DecimalDigit;
    return asciiDigit || otherDigit;
}

// The separators a written number may carry for the eye; they are no part of the number.
bool isVisualSeparator(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(') || c == QLatin1Char(')')
        || c == QLatin1Char(' ');
}

// The digits of a written number, with its leading "+"; empty when anything else stands in it or
// it has no digit.
QString digitsOf(QStringView text)
{
    QString kept;
    bool hasDigit = false;
    for (const QChar c : text) {
        if (isDigit(c)) {
            kept += c;
            hasDigit = true;
        } else if (c == QLatin1Char('+') && kept.isEmpty()) {
            kept += c;
        } else if (!isVisualSeparator(c)) {
            return QString();
        }
    }
    return hasDigit ? kept : QString();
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
        return prefix.match(value).hasMatch() ? digitsOf(value) : QString();
    }
    return QString();
}

QString numberOf(const QString& uri)
{
    // Split before decoding: an encoded ";" or "?" is text of the number part, not its end.
    const QString rest = uri.mid(4);
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end) != QLatin1Char(';') && rest.at(end) != QLatin1Char('?'))
        ++end;
    const QString number = digitsOf(QUrl::fromPercentEncoding(rest.left(end).toUtf8()));
    if (number.isEmpty() || number.startsWith(QLatin1Char('+')))
        return number;

    QStringList parameters;
    if (end < rest.size() && rest.at(end) == QLatin1Char(';')) {
        const QString tail = rest.mid(end + 1);
        for (const QString& p : tail.left(tail.indexOf(QLatin1Char('?'))).split(QLatin1Char(';')))
            parameters.append(QUrl::fromPercentEncoding(p.toUtf8()));
    }

    // A local number with a number-prefix context: the prefix is its country (and area) code, put
    // in front once a trunk zero is gone, as a national number is read everywhere else. A number
    // of zeros only, and one that starts with an international access code ("00", it carries its
    // own country code) are left as written.
    const QString prefix = contextPrefix(parameters);
    if (prefix.isEmpty())
        return number;
    qsizetype zeros = 0;
    while (zeros < number.size() && number.at(zeros) == QLatin1Char('0'))
        ++zeros;
    if (zeros > 1 || zeros == number.size())
        return number;
    return prefix + number.mid(zeros);
}
} // namespace

TelArgument TelArgument::fromArguments(const QStringList& arguments)
{
    TelArgument tel;
    for (const QString& arg : arguments) {
        if (arg.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
            tel.present = true;
            tel.number = numberOf(arg);
            break;
        }
    }
    return tel;
}

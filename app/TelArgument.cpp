// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TelArgument.h"

#include <QRegularExpression>
#include <QUrl>
#include <optional>

#include "PhoneDigits.h"

namespace {
// The text with the decimal digits of any script as ASCII digits, so that every later rule reads
// one kind of digit. None when its digits mix scripts: a link shows its number, and a lookalike
// would dial another one.
std::optional<QString> withAsciiDigits(QStringView text)
{
    PhoneDigits digits = PhoneDigits::fromText(text);
    if (digits.mixedScripts)
        return std::nullopt;
    return std::move(digits.text);
}

// The separators a written number may carry for the eye; they are no part of the number.
bool isVisualSeparator(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(') || c == QLatin1Char(')')
        || c == QLatin1Char(' ');
}

// The ASCII digits of a written number, with its leading "+"; empty when anything else stands in
// it or it has no digit.
QString digitsOf(QStringView text)
{
    const std::optional<QString> ascii = withAsciiDigits(text);
    if (!ascii)
        return QString();
    QString kept;
    bool hasDigit = false;
    for (const QChar c : *ascii) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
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

// The number when the dialer can take it, else empty: zeros alone are only a trunk or
// international prefix, and what no phone number can be (PhoneDigits::fault) is refused. The
// digits counted are the number's own, without the zeros of a prefix.
QString taken(const QString& number)
{
    return PhoneDigits::fault(number) == PhoneDigits::Fault::None ? number : QString();
}

// The decoded value of the link's "phone-context" parameter, or empty.
QString contextOf(const QStringList& parameters)
{
    for (const QString& p : parameters) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq >= 0 && p.left(eq).trimmed().compare(QLatin1String("phone-context"), Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1).trimmed();
    }
    return QString();
}

// The "+" and digits of a context that names a number prefix (a country or area code); empty
// for a domain name or anything else.
QString contextPrefix(const QString& context)
{
    static const QRegularExpression prefix(QStringLiteral("\\A\\+[0-9().-]*[0-9][0-9().-]*\\z"));
    const std::optional<QString> value = withAsciiDigits(context);
    return value && prefix.match(*value).hasMatch() ? digitsOf(*value) : QString();
}

QString numberOf(const QString& uri)
{
    // Split before decoding: an encoded ";" or "?" is text of the number part, not its end.
    const QString rest = uri.mid(4);
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end) != QLatin1Char(';') && rest.at(end) != QLatin1Char('?'))
        ++end;
    const QString written = QUrl::fromPercentEncoding(rest.left(end).toUtf8());
    QStringList parameters;
    if (end < rest.size() && rest.at(end) == QLatin1Char(';')) {
        const QString tail = rest.mid(end + 1);
        for (const QString& p : tail.left(tail.indexOf(QLatin1Char('?'))).split(QLatin1Char(';')))
            parameters.append(QUrl::fromPercentEncoding(p.toUtf8()));
    }
    // The number and the context it is read in make one number, so they are written in one
    // script: a context in other digits could make a lookalike of another number.
    const QString context = contextOf(parameters);
    if (PhoneDigits::fromText(written + context).mixedScripts)
        return QString();
    const QString number = digitsOf(written);
    if (number.isEmpty() || number.startsWith(QLatin1Char('+')))
        return taken(number);

    // A local number with a number-prefix context: the prefix is its country (and area) code, put
    // in front once a trunk zero is gone, as a national number is read everywhere else. A number
    // that starts with an international access code ("00", it carries its own country code) is
    // left as written.
    const qsizetype zeros = PhoneDigits::leadingZeros(number);
    if (zeros == number.size())
        return QString(); // a bare prefix gains no number from a context
    const QString prefix = contextPrefix(context);
    if (prefix.isEmpty() || zeros > 1)
        return taken(number);
    return taken(prefix + number.mid(zeros));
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

QString TelArgument::wholeNumber(QStringView text)
{
    return taken(digitsOf(text));
}

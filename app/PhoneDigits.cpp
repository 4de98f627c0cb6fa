// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "PhoneDigits.h"

// Reduces written text to ASCII digits and judges whether it can be a telephone number. Text
// passes through fromText() to convert digits of any script, then dialable() to drop the rest, and
// fault() applies the zero and length rules to what remains.
PhoneDigits PhoneDigits::fromText(QStringView text)
{
    PhoneDigits out;
    out.text.reserve(text.size());
    // The zero of the script the first digit is written in; each script's digits run from it.
    char32_t zero = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        const int value = QChar::category(c) == QChar::Number_DecimalDigit ? QChar::digitValue(c) : -1;
        if (value < 0) {
            // Copies both halves of a surrogate pair, since i already stands on the second.
            out.text += text.mid(start, i - start + 1);
            continue;
        }
        // Arabic-Indic four, U+0664, less 4 gives the zero U+0660; an ASCII digit after it gives
        // U+0030, so the scripts are mixed.
        if (zero != 0 && c - char32_t(value) != zero)
            out.mixedScripts = true;
        else
            zero = c - char32_t(value);
        out.text += QLatin1Char(char('0' + value));
    }
    return out;
}

qsizetype PhoneDigits::leadingZeros(QStringView digits)
{
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return zeros;
}

QString PhoneDigits::dialable(QStringView text)
{
    QString kept;
    for (const QChar c : fromText(text).text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            kept += c;
        else if (c == QLatin1Char('+') && kept.isEmpty())
            kept += c;
    }
    return kept;
}

bool PhoneDigits::zerosRefused(QStringView number)
{
    const bool global = number.startsWith(QLatin1Char('+'));
    const qsizetype zeros = leadingZeros(number.mid(global ? 1 : 0));
    // Without a "+", "00" passes and "000" is refused; behind a "+", a single zero is refused.
    return global ? zeros > 0 : zeros > 2;
}

qsizetype PhoneDigits::numberDigits(QStringView number)
{
    // "00123" counts as 3 digits, while "+0123" counts as 4, its zero included.
    const QStringView digits
        = number.startsWith(QLatin1Char('+')) ? number.mid(1) : number.mid(leadingZeros(number));
    return digits.size();
}

PhoneDigits::Fault PhoneDigits::fault(QStringView text)
{
    const QString number = dialable(text);
    const qsizetype digits = numberDigits(number);
    if (digits > kMaxDigits)
        return Fault::TooLong;
    // Tested before the digit count, so "000" is reported as Zeros although it leaves no digits.
    if (zerosRefused(number))
        return Fault::Zeros;
    if (digits == 0)
        return Fault::NoDigits;
    if (digits < kMinDigits)
        return Fault::TooShort;
    return Fault::None;
}

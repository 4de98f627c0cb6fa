// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ContactCsvMapper.h"

#include <QRegularExpression>
#include <QVariantMap>

#include "PhoneDigits.h"
#include "TelArgument.h"

namespace {

// Finds the leftmost column whose trimmed, lowercased header is one of `names`, which must
// therefore be lowercase themselves; -1 when there is none. The whole cell has to match: " Phone "
// does, "Phone 2" does not.
int indexOfHeader(const QStringList& cells, const QStringList& names)
{
    for (int i = 0; i < cells.size(); ++i) {
        if (names.contains(cells.at(i).trimmed().toLower()))
            return i;
    }
    return -1;
}

QString cellAt(const QStringList& record, int column)
{
    // A record may be shorter than the header, so a column past its end reads as empty; a row cut
    // off before its phone then counts as NoPhone.
    return column < record.size() ? record.at(column).trimmed() : QString();
}

} // namespace

const QStringList& ContactCsvMapper::nameHeaders()
{
    static const QStringList names { QStringLiteral("name"), QStringLiteral("full name"),
        QStringLiteral("contact"), QStringLiteral("contact name") };
    return names;
}

const QStringList& ContactCsvMapper::phoneHeaders()
{
    static const QStringList names { QStringLiteral("phone"), QStringLiteral("number"),
        QStringLiteral("mobile"), QStringLiteral("phone number"), QStringLiteral("contact number") };
    return names;
}

bool ContactCsvMapper::isExponentForm(const QString& phone)
{
    // The anchors make the whole text match, with a dot or a comma as the decimal sign and digits
    // required after the E: "9,19E11" matches, "9E" does not.
    static const QRegularExpression exponent(QStringLiteral("\\A[+-]?\\d+(?:[.,]\\d*)?[eE][+-]?\\d+\\z"));
    return exponent.match(phone.trimmed()).hasMatch();
}

namespace {
// Whether `phone` is written in ASCII digits, a leading "+" and the separators a written number
// may carry, and holds as many digits as a number has: the rule's answer for nearly every phone
// of a file, read in one pass without a copy (a quarter of a million rows are read twice).
bool plainNumber(QStringView phone)
{
    // `digits` counts all digits, `zeros` the leading ones, and `kept` the digits and the "+". A
    // "+" is taken only while `kept` is 0, so "(+91" goes on and "91+" ends the pass.
    qsizetype kept = 0, zeros = 0, digits = 0;
    bool global = false;
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // The two counts are equal only while no other digit has come: "0091" ends with zeros
            // = 2, "9100" with zeros = 0.
            if (digits == zeros && c == QLatin1Char('0'))
                ++zeros;
            ++digits;
            ++kept;
        } else if (c == QLatin1Char('+') && kept == 0) {
            global = true;
            ++kept;
        } else if (!QStringView(u"-.() ").contains(c)) {
            return false;
        }
    }
    // As PhoneDigits::fault reads the digits: those after a "+", or after a prefix's zeros.
    if (global ? zeros > 0 : zeros > 2)
        return false;
    // "0091 98123 45604" has 14 digits and 2 leading zeros, so 12 are held against the limits.
    const qsizetype own = global ? digits : digits - zeros;
    return own >= PhoneDigits::kMinDigits && own <= PhoneDigits::kMaxDigits;
}

bool ascii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}
} // namespace

ContactCsvMapper::Refusal ContactCsvMapper::refusal(const QString& phone)
{
    // A false here is not yet a refusal: it hands the phone to the slower checks below, which
    // decide and name the reason.
    if (plainNumber(QStringView(phone).trimmed()))
        return Refusal::None;
    const QString digits = PhoneDigits::dialable(phone);
    if (digits.isEmpty() || digits == QLatin1String("+"))
        return Refusal::NoPhone;
    // Asked before the general rule so that "9.1E+11" keeps its own reason, which map() turns into
    // advice on exporting the file again.
    if (isExponentForm(phone))
        return Refusal::Exponent;
    // A link, a later start's hand-over and the dialer read a number by this one rule.
    if (!TelArgument::wholeNumber(phone.trimmed()).isEmpty())
        return Refusal::None;
    // Comes before the digit count, so a phone with both faults is reported for its scripts.
    if (PhoneDigits::fromText(phone).mixedScripts)
        return Refusal::MixedScripts;
    if (PhoneDigits::fault(digits) != PhoneDigits::Fault::None)
        return Refusal::NoNumber;
    // Its digits make a number: something else stands in it.
    return Refusal::Characters;
}

QString ContactCsvMapper::imported(const QString& phone)
{
    const QString trimmed = phone.trimmed();
    return ascii(trimmed) ? trimmed : PhoneDigits::fromText(trimmed).text;
}

ContactCsvMapper::Result ContactCsvMapper::map(const QVariantList& records)
{
    QList<QStringList> lists;
    lists.reserve(records.size());
    // An entry that is no string list converts to an empty one, and so ends up as a row without a
    // phone instead of stopping the import.
    for (const QVariant& record : records)
        lists << record.toStringList();
    return map(lists);
}

ContactCsvMapper::Result ContactCsvMapper::map(const QList<QStringList>& records)
{
    Result result;
    if (records.isEmpty()) {
        result.error = tr("That file has no rows in it.");
        return result;
    }
    const QStringList& first = records.first();
    int nameColumn = indexOfHeader(first, nameHeaders());
    int phoneColumn = indexOfHeader(first, phoneHeaders());
    int start = 0;
    if (nameColumn >= 0 && phoneColumn < 0) {
        // Guessing here would import an id or a date column as the phone.
        result.error = tr("That file has a name column but no phone column. Name the phone column "
                          "one of: %1.")
                           .arg(phoneHeaders().join(QLatin1String(", ")));
        return result;
    }
    // A phone header makes the first record a header, which is not imported. With neither header
    // known, the first record is already a contact, read as name, then phone.
    if (phoneColumn >= 0) {
        start = 1;
        // Without a name header the name comes from the first column that is not the phone: column
        // 1 for "phone,city", column 0 for "id,phone".
        if (nameColumn < 0)
            nameColumn = phoneColumn == 0 ? 1 : 0;
    } else {
        nameColumn = 0;
        phoneColumn = 1;
    }
    result.rows.reserve(records.size() - start);
    for (int i = start; i < records.size(); ++i) {
        const QStringList& record = records.at(i);
        const QString phone = cellAt(record, phoneColumn);
        const Refusal why = refusal(phone);
        if (why != Refusal::None) {
            // The enum value is the index, so a new Refusal needs a longer `skippedBy` and its own
            // line in skipReasons().
            ++result.skippedBy[int(why)];
            continue;
        }
        result.rows.append({ cellAt(record, nameColumn), imported(phone) });
    }
    if (result.rows.isEmpty()) {
        result.error = tr("No rows in that file had a phone number.");
        // One exponent row is enough to show this advice in place of the list of reasons. When
        // each skipped row merely lacked a phone, neither is added, since the sentence above
        // already says so.
        if (result.skippedBy[int(Refusal::Exponent)] > 0)
            result.error += QLatin1Char(' ')
                + tr("Numbers in exponent form (like 9.1E+11) have lost their digits: save the "
                     "phone column as text and export again.");
        else if (result.skipped() > result.skippedBy[int(Refusal::NoPhone)])
            result.error += QLatin1Char(' ') + tr("Skipped: %1.").arg(result.skipReasons());
    }
    return result;
}

int ContactCsvMapper::Result::skipped() const
{
    int n = 0;
    for (const int count : skippedBy)
        n += count;
    return n;
}

QString ContactCsvMapper::Result::skipReasons() const
{
    QStringList reasons;
    const auto add = [&](Refusal why, const QString& text) {
        if (skippedBy[int(why)] > 0)
            reasons << text.arg(skippedBy[int(why)]);
    };
    add(Refusal::NoPhone, tr("%1 without a phone number"));
    add(Refusal::Exponent, tr("%1 with a number in exponent form like 9.1E+11"));
    add(Refusal::Characters,
        tr("%1 with other characters in the phone than a number has, like = or letters"));
    add(Refusal::MixedScripts, tr("%1 with digits of two scripts in the phone"));
    add(Refusal::NoNumber, tr("%1 with too few or too many digits, or zeros no number starts with"));
    return reasons.join(QLatin1String(", "));
}

QVariantMap ContactCsvMapper::Result::toMap() const
{
    // The rows go in as one shared ContactRows value and not as a map for each row, which keeps a
    // large import cheap to pass through QML.
    return { { QStringLiteral("count"), int(rows.size()) }, { QStringLiteral("skipped"), skipped() },
        { QStringLiteral("skipReasons"), skipReasons() }, { QStringLiteral("error"), error },
        { QStringLiteral("rows"), QVariant::fromValue(rows) } };
}

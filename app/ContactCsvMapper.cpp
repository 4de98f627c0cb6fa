// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ContactCsvMapper.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace {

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
    static const QRegularExpression exponent(QStringLiteral("\\A[+-]?\\d+(?:[.,]\\d*)?[eE][+-]?\\d+\\z"));
    return exponent.match(phone.trimmed()).hasMatch();
}

ContactCsvMapper::Result ContactCsvMapper::map(const QVariantList& records)
{
    Result result;
    if (records.isEmpty()) {
        result.error = tr("That file has no rows in it.");
        return result;
    }
    const QStringList first = records.first().toStringList();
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
    if (phoneColumn >= 0) {
        start = 1;
        if (nameColumn < 0)
            nameColumn = phoneColumn == 0 ? 1 : 0;
    } else {
        nameColumn = 0;
        phoneColumn = 1;
    }
    for (int i = start; i < records.size(); ++i) {
        const QStringList record = records.at(i).toStringList();
        const QString phone = cellAt(record, phoneColumn);
        if (phone.isEmpty()) {
            ++result.skippedNoPhone;
            continue;
        }
        if (isExponentForm(phone)) {
            ++result.skippedExponent;
            continue;
        }
        result.rows << QVariantMap { { QStringLiteral("name"), cellAt(record, nameColumn) },
            { QStringLiteral("phone"), phone } };
    }
    if (result.rows.isEmpty()) {
        result.error = tr("No rows in that file had a phone number.");
        if (result.skippedExponent > 0)
            result.error += QLatin1Char(' ')
                + tr("Numbers in exponent form (like 9.1E+11) have lost their digits: save the "
                     "phone column as text and export again.");
    }
    return result;
}

QString ContactCsvMapper::Result::skipReasons() const
{
    QStringList reasons;
    if (skippedNoPhone > 0)
        reasons << tr("%1 without a phone number").arg(skippedNoPhone);
    if (skippedExponent > 0)
        reasons << tr("%1 with a number in exponent form like 9.1E+11").arg(skippedExponent);
    return reasons.join(QLatin1String(", "));
}

QVariantMap ContactCsvMapper::Result::toMap() const
{
    return { { QStringLiteral("rows"), rows }, { QStringLiteral("skipped"), skipped() },
        { QStringLiteral("skipReasons"), skipReasons() }, { QStringLiteral("error"), error } };
}

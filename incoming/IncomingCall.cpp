// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "IncomingCall.h"

#include <QUuid>

#include "Uuid.h"

namespace {
// Where a notification's details may carry the caller's number and name, first found first.
const QStringList kNumberKeys { QStringLiteral("caller_number"), QStringLiteral("phone_from"),
    QStringLiteral("from"), QStringLiteral("phone"), QStringLiteral("customer_number") };
const QStringList kNameKeys { QStringLiteral("caller_name"), QStringLiteral("name") };
} // namespace

IncomingCall IncomingCall::fromDetails(const QString& callId, const QJsonObject& details)
{
    IncomingCall call;
    call.callId = callId;
    for (const QString& key : kNumberKeys) {
        // A value that is not a JSON string reads as empty, so the search goes on to the next key.
        // The first key with text settles it, even if cleaning leaves nothing of it; the
        // placeholder below then stands in.
        const QString value = details.value(key).toString();
        if (!value.isEmpty()) {
            call.number = cleanNumber(value);
            break;
        }
    }
    if (call.number.isEmpty())
        call.number = QString::fromLatin1(kUnknownNumber);
    QString name;
    for (const QString& key : kNameKeys) {
        name = details.value(key).toString();
        if (!name.isEmpty())
            break;
    }
    call.name = cleanName(name);
    return call;
}

QStringList IncomingCall::detailKeys()
{
    return kNumberKeys + kNameKeys;
}

bool IncomingCall::isCallId(const QString& id)
{
    return isUuid(id);
}

// Filters first and strips zeros afterwards, so zeros hidden behind punctuation go too: "(00)
// 49-30" becomes "004930" and then "4930". A leading plus ends the stripping, and "000" comes out
// empty.
QString IncomingCall::cleanNumber(const QString& raw)
{
    QString out;
    for (const QChar c : raw) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('*')
            || c == QLatin1Char('#'))
            out.append(c);
    }
    int zeros = 0;
    while (zeros < out.size() && out.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return out.mid(zeros, kMaxNumberLength);
}

QString IncomingCall::cleanName(const QString& raw)
{
    QString out;
    // The text comes from outside and may be long; the cap keeps its length from dictating the
    // allocation.
    out.reserve(qMin<qsizetype>(raw.size(), kMaxNameLength * 2));
    for (const QChar c : raw) {
        const QChar::Category cat = c.category();
        // Replaced by a space rather than removed, so "Ann\nLee" stays two words; simplified()
        // then merges runs and trims the ends before the length is measured.
        if (c.isSpace() || cat == QChar::Other_Control || cat == QChar::Other_Format)
            out.append(QLatin1Char(' '));
        else if (c != QLatin1Char('<') && c != QLatin1Char('>') && c != QLatin1Char('&'))
            out.append(c);
    }
    out = out.simplified();
    if (out.size() > kMaxNameLength) {
        out.truncate(kMaxNameLength);
        // Never leave half a surrogate pair behind.
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

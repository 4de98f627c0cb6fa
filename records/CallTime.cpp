// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallTime.h"

#include <QDate>

namespace {

// Reads `count` ASCII digits at `pos`; -1 when any is missing.
int digitsAt(const QString& text, int pos, int count)
{
    // A field that runs past the end of the text gives -1 instead of an out-of-range read, so a
    // short text needs no length check by the caller.
    if (pos < 0 || pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = pos; i < pos + count; ++i) {
        const ushort c = text.at(i).unicode();
        // The range is compared by hand because QChar::isDigit also accepts digits of other
        // scripts, for which c - '0' is not the digit's value.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

qint64 CallTime::msSinceEpoch(const QString& input)
{
    const QString text = input.trimmed();
    // yyyy-MM-ddTHH:mm:ss is the least that names an instant.
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // The digit checks must stay first: once second is not -1 the text has at least 19 characters,
    // so the at() calls on 4 to 16 are in range. Second 60 is let through for a leap second and
    // counts as the first second of the next minute.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || text.at(4) != u'-'
        || text.at(7) != u'-' || (text.at(10) != u'T' && text.at(10) != u' ') || text.at(13) != u':'
        || text.at(16) != u':' || hour > 23 || minute > 59 || second > 60)
        return kInvalid;
    const QDate date(year, month, day);
    if (!date.isValid())
        return kInvalid;

    int pos = 19;
    int millis = 0;
    if (pos < text.size() && (text.at(pos) == u'.' || text.at(pos) == u',')) {
        ++pos;
        int digits = 0;
        while (pos < text.size() && text.at(pos).unicode() >= '0' && text.at(pos).unicode() <= '9') {
            // ".1234567" gives 123, and ".5" gives 5 here and is padded to 500 below.
            if (digits < 3)
                millis = millis * 10 + (text.at(pos).unicode() - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0)
            return kInvalid;
        for (; digits < 3; ++digits)
            millis *= 10;
    }

    int offsetSeconds = 0;
    if (pos < text.size()) {
        const QChar sign = text.at(pos);
        if (sign == u'Z' || sign == u'z') {
            ++pos;
        } else if (sign == u'+' || sign == u'-') {
            const int offHours = digitsAt(text, pos + 1, 2);
            int next = pos + 3;
            if (next < text.size() && text.at(next) == u':')
                ++next;
            int offMinutes = 0;
            if (next < text.size()) {
                offMinutes = digitsAt(text, next, 2);
                next += 2;
            }
            if (offHours < 0 || offHours > 23 || offMinutes < 0 || offMinutes > 59)
                return kInvalid;
            // "+05:30" gives 19800 and "-05:30" gives -19800; "+05" alone has zero minutes.
            offsetSeconds = (offHours * 3600 + offMinutes * 60) * (sign == u'-' ? -1 : 1);
            pos = next;
        } else {
            return kInvalid;
        }
    }
    if (pos != text.size())
        return kInvalid;

    // For 1970-01-02T00:00:00+05:30, days is 1 and seconds is 86400 - 19800 = 66600, so the result
    // is 66600000. The offset is subtracted because local time runs ahead of UTC when it is
    // positive.
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return seconds * 1000 + millis;
}

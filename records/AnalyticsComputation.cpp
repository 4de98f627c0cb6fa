// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AnalyticsComputation.h"

#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QVariantMap>

#include <algorithm>
#include <array>

#include "CallTime.h"

namespace {

// Turns call rows into totals, a series of time buckets and two ranked tallies. `compute` walks
// the rows once and adds each to the totals before it looks at the date, so a row with an
// unreadable time, or one outside the window, still counts in the totals but in no bucket. A row's
// bucket comes from its distance in days to `windowStart`. The tallies end in `tallyList`, which
// takes its labels from `tallyLabel`.
constexpr int kMonthBuckets = 12;
constexpr int kWeekBuckets = 7;

QVariantList tallyList(const QMap<QString, int>& tally)
{
    struct Entry
    {
        QString key;
        int count;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(tally.size()));
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        entries.push_back({ it.key(), it.value() });
    // Stable: equal counts keep the key order, so the list does not reshuffle between refreshes.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.count > b.count; });
    QVariantList out;
    out.reserve(qsizetype(entries.size()));
    for (const Entry& e : entries)
        out.append(QVariantMap { { QStringLiteral("key"), e.key },
            { QStringLiteral("label"), AnalyticsComputation::tallyLabel(e.key) },
            { QStringLiteral("count"), e.count } });
    return out;
}

} // namespace

QDate AnalyticsComputation::windowStart(const QString& range, const QDate& today)
{
    // Both ends are included: today-83 to today is 84 days, twelve buckets of seven, and today-6
    // to today is seven buckets of one. The offsets must change together with the bucket counts.
    return today.addDays(isMonth(range) ? -83 : -6);
}

QString AnalyticsComputation::tallyLabel(const QString& key)
{
    QString spaced = key;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    // A key without lower-case letters keeps its capitals and only loses its underscores.
    if (key == key.toUpper())
        return spaced;
    // Skipping empty parts gives each part a first character to raise: "call__back" becomes "Call
    // Back" and never indexes an empty string.
    QStringList parts = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& part : parts)
        part[0] = part.at(0).toUpper();
    return parts.join(QLatin1Char(' '));
}

AnalyticsComputation::Result AnalyticsComputation::compute(
    const QList<QVariant>& rows, const QString& range, const QDate& today)
{
    static const QString kType = QStringLiteral("type"), kStatus = QStringLiteral("call_status"),
                         kDuration = QStringLiteral("duration"), kDisposition = QStringLiteral("disposition"),
                         kOutcome = QStringLiteral("outcome"), kCreatedAt = QStringLiteral("created_at");
    const bool month = isMonth(range);
    const int buckets = month ? kMonthBuckets : kWeekBuckets;
    const int daysPerBucket = month ? 7 : 1;
    const QDate start = windowStart(range, today);

    // Sized for the longer range; a week uses only the first seven slots.
    std::array<int, kMonthBuckets> total {}, inbound {}, outbound {}, connected {};
    QMap<QString, int> agentTally, assistTally;
    Result r;
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        ++r.totalCalls;
        // A missing or unknown type counts as inbound, so inbound and outbound add up to the
        // total.
        const bool isOutbound = row.value(kType).toString() == QLatin1String("outbound");
        ++(isOutbound ? r.outboundCalls : r.inboundCalls);
        const QString status = row.value(kStatus).toString();
        // A status other than these two counts as missed, which makes connected and missed add up
        // to the total too.
        const bool isConnected = status == QLatin1String("completed") || status == QLatin1String("in-progress");
        ++(isConnected ? r.connectedCalls : r.missedCalls);
        r.totalDurationSec += row.value(kDuration).toInt();

        const QString disposition = row.value(kDisposition).toString().trimmed();
        if (!disposition.isEmpty()) {
            ++agentTally[disposition];
            if (disposition == QLatin1String("transferred"))
                ++r.transferredCalls;
        }
        const QString outcome = row.value(kOutcome).toString().trimmed();
        if (!outcome.isEmpty())
            ++assistTally[outcome];

        const qint64 ms = CallTime::msSinceEpoch(row.value(kCreatedAt).toString());
        if (ms == CallTime::kInvalid)
            continue;
        // Calendar days between local dates: a 23- or 25-hour day is still one day.
        const qint64 days = start.daysTo(QDateTime::fromMSecsSinceEpoch(ms).date());
        // Tested before the division, which rounds toward zero: three days before the window, -3 /
        // 7 would give 0 and land in the first bucket.
        if (days < 0)
            continue;
        // In a month, day 83 gives 11, the last bucket; day 84, a call dated after today, gives 12
        // and is left out.
        const qint64 index = days / daysPerBucket;
        if (index >= buckets)
            continue;
        ++total[size_t(index)];
        ++(isOutbound ? outbound : inbound)[size_t(index)];
        if (isConnected)
            ++connected[size_t(index)];
    }

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString format = month ? QStringLiteral("d MMM") : QStringLiteral("ddd");
    r.series.reserve(buckets);
    for (int i = 0; i < buckets; ++i) {
        // The label is the bucket's first day, in English whatever the system's language.
        r.series.append(QVariantMap { { QStringLiteral("label"), english.toString(start.addDays(qint64(i) * daysPerBucket), format) },
            { QStringLiteral("total"), total[size_t(i)] }, { QStringLiteral("inbound"), inbound[size_t(i)] },
            { QStringLiteral("outbound"), outbound[size_t(i)] }, { QStringLiteral("connected"), connected[size_t(i)] } });
        r.seriesPeak = std::max(r.seriesPeak, total[size_t(i)]);
    }
    r.dispositions = tallyList(agentTally);
    r.outcomes = tallyList(assistTally);
    return r;
}

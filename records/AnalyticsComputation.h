// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

/// The call statistics of one range, counted from call rows in one pass. Pure: "today" comes in
/// as a local date taken once per refresh, and instants go to local dates through the process's
/// time zone, so a refresh that crosses midnight or a daylight-saving change cannot shift or
/// split a bucket.
class AnalyticsComputation
{
public:
    struct Result
    {
        int totalCalls = 0;
        int inboundCalls = 0;
        int outboundCalls = 0;
        int connectedCalls = 0;
        int missedCalls = 0;
        int transferredCalls = 0;
        int totalDurationSec = 0;
        int seriesPeak = 0;
        /// {"label", "total", "inbound", "outbound", "connected"}, oldest first.
        QVariantList series;
        /// {"key", "label", "count"}, largest count first, equal counts in key order.
        QVariantList dispositions;
        QVariantList outcomes;
    };

    /// "month" is twelve weeks ending today (today-83 ... today); anything else seven days.
    static bool isMonth(const QString& range) { return range == QLatin1String("month"); }
    /// The first day of the window that ends on `today`.
    static QDate windowStart(const QString& range, const QDate& today);
    static Result compute(const QList<QVariant>& rows, const QString& range, const QDate& today);
    /// NOT_INTERESTED -> "NOT INTERESTED", call_back -> "Call Back".
    static QString tallyLabel(const QString& key);
};
